#pragma once

namespace nvx {
class TApplication;
}

// The program after the single-instance guard: sets the title, creates the
// main window and then the data module (settings, database), runs the event
// loop, and at the end destroys the data module first (it writes the
// settings) and then the main window. Returns the loop's exit code.
int RunBlattwerk(nvx::TApplication& app);
