#pragma once
// The start of a windowless tool (blattwerk-export, blattwerk-import): the
// process's memory protected, the embedded engine shared with the program,
// a GUI application on the offscreen platform (fonts and PDF pages need
// one, never a screen), German formats and the program's names for its
// settings. No window, no single-instance lock.

#include <QStringList>

class QTextStream;

namespace blw {

// A tool's command: its arguments without the program name, its output and
// error streams; returns the exit code.
using TToolCommand = int (*)(const QStringList& args, QTextStream& out, QTextStream& err);

// Starts the tool and runs the command; returns its exit code.
int RunTool(int argc, char** argv, TToolCommand command);

} // namespace blw
