#pragma once
// The Firebird access layer: a thin layer over the Firebird 3 object
// interface (libfbclient). A local path opens the file with the embedded
// engine; "server:path" (also "server/port:path") goes through a server.
//
// Texts cross the boundary as Windows-1252 bytes: the connection character
// set is ISO8859_1, so the bytes reach the database unchanged. A character
// that Windows-1252 cannot hold is refused (nvx::EConvertError) before
// anything is sent.
//
// Every error the client library reports becomes an EFbClientError.

#include "support/exception.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IMaster;
class IAttachment;
class ITransaction;
class IStatement;
} // namespace Firebird

namespace fb {

class Database;
class Transaction;
class Statement;

// ---------------------------------------------------------------------------
// Errors

// The one error class of the database client: SQL code (e.g. -902), the
// engine's error code (the first code of the status vector, e.g. 335544344
// for an unavailable database file) and the client's formatted message,
// which is also the exception's message. The whole vector is kept as well:
// every engine code in order (the first is IBErrorCode) and the error
// number of a POSIX system the engine reported (errno of the machine that
// ran the engine; 0 when the vector holds none, or a Windows code), so that a caller can tell why a
// file could not be opened without reading the text.
class EFbClientError : public nvx::Exception {
public:
    EFbClientError(int sqlCode, std::intptr_t engineCode, QString message, std::vector<std::intptr_t> codes = {},
                   int osError = 0)
        : nvx::Exception(std::move(message)), m_sqlCode(sqlCode), m_engineCode(engineCode), m_codes(std::move(codes)),
          m_osError(osError)
    {
        if (m_codes.empty() && m_engineCode != 0)
            m_codes.push_back(m_engineCode);
    }
    int SQLCode() const noexcept { return m_sqlCode; }
    std::intptr_t IBErrorCode() const noexcept { return m_engineCode; }
    const std::vector<std::intptr_t>& Codes() const noexcept { return m_codes; }
    bool HasCode(std::intptr_t code) const noexcept
    {
        return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
    }
    int OSError() const noexcept { return m_osError; }

private:
    int m_sqlCode;
    std::intptr_t m_engineCode;
    std::vector<std::intptr_t> m_codes;
    int m_osError;
};

// A database file that a process of another user (or of another engine
// configuration) has open: embedded files are not shared across users.
class EFbFileInUse : public EFbClientError {
public:
    explicit EFbFileInUse(QString message) : EFbClientError(-902, 0, std::move(message)) { }
};

// Engine error codes the program looks at.
constexpr std::intptr_t isc_io_error_code = 335544344; // I/O error (file missing, cannot be created)
constexpr std::intptr_t isc_network_error_code = 335544721; // unable to complete network request

// ---------------------------------------------------------------------------
// Named parameters

// Result of rewriting ":NAME" markers into positional "?" markers.
struct ParsedSql {
    QString sql; // the text as sent to the server
    QStringList names; // distinct parameter names in order of first use (as written)
    QVector<int> positions; // for every "?" in order: its index into names
};

// Rewrites every ":NAME" (letters, digits, "_", "$") outside '...' and
// "..." strings and outside -- and /* */ comments into "?". Names compare
// without regard to case; a repeated name gets one entry in names and one
// position per use. A "?" already in the text stays a positional marker
// with an empty name.
ParsedSql RewriteNamedParams(const QString& sql);

// A text as an SQL string literal: enclosed in single quotes, inner single
// quotes doubled. For names and paths put into SQL text.
QString QuotedLiteral(const QString& text);

// ---------------------------------------------------------------------------
// Connection

// User name and password of a connection must be Windows-1252 texts (the
// server keeps them so): EConvertError naming the first character of the user
// name that is not; for the password it names the field only.
void CheckCredentials(const QString& user, const QString& password);

struct ConnectParams {
    QString user;
    QString password;
    QString charset = QStringLiteral("ISO8859_1");
    int dialect = 1;
};

class Database {
public:
    Database();
    virtual ~Database(); // closes the connection
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString databaseName() const;
    void setDatabaseName(const QString& name);
    const ConnectParams& params() const;
    void setParams(const ConnectParams& params);
    int dialect() const;

    // Attaches to databaseName() with user, password, character set and
    // dialect of params().
    void attach();
    void attach(const QString& name, const ConnectParams& params);

    // Creates the database by immediate execution of a CREATE DATABASE
    // statement in the given dialect, e.g.
    //   CREATE DATABASE 'path' USER "u" PASSWORD "p" DEFAULT CHARACTER SET ISO8859_1
    // The statement goes to the client as UTF-8 (the path may hold any
    // character); check user and password first with CheckCredentials.
    // The new database stays attached (detach() to close it). The name held
    // by this object is not changed.
    void executeCreateDatabase(const QString& statement, int dialect);
    // Builds that statement for name and params (quotes doubled) and runs it.
    void create(const QString& name, const ConnectParams& params);

    // Rolls back open transactions, frees statements, detaches. Does nothing
    // when not connected. Never throws.
    void detach() noexcept;
    bool isConnected() const;

    // Runs one statement as written (DDL, SET GENERATOR, ...), no parameters,
    // in the given transaction (which must be active).
    void executeImmediate(Transaction& tr, const QString& sql);

    // Database information: user names of all attachments to the database
    // (own attachment included; one entry per attachment).
    QStringList attachedUserNames();

    // The transaction used by statements that are not given one (the first
    // transaction made for this database unless set).
    Transaction* defaultTransaction() const;
    void setDefaultTransaction(Transaction* tr);

    // Raw handles (for benchmarks comparing with a bare loop).
    Firebird::IAttachment* handle() const;
    static Firebird::IMaster* master();

    struct Impl; // private to the access layer

private:
    QStringList infoUserNames();
    QStringList monitoredUserNames();

    friend class Transaction;
    friend class Statement;
    friend class EventWatch;
    friend class EventWorker;
    std::unique_ptr<Impl> d;
};

// ---------------------------------------------------------------------------
// Transactions

class Transaction {
public:
    explicit Transaction(Database* db = nullptr);
    ~Transaction(); // rolls back when still active
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    Database* database() const;
    void setDatabase(Database* db);

    // Transaction parameters as words, with or without "isc_tpb_":
    // "read_committed", "rec_version", "no_rec_version", "nowait", "wait",
    // "read", "write", "concurrency", "consistency". Unknown words are
    // refused when the transaction starts.
    QStringList params() const;
    void setParams(const QStringList& words);
    bool isReadOnly() const; // "read" among the params

    void start();
    void commit();
    // Rolls back when active and ignores a failure of that: for error paths
    // that pass the original exception on.
    void rollbackQuietly() noexcept;
    void rollback();
    void commitRetaining();
    void rollbackRetaining();
    bool inTransaction() const;

    Firebird::ITransaction* handle() const;

    struct Impl; // private to the access layer

private:
    friend class Statement;
    friend class Database;
    void closeCursors() noexcept;
    std::unique_ptr<Impl> d;
};

// ---------------------------------------------------------------------------
// Statements

enum class StatementType {
    Unknown,
    Select,
    Insert,
    Update,
    Delete,
    DDL,
    ExecProcedure,
    SelectForUpdate,
    SetGenerator,
    Other
};

// A prepared SQL statement with its parameters and its current row.
//
// Use:
//   Statement q(&db, &tr);
//   q.prepare("SELECT ID, NAME FROM T WHERE ID > :MIN");
//   q.setInt("MIN", 5);
//   q.execute();                        // first row (if any) becomes current
//   const int id = q.fieldIndex("ID");  // look up once, read by index
//   for (; !q.eof(); q.next()) use(q.asInt(id));
//   q.close();
//
// Parameters are set by name (the distinct names of RewriteNamedParams; a
// repeated name is set once) or by index into those names. In raw mode the
// text is sent as written and only "?" markers are parameters (by index).
// Parameters start NULL after prepare; values stay set for the next
// execute().
//
// Text columns and parameters take QStrings (Windows-1252 on the wire); a
// text blob column or parameter reads and writes its whole text the same way.
class Statement {
public:
    explicit Statement(Database* db = nullptr, Transaction* tr = nullptr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Database* database() const;
    void setDatabase(Database* db);
    Transaction* transaction() const; // the database's default when not set
    void setTransaction(Transaction* tr);

    // Sets the text; prepare() or execute() prepares it. Setting the text
    // the statement holds already keeps it prepared (parameters back to
    // NULL), so a record saved in a loop is prepared once.
    void setSql(const QString& sql, bool raw = false);
    QString sql() const;
    bool isRaw() const;
    void prepare();
    void prepare(const QString& sql, bool raw = false);
    bool isPrepared() const;
    void unprepare() noexcept;
    StatementType type() const;

    // Parameters
    int paramCount() const;
    QStringList paramNames() const;
    int paramIndex(const QString& name) const; // throws when the name is unknown
    void setInt(int index, int value);
    void setInt(const QString& name, int value);
    void setInt64(int index, std::int64_t value);
    void setInt64(const QString& name, std::int64_t value);
    void setDouble(int index, double value);
    void setDouble(const QString& name, double value);
    void setString(int index, const QString& value); // into a text blob when the parameter is one
    void setString(const QString& name, const QString& value);
    void setDateTime(int index, const QDateTime& value);
    void setDateTime(const QString& name, const QDateTime& value);
    // A date and time as a day number with the time of day as its fraction
    // (days since 30 December 1899, the program's TDateTime); cheaper than a
    // QDateTime in loops.
    void setTDateTime(int index, double value);
    void setTDateTime(const QString& name, double value);
    void setBlobText(int index, const QString& value);
    void setBlobText(const QString& name, const QString& value);
    void setNull(int index);
    void setNull(const QString& name);

    // Runs the statement. A statement with a result set opens its cursor and
    // fetches the first row; EXECUTE PROCEDURE with outputs makes its one row
    // current; others leave eof() true.
    void execute();
    bool next(); // fetches the next row; false (and eof()) at the end
    bool eof() const; // no current row
    bool isOpen() const;
    void close() noexcept; // closes the cursor; the statement stays prepared
    std::uint64_t rowsAffected() const;

    // Columns of the current row
    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldIndex(const QString& name) const; // case-insensitive; throws when unknown
    bool isNull(int index) const;
    bool isNull(const QString& name) const;
    int asInt(int index) const;
    int asInt(const QString& name) const;
    std::int64_t asInt64(int index) const;
    std::int64_t asInt64(const QString& name) const;
    double asDouble(int index) const;
    double asDouble(const QString& name) const;
    QString asString(int index) const; // NULL reads as ""; a text blob reads whole; CHAR keeps its padding
    QString asString(const QString& name) const;
    QDateTime asDateTime(int index) const; // NULL reads as an invalid QDateTime
    QDateTime asDateTime(const QString& name) const;
    double asTDateTime(int index) const; // NULL reads as 0
    double asTDateTime(const QString& name) const;
    QString blobText(int index) const;
    QString blobText(const QString& name) const;

    struct Impl; // private to the access layer

private:
    friend class Transaction;
    friend class Database;
    std::unique_ptr<Impl> d;
};

// ---------------------------------------------------------------------------
// Service manager

// The server's version text (isc_info_svc_server_version). server is the
// host part of a connection string ("127.0.0.1", "host/3055"); empty means
// the local service manager of the embedded engine.
QString ServerVersion(const QString& server, const QString& user, const QString& password);

// Whose service manager runs a backup or restore: server as above (empty:
// the embedded engine, which runs it inside this process), and the user
// who may read or create the database (SYSDBA or its owner).
struct ServiceTarget {
    QString server;
    QString user;
    QString password;
};

// Called with each line of a service's verbose output ("gbak:writing data
// for table BLW_GRUPPE"), and with an empty text about every second while
// the service works without output.
using ServiceOutput = std::function<void(const QString& line)>;

// Backs up database (a path as the engine of target sees it) into
// backupFile, as "gbak -b -v" would; an existing backupFile is replaced.
// Returns when the backup is complete; its failure is thrown (EFbClientError).
void BackupDatabase(const ServiceTarget& target, const QString& database, const QString& backupFile,
                    const ServiceOutput& output);
// Restores backupFile into a new database file, as "gbak -c -v" would; an
// existing database is never replaced (the engine refuses).
void RestoreDatabase(const ServiceTarget& target, const QString& backupFile, const QString& database,
                     const ServiceOutput& output);

// ---------------------------------------------------------------------------
// Process

// On SIGINT or SIGTERM the client library shuts the embedded engine down
// under the program's feet and leaves the process running. After this call
// it refuses to: the program's own handlers end it in order, detaching the
// database themselves.
void KeepEngineOnSignals();

} // namespace fb
