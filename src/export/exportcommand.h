#pragma once
// The blattwerk-export command line: a stored copy, or a form filled with
// the rows of a CSV file, written to a PDF file without any window.

#include <QStringList>

class QTextStream;

namespace blw {

// Runs the command with its arguments (without the program name) and
// returns its exit code (TExportExitCode). The usage of --help goes to out;
// messages, all in German, go to err, a summary of a batch to out. No
// dialog is ever shown: anything that would ask is answered No, its text
// goes to err.
int RunExportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace blw
