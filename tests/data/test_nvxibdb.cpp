// The self-maintaining connection: kind check, version comparison, order of
// the update holders, the update log and its backups, the progress window,
// and the small helpers of the component.

#include "support/widgets/formprogressbar.h"
#include "data/nvxibdb.h"
#include "scriptedresponder.h"
#include "datatestutil.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <sys/stat.h>

using datatest::Probe;
using nvx::TNVXDBUpdate;
using nvx::TNVXIbDb;

namespace {

const nvx::TDBCredentials& credentials()
{
    static const nvx::TDBCredentials c = [] {
        const fb::ConnectParams p = datatest::connectParams();
        nvx::TDBCredentials c;
        c.UserName = p.user;
        c.Password = p.password;
        return c;
    }();
    return c;
}

// A holder's scripts that leave a trace: the object script creates the
// trace table, each change block and the procedure script add a row.
void traceScripts(TNVXDBUpdate& h, const QString& name, int blocks)
{
    // The object script creates the generator first, then TRACE with only N, then adds WHAT in a
    // separate statement. Rows are numbered from TRACESEQ, so ordering by N replays the order in
    // which the scripts ran.
    h.SetSqlScript({QStringLiteral("CREATE GENERATOR TRACESEQ;"), QStringLiteral("CREATE TABLE TRACE (N INTEGER);"),
                    QStringLiteral("ALTER TABLE TRACE ADD WHAT VARCHAR(20);")});
    QStringList update;
    // For blocks = 2 the update list is "1!", "insert 'A update 1'", "2!", "insert 'A update 2'".
    // Each numbered marker line comes just before that version's insert.
    for (int v = 1; v <= blocks; ++v)
        update << QStringLiteral("%1!").arg(v)
               << QStringLiteral("INSERT INTO TRACE VALUES (GEN_ID(TRACESEQ, 1), '%1 update %2')!").arg(name).arg(v);
    h.SetUpdateScript(update);
    // One "proc" row is added per procedure pass, so counting or ordering the proc rows shows how
    // many update passes ran and in which order.
    h.SetProcScript({QStringLiteral("INSERT INTO TRACE VALUES (GEN_ID(TRACESEQ, 1), '%1 proc')!").arg(name)});
}

// Each test gets a fresh copy of the empty database and its own log directory. The static counter
// is shared by all tests in the process, so the log directory names never collide.
class NvxIbDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = datatest::copyOfEmptyDatabase(QStringLiteral("db"));
        logDir = testenv::makeDir(QStringLiteral("logs-%1").arg(++counter));
        // db is configured before the test body runs, so every test starts with a connection aimed
        // at its own copy and log directory.
        configure(db);
    }

    // Extra connections made inside a test use this too, so they reach the same database file and
    // write to the same log directory as db.
    void configure(TNVXIbDb& c)
    {
        c.SetSQLDialect(1);
        c.SetDatabaseName(path);
        c.SetLogPath(logDir);
    }

    void open(TNVXIbDb& c) { nvx::OpenWithCredentials(c, credentials()); }

    // Probe opens its own connection to path, separate from db. The result is empty when TRACE
    // does not exist yet, so tests in which no script ran can compare against an empty list
    // instead of failing on a missing table.
    QStringList trace()
    {
        Probe p(path);
        if (p.value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'TRACE'"))
            == QLatin1String("0"))
            return {};
        return p.rows(QStringLiteral("SELECT WHAT FROM TRACE ORDER BY N"));
    }
    QString generator(const QString& name)
    {
        Probe p(path);
        if (p.value(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '%1'").arg(name))
            == QLatin1String("0"))
            return QStringLiteral("<none>");
        return p.value(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(name));
    }
    // Creates the generator when it is missing, then sets it. Tests use this to fake a stored
    // schema version or kind.
    void setGenerator(const QString& name, int value)
    {
        Probe p(path);
        if (p.value(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = '%1'").arg(name))
            == QLatin1String("0"))
            p.exec(QStringLiteral("CREATE GENERATOR ") + name);
        p.exec(QStringLiteral("SET GENERATOR %1 TO %2").arg(name).arg(value));
    }
    // Plain files only, sorted by name.
    QStringList logFiles() { return QDir(logDir).entryList(QDir::Files, QDir::Name); }

    static inline int counter = 0;
    QString path;
    QString logDir;
    TNVXIbDb db;
};

// --- versions

TEST_F(NvxIbDb, NewDatabaseWithoutCreateHandlerRunsOnceThenNothing)
{
    // The name is expected back trimmed and upper-cased.
    db.SetGeneratorVersionName(QStringLiteral(" ver_a "));
    EXPECT_EQ(db.GeneratorVersionName(), QStringLiteral("VER_A"));
    db.SetDatabaseVersion(1);
    traceScripts(db.InternalHolder(), QStringLiteral("A"), 1);
    open(db);
    // A fresh database counts as version 0, so the internal holder steps from 0 to 1.
    EXPECT_EQ(db.InternalHolder().FromVersion, 0);
    EXPECT_EQ(db.InternalHolder().ToVersion, 1);
    db.Close();
    EXPECT_EQ(trace(), (QStringList{QStringLiteral("A update 1"), QStringLiteral("A proc")}));
    EXPECT_EQ(generator(QStringLiteral("VER_A")), QStringLiteral("1"));
    // No database number was set, so the kind generator is never created.
    EXPECT_EQ(generator(QStringLiteral("DATABASE_NUMBER")), QStringLiteral("<none>"))
        << "kind 0 switches the check off";

    // The stored version already equals the program version, so a second connect runs no script
    // and writes no log file.
    open(db);
    db.Close();
    EXPECT_EQ(trace().size(), 2) << "a second connect runs nothing";
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(NvxIbDb, CreateHandlerRunsCreationStepThenUpdateStep)
{
    db.SetGeneratorVersionName(QStringLiteral("VER_A"));
    db.SetDatabaseVersion(2);
    traceScripts(db.InternalHolder(), QStringLiteral("A"), 2);
    QString versionInHandler;
    int calls = 0;
    // The handler runs once, between the creation step and the update step. Reading VER_A inside
    // it gives 1, which shows the creation step stamped version 1 before the handler ran; the
    // update step then moves the database to 2.
    db.OnAfterDBCreate = [&](TNVXIbDb* sender, bool& stop) {
        ++calls;
        EXPECT_EQ(sender, &db);
        EXPECT_FALSE(stop);
        versionInHandler = QString::number(sender->GetGeneratorValue(QStringLiteral("VER_A")));
    };
    open(db);
    db.Close();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(versionInHandler, QStringLiteral("1"));
    EXPECT_EQ(trace(),
              (QStringList{QStringLiteral("A update 1"), QStringLiteral("A proc"), QStringLiteral("A update 2"),
                           QStringLiteral("A proc")}));
    EXPECT_EQ(generator(QStringLiteral("VER_A")), QStringLiteral("2"));
}

TEST_F(NvxIbDb, StopInBeforeHandlerRunsNothing)
{
    db.SetGeneratorVersionName(QStringLiteral("VER_A"));
    db.SetDatabaseVersion(1);
    traceScripts(db.InternalHolder(), QStringLiteral("A"), 1);
    // Setting stop in the before-handler skips the scripts and the after-handler, and VER_A is
    // never created.
    db.OnBeforeDBUpdate = [](TNVXIbDb*, bool& stop) { stop = true; };
    bool after = false;
    db.OnAfterDBUpdate = [&](TNVXIbDb*) { after = true; };
    open(db);
    db.Close();
    EXPECT_FALSE(after);
    EXPECT_TRUE(trace().isEmpty());
    EXPECT_EQ(generator(QStringLiteral("VER_A")), QStringLiteral("<none>"));
}

// A schema newer than the program: nothing runs; the handler, the exception
// or nothing, and the connection stays open.
TEST_F(NvxIbDb, NewerSchemaThanTheProgram)
{
    // The stored version 2 is above the program's version 1. Three rounds follow: no handler and
    // no exception; then the exception flag; then a handler.
    setGenerator(QStringLiteral("VER_A"), 2);
    db.SetGeneratorVersionName(QStringLiteral("VER_A"));
    db.SetDatabaseVersion(1);
    traceScripts(db.InternalHolder(), QStringLiteral("A"), 1);

    open(db);
    EXPECT_TRUE(db.Connected());
    db.Close();

    // Even when the too-old exception is thrown, the test expects the connection to be left open.
    db.SetExceptionByUpdateError(true);
    try {
        open(db);
        ADD_FAILURE() << "the too-old exception was expected";
    } catch (const nvx::ENVXDBUpdateProgTooOldError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Sie haben eine veraltete Programmversion, die nicht zur verwendeten "
                                 "Datenbank passt.\rFühren Sie ein Update auf eine aktuelle Version durch."));
    }
    EXPECT_TRUE(db.Connected());
    db.Close();

    int handled = 0;
    // The exception flag is still true here, yet no exception is expected. When a handler is set,
    // it is called instead of the throw.
    db.OnUpdateProgTooOldError = [&](TNVXIbDb*) { ++handled; };
    open(db);
    EXPECT_EQ(handled, 1);
    db.Close();
    EXPECT_TRUE(trace().isEmpty());
    EXPECT_EQ(generator(QStringLiteral("VER_A")), QStringLiteral("2"));
}

TEST_F(NvxIbDb, VersionlessHolderRunsOnEveryConnectAndVersionZeroNever)
{
    // With no generator name there is no stored version to compare against, so the holder's
    // scripts run on every connect.
    db.SetDatabaseVersion(1); // no generator name
    traceScripts(db.InternalHolder(), QStringLiteral("A"), 1);
    open(db);
    db.Close();
    open(db);
    db.Close();
    EXPECT_EQ(trace(),
              (QStringList{QStringLiteral("A update 1"), QStringLiteral("A proc"), QStringLiteral("A update 1"),
                           QStringLiteral("A proc")}));

    TNVXIbDb other;
    configure(other);
    other.SetGeneratorVersionName(QStringLiteral("VER_B"));
    // Program version 0 means this holder never runs, even though it has a generator name.
    other.SetDatabaseVersion(0);
    traceScripts(other.InternalHolder(), QStringLiteral("B"), 1);
    open(other);
    other.Close();
    EXPECT_EQ(trace().size(), 4);
    EXPECT_EQ(generator(QStringLiteral("VER_B")), QStringLiteral("<none>"));
}

// --- kind check

TEST_F(NvxIbDb, KindIsStampedOnFirstConnectAndCheckedAfterwards)
{
    // The first connect writes kind 3 into DATABASE_NUMBER. A later connection set to kind 2 is
    // refused with ENVXDBTypeError, stays disconnected, and leaves the stored kind unchanged.
    db.SetDatabaseNumber(3);
    open(db);
    db.Close();
    EXPECT_EQ(generator(QStringLiteral("DATABASE_NUMBER")), QStringLiteral("3"));

    TNVXIbDb other;
    configure(other);
    other.SetDatabaseNumber(2);
    EXPECT_THROW(open(other), nvx::ENVXDBTypeError);
    EXPECT_FALSE(other.Connected());
    EXPECT_EQ(generator(QStringLiteral("DATABASE_NUMBER")), QStringLiteral("3"));
}

// With a read-only default transaction the kind is not stamped and no
// update runs, but a wrong kind is still refused.
TEST_F(NvxIbDb, ReadOnlyTransaction)
{
    // The "read" token makes the default transaction read-only. Under it nothing is stamped and no
    // update runs.
    fb::Transaction readOnly(&db);
    readOnly.setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                        QStringLiteral("nowait")});
    db.SetDefaultTransaction(&readOnly);
    db.SetDatabaseNumber(3);
    db.SetGeneratorVersionName(QStringLiteral("VER_A"));
    db.SetDatabaseVersion(1);
    traceScripts(db.InternalHolder(), QStringLiteral("A"), 1);
    open(db);
    db.Close();
    EXPECT_EQ(generator(QStringLiteral("DATABASE_NUMBER")), QStringLiteral("<none>"));
    EXPECT_TRUE(trace().isEmpty());

    // Once a kind is stored by other means, the read-only connection still compares it with its
    // own kind and refuses the mismatch.
    setGenerator(QStringLiteral("DATABASE_NUMBER"), 4);
    EXPECT_THROW(open(db), nvx::ENVXDBTypeError);
    // Clears the transaction pointer handed to db before the local readOnly goes out of scope.
    db.SetDefaultTransaction(nullptr);
}

// --- several holders

TEST_F(NvxIbDb, HoldersRunInDependencyOrder)
{
    // Each case lists the version generators that B and C wait for. The expected order is read
    // from the proc rows.
    struct Case {
        const char* what;
        QStringList dependentsOfB; // DependentGenerators of holder B
        QStringList dependentsOfC;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"visiting order without dependencies", {}, {}, {"B", "C", "INT"}},
        {"B waits for C", {"ver_c"}, {}, {"C", "B", "INT"}},
        {"C waits for the internal holder", {}, {"VER_INT"}, {"B", "INT", "C"}},
    };
    for (const Case& k : cases) {
        // Reassigning path both gives each case a fresh database starting at version 0 and makes
        // trace() read this case's copy.
        path = datatest::copyOfEmptyDatabase(QStringLiteral("order"));
        TNVXIbDb c;
        configure(c);
        TNVXDBUpdate b, cc;
        b.SetDefaultDatabase(&c); // registered first
        cc.SetDefaultDatabase(&c); // registered second
        b.SetGeneratorVersionName(QStringLiteral("VER_B"));
        cc.SetGeneratorVersionName(QStringLiteral("VER_C"));
        c.SetGeneratorVersionName(QStringLiteral("VER_INT"));
        for (TNVXDBUpdate* h : {&b, &cc, &c.InternalHolder()})
            h->SetDatabaseVersion(1);
        b.SetDependentGenerators(k.dependentsOfB);
        cc.SetDependentGenerators(k.dependentsOfC);
        traceScripts(b, QStringLiteral("B"), 1);
        traceScripts(cc, QStringLiteral("C"), 1);
        traceScripts(c.InternalHolder(), QStringLiteral("INT"), 1);
        open(c);
        c.Close();
        QStringList order;
        // A proc row closes each holder's pass. Its first word is the holder name: for example, "C
        // proc" becomes "C".
        for (const QString& row : trace())
            if (row.endsWith(QLatin1String(" proc")))
                order << row.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(order, k.expected) << k.what;
        // Detaches both holders from c before the next case builds its own connection.
        b.SetDefaultDatabase(nullptr);
        cc.SetDefaultDatabase(nullptr);
    }
}

TEST_F(NvxIbDb, RegistrationSlotsAreReused)
{
    TNVXDBUpdate a, b, c;
    // Registration returns the slot index. Registering the same holder again returns -1.
    EXPECT_EQ(db.RegisterUpdate(&a), 0);
    EXPECT_EQ(db.RegisterUpdate(&b), 1);
    EXPECT_EQ(db.RegisterUpdate(&a), -1);
    db.UnregisterUpdate(0);
    // Indexes outside the list (-1 and 7) are ignored. The freed slot 0 is then reused by c, so
    // the list becomes c, b.
    db.UnregisterUpdate(-1);
    db.UnregisterUpdate(7);
    EXPECT_EQ(db.RegisterUpdate(&c), 0);
    EXPECT_EQ(db.Updates(), (std::vector<TNVXDBUpdate*>{&c, &b}));

    // Setting the default database registers; another database moves it.
    TNVXIbDb other;
    TNVXDBUpdate d;
    // Setting the default database registers d in slot 2. Moving d to other leaves nullptr in db's
    // slot 2 rather than shrinking the list.
    d.SetDefaultDatabase(&db);
    EXPECT_EQ(db.Updates().size(), 3u);
    d.SetDefaultDatabase(&other);
    EXPECT_EQ(db.Updates()[2], nullptr);
    EXPECT_EQ(other.Updates(), std::vector<TNVXDBUpdate*>{&d});
    {
        // Destroying a registered holder empties its slot (other's slot 1) instead of removing it.
        TNVXDBUpdate gone;
        gone.SetDefaultDatabase(&other);
    }
    EXPECT_EQ(other.Updates(), (std::vector<TNVXDBUpdate*>{&d, nullptr})) << "a destroyed holder leaves its slot";
    // Unregistering a slot also clears the holder's DefaultDatabase.
    other.UnregisterUpdate(0);
    EXPECT_EQ(d.DefaultDatabase(), nullptr);
    // Clears db's slots that still hold c and b.
    db.UnregisterUpdate(0);
    db.UnregisterUpdate(1);
}

TEST_F(NvxIbDb, AssignCopiesSettingsScriptsAndRegistrations)
{
    TNVXDBUpdate h;
    db.SetDatabaseNumber(3);
    db.SetLogBackupCount(4);
    db.SetUpdateOnConnect(false);
    db.SetExceptionByUpdateError(true);
    db.SetCheckDBNameOnRestore(false);
    db.SetCheckServerVersionOnRestore(true);
    db.SetGeneratorVersionName(QStringLiteral("VER_X"));
    db.SetDatabaseVersion(5);
    db.SetSqlScript({QStringLiteral("CREATE GENERATOR G;")});
    db.Params() = {QStringLiteral("User_Name=u")};
    db.RegisterUpdate(&h);

    TNVXIbDb copy;
    // Assign copies the connection settings, the update settings, the scripts and the registration
    // list. The list holds the same pointer &h, so the holder is unregistered from both copy and
    // db at the end.
    copy.Assign(db);
    EXPECT_EQ(copy.DatabaseName(), db.DatabaseName());
    EXPECT_EQ(copy.Params(), db.Params());
    EXPECT_EQ(copy.SQLDialect(), 1);
    EXPECT_EQ(copy.LogPath(), db.LogPath());
    EXPECT_EQ(copy.DatabaseNumber(), 3);
    EXPECT_EQ(copy.LogBackupCount(), 4);
    EXPECT_FALSE(copy.UpdateOnConnect());
    EXPECT_TRUE(copy.ExceptionByUpdateError());
    EXPECT_FALSE(copy.CheckDBNameOnRestore());
    EXPECT_TRUE(copy.CheckServerVersionOnRestore());
    EXPECT_EQ(copy.GeneratorVersionName(), QStringLiteral("VER_X"));
    EXPECT_EQ(copy.DatabaseVersion(), 5);
    EXPECT_EQ(copy.SqlScript(), db.SqlScript());
    EXPECT_EQ(copy.Updates(), std::vector<TNVXDBUpdate*>{&h});
    copy.UnregisterUpdate(0);
    db.UnregisterUpdate(0);
}

// --- the update log

TEST_F(NvxIbDb, FailingStatementsGoToTheLogWithBackups)
{
    // Kind 7 has no fixed name, so the log is named "DB-Unbekannt(7)" plus the database file name.
    // With two backups kept, four runs leave three files: run 4 in .log, run 3 in 1.log, run 2 in
    // 2.log. Run 1 is dropped.
    db.SetDatabaseNumber(7);
    db.SetLogBackupCount(2);
    db.SetGeneratorVersionName(QStringLiteral("VER_A"));
    db.SetDatabaseVersion(1);
    const QString base = QStringLiteral("DB-Unbekannt(7).test.gdb");
    ScriptedResponder responder;
    for (int run = 1; run <= 4; ++run) {
        // Resetting VER_A to 0 makes each run perform the 0-to-1 update again.
        setGenerator(QStringLiteral("VER_A"), 0);
        // The missing table's name carries the run number, so each log's content shows which run
        // wrote it.
        db.SetUpdateScript({QStringLiteral("1!"), QStringLiteral("SELECT * FROM FEHLT_%1!").arg(run)});
        // The scripted responder answers the information box with OK.
        responder.answer(nvx::mrOk);
        open(db);
        db.Close();
        EXPECT_EQ(generator(QStringLiteral("VER_A")), QStringLiteral("1"))
            << "the version is written despite the failure";
        // Each failed update tells the user where its log is.
        ASSERT_EQ(responder.asked().size(), std::size_t(run));
        EXPECT_EQ(responder.last().type, nvx::TMsgDlgType::mtInformation);
        EXPECT_EQ(responder.last().text,
                  QStringLiteral("Beim Erstellen der Datenbank \"%1\" sind Fehler aufgetreten.\r"
                                 "Die Einzelheiten stehen in der Protokolldatei\r\"%2\".")
                      .arg(path, logDir + QLatin1Char('/') + base + QStringLiteral(".log")));
    }
    QStringList files = logFiles();
    files.sort();
    EXPECT_EQ(
        files,
        (QStringList{base + QStringLiteral(".log"), base + QStringLiteral("1.log"), base + QStringLiteral("2.log")}));
    auto content = [&](const QString& name) {
        QFile f(logDir + QLatin1Char('/') + name);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    };
    EXPECT_TRUE(content(base + QStringLiteral(".log")).contains(QStringLiteral("FEHLT_4")));
    EXPECT_TRUE(content(base + QStringLiteral("1.log")).contains(QStringLiteral("FEHLT_3")));
    EXPECT_TRUE(content(base + QStringLiteral("2.log")).contains(QStringLiteral("FEHLT_2")));
    // The log, like the database, is its user's alone.
    for (const QString& name : files) {
        // Every log file is expected to have mode 0600.
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(logDir + QLatin1Char('/') + name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name.toStdString();
    }

    const QStringList lines = content(base + QStringLiteral(".log")).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("Datenbank: ") + path);
    EXPECT_EQ(lines[3], QString(path.size() + 11, QLatin1Char('-')));
    EXPECT_EQ(lines[4], QStringLiteral("Update (VER_A) von Version 0 nach 1"));
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines[6], QStringLiteral("UpdateScript: 2"));
    EXPECT_TRUE(lines[7].contains(QStringLiteral("FEHLT_4"))) << lines[7].toStdString();
    EXPECT_EQ(lines[8], QStringLiteral("SELECT * FROM FEHLT_4"));

    // An update without a failure leaves the last log alone and says nothing.
    setGenerator(QStringLiteral("VER_A"), 0);
    // With an empty update script nothing fails. No box is shown and the last log is kept as it
    // was.
    db.SetUpdateScript({});
    open(db);
    db.Close();
    EXPECT_TRUE(content(base + QStringLiteral(".log")).contains(QStringLiteral("FEHLT_4")));
    EXPECT_EQ(responder.asked().size(), 4u);
}

TEST_F(NvxIbDb, HoldersThatLoggedAreSeparated)
{
    TNVXDBUpdate h;
    // Holder h and the internal holder both fail in their procedure scripts. Both write into one
    // log, and only one box reports it.
    h.SetDefaultDatabase(&db);
    h.SetGeneratorVersionName(QStringLiteral("VER_H"));
    h.SetDatabaseVersion(1);
    h.SetProcScript({QStringLiteral("SELECT * FROM NICHT_DA_H!")});
    db.SetGeneratorVersionName(QStringLiteral("VER_A"));
    db.SetDatabaseVersion(1);
    db.SetProcScript({QStringLiteral("SELECT * FROM NICHT_DA_A!")});
    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    open(db);
    db.Close();
    h.SetDefaultDatabase(nullptr);
    EXPECT_EQ(responder.asked().size(), 1u) << "one box for the one log";
    // No kind was set, so kind 0 gives "DB-Unbekannt" without a number.
    QFile f(logDir + QStringLiteral("/DB-Unbekannt.test.gdb.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    const qsizetype first = lines.indexOf(QStringLiteral("Update (VER_H) von Version 0 nach 1"));
    const qsizetype second = lines.indexOf(QStringLiteral("Update (VER_A) von Version 0 nach 1"));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    // The second holder's section starts right after a rule of 80 dashes.
    EXPECT_EQ(lines[second - 1], QString(80, QLatin1Char('-')));
}

TEST_F(NvxIbDb, ProgressWindowDuringTheUpdate)
{
    db.SetGeneratorVersionName(QStringLiteral("VER_A"));
    db.SetDatabaseVersion(1);
    traceScripts(db.InternalHolder(), QStringLiteral("A"), 1);
    QString caption, info;
    int maximum = -1;
    bool visible = false;
    // A zero-delay timer fires only when the event loop runs. The test expects that to happen
    // during open while the progress form is on screen, and the lambda then records the form's
    // state.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<nvx::TFormProgressBar*>(w)) {
                caption = form->windowTitle();
                info = form->LabelInfo->toolTip();
                maximum = form->ProgressBar->maximum();
                visible = form->isVisible();
            }
    });
    open(db);
    db.Close();
    EXPECT_EQ(caption, QStringLiteral("Datenbankaktualisierung"));
    EXPECT_EQ(info, path);
    // For a one-block traceScripts this is 6: three object statements, two update entries and one
    // procedure statement.
    EXPECT_EQ(maximum, 3 + 2 + 1);
    EXPECT_TRUE(visible);
    // After Close no progress form is still visible.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<nvx::TFormProgressBar*>(w) && w->isVisible());
}

TEST(FormProgressBar, Layout)
{
    nvx::TFormProgressBar form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Datenbankaktualisierung"));
    EXPECT_EQ(form.size(), QSize(444, 90));
    EXPECT_EQ(form.LabelInfo->text(), QStringLiteral("Info"));
    EXPECT_EQ(form.LabelHinweis->text(), QStringLiteral("Warten Sie bitte einen Moment ..."));
    // A 300-character middle part forces elision. SetInfo is expected to keep the start and the
    // file name and put an ellipsis (U+2026) in between.
    const QString longName = QStringLiteral("server:/") + QString(300, QLatin1Char('x'))
        + QStringLiteral("/Blattwerk.gdb");
    form.SetInfo(longName);
    EXPECT_TRUE(form.LabelInfo->text().contains(QChar(0x2026)));
    EXPECT_TRUE(form.LabelInfo->text().endsWith(QStringLiteral("Blattwerk.gdb")));
    EXPECT_TRUE(form.LabelInfo->text().startsWith(QStringLiteral("server:/")));
}

// --- many users (two attachments of the embedded engine in this process)

TEST_F(NvxIbDb, ManyUsersRule)
{
    // first stays open for the whole test, so db is the second attachment. The handler sees an
    // attachment count of 2.
    TNVXIbDb first;
    configure(first);
    open(first);
    db.SetGeneratorVersionName(QStringLiteral("VER_A"));
    db.SetDatabaseVersion(1);
    traceScripts(db.InternalHolder(), QStringLiteral("A"), 1);

    int handled = 0;
    // With a handler set, the handler is called and the update is skipped.
    db.OnUpdateManyUserError = [&](TNVXIbDb* sender) {
        ++handled;
        EXPECT_EQ(sender->GetAttachmentCount(), 2);
    };
    open(db);
    EXPECT_EQ(handled, 1);
    db.Close();
    EXPECT_TRUE(trace().isEmpty());

    db.OnUpdateManyUserError = nullptr;
    // With no handler and the exception flag set, ENVXDBUpdateManyUserError is thrown and again
    // nothing runs.
    db.SetExceptionByUpdateError(true);
    try {
        open(db);
        ADD_FAILURE() << "the many-users exception was expected";
    } catch (const nvx::ENVXDBUpdateManyUserError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Die Datenbank \"%1\"\n\rkonnte nicht aktualisiert werden, da mehrere "
                                 "Anwender zur Zeit bei ihr angemeldet sind.")
                      .arg(path));
    }
    db.Close();
    EXPECT_TRUE(trace().isEmpty());

    db.SetExceptionByUpdateError(false);
    // With neither a handler nor the exception flag set, the update runs despite the second
    // attachment and adds its two trace rows.
    open(db); // without handler or exception the update runs anyway
    db.Close();
    EXPECT_EQ(trace().size(), 2);
}

// --- creating and opening, generators, errors

TEST_F(NvxIbDb, CreateDatabaseFileWithQuoteInPathAndOpenWithCredentials)
{
    TNVXIbDb c;
    c.SetSQLDialect(1);
    // The apostrophe in the directory name checks that the path is quoted correctly in the create
    // statement.
    c.SetDatabaseName(testenv::makeDir(QStringLiteral("O'Brien")) + QStringLiteral("/neu.gdb"));
    c.SetDatabaseNumber(3);
    // The file is created but the connection is left closed. The test expects the engine's 0660
    // mode to be narrowed to 0600.
    nvx::CreateDatabaseFile(c, credentials());
    EXPECT_FALSE(c.Connected());
    EXPECT_TRUE(QFileInfo::exists(c.DatabaseName()));
    // The engine makes it 0660; an embedded database is its user's alone.
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(c.DatabaseName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // After creation the parameters are in the create form: USER, PASSWORD, DEFAULT CHARACTER SET.
    // Opening replaces them with the key=value form, with LC_Ctype taking the place of the
    // character set.
    EXPECT_EQ(c.Params(),
              (QStringList{QStringLiteral("USER \"%1\"").arg(credentials().UserName),
                           QStringLiteral("PASSWORD \"%1\"").arg(credentials().Password),
                           QStringLiteral("DEFAULT CHARACTER SET ISO8859_1")}));
    nvx::OpenWithCredentials(c, credentials());
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(
        c.Params(),
        (QStringList{QStringLiteral("User_Name=") + credentials().UserName,
                     QStringLiteral("Password=") + credentials().Password, QStringLiteral("LC_Ctype=ISO8859_1")}));
    // The kind set before creation is stamped on the first open.
    EXPECT_EQ(c.GetGeneratorValue(QStringLiteral("DATABASE_NUMBER")), 3);
    EXPECT_THROW(c.Open(), nvx::ENVXDBError) << "opening an open connection is refused";
}

TEST_F(NvxIbDb, GeneratorOperationsAndSqlErrors)
{
    open(db);
    // The lookup ignores case: "zaehler" finds ZAEHLER.
    EXPECT_FALSE(db.GeneratorExists(QStringLiteral("zaehler")));
    db.CreateGenerator(QStringLiteral("ZAEHLER"));
    EXPECT_TRUE(db.GeneratorExists(QStringLiteral("zaehler")));
    // The value is read back unchanged as a 64-bit integer.
    db.SetGeneratorValue(QStringLiteral("ZAEHLER"), 2000000000LL);
    EXPECT_EQ(db.GetGeneratorValue(QStringLiteral("ZAEHLER")), 2000000000LL);
    EXPECT_FALSE(db.GeneratorExists(QStringLiteral("O'Brien"))) << "a quote in the name is no SQL";
    // Generator operations leave the default transaction inactive.
    EXPECT_FALSE(db.DefaultTransaction()->inTransaction());

    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    // A duplicate generator fails. The error box shows the command and statement with details, the
    // statement is copied to the clipboard, the engine exception still propagates, and the default
    // transaction is not left active.
    EXPECT_THROW(db.CreateGenerator(QStringLiteral("ZAEHLER")), fb::EFbClientError);
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].text,
              QStringLiteral("Fehler bei SQL Befehl CREATE GENERATOR\r\nCREATE GENERATOR ZAEHLER"));
    EXPECT_FALSE(responder.asked()[0].details.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("CREATE GENERATOR ZAEHLER"));
    EXPECT_FALSE(db.DefaultTransaction()->inTransaction());
}

TEST_F(NvxIbDb, ServerVersionOfTheEmbeddedEngine)
{
    open(db);
    const QString version = db.GetServerVersion();
    // The embedded engine is expected to report a version containing "3.0", with only this one
    // attachment.
    EXPECT_TRUE(version.contains(QStringLiteral("3.0"))) << version.toStdString();
    EXPECT_EQ(db.GetAttachmentCount(), 1);
}

// --- helpers

TEST(NvxIbDbHelpers, SplitDatabaseName)
{
    struct Case {
        QString name;
        nvx::TProtocol protocol;
        QString server, path;
    };
    // A plain path or a drive letter is local, so a single letter before the colon is not read as
    // a server. "host:path" and "host/port:path" are TCP, with the port kept in the server part.
    // "@" marks SPX. A leading double backslash is a named pipe whose server ends at the next
    // backslash.
    const Case cases[] = {
        {QStringLiteral("/var/lib/blattwerk/Blattwerk.gdb"),
         nvx::TProtocol::Local,
         {},
         QStringLiteral("/var/lib/blattwerk/Blattwerk.gdb")},
        {QStringLiteral("C:\\Daten\\Blattwerk.gdb"),
         nvx::TProtocol::Local,
         {},
         QStringLiteral("C:\\Daten\\Blattwerk.gdb")},
        {QStringLiteral("dbserver:/srv/Blattwerk.gdb"), nvx::TProtocol::TCP, QStringLiteral("dbserver"),
         QStringLiteral("/srv/Blattwerk.gdb")},
        {QStringLiteral("127.0.0.1/3055:C:\\x.gdb"), nvx::TProtocol::TCP, QStringLiteral("127.0.0.1/3055"),
         QStringLiteral("C:\\x.gdb")},
        {QStringLiteral("nw@sys:daten\\x.gdb"), nvx::TProtocol::SPX, QStringLiteral("nw"),
         QStringLiteral("sys:daten\\x.gdb")},
        {QStringLiteral("\\\\srv\\d\\x.gdb"), nvx::TProtocol::NamedPipe, QStringLiteral("srv"),
         QStringLiteral("d\\x.gdb")},
    };
    for (const Case& c : cases) {
        const nvx::TDatabaseNameParts p = nvx::SplitDatabaseName(c.name);
        EXPECT_EQ(p.Protocol, c.protocol) << c.name.toStdString();
        EXPECT_EQ(p.Server, c.server) << c.name.toStdString();
        EXPECT_EQ(p.Path, c.path) << c.name.toStdString();
    }
    // A double-backslash name with no path after the server is refused.
    EXPECT_THROW(nvx::SplitDatabaseName(QStringLiteral("\\\\srv")), nvx::ENVXDBError);
}

TEST(NvxIbDbHelpers, FileNamesKindsAndNames)
{
    // The file name is the text after the last backslash, slash or colon, so "c:x.fdb" yields
    // "x.fdb".
    EXPECT_EQ(nvx::ExtractDatabaseFileName(QStringLiteral("C:\\Daten\\Blattwerk.gdb")),
              QStringLiteral("Blattwerk.gdb"));
    EXPECT_EQ(nvx::ExtractDatabaseFileName(QStringLiteral("/srv/db/x.fdb")), QStringLiteral("x.fdb"));
    EXPECT_EQ(nvx::ExtractDatabaseFileName(QStringLiteral("c:x.fdb")), QStringLiteral("x.fdb"));
    EXPECT_EQ(nvx::ExtractDatabaseFileName(QStringLiteral("x.fdb")), QStringLiteral("x.fdb"));

    // Kinds 0 to 4 have fixed names. Any other kind, negative ones included, becomes
    // "DB-Unbekannt(n)".
    const std::pair<int, const char*> kinds[] = {{0, "DB-Unbekannt"},     {1, "DB-Programm"}, {2, "DB-Global"},
                                                 {3, "DB-Mandant"},       {4, "DB-Archiv"},   {7, "DB-Unbekannt(7)"},
                                                 {-1, "DB-Unbekannt(-1)"}};
    for (const auto& [n, name] : kinds)
        EXPECT_EQ(nvx::DatabaseKindName(n), QString::fromLatin1(name)) << n;

    // In dialect 3 a quoted name keeps its case, loses its outer quotes and has doubled quotes
    // reduced to one, while an unquoted name is upper-cased. In dialect 1 the quotes stay and
    // everything is upper-cased.
    EXPECT_EQ(nvx::NormalizeName(QStringLiteral(" \"ab\"\"c\" "), 3), QStringLiteral("ab\"c"));
    EXPECT_EQ(nvx::NormalizeName(QStringLiteral("abc"), 3), QStringLiteral("ABC"));
    EXPECT_EQ(nvx::NormalizeName(QStringLiteral("\"abc\""), 1), QStringLiteral("\"ABC\""));

    TNVXIbDb c;
    // A trailing slash is added once and never doubled.
    c.SetLogPath(QStringLiteral("/tmp/logs"));
    EXPECT_EQ(c.LogPath(), QStringLiteral("/tmp/logs/"));
    c.SetLogPath(QStringLiteral("/tmp/logs/"));
    EXPECT_EQ(c.LogPath(), QStringLiteral("/tmp/logs/"));
    c.SetDatabaseNumber(3);
    c.SetDatabaseName(QStringLiteral("server:/srv/Blattwerk.gdb"));
    // The log name is the log path, the kind name and the file name taken from the server path,
    // joined by dots, plus ".log".
    EXPECT_EQ(c.LogFileName(), QStringLiteral("/tmp/logs/DB-Mandant.Blattwerk.gdb.log"));

    // Read-only is recognised by the whole token "read" or "isc_tpb_read", in any case.
    // "read_committed" and "read_only" do not count, because the match is not on a prefix.
    fb::Transaction tr;
    for (const auto& [params, readOnly] :
         std::vector<std::pair<QStringList, bool>>{{{QStringLiteral("read_committed")}, false},
                                                   {{QStringLiteral("READ")}, true},
                                                   {{QStringLiteral("isc_tpb_read")}, true},
                                                   {{QStringLiteral("read_only")}, false}}) {
        tr.setParams(params);
        EXPECT_EQ(nvx::IsReadOnlyTransaction(&tr), readOnly) << params.join(',').toStdString();
    }
}

} // namespace
