/*
 * Implements TNVXIbDb's connect sequence, database-kind check and script-driven upgrade, the
 * TNVXDBUpdate holder that carries scripts and a version generator, and free helpers for
 * generators, database names and database creation. Open attaches, may ask OnForeignDatabase about
 * an unknown database, checks or stamps the DATABASE_NUMBER generator and, when configured, calls
 * UpdateDatabase. UpdateDatabase reads the stored version of each registered holder and of the
 * built-in m_holder, orders those that are behind, runs their scripts through RunUpdate in
 * executeUpdates and writes the new versions. Registrations live in slot vectors on both sides;
 * freed slots are set to null and reused, not erased.
 */
#include "nvxibdb.h"

#include "data/fb/fbeventworker.h"
#include "databasefile.h"
#include "nvxdbscript.h"
#include "support/dialogservice.h"
#include "support/folders.h"
#include "support/formatsettings.h"
#include "support/messages.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <sys/stat.h>
#include <algorithm>
#include <memory>

namespace nvx {

namespace {

// This generator's value is compared with m_databaseNumber on connect, and it is created with that
// value when missing.
const QString kDatabaseNumberGenerator = QStringLiteral("DATABASE_NUMBER");

// The value of a "Name=Value" parameter line, the name compared without case.
QString paramValue(const QStringList& params, const QString& name)
{
    // The first line whose part before "=" matches wins. Lines without "=" or starting with it are
    // skipped. The value is not trimmed, so "password= x" gives " x".
    for (const QString& line : params) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// A text put between double quotes of a dialect-1 string: inner quotes doubled.
QString doubleQuoted(const QString& text)
{
    // Example: ab"c becomes "ab""c", quotes included.
    QString t = text;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

// ---------------------------------------------------------------------------

QString NormalizeName(const QString& name, int dialect)
{
    QString n = name.trimmed();
    // In dialect 1 the name is only upper-cased, quotes and all. In other dialects
    // "\"My\"\"Name\"" becomes My"Name, and an unquoted name is upper-cased.
    if (dialect == 1)
        return n.toUpper();
    if (n.size() >= 2 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"'))) {
        n = n.mid(1, n.size() - 2);
        n.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        return n;
    }
    return n.toUpper();
}

QString DatabaseKindName(int databaseNumber)
{
    // The text becomes part of the log file name; an unknown number carries the number in
    // parentheses.
    switch (databaseNumber) {
    case 0:
        return QStringLiteral("DB-Unbekannt");
    case 1:
        return QStringLiteral("DB-Programm");
    case 2:
        return QStringLiteral("DB-Global");
    case 3:
        return QStringLiteral("DB-Mandant");
    case 4:
        return QStringLiteral("DB-Archiv");
    default:
        return QStringLiteral("DB-Unbekannt(%1)").arg(databaseNumber);
    }
}

THourglass::THourglass()
{
    // Does nothing outside a GUI application. When a wait cursor already overrides, none is pushed
    // and m_set stays false, so nested hourglasses restore the cursor only once.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QCursor* current = QGuiApplication::overrideCursor();
    if (current && current->shape() == Qt::WaitCursor)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_set = true;
}

THourglass::~THourglass()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------
// TNVXDBUpdate

TNVXDBUpdate::TNVXDBUpdate() = default;

TNVXDBUpdate::~TNVXDBUpdate()
{
    // Leaves every database's update list, so none of them still holds this holder.
    detachAll();
}

void TNVXDBUpdate::SetDefaultDatabase(TNVXIbDb* db)
{
    // The holder's slot in the old default's list is looked up by pointer and freed. Setting the
    // same database again changes nothing.
    if (m_defaultDatabase && m_defaultDatabase != db) {
        TNVXIbDb* old = m_defaultDatabase;
        const auto& registered = old->Updates();
        const auto it = std::find(registered.begin(), registered.end(), this);
        if (it != registered.end())
            old->UnregisterUpdate(int(it - registered.begin()));
        removeDatabase(old);
    }
    if (db && db != m_defaultDatabase) {
        db->RegisterUpdate(this);
        addDatabase(db);
    }
    m_defaultDatabase = db;
}

void TNVXDBUpdate::SetGeneratorVersionName(const QString& name)
{
    // Without a default database the name is normalized as in dialect 3.
    m_generatorVersionName = NormalizeName(name, m_defaultDatabase ? m_defaultDatabase->SQLDialect() : 3);
}

void TNVXDBUpdate::Assign(const TNVXDBUpdate& source)
{
    if (&source == this)
        return;
    // The holder leaves every database it is listed with before taking over the source's state.
    unregisterEverywhere();
    m_defaultDatabase = source.m_defaultDatabase;
    m_procScript = source.m_procScript;
    m_sqlScript = source.m_sqlScript;
    m_updateScript = source.m_updateScript;
    m_generatorVersionName = source.m_generatorVersionName;
    m_databaseVersion = source.m_databaseVersion;
    m_dependentGenerators = source.m_dependentGenerators;
    // Only the holder's own list is rebuilt from the source, without its empty slots; the
    // databases' update lists are not changed here.
    m_databases.clear();
    for (TNVXIbDb* db : source.m_databases)
        if (db)
            addDatabase(db);
}

void TNVXDBUpdate::addDatabase(TNVXIbDb* db)
{
    // A database already listed is not added again. Otherwise it fills the first empty slot, or is
    // appended when there is none.
    if (std::find(m_databases.begin(), m_databases.end(), db) != m_databases.end())
        return;
    const auto empty = std::find(m_databases.begin(), m_databases.end(), nullptr);
    if (empty != m_databases.end())
        *empty = db;
    else
        m_databases.push_back(db);
}

void TNVXDBUpdate::removeDatabase(TNVXIbDb* db)
{
    // Slots are set to null rather than erased, so the size of the list stays the same.
    for (auto& d : m_databases)
        if (d == db)
            d = nullptr;
}

// Leaves the registration lists of every database in its list.
void TNVXDBUpdate::unregisterEverywhere()
{
    // Iterates over a copy, because UnregisterUpdate calls removeDatabase on this holder, which
    // writes into m_databases.
    for (TNVXIbDb* db : std::vector<TNVXIbDb*>(m_databases)) {
        if (!db)
            continue;
        const auto& registered = db->Updates();
        for (std::size_t i = 0; i < registered.size(); ++i)
            if (registered[i] == this)
                db->UnregisterUpdate(int(i));
    }
}

void TNVXDBUpdate::detachAll()
{
    unregisterEverywhere();
    // The default database is searched as well, in case it is not in m_databases.
    if (m_defaultDatabase) {
        const auto& registered = m_defaultDatabase->Updates();
        for (std::size_t i = 0; i < registered.size(); ++i)
            if (registered[i] == this)
                m_defaultDatabase->UnregisterUpdate(int(i));
    }
    m_databases.clear();
    m_defaultDatabase = nullptr;
}

// ---------------------------------------------------------------------------
// TNVXIbDb

TNVXIbDb::TNVXIbDb() : m_ownTransaction(this)
{
    // The built-in transaction is made the default; writesOnConnect and UpdateDatabase test its
    // parameters with IsReadOnlyTransaction.
    m_ownTransaction.setParams(
        {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    setDefaultTransaction(&m_ownTransaction);
    // The log path defaults to the application directory, or the current directory when no
    // application object exists.
    SetLogPath(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath());
}

TNVXIbDb::~TNVXIbDb()
{
    // UnregisterUpdate skips empty slots and only nulls the others, so every index of the loop
    // stays valid.
    for (std::size_t i = 0; i < m_updates.size(); ++i)
        UnregisterUpdate(int(i));
    detach();
}

void TNVXIbDb::SetLogPath(const QString& path)
{
    m_logPath = path;
    // Ensures a trailing slash so LogFileName can append a file name: "/var/log" becomes
    // "/var/log/". An empty path stays empty.
    if (!m_logPath.isEmpty() && !m_logPath.endsWith(QLatin1Char('/')))
        m_logPath += QLatin1Char('/');
}

void TNVXIbDb::SetConnected(bool value)
{
    if (value == isConnected())
        return;
    if (value)
        Open();
    else
        Close();
}

fb::ConnectParams TNVXIbDb::connectParams() const
{
    fb::ConnectParams p;
    // Names are matched without case, so the "User_Name=" lines written by OpenWithCredentials are
    // found. A missing lc_ctype gives the character set NONE.
    p.user = paramValue(m_params, QStringLiteral("user_name"));
    p.password = paramValue(m_params, QStringLiteral("password"));
    const QString cs = paramValue(m_params, QStringLiteral("lc_ctype"));
    p.charset = cs.isEmpty() ? QStringLiteral("NONE") : cs;
    p.dialect = m_sqlDialect;
    return p;
}

void TNVXIbDb::Open()
{
    if (isConnected())
        throw ENVXDBError(QStringLiteral("Die Verbindung zur Datenbank ist bereits geöffnet."));
    const QString name = databaseName();
    {
        // The base connection attaches the name it holds.
        struct KeepName {
            TNVXIbDb* db;
            QString name;
            ~KeepName() { db->setDatabaseName(name); }
        } keep{this, name};
        attach(m_buildFileName.isEmpty() ? name : m_buildFileName, connectParams());
    }
    // Clears the cached server version so that GetServerVersion asks again for this connection.
    m_serverVersion.clear();
    // The foreign-database question is asked only when a handler is set and this connect would
    // write. A handler that answers false closes the connection without an error; one that throws
    // closes it and passes the exception on.
    if (OnForeignDatabase && writesOnConnect()) {
        bool goOn = false;
        try {
            goOn = !isForeignDatabase() || OnForeignDatabase(this);
        } catch (...) {
            Close();
            throw;
        }
        if (!goOn) {
            Close();
            return;
        }
    }
    if (m_databaseNumber != 0)
        CheckDatabaseNumber();
    // Scripts run only when the default transaction is not read-only.
    if (m_updateOnConnect && !IsReadOnlyTransaction(DefaultTransaction()))
        UpdateDatabase();
}

// Whether a connect may write: stamp the kind or run the scripts.
bool TNVXIbDb::writesOnConnect() const
{
    return (m_databaseNumber != 0 || m_updateOnConnect) && !IsReadOnlyTransaction(DefaultTransaction());
}

// Tables of its own, but no kind stamp and no version of any holder.
bool TNVXIbDb::isForeignDatabase()
{
    // A database with the kind generator, or with the version generator of any holder, is known.
    // Otherwise it counts as foreign only when it has tables outside the system tables, so a new
    // empty file is not foreign.
    if (GeneratorExists(kDatabaseNumberGenerator))
        return false;
    for (TNVXDBUpdate* h : std::vector<TNVXDBUpdate*>(m_updates))
        if (h && !h->GeneratorVersionName().isEmpty() && GeneratorExists(h->GeneratorVersionName()))
            return false;
    if (!m_holder.GeneratorVersionName().isEmpty() && GeneratorExists(m_holder.GeneratorVersionName()))
        return false;
    bool hasTables = false;
    runOwnStatement([&](fb::Statement& q) {
        hasTables = RecordExists(q, QStringLiteral("RDB$RELATIONS"),
                                 QStringLiteral("COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    });
    return hasTables;
}

void TNVXIbDb::Close()
{
    detach();
}

void TNVXIbDb::CheckDatabaseNumber()
{
    // A different value closes the connection and throws. A missing generator is created and set
    // to m_databaseNumber unless the transaction is read-only.
    if (GeneratorExists(kDatabaseNumberGenerator)) {
        if (GetGeneratorValue(kDatabaseNumberGenerator) != qint64(m_databaseNumber)) {
            Close();
            throw ENVXDBTypeError(QStringLiteral(
                "Datenbankprüfung fehlgeschlagen!\rEs ist eine falsche Datenbank hinterlegt, wodurch defekte Daten "
                "entstehen können. Bitte prüfen Sie die hinterlegte Datenbank."));
        }
    } else if (!IsReadOnlyTransaction(DefaultTransaction())) {
        CreateGenerator(kDatabaseNumberGenerator);
        SetGeneratorValue(kDatabaseNumberGenerator, m_databaseNumber);
    }
}

// Runs f with a statement of its own on the default transaction, starting the
// transaction when it is idle, and commits.
template <typename F>
void TNVXIbDb::runOwnStatement(F&& f)
{
    fb::Transaction* tr = DefaultTransaction();
    const bool started = !tr->inTransaction();
    // A rollback on failure happens only for a transaction started here; the exception is always
    // rethrown.
    if (started)
        tr->start();
    try {
        fb::Statement q(this, tr);
        f(q);
        q.close();
        tr->commit();
    } catch (...) {
        if (started)
            tr->rollbackQuietly();
        throw;
    }
}

bool TNVXIbDb::GeneratorExists(const QString& name)
{
    bool result = false;
    runOwnStatement([&](fb::Statement& q) { result = nvx::GeneratorExists(q, name); });
    return result;
}

void TNVXIbDb::CreateGenerator(const QString& name)
{
    try {
        runOwnStatement([&](fb::Statement& q) { nvx::CreateGenerator(q, name); });
    } catch (const fb::EFbClientError& e) {
        // The error is shown with the failing SQL, then rethrown so the caller stops.
        ShowSqlError(QStringLiteral("CREATE GENERATOR"), e.message(), QStringLiteral("CREATE GENERATOR ") + name);
        throw;
    }
}

qint64 TNVXIbDb::GetGeneratorValue(const QString& name)
{
    qint64 result = 0;
    runOwnStatement([&](fb::Statement& q) { result = nvx::GetGenerator(q, name); });
    return result;
}

void TNVXIbDb::SetGeneratorValue(const QString& name, qint64 value)
{
    try {
        runOwnStatement([&](fb::Statement& q) { nvx::SetGenerator(q, name, value); });
    } catch (const fb::EFbClientError& e) {
        ShowSqlError(QStringLiteral("SET GENERATOR"), e.message(),
                     QStringLiteral("SET GENERATOR %1 TO %2").arg(name).arg(value));
        throw;
    }
}

QString TNVXIbDb::GetServerVersion()
{
    // The value is cached until the next Open. A failed query leaves it empty, so the next call
    // tries again.
    if (m_serverVersion.isEmpty()) {
        THourglass hourglass;
        try {
            const TDatabaseNameParts parts = SplitDatabaseName(DatabaseName());
            // A local path is opened by the embedded engine: its own service
            // manager answers for it.
            const QString server = parts.Protocol == TProtocol::Local ? QString() : parts.Server;
            m_serverVersion = fb::ServerVersion(server, paramValue(m_params, QStringLiteral("user_name")),
                                                paramValue(m_params, QStringLiteral("password")));
        } catch (...) {
            m_serverVersion.clear();
        }
    }
    return m_serverVersion;
}

int TNVXIbDb::GetAttachmentCount()
{
    // The program's own event watches are no other user. Counted first: the
    // count waits for a watch that is still attaching.
    const int own = fb::EventWorker::AttachmentsTo(databaseName());
    // Example: three attached user names and one event watch of this program give 2.
    return int(attachedUserNames().size()) - own;
}

int TNVXIbDb::RegisterUpdate(TNVXDBUpdate* holder)
{
    // Returns -1 for null or an already registered holder; otherwise returns the slot index,
    // reusing the first empty slot.
    if (!holder || std::find(m_updates.begin(), m_updates.end(), holder) != m_updates.end())
        return -1;
    const auto empty = std::find(m_updates.begin(), m_updates.end(), nullptr);
    if (empty != m_updates.end()) {
        *empty = holder;
        return int(empty - m_updates.begin());
    }
    m_updates.push_back(holder);
    return int(m_updates.size()) - 1;
}

void TNVXIbDb::UnregisterUpdate(int slot)
{
    // An index out of range or an empty slot is ignored. The slot is nulled, not erased, so other
    // slot numbers stay valid.
    if (slot < 0 || slot >= int(m_updates.size()) || !m_updates[slot])
        return;
    TNVXDBUpdate* holder = m_updates[slot];
    m_updates[slot] = nullptr;
    // Also takes this database out of the holder's list and clears the holder's default when it
    // pointed here.
    holder->removeDatabase(this);
    if (holder->m_defaultDatabase == this)
        holder->m_defaultDatabase = nullptr;
}

void TNVXIbDb::Assign(const TNVXIbDb& source)
{
    m_loginPrompt = source.m_loginPrompt;
    setDatabaseName(source.databaseName());
    m_params = source.m_params;
    m_sqlDialect = source.m_sqlDialect;
    m_logPath = source.m_logPath;
    m_databaseNumber = source.m_databaseNumber;
    m_updateOnConnect = source.m_updateOnConnect;
    m_logBackupCount = source.m_logBackupCount;
    m_checkDBNameOnRestore = source.m_checkDBNameOnRestore;
    m_checkServerVersionOnRestore = source.m_checkServerVersionOnRestore;
    m_exceptionByUpdateError = source.m_exceptionByUpdateError;
    m_holder.Assign(source.m_holder);
    // Own registrations are dropped before the source's holders are registered, so the result
    // lists exactly the source's non-empty slots.
    for (std::size_t i = 0; i < m_updates.size(); ++i)
        UnregisterUpdate(int(i));
    for (TNVXDBUpdate* h : source.m_updates)
        if (h)
            RegisterUpdate(h);
}

// ---------------------------------------------------------------------------
// Update

void TNVXIbDb::UpdateDatabase()
{
    std::vector<TNVXDBUpdate*> list;
    bool newDatabase = true;
    bool tooOld = false;

    auto visit = [&](TNVXDBUpdate* h) {
        // The stored version is 0 when the holder has no generator name or its generator does not
        // exist yet.
        h->StoredVersion = 0;
        const QString gen = h->GeneratorVersionName();
        if (!gen.isEmpty() && GeneratorExists(gen))
            h->StoredVersion = GetGeneratorValue(gen);
        // Any holder with a stored version above 0 marks the database as not new.
        if (h->StoredVersion > 0)
            newDatabase = false;
        // A program whose scripts end below the stored version is too old for this database.
        if (h->DatabaseVersion() < h->StoredVersion)
            tooOld = true;
        if (h->StoredVersion < h->DatabaseVersion()) {
            // A holder is put before the first listed holder that names its generator among its
            // dependent generators. If A lists "GEN_B" and B is visited after A, B goes in front
            // of A and its scripts run first.
            auto pos = std::find_if(list.begin(), list.end(), [&](TNVXDBUpdate* other) {
                return other->DependentGenerators().contains(gen, Qt::CaseInsensitive);
            });
            list.insert(pos, h);
        }
    };
    for (TNVXDBUpdate* h : std::vector<TNVXDBUpdate*>(m_updates))
        if (h)
            visit(h);
    // The built-in holder is always visited last.
    visit(&m_holder);

    if (tooOld) {
        // The handler replaces the exception; without both, the update goes on.
        if (OnUpdateProgTooOldError)
            OnUpdateProgTooOldError(this);
        else if (m_exceptionByUpdateError)
            throw ENVXDBUpdateProgTooOldError(
                QStringLiteral("Sie haben eine veraltete Programmversion, die nicht zur verwendeten Datenbank passt.\r"
                               "Führen Sie ein Update auf eine aktuelle Version durch."));
    }

    bool stopUpdate = false;
    bool logWritten = false;
    // The handler can set stopUpdate to skip every following step.
    if (OnBeforeDBUpdate && !list.empty())
        OnBeforeDBUpdate(this, stopUpdate);

    // Other users besides this one block the update: the handler is told and the method returns,
    // or an exception is raised when configured; otherwise the update goes on.
    if (!stopUpdate && isConnected() && !list.empty() && GetAttachmentCount() > 1) {
        if (OnUpdateManyUserError) {
            OnUpdateManyUserError(this);
            return;
        }
        if (m_exceptionByUpdateError)
            throw ENVXDBUpdateManyUserError(
                QStringLiteral("Die Datenbank \"%1\"\n\rkonnte nicht aktualisiert werden, da mehrere Anwender zur Zeit "
                               "bei ihr angemeldet sind.")
                    .arg(DatabaseName()));
    }

    // Creation step: a new database gets version 1 of every holder first.
    if (!stopUpdate && newDatabase && OnAfterDBCreate && !list.empty()) {
        std::vector<TNVXDBUpdate*> created;
        for (TNVXDBUpdate* h : list)
            if (h->StoredVersion == 0) {
                h->FromVersion = 0;
                h->ToVersion = 1;
                created.push_back(h);
            }
        if (!created.empty())
            logWritten = executeUpdates(created) || logWritten;
        for (TNVXDBUpdate* h : created) {
            writeVersion(h, 1);
            h->StoredVersion = 1;
        }
        OnAfterDBCreate(this, stopUpdate);
    }

    if (!stopUpdate && isConnected() && !list.empty()) {
        std::vector<TNVXDBUpdate*> due;
        for (TNVXDBUpdate* h : list)
            if (h->StoredVersion < h->DatabaseVersion()) {
                h->FromVersion = h->StoredVersion;
                h->ToVersion = h->DatabaseVersion();
                due.push_back(h);
            }
        if (!due.empty())
            logWritten = executeUpdates(due) || logWritten;
        // The new version is written even when statements failed; failures show only in the log.
        for (TNVXDBUpdate* h : due)
            writeVersion(h, h->DatabaseVersion());
        if (OnAfterDBUpdate)
            OnAfterDBUpdate(this);
    }
    // Statements that failed are told in the log only: the user must know of it.
    if (logWritten)
        ShowInformation(QStringLiteral("Beim %1 der Datenbank \"%2\" sind Fehler aufgetreten.\r"
                                       "Die Einzelheiten stehen in der Protokolldatei\r\"%3\".")
                            .arg(newDatabase ? QStringLiteral("Erstellen") : QStringLiteral("Aktualisieren"),
                                 DatabaseName(), LogFileName()));
}

void TNVXIbDb::writeVersion(TNVXDBUpdate* holder, qint64 version)
{
    const QString gen = holder->GeneratorVersionName();
    // A holder without a generator name has no version to write.
    if (gen.isEmpty())
        return;
    if (!GeneratorExists(gen))
        CreateGenerator(gen);
    SetGeneratorValue(gen, version);
}

bool TNVXIbDb::executeUpdates(const std::vector<TNVXDBUpdate*>& holders)
{
    THourglass hourglass;
    QStringList log;

    int steps = 0;
    for (const TNVXDBUpdate* h : holders)
        steps += h->SqlScript().size() + h->UpdateScript().size() + h->ProcScript().size();
    std::unique_ptr<ProgressDisplay> progress = DialogService::showUpdateProgress(DatabaseName(), steps);

    qsizetype previousStart = -1;
    for (TNVXDBUpdate* h : holders) {
        // Eighty dashes separate the entries of two holders, but only when the previous holder
        // wrote to the log.
        if (previousStart >= 0 && log.size() > previousStart)
            log << QString(80, QLatin1Char('-'));
        previousStart = log.size();
        RunUpdate(h, this, progress.get(), h->ToVersion, h->FromVersion, log);
    }

    // The progress display is closed before the log file is written.
    progress.reset();
    // Returns true only when there is something in the log and the file was written.
    return !log.isEmpty() && writeLogFile(log);
}

QString TNVXIbDb::LogFileName() const
{
    // Example: log path "/app/", database number 2 and database name "srv:/data/main.fdb" give
    // "/app/DB-Global.main.fdb.log".
    return m_logPath + DatabaseKindName(m_databaseNumber) + QLatin1Char('.')
        + ExtractDatabaseFileName(SplitDatabaseName(DatabaseName()).Path) + QStringLiteral(".log");
}

// The log is taken by value, so prepending the header leaves the caller's list untouched.
bool TNVXIbDb::writeLogFile(QStringList log)
{
    try {
        const QString fileName = LogFileName();
        QStringList header;
        header << QStringLiteral("Datenbank: ") + DatabaseName();
        header << QStringLiteral("Server: ") + GetServerVersion();
        const QString program = QCoreApplication::applicationFilePath();
        const QFileInfo info(program);
        if (!program.isEmpty() && info.exists()) {
            const QDateTime modified = info.lastModified();
            header << program + QStringLiteral(", Version: ") + GetFileVersionString(program, 4)
                    + QStringLiteral(" von ") + DateToStr(modified.date()) + QLatin1Char(' ')
                    + TimeToStr(modified.time());
        }
        // The dash line is as long as the "Datenbank: " line above it, whose label takes 11
        // characters.
        header << QString(DatabaseName().size() + 11, QLatin1Char('-'));
        log = header + log;

        // Older logs are rotated before the file is overwritten.
        if (m_logBackupCount > 0 && QFile::exists(fileName))
            RotateBackups(fileName, m_logBackupCount);

        // QSaveFile writes to a temporary file and replaces the log only on commit, so a failed
        // write leaves the previous log in place.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Like the database, its log is its user's alone.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QByteArray bytes;
        // Every line is written as UTF-8 with a CRLF ending.
        for (const QString& line : std::as_const(log))
            bytes += line.toUtf8() + "\r\n";
        file.write(bytes);
        return file.commit();
    } catch (...) {
        // A log that cannot be written must not stop the program.
        return false;
    }
}

// ---------------------------------------------------------------------------
// Free operations

void CreateDatabaseFile(TNVXIbDb& db, const TDBCredentials& credentials)
{
    // Credentials are checked before any parameter is changed.
    fb::CheckCredentials(credentials.UserName, credentials.Password);
    // The parameter lines are those of the create statement.
    db.Params() = QStringList{QStringLiteral("USER ") + doubleQuoted(credentials.UserName),
                              QStringLiteral("PASSWORD ") + doubleQuoted(credentials.Password),
                              QStringLiteral("DEFAULT CHARACTER SET ") + credentials.CharacterSet};
    // The build file name takes precedence, so CreateDatabaseInPlace can create the file under a
    // temporary name.
    const QString file = db.BuildFileName().isEmpty() ? db.DatabaseName() : db.BuildFileName();
    // Example: "CREATE DATABASE '/tmp/x.fdb' USER \"u\"\nPASSWORD \"p\"\nDEFAULT CHARACTER SET
    // UTF8\n". These lines are not of the Name=Value form connectParams reads, so
    // OpenWithCredentials replaces them before a connect.
    QString statement = QStringLiteral("CREATE DATABASE ") + fb::QuotedLiteral(file) + QLatin1Char(' ');
    for (const QString& line : std::as_const(db.Params()))
        statement += line + QLatin1Char('\n');
    db.executeCreateDatabase(statement, db.SQLDialect());
    // The engine makes a new file group-writable (0660); a database of the
    // embedded engine is its user's alone.
    if (IsLocalDatabaseName(file))
        ::chmod(QFile::encodeName(SplitDatabaseName(file).Path).constData(), S_IRUSR | S_IWUSR);
    db.Close();
}

void OpenWithCredentials(TNVXIbDb& db, const TDBCredentials& credentials)
{
    // Written as Name=Value lines, the form paramValue and connectParams read.
    db.Params() = QStringList{QStringLiteral("User_Name=") + credentials.UserName,
                              QStringLiteral("Password=") + credentials.Password,
                              QStringLiteral("LC_Ctype=") + credentials.CharacterSet};
    db.Open();
}

bool CreateDatabaseInPlace(TNVXIbDb& db, const TDBCredentials& credentials)
{
    // Returns false when the target file already exists or could not be moved into place;
    // otherwise returns true.
    const QString target = db.DatabaseName();
    if (!IsLocalDatabaseName(target)) {
        // A server's files cannot be renamed from here.
        CreateDatabaseFile(db, credentials);
        OpenWithCredentials(db, credentials);
        return true;
    }
    // isSymLink is checked as well, because exists() follows a link and reports false for a link
    // to nothing.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return false;
    const QString build = NewTemporaryDatabaseName(target);
    db.SetBuildFileName(build);
    bool complete = false;
    try {
        CreateDatabaseFile(db, credentials);
        // This connect runs the checks and updates of Open on the build file before it is moved.
        OpenWithCredentials(db, credentials);
        // Connected is false when a handler called during Open closed the connection.
        complete = db.Connected();
        db.Close();
    } catch (...) {
        db.Close();
        db.SetBuildFileName({});
        QFile::remove(build);
        throw;
    }
    db.SetBuildFileName({});
    if (!complete) {
        // A handler of the connect closed it: nothing to put in place.
        QFile::remove(build);
        return true;
    }
    if (!MoveDatabaseIntoPlace(build, target)) {
        QFile::remove(build);
        return false;
    }
    // Opens the database again under its final name.
    OpenWithCredentials(db, credentials);
    return true;
}

bool RecordExists(fb::Statement& sql, const QString& table, const QString& condition)
{
    // The statement is closed first so that a statement used before can be prepared again.
    sql.close();
    // The condition is put into the SQL as written. RDB$DATABASE has one row, so the count is 0 or
    // 1.
    sql.prepare(QStringLiteral("select Count(*) from RDB$DATABASE where EXISTS (select * from ") + table
                    + QStringLiteral(" WHERE ") + condition + QLatin1Char(')'),
                true);
    sql.execute();
    const bool result = !sql.eof() && sql.asInt64(0) != 0;
    sql.close();
    return result;
}

bool GeneratorExists(fb::Statement& sql, const QString& name)
{
    // Names are compared upper-cased, so "gen_x" finds "GEN_X"; system generators are excluded.
    return RecordExists(
        sql, QStringLiteral("RDB$GENERATORS"),
        QStringLiteral("(RDB$SYSTEM_FLAG = 0 OR RDB$SYSTEM_FLAG is NULL) AND UPPER(RDB$GENERATOR_NAME) = ")
            + fb::QuotedLiteral(name.toUpper()));
}

void CreateGenerator(fb::Statement& sql, const QString& name)
{
    sql.close();
    // The name is put into the SQL as written, without quoting.
    sql.prepare(QStringLiteral("CREATE GENERATOR ") + name, true);
    sql.execute();
}

void SetGenerator(fb::Statement& sql, const QString& name, qint64 value)
{
    sql.close();
    sql.prepare(QStringLiteral("SET GENERATOR %1 TO %2").arg(name).arg(value), true);
    sql.execute();
}

qint64 GetGenerator(fb::Statement& sql, const QString& name)
{
    sql.close();
    // Adding 0 reads the current value without changing it.
    sql.prepare(QStringLiteral("SELECT GEN_ID(") + name + QStringLiteral(", 0) FROM RDB$DATABASE"), true);
    sql.execute();
    const qint64 value = sql.asInt64(0);
    sql.close();
    return value;
}

void ShowSqlError(const QString& command, const QString& message, const QString& sql)
{
    ShowErrorDetails(QStringLiteral("Fehler bei SQL Befehl ") + command + QStringLiteral("\r\n") + sql, message);
    // The clipboard is filled only in a GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(sql);
    }
}

bool IsReadOnlyTransaction(const fb::Transaction* tr)
{
    if (!tr)
        return false;
    // Only an exact "read" or "isc_tpb_read" counts. "read_committed" does not, so the built-in
    // default transaction is writable. A null transaction also counts as writable.
    for (const QString& line : tr->params()) {
        if (line.compare(QStringLiteral("read"), Qt::CaseInsensitive) == 0
            || line.compare(QStringLiteral("isc_tpb_read"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

TDatabaseNameParts SplitDatabaseName(const QString& name)
{
    TDatabaseNameParts parts;
    // "\\\\" in the source is two backslashes. "\\srv\d\x.fdb" gives server "srv" and path
    // "d\x.fdb"; a name with no backslash after the server throws.
    if (name.contains(QStringLiteral("\\\\"))) {
        parts.Protocol = TProtocol::NamedPipe;
        const QString rest = name.mid(2);
        const int slash = rest.indexOf(QLatin1Char('\\'));
        if (slash < 0)
            throw ENVXDBError(QStringLiteral("Der Datenbankname \"%1\" enthält keinen Pfad.").arg(name));
        parts.Server = rest.left(slash);
        parts.Path = rest.mid(slash + 1);
        return parts;
    }
    const int colon = name.indexOf(QLatin1Char(':'));
    // A colon at index 1 is a drive letter, so "C:\db.fdb" is local. "host:/db.fdb" is TCP. A name
    // with "@" is split at the "@" instead.
    if (colon >= 0 && colon != 1) {
        const int at = name.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            parts.Protocol = TProtocol::SPX;
            parts.Server = name.left(at);
            parts.Path = name.mid(at + 1);
        } else {
            parts.Protocol = TProtocol::TCP;
            parts.Server = name.left(colon);
            parts.Path = name.mid(colon + 1);
        }
        return parts;
    }
    parts.Protocol = TProtocol::Local;
    parts.Path = name;
    return parts;
}

QString ExtractDatabaseFileName(const QString& path)
{
    int pos = -1;
    // The file name starts after the last "\", ":" or "/": "C:\data\x.fdb" gives "x.fdb", and a
    // path with none of them is returned whole.
    for (QChar c : {QLatin1Char('\\'), QLatin1Char(':'), QLatin1Char('/')})
        pos = std::max(pos, int(path.lastIndexOf(c)));
    return path.mid(pos + 1);
}

} // namespace nvx
