#include "dmmain.h"

#include "support/application.h"
#include "support/folders.h"
#include "support/messages.h"
#include "support/notifications.h"
#include "support/settingsstore.h"

#include <QFile>
#include <cstdlib>

static void initSchemaResources()
{
    Q_INIT_RESOURCE(dataschema);
}

TdmMain* dmMain = nullptr;

namespace {

QStringList readScript(const QString& resource)
{
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly))
        throw nvx::Exception(QStringLiteral("Das Datenbankschema \"%1\" fehlt im Programm.").arg(resource));
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QLatin1Char('\r'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QString errorDetails(const fb::EFbClientError& e)
{
    return QStringLiteral("SQL-Fehlernummer: %1\rDB-Fehlernummer: %2\r\r%3")
        .arg(e.SQLCode())
        .arg(qint64(e.IBErrorCode()))
        .arg(e.message());
}

// Tells the windows, on every way out of an open or a create, that the
// connection may have changed.
struct ConnectionChangeNotice {
    ~ConnectionChangeNotice() { nvx::SendConnectionChanged(); }
};

QString creationFailedText(const QString& databaseName)
{
    return QStringLiteral("Die Datenbank \"%1\"\rkonnte nicht erstellt werden.").arg(databaseName);
}

bool isIoError(const fb::EFbClientError& e)
{
    return e.SQLCode() == -902 && e.IBErrorCode() == fb::isc_io_error_code;
}

} // namespace

QStringList TdmMain::SchemaScript()
{
    initSchemaResources();
    return readScript(QStringLiteral(":/data/blwschema.sql"));
}

QStringList TdmMain::ProcedureScript()
{
    initSchemaResources();
    return readScript(QStringLiteral(":/data/blwprocedure.sql"));
}

QString TdmMain::DefaultDatabaseName()
{
    return nvx::GetDataFolder() + QStringLiteral("Blattwerk.gdb");
}

TdmMain::TdmMain(QObject* parent)
    : QObject(parent)
    , ibtrDefault(&dbMandant)
    , ibsqlTree(&dbMandant, &ibtrDefault)
    , ibsqlNextID(&dbMandant, &ibtrDefault)
    , IBSQL(&dbMandant, &ibtrDefault)
{
    setUp();

    // As at start-up: a failure is shown in the default error box and the
    // module lives on with the connection closed.
    nvx::HandleExceptions([this] {
        dbMandant.SetSqlScript(SchemaScript());
        dbMandant.SetProcScript(ProcedureScript());
        readSettings();
    });
}

TdmMain::TdmMain(ToolMode, QObject* parent)
    : QObject(parent)
    , ibtrDefault(&dbMandant)
    , ibsqlTree(&dbMandant, &ibtrDefault)
    , ibsqlNextID(&dbMandant, &ibtrDefault)
    , IBSQL(&dbMandant, &ibtrDefault)
    , m_toolMode(true)
{
    setUp();
    dbMandant.SetUpdateOnConnect(false);
}

void TdmMain::AttachExisting(const QString& databaseName, const QString& user, const QString& password)
{
    closeQuietly();
    dbMandant.SetDatabaseName(databaseName);
    m_databaseUser = user;
    m_databasePassword = password;
    try {
        nvx::OpenWithCredentials(dbMandant, credentials());
    } catch (...) {
        closeQuietly();
        throw;
    }
}

void TdmMain::setUp()
{
    dmMain = this;
    ibtrDefault.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    dbMandant.SetSQLDialect(1);
    dbMandant.SetDefaultTransaction(&ibtrDefault);
    dbMandant.SetLoginPrompt(false);
    dbMandant.SetDatabaseNumber(3);
    dbMandant.SetGeneratorVersionName(QStringLiteral("DBVERSIONBLW"));
    dbMandant.SetDatabaseVersion(1);
    ibsqlTree.setSql(QStringLiteral("SELECT TYP, ID, BEZEICHNUNG, ERSTELLT FROM BLW_UEBERSICHT(:PROGRAMMID)"));
    ibsqlNextID.setSql(QStringLiteral("select GEN_ID(NEXTID, 1) from RDB$DATABASE"));
}

TdmMain::~TdmMain()
{
    EndRun();
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::EndRun()
{
    if (m_ended)
        return;
    m_ended = true;
    try {
        if (!m_toolMode)
            writeSettings();
    } catch (const std::exception& e) {
        nvx::ShowException(e);
    }
    closeQuietly();
}

namespace {

void endRunAtExit()
{
    if (dmMain)
        dmMain->EndRun();
}

} // namespace

// A library may end the process with exit() while the event loop runs (Qt
// does when the connection to the X server breaks at the end of a desktop
// session). The client library's own exit handling then hangs on the open
// attachment, holding the engine's machine-wide lock. So the settings are
// written and the database detached before it: exit handlers run in the
// reverse order of their registration, and the client's plugins register
// theirs as a connection loads them, so this one is registered after every
// connect.
void TdmMain::endRunAtExitToo()
{
    if (dbMandant.Connected())
        std::atexit(&endRunAtExit);
}

void TdmMain::readSettings()
{
    nvx::TBlattwerkSettings s;
    m_databaseUser = s.DatabaseUser;
    m_databasePassword = s.DatabasePassword;
    const bool found = nvx::ReadSettings(s, [&](const std::optional<QString>& database) {
        m_databaseUser = s.DatabaseUser;
        m_databasePassword = s.DatabasePassword;
        // A database that is refused (another kind, a failed upgrade, no
        // data folder) is reported here, and the settings after it are read
        // all the same: otherwise the end of the run would overwrite them
        // with their defaults.
        nvx::HandleExceptions([&] {
            dbMandant.SetLogPath(nvx::GetDataFolder());
            if (database)
                OpenDatabase(*database);
            else
                CreateNewDatabase(DefaultDatabaseName());
        });
    });
    if (!found) {
        dbMandant.SetLogPath(nvx::GetDataFolder());
        CreateNewDatabase(DefaultDatabaseName());
        return;
    }
    CheckForUpdates = s.CheckForUpdates;
    LastUpdateCheck = s.LastUpdateCheck;
    EnterAsTab = s.EnterAsTab;
    ShowFillOutTable = s.ShowFillOutTable;
    DesignerRaster = s.DesignerRaster;
    DesignerImageCompression = s.DesignerImageCompression;
}

void TdmMain::writeSettings()
{
    nvx::TBlattwerkSettings s;
    s.Database = DatabaseName();
    s.CheckForUpdates = CheckForUpdates;
    s.LastUpdateCheck = LastUpdateCheck;
    s.EnterAsTab = EnterAsTab;
    s.ShowFillOutTable = ShowFillOutTable;
    s.DesignerRaster = DesignerRaster;
    s.DesignerImageCompression = DesignerImageCompression;
    s.DatabaseUser = m_databaseUser;
    s.DatabasePassword = m_databasePassword;
    nvx::WriteSettings(s);
}

nvx::TDBCredentials TdmMain::credentials() const
{
    nvx::TDBCredentials c;
    c.UserName = m_databaseUser;
    c.Password = m_databasePassword;
    return c;
}

void TdmMain::closeQuietly()
{
    ibsqlTree.close();
    ibsqlNextID.close();
    IBSQL.close();
    ibtrDefault.rollbackQuietly();
    dbMandant.Close();
}

void TdmMain::OpenDatabase(const QString& databaseName)
{
    const ConnectionChangeNotice notice;
    closeQuietly();
    dbMandant.SetDatabaseName(databaseName);
    bool create = false;
    try {
        nvx::OpenWithCredentials(dbMandant, credentials());
    } catch (const fb::EFbClientError& e) {
        closeQuietly();
        if (isIoError(e)) {
            create = nvx::AskYesNo(
                QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rJetzt erstellen?").arg(databaseName));
        } else {
            nvx::ShowErrorDetails(
                QStringLiteral("Die Verbindung zur Datenbank \r\"%1\"\rkonnte nicht hergestellt werden. Stellen Sie "
                               "sicher, das der Datenbank-Server\rgestartet ist und überprüfen Sie die Angaben zu der "
                               "Datenbank.")
                    .arg(databaseName),
                errorDetails(e));
        }
    }
    if (create)
        CreateNewDatabase(databaseName);
    endRunAtExitToo();
}

void TdmMain::CreateNewDatabase(const QString& databaseName)
{
    const ConnectionChangeNotice notice;
    closeQuietly();
    dbMandant.SetDatabaseName(databaseName);
    bool openInstead = false;
    try {
        nvx::CreateDatabaseFile(dbMandant, credentials());
        nvx::OpenWithCredentials(dbMandant, credentials());
    } catch (const fb::EFbClientError& e) {
        closeQuietly();
        if (isIoError(e))
            openInstead = true;
        else
            nvx::ShowErrorDetails(creationFailedText(dbMandant.DatabaseName()), errorDetails(e));
    } catch (const nvx::EConvertError& e) {
        // A user name or password the database cannot hold: say which character.
        closeQuietly();
        nvx::ShowError(creationFailedText(dbMandant.DatabaseName()) + QLatin1Char('\r') + e.message());
    }
    if (openInstead)
        OpenDatabase(databaseName);
    endRunAtExitToo();
}

int TdmMain::GetNextID()
{
    const bool started = !ibtrDefault.inTransaction();
    if (started)
        ibtrDefault.start();
    try {
        if (!ibsqlNextID.isPrepared())
            ibsqlNextID.prepare();
        ibsqlNextID.execute();
        const int id = ibsqlNextID.asInt(0);
        ibsqlNextID.close();
        if (started)
            ibtrDefault.commit();
        return id;
    } catch (...) {
        ibsqlNextID.close();
        if (started)
            ibtrDefault.rollbackQuietly();
        throw;
    }
}

bool TdmMain::OpenTreeQuery()
{
    if (!dbMandant.Connected())
        return false;
    ibtrDefault.start();
    try {
        if (!ibsqlTree.isPrepared())
            ibsqlTree.prepare();
        ibsqlTree.setInt(QStringLiteral("PROGRAMMID"), ProgrammID());
        ibsqlTree.execute();
    } catch (...) {
        ibsqlTree.close();
        ibtrDefault.rollbackQuietly();
        throw;
    }
    return true;
}

void TdmMain::CloseTreeQuery()
{
    ibsqlTree.close();
    if (!ibtrDefault.inTransaction())
        return;
    try {
        ibtrDefault.commit();
    } catch (...) {
        // The shared transaction must not stay open behind a failed commit.
        ibtrDefault.rollbackQuietly();
        throw;
    }
}
