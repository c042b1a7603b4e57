#pragma once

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

} // namespace nvx
