#pragma once

class QString;
class TInstanceGuard;

namespace nvx {
class TApplication;
}

// The whole program as main runs it: the single-instance guard first (a
// second start asks the running one to come to the front and ends), the
// application object, then RunBlattwerk. Returns the exit code.
int BlattwerkMain(int argc, char** argv);

// The program after the single-instance guard: sets the title, creates the
// main window and then the data module (settings, database), runs the event
// loop, and at the end destroys the data module first (it writes the
// settings) and then the main window. Returns the loop's exit code.
int RunBlattwerk(nvx::TApplication& app);

// Handles one line that a later start of the program sent to the running
// one through the instance guard's socket: "raise" brings the main window
// to the front, a day number is the download program's update notice.
void DispatchInstanceMessage(const QString& line);

// The first instance, once the application object exists: serves those
// lines on the guard's socket and names that socket to the silent update
// check, which hands it to the download program after "-B".
void ServeInstanceMessages(TInstanceGuard& guard);
