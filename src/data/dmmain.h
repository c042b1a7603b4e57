#pragma once
// The main data module: the one connection, its transaction, the overview
// and identifier queries, the general statement of the stored records, and
// the user's settings while the program runs.

#include "data/fb/fb.h"
#include "data/nvxibdb.h"

#include <QObject>
#include <QString>
#include <memory>

namespace fb {
class EventWorker;
}
class QTimer;

class TdmMain : public QObject {
    Q_OBJECT
public:
    // Sets the defaults, reads the settings and opens (or creates) the
    // database they name. Errors of the opening reach the default error box;
    // the module exists all the same, with the connection closed.
    explicit TdmMain(QObject* parent = nullptr);
    // For a program without windows (the command line): reads and writes no
    // settings and opens nothing; AttachExisting connects.
    struct ToolMode { };
    explicit TdmMain(ToolMode, QObject* parent = nullptr);
    // Writes every setting back, "Database" from the current connection
    // string (not in tool mode), and closes the connection (once; EndRun may have done so).
    ~TdmMain() override;
    void EndRun();

    // Tool mode: connects to an existing database without asking anything,
    // creating or upgrading nothing. Throws the client's error.
    void AttachExisting(const QString& databaseName, const QString& user, const QString& password);

    void OpenDatabase(const QString& databaseName);
    void CreateNewDatabase(const QString& databaseName);
    QString DatabaseName() const { return dbMandant.DatabaseName(); }
    bool Connected() const { return dbMandant.Connected(); }

    // A new identifier from NEXTID, inside the running transaction if there is one.
    int GetNextID();
    // The general statement object of the stored records.
    fb::Statement& Statement() { return IBSQL; }
    fb::Transaction& Transaction() { return ibtrDefault; }

    // The overview rows (TYP, ID, BEZEICHNUNG, ERSTELLT) lie in ibsqlTree
    // between the two calls. The program's tree reads in parts instead, with
    // the rows' versions (uebersichtteile.h).
    bool OpenTreeQuery();
    void CloseTreeQuery();

    int ProgrammID() const { return 9; }

    // The schema's version: 2 brought the triggers that post
    // kOverviewEvent whenever a group, form or copy is stored, changed or
    // deleted, by any process.
    static constexpr int kSchemaVersion = 2;
    static constexpr const char* kOverviewEvent = "BLW_UEBERSICHT";
    // Whether the open program hears of such changes (not in tool mode). On
    // each, the overview notification is posted, once for changes that come
    // close together. The watch has an attachment of its own, made on a
    // worker after the connection opened: the program never waits for it.
    bool WatchesOverview() const;
    // The watch of the open connection is still being set up.
    bool OverviewWatchStarting() const;

    // User name and password of the connection (for the service manager).
    nvx::TDBCredentials Credentials() const { return credentials(); }

    // The default database file: data folder + "Blattwerk.gdb".
    static QString DefaultDatabaseName();
    // The object script and the procedure script of the schema.
    static QStringList SchemaScript();
    static QStringList ProcedureScript();

    nvx::TNVXIbDb dbMandant;
    fb::Transaction ibtrDefault;
    fb::Statement ibsqlTree;
    fb::Statement ibsqlNextID;
    fb::Statement IBSQL;

    // Settings.
    bool CheckForUpdates = false;
    double LastUpdateCheck = 0; // days since 30.12.1899
    bool EnterAsTab = false;
    bool ShowFillOutTable = false;
    int DesignerRaster = 8;
    int DesignerImageCompression = 80;

private:
    void setUp();
    void readSettings();
    void writeSettings();
    nvx::TDBCredentials credentials() const;
    QString useDatabaseName(const QString& databaseName);
    void closeQuietly();
    void endRunAtExitToo();
    void watchOverview();
    void overviewWatchFailed();

    bool m_ended = false;

    QString m_databaseUser;
    QString m_databasePassword;
    bool m_toolMode = false;
    std::unique_ptr<fb::EventWorker> m_overviewWatch;
    QString m_unwatchable; // a database whose server dropped the connection when watched
    QTimer* m_overviewChanged = nullptr;
};

// The one data module of the running program (nullptr when there is none).
extern TdmMain* dmMain;
