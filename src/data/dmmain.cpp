#include "dmmain.h"

#include "data/fb/fbevents.h"
#include "data/fb/fbeventworker.h"
#include "databasefile.h"
#include "databaseproblem.h"
#include "support/folders.h"
#include "support/messages.h"
#include "support/notifications.h"
#include "support/settingsstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>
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

// Tells the windows, on every way out of an open or a create, that the
// connection may have changed.
struct ConnectionChangeNotice {
    ~ConnectionChangeNotice() { nvx::SendConnectionChanged(); }
};

QString creationFailedText(const QString& databaseName)
{
    return QStringLiteral("Die Datenbank \"%1\"\rkonnte nicht erstellt werden.").arg(databaseName);
}

// The engine refused to create a file because one of that name exists.
bool fileExistsError(const fb::EFbClientError& e)
{
    return e.IBErrorCode() == fb::isc_io_error_code && e.OSError() == EEXIST;
}

// Asked before the schema goes into another program's database.
bool askForeignDatabase(nvx::TNVXIbDb* db)
{
    return nvx::AskYesNo(
        QStringLiteral("Die Datenbank \"%1\" enthält keine Blattwerk-Daten.\rBlattwerk-Tabellen anlegen?")
            .arg(db->DatabaseName()));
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
    : QObject(parent), ibtrDefault(&dbMandant), ibsqlTree(&dbMandant, &ibtrDefault),
      ibsqlNextID(&dbMandant, &ibtrDefault), IBSQL(&dbMandant, &ibtrDefault)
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
    : QObject(parent), ibtrDefault(&dbMandant), ibsqlTree(&dbMandant, &ibtrDefault),
      ibsqlNextID(&dbMandant, &ibtrDefault), IBSQL(&dbMandant, &ibtrDefault), m_toolMode(true)
{
    setUp();
    dbMandant.SetUpdateOnConnect(false);
    // Nobody to ask: another program's database is refused, not stamped.
    dbMandant.OnForeignDatabase = [](nvx::TNVXIbDb* db) -> bool {
        throw nvx::ENVXDBTypeError(
            QStringLiteral("Die Datenbank \"%1\" enthält keine Blattwerk-Daten.").arg(db->DatabaseName()));
    };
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
    dbMandant.SetDatabaseVersion(kSchemaVersion);
    dbMandant.OnForeignDatabase = askForeignDatabase;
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

bool TdmMain::WatchesOverview() const
{
    return m_overviewWatch && m_overviewWatch->state() == fb::EventWorker::State::Watching;
}

bool TdmMain::OverviewWatchStarting() const
{
    return m_overviewWatch && m_overviewWatch->state() == fb::EventWorker::State::Starting;
}

// Changes of other processes reach the tree without polling: the triggers
// post the event when a change is committed. Changes that come close
// together (several users, a script storing copy after copy) are told once,
// at most 100 ms after the first; the watch's first answer, soon after it
// is set up, is told too.
void TdmMain::watchOverview()
{
    m_overviewWatch.reset();
    if (m_toolMode || !Connected() || DatabaseName() == m_unwatchable)
        return;
    if (!m_overviewChanged) {
        m_overviewChanged = new QTimer(this);
        m_overviewChanged->setSingleShot(true);
        m_overviewChanged->setInterval(100);
        connect(m_overviewChanged, &QTimer::timeout, this, [] { nvx::PostOverviewChanged(); });
    }
    // The same file or server database and the same user as the connection.
    m_overviewWatch = std::make_unique<fb::EventWorker>(dbMandant, QStringList{QString::fromLatin1(kOverviewEvent)});
    connect(m_overviewWatch.get(), &fb::EventWorker::posted, this, [this] {
        if (!m_overviewChanged->isActive())
            m_overviewChanged->start();
    });
    // Handled after the worker's signal has returned (a reconnect ends the
    // worker object), and only for the watch of the connection then open.
    connect(
        m_overviewWatch.get(), &fb::EventWorker::stateChanged, this,
        [this] {
            if (m_overviewWatch && m_overviewWatch->state() == fb::EventWorker::State::Failed)
                overviewWatchFailed();
        },
        Qt::QueuedConnection);
}

// Without the watch the tree shows other processes' changes at the next
// reload, as before; this database is not watched again in this run. A
// server that refuses its event connection may drop the connection it was
// asked on: should the program's own one not answer any more, it is made
// again.
void TdmMain::overviewWatchFailed()
{
    m_unwatchable = DatabaseName();
    if (Connected() && !fb::Answers(dbMandant))
        OpenDatabase(DatabaseName());
}

void TdmMain::closeQuietly()
{
    // What the watch of this connection heard is told no more: the tree
    // must not read while another database is opened or built.
    m_overviewWatch.reset();
    if (m_overviewChanged)
        m_overviewChanged->stop();
    QCoreApplication::removePostedEvents(QCoreApplication::instance(), nvx::BLW_OVERVIEWCHANGED);
    ibsqlTree.close();
    ibsqlNextID.close();
    IBSQL.close();
    ibtrDefault.rollbackQuietly();
    dbMandant.Close();
}

// A local name made absolute (it must not depend on the folder the program
// was started from) becomes the connection's name; what a creation killed
// midway left beside it goes.
QString TdmMain::useDatabaseName(const QString& databaseName)
{
    const QString name = nvx::AbsoluteDatabaseName(databaseName);
    dbMandant.SetDatabaseName(name);
    nvx::RemoveLeftoverTemporaryDatabases(name);
    return name;
}

void TdmMain::OpenDatabase(const QString& databaseName)
{
    const ConnectionChangeNotice notice;
    closeQuietly();
    const QString name = useDatabaseName(databaseName);
    bool create = false;
    try {
        nvx::OpenWithCredentials(dbMandant, credentials());
    } catch (const fb::EFbClientError& e) {
        closeQuietly();
        // Only a file that is really missing, in a folder that takes a new
        // one, is offered to be created; everything else says what is wrong.
        const nvx::TDatabaseProblem problem = nvx::ClassifyOpenError(e, name);
        if (problem == nvx::TDatabaseProblem::Missing)
            create = nvx::AskYesNo(nvx::DatabaseProblemText(problem, name));
        else
            nvx::ShowErrorDetails(nvx::DatabaseProblemText(problem, name), nvx::DatabaseErrorDetails(e));
    } catch (const nvx::EConvertError& e) {
        // A user name or password the database cannot hold: say which character.
        closeQuietly();
        nvx::ShowError(nvx::DatabaseProblemText(nvx::TDatabaseProblem::Other, name) + QLatin1Char('\r') + e.message());
    }
    if (create)
        CreateNewDatabase(name);
    else
        watchOverview();
    endRunAtExitToo();
}

void TdmMain::CreateNewDatabase(const QString& databaseName)
{
    const ConnectionChangeNotice notice;
    closeQuietly();
    const QString name = useDatabaseName(databaseName);
    bool openInstead = false;
    const nvx::TDatabaseProblem obstacle = QFileInfo::exists(name) ? nvx::TDatabaseProblem::Other
                                                                   : nvx::CreationObstacle(name);
    if (obstacle != nvx::TDatabaseProblem::Other) {
        nvx::ShowError(creationFailedText(name) + nvx::CreationProblemText(obstacle, name));
        return;
    }
    try {
        // A file of that name exists already (the settings were lost, the
        // file kept): it is opened instead.
        openInstead = !nvx::CreateDatabaseInPlace(dbMandant, credentials());
    } catch (const fb::EFbClientError& e) {
        closeQuietly();
        if (fileExistsError(e))
            openInstead = true;
        else
            nvx::ShowErrorDetails(creationFailedText(name)
                                      + nvx::CreationProblemText(nvx::ClassifyOpenError(e, name), name),
                                  nvx::DatabaseErrorDetails(e));
    } catch (const nvx::EConvertError& e) {
        // A user name or password the database cannot hold: say which character.
        closeQuietly();
        nvx::ShowError(creationFailedText(name) + QLatin1Char('\r') + e.message());
    }
    if (openInstead)
        OpenDatabase(name);
    else
        watchOverview();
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
