#pragma once
#include <functional>

namespace nvx {

// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C in a terminal, the end of the
// desktop session) end the program as its close command does: every event
// loop ends, modal windows included, and start-up goes on to the normal
// end (the data module writes the settings and detaches the database).
// Called once, after the application object exists and before any other
// library installs handlers of its own: those chain to these.
void InstallTerminationSignals();

// Whether one of those signals has arrived (start-up then skips its event
// loop).
bool TerminationRequested();

// What the signal handler does, for the other ways in which the system asks
// the program to end; safe to call from a signal handler or another thread.
void RequestTermination();

// Work to be done when such a request arrives, before any event loop ends
// (an editing window keeps what the user has not stored yet). Runs on the
// main thread, in the order of adding; must show no window. Returns the
// number to remove it by.
int AddTerminationHandler(std::function<void()> handler);
void RemoveTerminationHandler(int id);

} // namespace nvx
