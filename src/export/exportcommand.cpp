/*
 * Runs the blattwerk-export command and turns its outcome into an exit code. RunExportCommand
 * parses the arguments, attaches the database and runs exactly one mode, in the order --list,
 * --backup, --copy, batch. The mode functions report faults by throwing TCommandFault with an exit
 * code and a message; RunExportCommand catches those, EExportOutput and any nvx::Exception, writes
 * the message to err and returns the code. Results go to out, messages and warnings to err.
 */
#include "exportcommand.h"

#include "csvbatch.h"
#include "data/blwrecords.h"
#include "data/databasefile.h"
#include "data/databaseproblem.h"
#include "data/datensicherung.h"
#include "data/dmmain.h"
#include "exportargs.h"
#include "inhaltexport.h"
#include "toolsession.h"
#include "support/dialogservice.h"
#include "support/settingsstore.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <memory>
#include <optional>

namespace blw {

namespace {

// A backup through the engine's service manager; what fails once the
// database is open is the writing of the backup.
void backup(const TdmMain& dm, const TExportArgs& args, QTextStream& out)
{
    // Any nvx::Exception from the backup maps to ecOutput, as the database is already attached
    // when this runs.
    try {
        nvx::BackupDatabase(dm.DatabaseName(), dm.Credentials(), args.BackupFile, {});
    } catch (const nvx::Exception& e) {
        throw TCommandFault{ecOutput, nvx::MessageDisplayText(e.message())};
    }
    out << QStringLiteral("Die Datenbank \"%1\" wurde in die Datei \"%2\" gesichert.")
               .arg(dm.DatabaseName(), args.BackupFile)
        << Qt::endl;
}

void exportCopies(const TExportArgs& args, QTextStream& err)
{
    // Every number is loaded before ExportToPdf is called, so an unknown number ends the run with
    // ecInput before any PDF is written; the unique_ptrs own the exports while list only borrows
    // them.
    std::vector<std::unique_ptr<TInhaltExport>> copies;
    for (const int id : args.CopyIDs) {
        try {
            copies.push_back(std::make_unique<TInhaltExport>(id));
        } catch (const EBLWRecordNotFound&) {
            throw TCommandFault{ecInput,
                                QStringLiteral("Es gibt kein ausgefülltes Formular mit der Nummer %1.").arg(id)};
        }
    }
    std::vector<const TInhaltExport*> list;
    for (const auto& copy : copies)
        list.push_back(copy.get());
    // Warnings go to err but leave the exit code at ecOK.
    for (const QString& warning : TInhaltExport::ExportToPdf(list, args.Output, args.PaperOnly))
        err << QStringLiteral("Warnung: ") << warning << Qt::endl;
}

// One tab-separated line per record: number, kind, name, the parent's
// number, created (ISO date and time). Tabs and line breaks in a name become
// blanks, so that every record stays one line of five fields.
void listRecords(const TdmMain& dm, const TExportArgs& args, QTextStream& out)
{
    QList<TBLWListEntry> entries;
    try {
        entries = TBLWBasis::ListRecords(dm.ProgrammID(), args.FormID);
    } catch (const EBLWRecordNotFound&) {
        throw TCommandFault{ecInput, QStringLiteral("Es gibt kein Formular mit der Nummer %1.").arg(args.FormID)};
    }
    // int(e.Kind) indexes these three names in order.
    static const char* const kinds[] = {"Gruppe", "Formular", "Kopie"};
    for (const TBLWListEntry& e : entries) {
        QString name = e.Bezeichnung;
        // Keeps each record at one line of five tab-separated fields.
        name.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
        out << e.ID << '\t' << kinds[int(e.Kind)] << '\t' << name << '\t'
            << (e.ParentID >= 0 ? QString::number(e.ParentID) : QString()) << '\t'
            << nvx::FromDateTime(e.Erstellt).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\n';
    }
    // Lines end with '\n' rather than Qt::endl, so one flush at the end sends them all.
    out.flush();
}

// Any word other than skip or replace, including the empty string of a missing --existing, gives
// Add. When the word is empty, checkExisting has already refused a storing run that has existing
// copies, so Add then meets no row with a copy.
TExistingCopies existingChoice(const QString& option)
{
    if (option == QLatin1String("skip"))
        return TExistingCopies::Skip;
    if (option == QLatin1String("replace"))
        return TExistingCopies::Replace;
    return TExistingCopies::Add;
}

// Columns that fill no field and fields that no column fills, named before
// any work: a typing error in the first row leaves a field empty in every
// copy. With --strict either is an error.
void checkColumns(const TCsvBatch& batch, const TExportArgs& args, QTextStream& err)
{
    const QStringList columns = batch.UnusedColumns();
    const QStringList fields = batch.UnmatchedFields();
    for (const QString& column : columns)
        err << QStringLiteral("Spalte „%1“ passt zu keinem Feld").arg(column) << Qt::endl;
    for (const QString& field : fields)
        err << QStringLiteral("Feld „%1“ hat keine Spalte").arg(field) << Qt::endl;
    // The lists are printed in every case; the false keeps the usage text from following this
    // fault.
    if (args.Strict && !(columns.isEmpty() && fields.isEmpty()))
        throw TCommandFault{ecArguments,
                            QStringLiteral("Die Spalten der CSV-Datei „%1“ passen nicht zu den Feldern des "
                                           "Formulars (--strict); es wurde nichts ausgefüllt.")
                                .arg(args.CsvFile),
                            false};
}

// A run whose rows are stored already is refused unless --existing says
// what to do with them.
void checkExisting(const TCsvBatch& batch, const TExportArgs& args)
{
    // Nothing is stored without --store, and an explicit choice needs no refusal.
    if (args.StoreColumn.isEmpty() || !args.Existing.isEmpty())
        return;
    // Looked up before Run, so a refused run stores nothing and writes no PDF.
    const std::vector<TExistingCopy> existing = batch.ExistingCopies(args.StoreColumn);
    if (existing.empty())
        return;
    throw TCommandFault{ecIncomplete,
                        QStringLiteral("Unter dem Formular „%1“ gibt es schon Kopien von %2 Zeilen der CSV-Datei: %3\n"
                                       "Es wurde nichts ausgefüllt. Geben Sie mit --existing skip, replace oder add "
                                       "an, was mit diesen Zeilen geschehen soll.")
                            .arg(batch.FormularName())
                            .arg(existing.size())
                            .arg(ExistingNamesToEndOfSentence(existing))};
}

int runBatch(const TExportArgs& args, QTextStream& out, QTextStream& err)
{
    // An optional because TCsvBatch has no empty state and its constructor may throw; only a
    // missing form maps to ecInput here, while an ECsvError from ReadCsvFile reaches the
    // nvx::Exception handler of RunExportCommand and also becomes ecInput.
    std::optional<TCsvBatch> loaded;
    try {
        loaded.emplace(args.FormID, ReadCsvFile(args.CsvFile));
    } catch (const EBLWRecordNotFound&) {
        throw TCommandFault{ecInput, QStringLiteral("Es gibt kein Formular mit der Nummer %1.").arg(args.FormID)};
    }
    TCsvBatch& batch = *loaded;
    // Checked here so that a misspelt --store column is an argument fault (ecArguments) before any
    // column is reported.
    if (!args.StoreColumn.isEmpty() && batch.Table().ColumnOf(args.StoreColumn) < 0)
        throw TCommandFault{ecArguments,
                            QStringLiteral("Die CSV-Datei \"%1\" hat keine Spalte \"%2\" (--store).")
                                .arg(args.CsvFile, args.StoreColumn)};
    checkColumns(batch, args, err);
    checkExisting(batch, args);
    TCsvBatchOptions options;
    options.PdfFile = args.Output;
    options.PaperOnly = args.PaperOnly;
    options.NameColumn = args.StoreColumn;
    options.Existing = existingChoice(args.Existing);
    // No progress callback is passed, so the run is not stopped from here.
    const TCsvBatchResult result = batch.Run(options);
    for (const TCsvRowError& e : result.Errors)
        err << e.Message << Qt::endl;
    for (const TCsvRowError& w : result.Warnings)
        err << QStringLiteral("Warnung: ") << w.Message << Qt::endl;
    // Without a written PDF the run ends as incomplete, exit 4.
    if (!result.PdfWritten)
        throw TCommandFault{
            ecIncomplete,
            QStringLiteral("Keine Zeile der CSV-Datei \"%1\" konnte ausgefüllt werden.").arg(args.CsvFile)};
    // Example: 10 rows with 2 refused and --store give "8 Zeilen ausgefüllt, 8 gespeichert, 2
    // übersprungen."; the skipped count is the size of Errors, which holds the rows the reader
    // skipped as well.
    QString summary = QStringLiteral("%1 Zeilen ausgefüllt, %2 gespeichert, %3 übersprungen.")
                          .arg(result.Done)
                          .arg(result.Stored)
                          .arg(result.Errors.size());
    if (result.Replaced > 0)
        summary += QStringLiteral(" %1 schon gespeicherte Kopien ersetzt.").arg(result.Replaced);
    if (result.ExistingSkipped > 0)
        summary +=
            QStringLiteral(" %1 schon gespeicherte Kopien nicht noch einmal gespeichert.").arg(result.ExistingSkipped);
    out << summary << Qt::endl;
    // A written PDF with any row skipped still returns ecIncomplete; warnings alone do not.
    return result.Errors.empty() ? ecOK : ecIncomplete;
}

} // namespace

int RunExportCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    TExportArgs args;
    // A parse fault prints its message, a blank line and the usage text.
    if (const auto fault = ParseExportArgs(arguments, args)) {
        err << *fault << "\n\n" << ExportUsage() << Qt::flush;
        return ecArguments;
    }
    if (args.Help) {
        out << ExportUsage() << Qt::flush;
        return ecOK;
    }
    TConsoleResponder responder(err);
    TdmMain dm{TdmMain::ToolMode{}};
    try {
        // Attaching inside the try lets a database fault reach the handlers below, where an
        // nvx::Exception yields ecInput.
        AttachTool(dm, {args.Database, args.User, args.PasswordFile});
        if (args.List)
            listRecords(dm, args, out);
        else if (!args.BackupFile.isEmpty())
            backup(dm, args, out);
        else if (!args.CopyIDs.isEmpty())
            exportCopies(args, err);
        else
            return runBatch(args, out, err);
        return ecOK;
    } catch (const TCommandFault& f) {
        err << f.Message << Qt::endl;
        // The usage text follows only argument faults that ask for it.
        if (f.Code == ecArguments && f.WithUsage)
            err << "\n" << ExportUsage() << Qt::flush;
        return f.Code;
    } catch (const EExportOutput& e) {
        err << e.message() << Qt::endl;
        return ecOutput;
    } catch (const nvx::Exception& e) {
        // The record, the form or the CSV file cannot be found or read.
        err << e.message() << Qt::endl;
        return ecInput;
    }
}

} // namespace blw
