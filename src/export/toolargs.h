#pragma once
// The arguments of the windowless tools, read one by one: options with a
// value (as the next argument or after "="), flags, files, and --help.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace blw {

struct TToolOptions {
    QStringList Flags; // options without a value
    QStringList WithValue; // options with a value, never empty
    QString Repeatable; // the one option that may be given more than once; empty: none
    bool TakesFiles = false; // arguments that are no option (and all after "--") are files
};

// Takes one option with its value (empty for a flag), or with an empty
// option a file; returns the message of a fault or nothing.
using TTakeArgument = std::function<std::optional<QString>(const QString& option, const QString& value)>;

// Reads the arguments (without the program name) in order and hands each
// to take. Returns the message of the first fault: an unknown option, an
// option given twice, one without its value, a file where none is taken,
// or take's own. --help or -h stops the reading and sets help.
std::optional<QString> ReadToolArguments(const QStringList& args, const TToolOptions& options, bool& help,
                                         const TTakeArgument& take);

} // namespace blw
