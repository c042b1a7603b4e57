/*
 * Parses and checks the blattwerk-export arguments and reads the password file. ParseExportArgs
 * lets ReadToolArguments split the arguments and hands each option and value to setOption, which
 * fills TExportArgs; checkComplete then decides whether the combination forms one of the call
 * shapes ExportUsage shows. Faults travel as an optional German message rather than as exceptions,
 * and an empty optional means success. ReadPasswordFile opens and checks the file through its
 * descriptor, then PasswordFromFileContent takes the password from the first line.
 */
#include "exportargs.h"

#include "toolargs.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace blw {

namespace {

// Accepts any value QString::toInt reads as a non-negative int, 0 included; text, overflow and
// negative numbers yield a message such as --form erwartet eine Nummer, nicht "x", and id is then
// left untouched.
std::optional<QString> readID(const QString& option, const QString& value, int& id)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < 0)
        return QStringLiteral("%1 erwartet eine Nummer, nicht \"%2\".").arg(option, value);
    id = n;
    return std::nullopt;
}

// Flag options ignore value. Each call fills one field: --copy appends, so repeats accumulate,
// while every other option overwrites its field.
std::optional<QString> setOption(TExportArgs& out, const QString& option, const QString& value)
{
    if (option == QLatin1String("--paper"))
        out.PaperOnly = true;
    else if (option == QLatin1String("--strict"))
        out.Strict = true;
    else if (option == QLatin1String("--list"))
        out.List = true;
    else if (option == QLatin1String("--database"))
        out.Database = value;
    else if (option == QLatin1String("--copy")) {
        int id = -1;
        if (auto fault = readID(option, value, id))
            return fault;
        out.CopyIDs.append(id);
    } else if (option == QLatin1String("--form"))
        return readID(option, value, out.FormID);
    else if (option == QLatin1String("--csv"))
        out.CsvFile = value;
    else if (option == QLatin1String("--output"))
        out.Output = value;
    else if (option == QLatin1String("--store"))
        out.StoreColumn = value;
    else if (option == QLatin1String("--user"))
        out.User = value;
    else if (option == QLatin1String("--password-file"))
        out.PasswordFile = value;
    else if (option == QLatin1String("--backup"))
        out.BackupFile = value;
    else if (option == QLatin1String("--existing")) {
        // --existing is the only option whose value is checked against fixed words here;
        // checkComplete later requires --store alongside it.
        if (value != QLatin1String("skip") && value != QLatin1String("replace") && value != QLatin1String("add"))
            return QStringLiteral("--existing erwartet skip, replace oder add, nicht \"%1\".").arg(value);
        out.Existing = value;
    }
    return std::nullopt;
}

// The checks run in order and the first fault wins: --list, then --backup, each standing alone,
// then the copy and form modes.
std::optional<QString> checkComplete(const TExportArgs& a)
{
    const bool copy = !a.CopyIDs.isEmpty();
    const bool form = a.FormID >= 0;
    // Any of these marks a batch call; Strict and Existing count even without --csv, so that they
    // are refused together with --copy.
    const bool batchOptions = !a.CsvFile.isEmpty() || !a.StoreColumn.isEmpty() || a.Strict || !a.Existing.isEmpty();
    if (a.List) {
        // --list permits only --form, to narrow the listing, and the database options.
        if (copy || !a.BackupFile.isEmpty() || batchOptions || !a.Output.isEmpty() || a.PaperOnly)
            return QStringLiteral("--list steht für sich allein (nur --form und die Angaben zur Datenbank können "
                                  "dazukommen).");
        return std::nullopt;
    }
    if (!a.BackupFile.isEmpty()) {
        if (copy || form || batchOptions || !a.Output.isEmpty() || a.PaperOnly)
            return QStringLiteral("--backup steht für sich allein (nur die Angaben zur Datenbank können dazukommen).");
        return std::nullopt;
    }
    // True when both are given or neither: --copy 3 --form 2 and a call with neither both get this
    // message.
    if (copy == form)
        return QStringLiteral("Geben Sie entweder --copy oder --form an.");
    if (copy && batchOptions)
        return QStringLiteral("--csv, --store, --strict und --existing gehören zu --form, nicht zu --copy.");
    if (form && a.CsvFile.isEmpty())
        return QStringLiteral("Zu --form gehört --csv mit der Datei der Werte.");
    // Example: --form 2 --csv w.csv --existing skip without --store fails here.
    if (!a.Existing.isEmpty() && a.StoreColumn.isEmpty())
        return QStringLiteral("--existing gehört zu --store: ohne Speichern gibt es keine Kopien, die schon da sein "
                              "könnten.");
    // Both the copy mode and the batch mode write a PDF, so the output is required last, for
    // either.
    if (a.Output.isEmpty())
        return QStringLiteral("Die PDF-Datei fehlt (--output).");
    return std::nullopt;
}

} // namespace

QString ExportUsage()
{
    return QStringLiteral(
        "Aufruf:\n"
        "  blattwerk-export [--database VERBINDUNG] --copy NR [--copy NR ...] --output DATEI.pdf [--paper]\n"
        "  blattwerk-export [--database VERBINDUNG] --form NR --csv WERTE.csv --output DATEI.pdf\n"
        "                   [--store SPALTE [--existing skip|replace|add]] [--strict] [--paper]\n"
        "  blattwerk-export [--database VERBINDUNG] --backup DATEI.fbk\n"
        "  blattwerk-export [--database VERBINDUNG] --list [--form NR]\n"
        "  mit einer anderen Datenbank als der der Programmeinstellungen zusätzlich\n"
        "                   [--user NAME] --password-file DATEI\n"
        "\n"
        "  --copy NR      das gespeicherte ausgefüllte Formular mit dieser Nummer; mehrmals angegeben\n"
        "                 alle nacheinander in einer PDF-Datei\n"
        "  --form NR      das Formular mit dieser Nummer, ausgefüllt mit jeder Zeile der CSV-Datei\n"
        "  --csv DATEI    CSV-Datei: die erste Zeile nennt die Felder, jede weitere füllt ein Formular.\n"
        "                 Spalten ohne Feld und Felder ohne Spalte werden vorab auf der Fehlerausgabe genannt.\n"
        "  --strict       eine Spalte ohne Feld oder ein Feld ohne Spalte ist ein Fehler (Rückgabewert 1)\n"
        "  --store SPALTE jede Zeile zusätzlich als ausgefülltes Formular speichern, benannt nach der Spalte;\n"
        "                 alle Zeilen in einer Transaktion: ein abgebrochener Lauf speichert nichts\n"
        "  --existing skip|replace|add\n"
        "                 Zeilen, die unter dem Formular schon als Kopie gespeichert sind (derselbe Name,\n"
        "                 etwa beim zweiten Lauf mit derselben Datei): skip speichert sie nicht noch einmal,\n"
        "                 replace ersetzt die Werte der Kopie, add legt sie zusätzlich unter neuem Namen an.\n"
        "                 Ohne --existing wird ein solcher Lauf abgelehnt (Rückgabewert 4).\n"
        "  --output DATEI die PDF-Datei, die geschrieben wird\n"
        "  --paper        nur die Hintergründe, die auch gedruckt werden\n"
        "  --backup DATEI eine Datensicherung der Datenbank in diese Datei (wie gbak, auch während\n"
        "                 Blattwerk läuft); eine frühere Datei wird erst ersetzt, wenn die Sicherung vollständig ist\n"
        "  --list         die gespeicherten Gruppen, Formulare und ausgefüllten Formulare, mit --form nur\n"
        "                 dieses Formular und seine ausgefüllten; je eine Zeile, durch Tabulatoren getrennt:\n"
        "                 Nummer, Art (Gruppe, Formular, Kopie), Name, Nummer des übergeordneten, erstellt\n"
        "  --database     Datenbank (Datei oder Server:Datei); ohne Angabe die der Programmeinstellungen\n"
        "  --user NAME    Datenbankbenutzer statt des gespeicherten\n"
        "  --password-file DATEI\n"
        "                 Datei (nur für ihren Eigentümer lesbar), deren erste Zeile das Kennwort ist.\n"
        "                 Das gespeicherte Kennwort geht nur an die Datenbank der Programmeinstellungen;\n"
        "                 für einen anderen Server sind --user und --password-file nötig.\n"
        "  Jede Angabe außer --copy darf nur einmal vorkommen.\n"
        "\n"
        "Rückgabewerte: 0 erfolgreich (jede Zeile ausgefüllt), 1 falsche Angaben, 2 Datenbank, Datensatz\n"
        "oder CSV-Datei nicht gefunden oder nicht lesbar, 3 Ausgabe (PDF-Datei, Datensicherung) nicht\n"
        "schreibbar, 4 nicht jede Zeile ausgefüllt: Zeilen übersprungen (auf der Fehlerausgabe genannt)\n"
        "oder der Lauf abgelehnt, weil Zeilen schon gespeichert sind (siehe --existing).\n");
}

std::optional<QString> ParseExportArgs(const QStringList& args, TExportArgs& out)
{
    // Reset first so a reused TExportArgs keeps nothing from an earlier call.
    out = TExportArgs();
    // Built once: the first list holds the options without a value, the second those that take
    // one, the same names setOption handles.
    static const TToolOptions options{{QStringLiteral("--paper"), QStringLiteral("--strict"), QStringLiteral("--list")},
                                      {QStringLiteral("--database"), QStringLiteral("--copy"), QStringLiteral("--form"),
                                       QStringLiteral("--csv"), QStringLiteral("--output"), QStringLiteral("--store"),
                                       QStringLiteral("--user"), QStringLiteral("--password-file"),
                                       QStringLiteral("--backup"), QStringLiteral("--existing")},
                                      QStringLiteral("--copy"),
                                      false};
    if (auto fault = ReadToolArguments(args, options, out.Help, [&](const QString& option, const QString& value) {
            return setOption(out, option, value);
        }))
        return fault;
    // With --help nothing else is checked, so --help alone succeeds.
    return out.Help ? std::nullopt : checkComplete(out);
}

std::optional<QString> PasswordFromFileContent(const QByteArray& content, const QString& fileName, QString& password)
{
    constexpr qsizetype kMaxLength = 4096;
    // The line runs to the first LF, or over the whole content when there is none; a CR before the
    // LF is dropped, so "geheim\r\nx" gives "geheim". Blanks are kept.
    QByteArray line = content.left(content.indexOf('\n') < 0 ? content.size() : content.indexOf('\n'));
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return QStringLiteral("Die Kennwortdatei \"%1\" enthält kein Kennwort in der ersten Zeile.").arg(fileName);
    // The limit counts bytes and is checked before decoding.
    if (line.size() > kMaxLength)
        return QStringLiteral("Das Kennwort in der Kennwortdatei \"%1\" ist zu lang.").arg(fileName);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(line);
    // A NUL is valid UTF-8 but is refused as well.
    if (utf8.hasError() || text.contains(QChar(0)))
        return QStringLiteral("Die Kennwortdatei \"%1\" ist kein UTF-8-Text.").arg(fileName);
    password = text;
    return std::nullopt;
}

std::optional<QString> ReadPasswordFile(const QString& fileName, QString& password)
{
    // O_CLOEXEC keeps the descriptor from passing into programs started later; O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QStringLiteral("Die Kennwortdatei \"%1\" kann nicht gelesen werden.").arg(fileName);
    // Closes the descriptor on every return below.
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close{fd};
    // Judged by what was opened, not by the name, which may change meanwhile.
    struct stat st { };
    // Only a regular file or a FIFO passes; a directory or a device is refused. An anonymous pipe
    // also reports S_ISFIFO.
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)))
        return QStringLiteral("Die Kennwortdatei \"%1\" ist keine Datei.").arg(fileName);
    // The owner must be the effective user and no group or other permission bit may be set: mode
    // 600 or 400 passes, 640 or 604 fails.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("Die Kennwortdatei \"%1\" muss Ihnen gehören und darf nur für Sie lesbar sein "
                              "(chmod 600).")
            .arg(fileName);
    QByteArray content;
    char buffer[4096];
    // Stops at end of file or once more than 65536 bytes are held; as the check comes before each
    // read, at most one further buffer of 4096 bytes is added. A FIFO is read until its writer
    // closes it.
    while (content.size() <= 65536) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QStringLiteral("Die Kennwortdatei \"%1\" kann nicht gelesen werden.").arg(fileName);
        if (n == 0)
            break;
        content.append(buffer, n);
    }
    const auto fault = PasswordFromFileContent(content, fileName, password);
    // Overwrites the read bytes held in content before it is released; the returned message holds
    // only the file name.
    content.fill('\0');
    return fault;
}

} // namespace blw
