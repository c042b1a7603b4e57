#pragma once
// The blattwerk-import command line: a new form from a PDF file (its pages
// and its fields) or from a picture, stored in a group without any window.

#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

namespace blw {

struct TImportArgs {
    QString Database; // empty: the connection string of the user's settings
    QString User;
    QString PasswordFile;
    int GroupID = -1;
    QString Name;
    QString File;
    bool NoFields = false;
    bool Help = false;
};

// The usage text (German).
QString ImportUsage();

// Reads the arguments (without the program name). Returns the message of
// the first fault, or nothing when args holds a complete call. Options take
// their value as the next argument or after "="; each may be given once.
std::optional<QString> ParseImportArgs(const QStringList& args, TImportArgs& out);

// Runs the command and returns its exit code (TExportExitCode): the new
// form's number goes to out, messages in German to err. No dialog is ever
// shown.
int RunImportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace blw
