#include "exportcommand.h"

#include "csvbatch.h"
#include "data/blwrecords.h"
#include "data/databasefile.h"
#include "data/databaseproblem.h"
#include "data/datensicherung.h"
#include "data/dmmain.h"
#include "exportargs.h"
#include "inhaltexport.h"
#include "support/dialogservice.h"
#include "support/settingsstore.h"

#include <QDir>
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

// The engine of another process holds the file for itself alone.
bool inUseElsewhere(const nvx::Exception& e, const QString& database)
{
    const auto* client = dynamic_cast<const fb::EFbClientError*>(&e);
    return client && nvx::ClassifyOpenError(*client, database) == nvx::TDatabaseProblem::Held;
}

// Whether two connection strings name the same database: the same server
// (or both none) and the same file.
bool sameDatabase(const QString& a, const QString& b)
{
    const nvx::TDatabaseNameParts x = nvx::SplitDatabaseName(a), y = nvx::SplitDatabaseName(b);
    if (x.Protocol != y.Protocol || x.Server.compare(y.Server, Qt::CaseInsensitive) != 0)
        return false;
    if (x.Protocol != nvx::TProtocol::Local)
        return x.Path == y.Path;
    return QFileInfo(x.Path).absoluteFilePath() == QFileInfo(y.Path).absoluteFilePath();
}

struct TCredentials {
    QString User;
    QString Password;
};

// The user and password for the database of the call. The stored password
// goes only to the database of the settings: another server gets the
// password of --password-file or nothing at all; another file of the
// embedded engine, which checks no password, gets none.
TCredentials credentialsFor(const QString& database, const QString& settingsDatabase, const TExportArgs& args,
                            const nvx::TBlattwerkSettings& settings)
{
    TCredentials c{args.User.isEmpty() ? settings.DatabaseUser : args.User, QString()};
    if (!args.PasswordFile.isEmpty()) {
        if (const auto fault = ReadPasswordFile(args.PasswordFile, c.Password))
            throw TCommandFault{ecArguments, *fault};
        return c;
    }
    if (sameDatabase(database, settingsDatabase)) {
        c.Password = settings.DatabasePassword;
        return c;
    }
    if (nvx::SplitDatabaseName(database).Protocol != nvx::TProtocol::Local)
        throw TCommandFault{
            ecArguments,
            QStringLiteral("Das gespeicherte Kennwort wird nur an die Datenbank der Programmeinstellungen "
                           "gesendet. Geben Sie für \"%1\" --user und --password-file an.")
                .arg(database)};
    return c;
}

// The database of the call, or that of the user's settings (the program's
// default file when there are none), and the credentials for it.
void attach(TdmMain& dm, const TExportArgs& args)
{
    nvx::TBlattwerkSettings settings;
    QString stored;
    nvx::ReadSettings(settings, [&](const std::optional<QString>& database) { stored = database.value_or(QString()); });
    // A relative name of the command line lies in the current folder, one of
    // the settings where the program takes it: in the data folder.
    const QString settingsDatabase = stored.isEmpty() ? TdmMain::DefaultDatabaseName()
                                                      : nvx::AbsoluteDatabaseName(stored);
    const QString database = args.Database.isEmpty() ? settingsDatabase
                                                     : nvx::AbsoluteDatabaseName(args.Database, QDir::currentPath());

    const nvx::TDatabaseNameParts parts = nvx::SplitDatabaseName(database);
    if (parts.Protocol == nvx::TProtocol::Local && !QFileInfo(parts.Path).isFile())
        throw TCommandFault{ecInput, QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(database)};
    const TCredentials credentials = credentialsFor(database, settingsDatabase, args, settings);
    try {
        dm.AttachExisting(database, credentials.User, credentials.Password);
    } catch (const nvx::Exception& e) {
        if (parts.Protocol == nvx::TProtocol::Local && inUseElsewhere(e, database))
            throw TCommandFault{
                ecInput,
                QStringLiteral("Die Datenbank \"%1\" ist von einem anderen Programm (Blattwerk) geöffnet. "
                               "Eine Datenbankdatei ohne Server kann nur ein Programm zugleich benutzen: "
                               "Schließen Sie Blattwerk oder legen Sie die Datenbank auf einen "
                               "Firebird-Server (Server:Datei).")
                    .arg(database)};
        throw TCommandFault{
            ecInput,
            QStringLiteral("Die Datenbank \"%1\" konnte nicht geöffnet werden:\n%2").arg(database, e.message())};
    }
}

// A backup through the engine's service manager; what fails once the
// database is open is the writing of the backup.
void backup(const TdmMain& dm, const TExportArgs& args, QTextStream& out)
{
    try {
        nvx::BackupDatabase(dm.DatabaseName(), dm.Credentials(), args.BackupFile, {});
    } catch (const nvx::Exception& e) {
        throw TCommandFault{ecOutput, nvx::MessageDisplayText(e.message())};
    }
    out << QStringLiteral("Die Datenbank \"%1\" wurde in die Datei \"%2\" gesichert.")
               .arg(dm.DatabaseName(), args.BackupFile)
        << Qt::endl;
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
        throw TCommandFault{ecArguments,
                            QStringLiteral("Die CSV-Datei \"%1\" hat keine Spalte \"%2\" (--store).")
                                .arg(args.CsvFile, args.StoreColumn)};
    TCsvBatchOptions options;
    options.PdfFile = args.Output;
    options.PaperOnly = args.PaperOnly;
    options.NameColumn = args.StoreColumn;
    const TCsvBatchResult result = batch.Run(options);
    for (const TCsvRowError& e : result.Errors)
        err << e.Message << Qt::endl;
    if (!result.PdfWritten)
        throw TCommandFault{
            ecInput, QStringLiteral("Keine Zeile der CSV-Datei \"%1\" konnte ausgefüllt werden.").arg(args.CsvFile)};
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
        attach(dm, args);
        if (!args.BackupFile.isEmpty())
            backup(dm, args, out);
        else if (args.CopyID >= 0)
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
