#pragma once
// The self-maintaining database connection: on every connect it checks the
// kind of the attached database and brings its schema up to the version the
// program needs, running the scripts of its update holders.

#include "data/fb/fb.h"
#include "support/exception.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace nvx {

class TNVXIbDb;

// Errors of the component itself (the client's errors are fb::EFbClientError).
class ENVXDBError : public Exception {
public:
    using Exception::Exception;
};
class ENVXDBUpdateError : public ENVXDBError {
public:
    using ENVXDBError::ENVXDBError;
};
class ENVXDBTypeError : public ENVXDBError {
public:
    using ENVXDBError::ENVXDBError;
};
class ENVXDBUpdateManyUserError : public ENVXDBUpdateError {
public:
    using ENVXDBUpdateError::ENVXDBUpdateError;
};
class ENVXDBUpdateProgTooOldError : public ENVXDBUpdateError {
public:
    using ENVXDBUpdateError::ENVXDBUpdateError;
};

// Handler that may stop an update by setting StopUpdate.
using TProcDBUpdate = std::function<void(TNVXIbDb* IBDataBase, bool& StopUpdate)>;
using TNotifyEvent = std::function<void(TNVXIbDb* Sender)>;

// A generator or object name as the database stores it: trimmed; in dialect 1
// upper-cased; otherwise a name in double quotes is unquoted (doubled quotes
// halved) and an unquoted one upper-cased.
QString NormalizeName(const QString& name, int dialect);

// A set of schema scripts with its own version generator. Several holders can
// maintain one database; DependentGenerators names the holders (by version
// generator) that must be brought up to date before this one.
class TNVXDBUpdate {
public:
    TNVXDBUpdate();
    virtual ~TNVXDBUpdate(); // detaches from every database it is registered with
    TNVXDBUpdate(const TNVXDBUpdate&) = delete;
    TNVXDBUpdate& operator=(const TNVXDBUpdate&) = delete;

    TNVXIbDb* DefaultDatabase() const { return m_defaultDatabase; }
    void SetDefaultDatabase(TNVXIbDb* db);

    QStringList& ProcScript() { return m_procScript; }
    const QStringList& ProcScript() const { return m_procScript; }
    void SetProcScript(const QStringList& lines) { m_procScript = lines; }
    QStringList& SqlScript() { return m_sqlScript; }
    const QStringList& SqlScript() const { return m_sqlScript; }
    void SetSqlScript(const QStringList& lines) { m_sqlScript = lines; }
    QStringList& UpdateScript() { return m_updateScript; }
    const QStringList& UpdateScript() const { return m_updateScript; }
    void SetUpdateScript(const QStringList& lines) { m_updateScript = lines; }

    QString GeneratorVersionName() const { return m_generatorVersionName; }
    void SetGeneratorVersionName(const QString& name);
    int DatabaseVersion() const { return m_databaseVersion; }
    void SetDatabaseVersion(int version) { m_databaseVersion = version; }
    QStringList& DependentGenerators() { return m_dependentGenerators; }
    const QStringList& DependentGenerators() const { return m_dependentGenerators; }
    void SetDependentGenerators(const QStringList& names) { m_dependentGenerators = names; }

    void Assign(const TNVXDBUpdate& source);

    // Run-time state, recomputed by every UpdateDatabase.
    qint64 StoredVersion = 0;
    qint64 FromVersion = 0;
    qint64 ToVersion = 0;

    // The databases this holder is registered with (empty slots are nullptr).
    const std::vector<TNVXIbDb*>& Databases() const { return m_databases; }

private:
    friend class TNVXIbDb;
    void addDatabase(TNVXIbDb* db);
    void removeDatabase(TNVXIbDb* db);
    void unregisterEverywhere();
    void detachAll();

    TNVXIbDb* m_defaultDatabase = nullptr;
    QStringList m_procScript;
    QStringList m_sqlScript;
    QStringList m_updateScript;
    QString m_generatorVersionName;
    int m_databaseVersion = 0;
    QStringList m_dependentGenerators;
    std::vector<TNVXIbDb*> m_databases;
};

// The connection. Params holds the connection's parameter lines
// ("User_Name=...", "Password=...", "LC_Ctype=..."); Open() attaches with
// them and runs the kind check and the update.
class TNVXIbDb : public fb::Database {
public:
    TNVXIbDb();
    ~TNVXIbDb();

    // --- the base connection's properties
    QString DatabaseName() const { return databaseName(); }
    void SetDatabaseName(const QString& name) { setDatabaseName(name); }
    QStringList& Params() { return m_params; }
    const QStringList& Params() const { return m_params; }
    int SQLDialect() const { return m_sqlDialect; }
    void SetSQLDialect(int dialect) { m_sqlDialect = dialect; }
    fb::Transaction* DefaultTransaction() const { return defaultTransaction(); }
    void SetDefaultTransaction(fb::Transaction* tr) { setDefaultTransaction(tr ? tr : &m_ownTransaction); }

    // --- connecting
    bool Connected() const { return isConnected(); }
    void SetConnected(bool value);
    void Open(); // the connect flow: attach, kind check, update
    void Close(); // detaches; nothing when closed

    // --- component properties
    int DatabaseNumber() const { return m_databaseNumber; }
    void SetDatabaseNumber(int n) { m_databaseNumber = n; }
    QStringList& ProcScript() { return m_holder.ProcScript(); }
    void SetProcScript(const QStringList& l) { m_holder.SetProcScript(l); }
    QStringList& SqlScript() { return m_holder.SqlScript(); }
    void SetSqlScript(const QStringList& l) { m_holder.SetSqlScript(l); }
    QStringList& UpdateScript() { return m_holder.UpdateScript(); }
    void SetUpdateScript(const QStringList& l) { m_holder.SetUpdateScript(l); }
    QString GeneratorVersionName() const { return m_holder.GeneratorVersionName(); }
    void SetGeneratorVersionName(const QString& name) { m_holder.SetGeneratorVersionName(name); }
    int DatabaseVersion() const { return m_holder.DatabaseVersion(); }
    void SetDatabaseVersion(int v) { m_holder.SetDatabaseVersion(v); }
    int LogBackupCount() const { return m_logBackupCount; }
    void SetLogBackupCount(int n) { m_logBackupCount = n; }
    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool v) { m_loginPrompt = v; }
    bool UpdateOnConnect() const { return m_updateOnConnect; }
    void SetUpdateOnConnect(bool v) { m_updateOnConnect = v; }
    bool CheckDBNameOnRestore() const { return m_checkDBNameOnRestore; }
    void SetCheckDBNameOnRestore(bool v) { m_checkDBNameOnRestore = v; }
    bool CheckServerVersionOnRestore() const { return m_checkServerVersionOnRestore; }
    void SetCheckServerVersionOnRestore(bool v) { m_checkServerVersionOnRestore = v; }
    bool ExceptionByUpdateError() const { return m_exceptionByUpdateError; }
    void SetExceptionByUpdateError(bool v) { m_exceptionByUpdateError = v; }

    // While a new database is being built, the file that is created and
    // attached in place of DatabaseName (a temporary name next to it);
    // empty otherwise. Messages, the progress window and the update log keep
    // naming DatabaseName.
    QString BuildFileName() const { return m_buildFileName; }
    void SetBuildFileName(const QString& fileName) { m_buildFileName = fileName; }

    // Folder of the update log, always with a trailing "/".
    QString LogPath() const { return m_logPath; }
    void SetLogPath(const QString& path);

    TNVXDBUpdate& InternalHolder() { return m_holder; }

    // --- events
    TProcDBUpdate OnBeforeDBUpdate;
    TProcDBUpdate OnAfterDBCreate;
    TNotifyEvent OnAfterDBUpdate;
    TNotifyEvent OnUpdateManyUserError;
    TNotifyEvent OnUpdateProgTooOldError;
    // Asked on connect, before anything is written, when the database holds
    // tables but nothing of this kind of database (no kind stamp, no version
    // of any holder): another program's database. true goes on (stamps it and
    // creates the schema); false closes the connection and leaves the
    // database untouched. Unassigned: goes on.
    std::function<bool(TNVXIbDb* Sender)> OnForeignDatabase;

    // --- operations
    void UpdateDatabase();
    void CheckDatabaseNumber();
    bool GeneratorExists(const QString& name);
    void CreateGenerator(const QString& name);
    qint64 GetGeneratorValue(const QString& name);
    void SetGeneratorValue(const QString& name, qint64 value);
    QString GetServerVersion();
    // The attachments to the database, this one's included; the program's
    // own event watches are no other user and do not count.
    int GetAttachmentCount();

    int RegisterUpdate(TNVXDBUpdate* holder);
    void UnregisterUpdate(int slot);
    const std::vector<TNVXDBUpdate*>& Updates() const { return m_updates; }

    void Assign(const TNVXIbDb& source);

    // The file the update log of this connection is written to.
    QString LogFileName() const;

private:
    template <typename F>
    void runOwnStatement(F&& f);
    // Both return true when they wrote the update log.
    bool executeUpdates(const std::vector<TNVXDBUpdate*>& holders);
    void writeVersion(TNVXDBUpdate* holder, qint64 version);
    bool writeLogFile(QStringList log);
    fb::ConnectParams connectParams() const;
    bool isForeignDatabase();
    bool writesOnConnect() const;

    fb::Transaction m_ownTransaction;
    TNVXDBUpdate m_holder;
    std::vector<TNVXDBUpdate*> m_updates;
    QStringList m_params;
    int m_sqlDialect = 3;
    int m_databaseNumber = 0;
    int m_logBackupCount = 0;
    bool m_loginPrompt = false;
    bool m_updateOnConnect = true;
    bool m_checkDBNameOnRestore = true;
    bool m_checkServerVersionOnRestore = false;
    bool m_exceptionByUpdateError = false;
    QString m_logPath;
    QString m_serverVersion;
    QString m_buildFileName;
};

// The name of a database kind ("DB-Mandant", "DB-Unbekannt(7)", ...).
QString DatabaseKindName(int databaseNumber);

// Credentials of the program's own connection, supplied by the data module.
struct TDBCredentials {
    QString UserName;
    QString Password;
    QString CharacterSet = QStringLiteral("ISO8859_1");
};

// Creates the database file named by the connection's DatabaseName and
// closes the connection again. Client errors pass to the caller.
void CreateDatabaseFile(TNVXIbDb& db, const TDBCredentials& credentials);
// Sets the open parameters and connects (kind check and update included).
void OpenWithCredentials(TNVXIbDb& db, const TDBCredentials& credentials);
// Creates the database named by DatabaseName and connects to it, the new
// schema included. A file of this computer is built under a temporary name
// in its folder and renamed into place only when its schema is complete, so
// that a creation killed midway never leaves a file under the real name.
// Returns false, creating nothing, when that file exists already (or
// appeared meanwhile). Client errors pass to the caller; the temporary file
// is removed then.
bool CreateDatabaseInPlace(TNVXIbDb& db, const TDBCredentials& credentials);

// SQL helpers on a statement already bound to a connection and transaction.
bool RecordExists(fb::Statement& sql, const QString& table, const QString& condition);
bool GeneratorExists(fb::Statement& sql, const QString& name);
void CreateGenerator(fb::Statement& sql, const QString& name);
void SetGenerator(fb::Statement& sql, const QString& name, qint64 value);
qint64 GetGenerator(fb::Statement& sql, const QString& name);

// Shows a failed SQL command with the message as details and puts the SQL
// text on the clipboard.
void ShowSqlError(const QString& command, const QString& message, const QString& sql);

bool IsReadOnlyTransaction(const fb::Transaction* tr);

enum class TProtocol { TCP, SPX, NamedPipe, Local };
struct TDatabaseNameParts {
    TProtocol Protocol = TProtocol::Local;
    QString Server;
    QString Path;
};
// Splits a connection string into protocol, server and path.
TDatabaseNameParts SplitDatabaseName(const QString& name);
// The part after the last "\", ":" or "/".
QString ExtractDatabaseFileName(const QString& path);

// Shows the hourglass while alive (unless it is shown already).
class THourglass {
public:
    THourglass();
    ~THourglass();
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    bool m_set = false;
};

} // namespace nvx
