#pragma once
// The arguments of the blattwerk-export command line.

#include <QString>
#include <QList>
#include <QStringList>
#include <optional>

namespace blw {

// Exit codes of the command line.
enum TExportExitCode {
    ecOK = 0,
    ecArguments = 1, // wrong arguments: the usage text follows the message
    ecInput = 2, // the database, the record or the CSV file cannot be found or opened
    ecOutput = 3, // the output cannot be written
    ecIncomplete = 4, // not every row filled: rows skipped, or a run refused for copies stored already
};

struct TExportArgs {
    QString Database; // empty: the connection string of the user's settings
    QList<int> CopyIDs; // --copy, once or more: stored copies, one after the other in one PDF file
    int FormID = -1; // --form with --csv: a batch
    QString CsvFile;
    QString Output;
    QString StoreColumn; // --store: also store one copy per row, named from this column
    QString User; // --user: the database user instead of the stored one
    QString PasswordFile; // --password-file: the password, read from a file of the user's own
    bool PaperOnly = false;
    bool List = false; // --list: the stored groups, forms and copies (with --form: of that form)
    bool Strict = false; // --strict: a column without field or a field without column is an error
    QString Existing; // --existing: "skip", "replace" or "add"; empty when not given
    QString BackupFile; // --backup: a backup of the database into this file, nothing else
    bool Help = false;
};

// The usage text (German), with the program's name.
QString ExportUsage();

// Reads the arguments (without the program name). Returns the message of
// the first fault, or nothing when args holds a complete call. Options take
// their value as the next argument or after "="; only --copy may be given
// more than once.
std::optional<QString> ParseExportArgs(const QStringList& args, TExportArgs& out);

// The password in the contents of a password file: its first line, without
// the line end, as UTF-8. Returns the message of the fault (no password,
// no UTF-8, too long) or nothing; the message never holds the password.
std::optional<QString> PasswordFromFileContent(const QByteArray& content, const QString& fileName, QString& password);

// Reads the password file: it must be the user's own and readable by no one
// else (a file, a pipe or a FIFO). Returns the message of the fault or nothing.
std::optional<QString> ReadPasswordFile(const QString& fileName, QString& password);

} // namespace blw
