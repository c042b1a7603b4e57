/*
 * Makes a new stored form from a PDF file or a picture. ParseImportArgs reads and checks the
 * arguments through ReadToolArguments. RunImportCommand then reads the file into a TFormular
 * before it touches the database, attaches the data module and stores the form as a record of the
 * given group, writing the record's number to out. Faults travel as TCommandFault with their exit
 * code and are caught in RunImportCommand, which prints the message and, for wrong arguments, the
 * usage; other nvx::Exception faults end with ecInput. A TConsoleResponder is installed for the
 * whole run, so any question asked on the way is answered on err.
 */
#include "importcommand.h"

#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "formimport/pdfform.h"
#include "formimport/picturepage.h"
#include "toolargs.h"
#include "toolsession.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace blw {

namespace {

// The font of the marks: the designer's for a new mark.
TFontDesc MarkFont()
{
    TFontDesc font;
    font.Name = QStringLiteral("Arial");
    font.SetSize(12);
    return font;
}

// Decides by content, not by extension: the file counts as PDF when its first 1024 bytes hold
// "%PDF-". A file that cannot be opened is handed on as a picture.
bool IsPdf(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-");
}

// The new form from the file: every page of a PDF with its fields, or the
// picture as the one page.
void ReadForm(TFormular& formular, const TImportArgs& args, QTextStream& err)
{
    // Checked first, so a missing file ends with ecInput and its own message. isFile is also false
    // for a folder.
    if (!QFileInfo(args.File).isFile())
        throw TCommandFault{ecInput, QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.").arg(args.File)};
    const TFontDesc font = MarkFont();
    if (!IsPdf(args.File)) {
        // Passing nullptr instead of the font is how --no-fields reaches the picture import.
        AddPicturePage(formular, args.File, 80, args.NoFields ? nullptr : &font);
        return;
    }
    // Collects the warnings of the field import; they are printed as "Warnung: ..." and never stop
    // the import.
    TPdfFieldImport fields;
    fields.Font = font;
    AddPdfForm(formular, args.File, 80, args.NoFields ? nullptr : &fields);
    for (const QString& warning : fields.Warnings)
        err << QStringLiteral("Warnung: ") << warning << Qt::endl;
}

int Store(const TdmMain& dm, const TImportArgs& args, const TFormular& formular)
{
    // A group that is not found gets ID -1, so a missing group and a group of another program end
    // in the same ecInput message.
    TBLWGruppe group;
    try {
        group.Load(args.GroupID);
    } catch (const EBLWRecordNotFound&) {
        group.ID = -1;
    }
    if (group.ID < 0 || group.ProgrammID() != dm.ProgrammID())
        throw TCommandFault{ecInput, QStringLiteral("Es gibt keine Gruppe mit der Nummer %1.").arg(args.GroupID)};
    TBLWFormular record;
    record.SetGruppeID(args.GroupID);
    record.SetBezeichnung(args.Name);
    // The form is stored in its text form, as SaveToText writes it.
    record.SetDaten(formular.SaveToText());
    try {
        record.Save();
    } catch (const nvx::Exception& e) {
        // A failing save ends with ecOutput, with WithUsage false, so no usage text follows; the
        // usage text names a name already used in the group as one cause.
        throw TCommandFault{ecOutput, e.message(), false};
    }
    // The ID of the saved record is the number RunImportCommand prints.
    return record.ID;
}

} // namespace

QString ImportUsage()
{
    return QStringLiteral(
        "Aufruf:\n"
        "  blattwerk-import [--database VERBINDUNG] --group NR --name NAME [--no-fields] DATEI\n"
        "  mit einer anderen Datenbank als der der Programmeinstellungen zusätzlich\n"
        "                   [--user NAME] --password-file DATEI\n"
        "\n"
        "Legt aus DATEI ein neues Formular an und gibt seine Nummer aus.\n"
        "  DATEI          eine PDF-Datei: jede Seite wird eine Formularseite mit ihrem Bild und ihrer\n"
        "                 Größe, jedes Textfeld und jedes Kontrollkästchen ein Feld an seiner Stelle;\n"
        "                 oder ein Bild (JPEG, PNG): eine Seite, ihre Größe aus der Auflösung des Bildes\n"
        "                 (ohne Angabe DIN A4), jedes gedruckte Kästchen ein Feld, jede Reihe gleicher\n"
        "                 Kästchen ein Feld mit einem Zeichen je Kästchen; ein schief gescanntes Bild wird\n"
        "                 vorher geradegerichtet\n"
        "  --group NR     die Gruppe, in der das Formular angelegt wird (Nummern: blattwerk-export --list)\n"
        "  --name NAME    der Name des neuen Formulars\n"
        "  --no-fields    nur die Seiten mit ihren Bildern, keine Felder (ein Bild bleibt, wie es ist)\n"
        "  --database     Datenbank (Datei oder Server:Datei); ohne Angabe die der Programmeinstellungen\n"
        "  --user NAME    Datenbankbenutzer statt des gespeicherten\n"
        "  --password-file DATEI\n"
        "                 Datei (nur für ihren Eigentümer lesbar), deren erste Zeile das Kennwort ist.\n"
        "  Jede Angabe darf nur einmal vorkommen.\n"
        "\n"
        "Rückgabewerte: 0 erfolgreich, 1 falsche Angaben, 2 Datenbank, Gruppe oder Datei nicht gefunden\n"
        "oder nicht lesbar, 3 das Formular kann nicht gespeichert werden (etwa weil es den Namen in der\n"
        "Gruppe schon gibt).\n");
}

std::optional<QString> ParseImportArgs(const QStringList& args, TImportArgs& out)
{
    // Reset first, so values from an earlier call do not leak into this one.
    out = TImportArgs();
    // One flag and five options with a value, no repeatable option, files taken. Each option may
    // appear once, and ReadToolArguments hands only these to take.
    static const TToolOptions options{{QStringLiteral("--no-fields")},
                                      {QStringLiteral("--database"), QStringLiteral("--group"),
                                       QStringLiteral("--name"), QStringLiteral("--user"),
                                       QStringLiteral("--password-file")},
                                      QString(),
                                      true};
    auto take = [&](const QString& option, const QString& value) -> std::optional<QString> {
        if (option.isEmpty()) {
            // A second file is refused here, not in ReadToolArguments, which accepts any number of
            // files.
            if (!out.File.isEmpty())
                return QStringLiteral("Es ist mehr als eine Datei angegeben (\"%1\").").arg(value);
            out.File = value;
        } else if (option == QLatin1String("--no-fields"))
            out.NoFields = true;
        else if (option == QLatin1String("--group")) {
            bool ok = false;
            out.GroupID = value.toInt(&ok);
            if (!ok || out.GroupID < 0)
                return QStringLiteral("--group erwartet eine Nummer, nicht \"%1\".").arg(value);
        } else if (option == QLatin1String("--name"))
            out.Name = value.trimmed();
        else if (option == QLatin1String("--database"))
            out.Database = value;
        else if (option == QLatin1String("--user"))
            out.User = value;
        else
            out.PasswordFile = value;
        return std::nullopt;
    };
    if (auto fault = ReadToolArguments(args, options, out.Help, take))
        return fault;
    // With --help the required options are not checked.
    if (out.Help)
        return std::nullopt;
    if (out.GroupID < 0)
        return QStringLiteral("Die Gruppe fehlt (--group).");
    if (out.Name.isEmpty())
        return QStringLiteral("Der Name des Formulars fehlt (--name).");
    if (out.File.isEmpty())
        return QStringLiteral("Die Datei fehlt, aus der das Formular angelegt wird.");
    return std::nullopt;
}

int RunImportCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    TImportArgs args;
    // A parse fault prints the message, a blank line and the usage, and ends with ecArguments.
    if (const auto fault = ParseImportArgs(arguments, args)) {
        err << *fault << "\n\n" << ImportUsage() << Qt::flush;
        return ecArguments;
    }
    if (args.Help) {
        out << ImportUsage() << Qt::flush;
        return ecOK;
    }
    // Installed before any database work and restored to the previous responder when it goes out
    // of scope at the end of this function.
    TConsoleResponder responder(err);
    TdmMain dm{TdmMain::ToolMode{}};
    try {
        // The file first: a file that cannot be read needs no database.
        TFormular formular;
        ReadForm(formular, args, err);
        // The database is attached only after the file has been read, so an unreadable file needs
        // no connection.
        AttachTool(dm, {args.Database, args.User, args.PasswordFile});
        out << Store(dm, args, formular) << Qt::endl;
        return ecOK;
    } catch (const TCommandFault& f) {
        err << f.Message << Qt::endl;
        // The usage text follows only wrong arguments that ask for it, such as those from
        // AttachTool's credential checks.
        if (f.Code == ecArguments && f.WithUsage)
            err << "\n" << ImportUsage() << Qt::flush;
        return f.Code;
    } catch (const nvx::Exception& e) {
        // The file cannot be read, the group not found.
        err << e.message() << Qt::endl;
        return ecInput;
    }
}

} // namespace blw
