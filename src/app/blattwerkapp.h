#pragma once

class QString;

namespace nvx {
class TApplication;
}

// The program after the single-instance guard: sets the title, creates the
// main window and then the data module (settings, database), runs the event
// loop, and at the end destroys the data module first (it writes the
// settings) and then the main window. Returns the loop's exit code.
int RunBlattwerk(nvx::TApplication& app);

// Handles one line that a later start of the program sent to the running
// one through the instance guard's socket: "raise" brings the main window
// to the front, a day number is the download program's update notice.
void DispatchInstanceMessage(const QString& line);
