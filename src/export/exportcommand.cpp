#include "exportcommand.h"

#include "csvbatch.h"
#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "exportargs.h"
#include "inhaltexport.h"
#include "support/dialogservice.h"
#include "support/settingsstore.h"

#include <QFileInfo>
#include <QTextStream>

namespace blw {

namespace {

// A failure with the exit code it ends the command with.
struct TCommandFault {
    TExportExitCode Code;
    QString Message;
};

// Answers every question of the program without a window: its text goes
// to the error stream, the answer is No (Cancel where there is no No).
class TConsoleResponder : public nvx::DialogResponder {
public:
    explicit TConsoleResponder(QTextStream& err) : m_err(err), m_previous(nvx::DialogService::responder())
    {
        nvx::DialogService::setResponder(this);
    }
    ~TConsoleResponder() override { nvx::DialogService::setResponder(m_previous); }

    nvx::DialogAnswer respond(const nvx::DialogRequest& request) override
    {
        if (!request.text.isEmpty())
            m_err << nvx::MessageDisplayText(request.text) << Qt::endl;
        if (!request.details.isEmpty())
            m_err << nvx::MessageDisplayText(request.details) << Qt::endl;
        if (request.kind != nvx::DialogRequest::Message)
            return {};
        nvx::DialogAnswer answer;
        answer.result = request.buttons.contains(nvx::ButtonCaption(nvx::TMsgDlgBtn::mbNo)) ? nvx::mrNo : nvx::mrCancel;
        return answer;
    }

private:
    QTextStream& m_err;
    nvx::DialogResponder* m_previous;
};

// The embedded engine of another process holds the file: it locks it for
// its own process ("I/O error during "lock" operation ... Database already
// opened with engine instance, incompatible with current").
bool inUseElsewhere(const nvx::Exception& e)
{
    return e.message().contains(QLatin1String("already opened with engine instance"), Qt::CaseInsensitive);
}

// The database of the call, or that of the user's settings (the program's
// default file when there are none), and the user's credentials.
void attach(TdmMain& dm, const QString& requested)
{
    nvx::TBlattwerkSettings settings;
    QString stored;
    nvx::ReadSettings(settings, [&](const std::optional<QString>& database) { stored = database.value_or(QString()); });
    QString database = requested;
    if (database.isEmpty())
        database = stored.isEmpty() ? TdmMain::DefaultDatabaseName() : stored;

    const nvx::TDatabaseNameParts parts = nvx::SplitDatabaseName(database);
    if (parts.Protocol == nvx::TProtocol::Local && !QFileInfo(parts.Path).isFile())
        throw TCommandFault{ecInput, QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(database)};
    try {
        dm.AttachExisting(database, settings.DatabaseUser, settings.DatabasePassword);
    } catch (const nvx::Exception& e) {
        if (parts.Protocol == nvx::TProtocol::Local && inUseElsewhere(e))
            throw TCommandFault{
                ecInput, QStringLiteral("Die Datenbank \"%1\" ist von einem anderen Programm (Blattwerk) geöffnet. "
                                        "Eine Datenbankdatei ohne Server kann nur ein Programm zugleich benutzen: "
                                        "Schließen Sie Blattwerk oder legen Sie die Datenbank auf einen "
                                        "Firebird-Server (Server:Datei).")
                             .arg(database)};
        throw TCommandFault{ecInput, QStringLiteral("Die Datenbank \"%1\" konnte nicht geöffnet werden:\n%2")
                                         .arg(database, e.message())};
    }
}

void exportCopy(const TExportArgs& args)
{
    const TInhaltExport copy(args.CopyID);
    copy.ExportToPdf(args.Output, args.PaperOnly);
}

void runBatch(const TExportArgs& args, QTextStream& out, QTextStream& err)
{
    TCsvBatch batch(args.FormID, ReadCsvFile(args.CsvFile));
    if (!args.StoreColumn.isEmpty() && batch.Table().ColumnOf(args.StoreColumn) < 0)
        throw TCommandFault{ecArguments, QStringLiteral("Die CSV-Datei \"%1\" hat keine Spalte \"%2\" (--store).")
                                             .arg(args.CsvFile, args.StoreColumn)};
    TCsvBatchOptions options;
    options.PdfFile = args.Output;
    options.PaperOnly = args.PaperOnly;
    options.NameColumn = args.StoreColumn;
    const TCsvBatchResult result = batch.Run(options);
    for (const TCsvRowError& e : result.Errors)
        err << e.Message << Qt::endl;
    if (!result.PdfWritten)
        throw TCommandFault{ecInput, QStringLiteral("Keine Zeile der CSV-Datei \"%1\" konnte ausgefüllt werden.")
                                         .arg(args.CsvFile)};
    out << QStringLiteral("%1 Zeilen ausgefüllt, %2 gespeichert, %3 übersprungen.")
               .arg(result.Done)
               .arg(result.Stored)
               .arg(result.Errors.size())
        << Qt::endl;
}

} // namespace

int RunExportCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    TExportArgs args;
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
        attach(dm, args.Database);
        if (args.CopyID >= 0)
            exportCopy(args);
        else
            runBatch(args, out, err);
        return ecOK;
    } catch (const TCommandFault& f) {
        err << f.Message << Qt::endl;
        if (f.Code == ecArguments)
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
