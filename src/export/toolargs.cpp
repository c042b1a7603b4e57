/*
 * Walks the arguments once from left to right. A file goes to take with an empty option. An option
 * is split at "=" or takes the next argument as its value. Unknown, repeated or valueless options
 * end the walk with a message, as does the first fault that take returns. --help or -h sets help
 * and stops at once, so later arguments are not checked.
 */
#include "toolargs.h"

namespace blw {

std::optional<QString> ReadToolArguments(const QStringList& args, const TToolOptions& options, bool& help,
                                         const TTakeArgument& take)
{
    QStringList given;
    bool onlyFiles = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString option = args[i];
        if (options.TakesFiles) {
            // When files are taken, a word not starting with '-', a lone "-", and every word after
            // "--" count as files.
            if (onlyFiles || !option.startsWith(QLatin1Char('-')) || option == QLatin1String("-")) {
                if (auto fault = take(QString(), option))
                    return fault;
                continue;
            }
            if (option == QLatin1String("--")) {
                onlyFiles = true;
                continue;
            }
        }
        std::optional<QString> value;
        // The split at "=" applies only to "--" options with "=" after the first character:
        // "--name=a=b" gives the option "--name" with the value "a=b"; "-x=1" stays whole and is
        // reported as unknown.
        if (const qsizetype eq = option.indexOf(u'='); option.startsWith(QLatin1String("--")) && eq > 0) {
            value = option.mid(eq + 1);
            option.truncate(eq);
        }
        // Checked after the split, so "--help=x" also asks for help.
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            help = true;
            return std::nullopt;
        }
        // A flag written with "=value" is not taken as a flag; unless it is also listed in
        // WithValue, it is unknown.
        const bool flag = options.Flags.contains(option) && !value;
        if (!flag && !options.WithValue.contains(option))
            return QStringLiteral("Unbekannte Angabe \"%1\".").arg(args[i]);
        // Of an option given twice, one value would silently win.
        if (given.contains(option) && option != options.Repeatable) {
            if (options.Repeatable.isEmpty())
                return QStringLiteral("%1 ist mehrfach angegeben.").arg(option);
            return QStringLiteral("%1 ist mehrfach angegeben; nur %2 darf mehrmals vorkommen.")
                .arg(option, options.Repeatable);
        }
        given << option;
        if (!flag && !value) {
            if (i + 1 >= args.size())
                return QStringLiteral("%1 erwartet einen Wert.").arg(option);
            // The next argument is taken as the value even when it starts with '-'.
            value = args[++i];
        }
        // An empty value, as in "--name=" or "--name ''", is refused.
        if (!flag && value->isEmpty())
            return QStringLiteral("%1 erwartet einen Wert.").arg(option);
        if (auto fault = take(option, flag ? QString() : *value))
            return fault;
    }
    return std::nullopt;
}

} // namespace blw
