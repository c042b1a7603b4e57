#include "toolsession.h"

#include "data/databasefile.h"
#include "data/databaseproblem.h"
#include "data/dmmain.h"
#include "support/messages.h"
#include "support/settingsstore.h"

#include <QDir>
#include <QFileInfo>

namespace blw {

nvx::DialogAnswer TConsoleResponder::respond(const nvx::DialogRequest& request)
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

namespace {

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
TCredentials credentialsFor(const QString& database, const QString& settingsDatabase, const TToolConnection& args,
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

} // namespace

// The database of the call, or that of the user's settings (the program's
// default file when there are none), and the credentials for it.
void AttachTool(TdmMain& dm, const TToolConnection& args)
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
                QStringLiteral("Die Datenbank \"%1\" ist von einem anderen Programm exklusiv geöffnet (etwa von "
                               "einer älteren Blattwerk-Version oder von isql). Blattwerk und blattwerk-export "
                               "benutzen eine Datenbankdatei gemeinsam, ein solches Programm nicht: Schließen Sie "
                               "es oder legen Sie die Datenbank auf einen Firebird-Server (Server:Datei).")
                    .arg(database)};
        throw TCommandFault{
            ecInput,
            QStringLiteral("Die Datenbank \"%1\" konnte nicht geöffnet werden:\n%2").arg(database, e.message())};
    }
}

} // namespace blw
