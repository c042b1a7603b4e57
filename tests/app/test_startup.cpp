// The program's run after the guard: title, main window, data module, event
// loop, and the shut-down order (data module first, settings written, then
// the window); a database that the data module refuses; the about box.
#include "app/frmabout.h"
#include "app/blattwerkapp.h"
#include "app/instanceguard.h"
#include "apptestutil.h"
#include "buildinfo.h"
#include "data/nvxibdb.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/settingsstore.h"
#include "unprivileged.h"
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <QTimer>

using namespace apptest;

namespace {

nvx::TApplication& application()
{
    return *static_cast<nvx::TApplication*>(QCoreApplication::instance());
}

// What the running program showed, looked at from inside its event loop.
struct Seen {
    bool window = false;
    QString title;
    QString status;
    bool connected = false;
    int rows = -1;
    bool maximised = false;
    bool windowAliveWhenDataModuleWent = false;
    QList<QSize> iconSizes;
};

// Runs the program; once its window is on screen (the data module may pump
// events while it creates the database, before the window is shown), looks
// at it and closes it.
int runAndClose(Seen& seen)
{
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&seen, &poll] {
        TfrmBlattwerkMain* w = frmBlattwerkMain();
        if (!w || !w->isVisible() || !w->isMaximized())
            return;
        poll.stop();
        seen.window = true;
        seen.title = w->windowTitle();
        seen.status = w->StatusText();
        seen.connected = dmMain && dmMain->Connected();
        seen.rows = w->Model()->rowCount();
        seen.maximised = w->isMaximized();
        seen.iconSizes = w->windowIcon().availableSizes();
        if (dmMain)
            QObject::connect(dmMain, &QObject::destroyed,
                             [&seen] { seen.windowAliveWhenDataModuleWent = frmBlattwerkMain() != nullptr; });
        w->actClose->trigger();
    });
    poll.start();
    return RunBlattwerk(application());
}

} // namespace

TEST(Startup, FreshStartRunsAndShutsDownInOrder)
{
    ScriptedResponder responder; // nothing may be asked
    Seen seen;
    EXPECT_EQ(runAndClose(seen), 0);
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(seen.window);
    EXPECT_EQ(seen.title, "NVX-Blattwerk");
    EXPECT_EQ(nvx::TApplication::Title(), "NVX-Blattwerk");
    EXPECT_TRUE(seen.connected);
    EXPECT_EQ(seen.status, " Datenbank: " + TdmMain::DefaultDatabaseName());
    EXPECT_EQ(seen.rows, 0);
    EXPECT_TRUE(seen.maximised);
    EXPECT_TRUE(seen.windowAliveWhenDataModuleWent);
    // the program icon, from the task bar's size up to the largest of the icon theme
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(seen.iconSizes.contains(QSize(size, size))) << size;
    EXPECT_EQ(dmMain, nullptr);
    EXPECT_EQ(frmBlattwerkMain(), nullptr);

    // The settings were written at the end.
    nvx::TSettingsStore store(nvx::TSettingsStore::ReadOnly);
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(store.readString("Database").value_or(QString()), TdmMain::DefaultDatabaseName());
}

TEST(Startup, RefusedDatabaseIsReportedAndTheWindowOpensEmpty)
{
    // A Firebird database of another program's kind.
    const QString foreign = testenv::makeDir("fremd") + "/Fremd.fdb";
    const nvx::TBlattwerkSettings defaults;
    {
        fb::Database db;
        fb::ConnectParams params;
        params.user = defaults.DatabaseUser;
        params.password = defaults.DatabasePassword;
        db.create(foreign, params);
        fb::Transaction tr(&db);
        tr.start();
        db.executeImmediate(tr, "CREATE GENERATOR DATABASE_NUMBER");
        tr.commit();
        tr.start();
        db.executeImmediate(tr, "SET GENERATOR DATABASE_NUMBER TO 5");
        tr.commit();
        db.detach();
    }
    nvx::TBlattwerkSettings s;
    s.Database = foreign;
    nvx::WriteSettings(s);

    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    Seen seen;
    EXPECT_EQ(runAndClose(seen), 0);
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().caption, "NVX-Blattwerk");
    EXPECT_EQ(responder.last().type, nvx::TMsgDlgType::mtError);
    EXPECT_TRUE(seen.window);
    EXPECT_FALSE(seen.connected);
    EXPECT_EQ(seen.rows, 0);
    EXPECT_EQ(seen.status, " Datenbank: " + foreign);
}

// Later starts of the real program while this one asks whether to create
// its database and while it creates it: they end with code 0, the main
// window is not shown before the database is ready, and no error comes of
// a tree loaded too early. Several rounds, since it is a race.
TEST(Startup, SecondStartsWhileTheFirstAsksAndCreates)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        nvx::TBlattwerkSettings s;
        s.Database = testenv::makeDir(QStringLiteral("wettlauf%1").arg(round)) + "/Neu.gdb";
        nvx::WriteSettings(s);
        TInstanceGuard guard(TInstanceGuard::LockName(BLW_EXE));
        ASSERT_TRUE(guard.acquire());
        int requests = 0;
        guard.listen([&](const QString& line) {
            ++requests;
            DispatchInstanceMessage(line);
        });

        QProcess whileCreating;
        int whileAsking = -1;
        bool shownBeforeReady = false;
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest&) {
            QProcess second;
            second.start(QStringLiteral(BLW_EXE));
            EXPECT_TRUE(second.waitForFinished(30000));
            whileAsking = second.exitCode();
            // The question's own event loop receives the request.
            EXPECT_TRUE(QTest::qWaitFor([&] { return requests > 0; }, 10000));
            shownBeforeReady = frmBlattwerkMain() && frmBlattwerkMain()->isVisible();
            // One more start, whose request arrives while the database is created.
            whileCreating.start(QStringLiteral(BLW_EXE));
            EXPECT_TRUE(whileCreating.waitForStarted());
            return apptest::answerOf(nvx::mrYes);
        });
        Seen seen;
        EXPECT_EQ(runAndClose(seen), 0);
        ASSERT_TRUE(whileCreating.state() == QProcess::NotRunning || whileCreating.waitForFinished(30000));
        EXPECT_EQ(whileCreating.exitCode(), 0);
        EXPECT_EQ(whileAsking, 0);
        EXPECT_FALSE(shownBeforeReady);
        EXPECT_EQ(responder.asked().size(), 1u); // only the question
        EXPECT_TRUE(seen.connected);
    }
}

TEST(Startup, RaiseMainWindowRestoresAMinimisedWindow)
{
    EXPECT_NO_FATAL_FAILURE(RaiseMainWindow()); // no window yet: nothing happens
    TfrmBlattwerkMain w;
    w.show();
    w.showMinimized();
    processEvents();
    ASSERT_TRUE(w.isMinimized());
    RaiseMainWindow();
    processEvents();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
}

TEST(AboutBox, ShowsDescriptionVersionBuildDateAndMaker)
{
    ScriptedResponder responder;
    QString description, version, date, company;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* about = qobject_cast<TfrmAbout*>(q.dialog);
        EXPECT_NE(about, nullptr);
        description = about->lblDescription->text();
        version = about->lblVersion->text();
        date = about->lblBuildDate->text();
        company = about->lblCompany->text();
        about->btnSchliessen->click();
        return answerOf(about->result());
    });
    TfrmBlattwerkMain w;
    w.actInfo->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().kind, nvx::DialogRequest::Window);
    EXPECT_EQ(description, QString::fromUtf8(BLW_DESCRIPTION));
    EXPECT_TRUE(version.contains(QString::fromUtf8(BLW_VERSION_STRING)));
    EXPECT_TRUE(date.contains(QString::fromUtf8(BLW_BUILD_DATE)));
    EXPECT_TRUE(company.contains(QString::fromUtf8(BLW_COMPANY)));
}

namespace {

// The real program in a home of its own (settings, data, runtime folder).
struct ProgramInHome {
    QString home;
    QProcess process;

    explicit ProgramInHome(const QString& name, const QProcessEnvironment& extra = {}) : home(testenv::makeDir(name))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        QDir().mkpath(home + "/runtime");
        QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    QString settingsFile() const { return home + "/config/NVX-Software/Blattwerk.conf"; }
    QString databaseFile() const { return home + "/data/NVX-Software/Daten/Blattwerk.gdb"; }

    bool start()
    {
        process.start(QStringLiteral(BLW_EXE), {});
        return process.waitForStarted();
    }
    // Waits until the program has created its database and had a moment to
    // attach it (so that the database client has taken its signals over).
    // The moment stays a fixed time: the program keeps its open files from
    // its own user (not dumpable), so a test cannot see the attachment.
    bool waitForDatabase()
    {
        if (!QTest::qWaitFor([&] { return process.state() != QProcess::Running || QFileInfo::exists(databaseFile()); },
                             30000))
            return false;
        QTest::qWait(1500);
        return process.state() == QProcess::Running;
    }
    bool waitForEnd(int ms = 20000) { return process.state() == QProcess::NotRunning || process.waitForFinished(ms); }
    ~ProgramInHome()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

} // namespace

// kill, Ctrl+C and the end of the session end the running program as its
// close command does: exit code 0, the settings written.
TEST(Startup, TerminationSignalsEndTheProgramInOrder)
{
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramInHome program(QStringLiteral("signal-%1").arg(c.signal));
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForDatabase());
        ::kill(pid_t(program.process.processId()), c.signal);
        ASSERT_TRUE(program.waitForEnd());
        EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process.exitCode(), 0);
        EXPECT_TRUE(QFileInfo::exists(program.settingsFile()));
    }
}

// A first start killed (kill -9) while it creates its database leaves no
// file under the database's name that cannot be opened: the next start,
// with no question, ends with the complete database and nothing else in the
// data folder. As an ordinary user, at several moments of the creation.
TEST(Startup, FirstStartKilledDuringCreationDoesNotSpoilTheNextStart)
{
    for (const int delay : {0, 30, 60, 100}) {
        SCOPED_TRACE(delay);
        const QString home = testenv::MakeUnprivilegedHome(QStringLiteral("killed"));
        const QString folder = home + "/data/NVX-Software/Daten";
        const QString db = folder + "/Blattwerk.gdb";
        const QStringList command = testenv::UnprivilegedCommand(QStringLiteral(BLW_EXE));
        const auto entries = [&] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
        {
            QProcess first;
            first.setProcessEnvironment(testenv::UnprivilegedEnvironment(home));
            first.setProcessChannelMode(QProcess::ForwardedChannels);
            first.start(command.first(), command.mid(1));
            ASSERT_TRUE(first.waitForStarted());
            // The creation has begun once a file appears in the data folder.
            QElapsedTimer waited;
            waited.start();
            while (entries().isEmpty() && first.state() == QProcess::Running && waited.elapsed() < 60000)
                QThread::usleep(500);
            ASSERT_FALSE(entries().isEmpty()) << "the first start created nothing";
            QThread::msleep(delay);
            ::kill(pid_t(first.processId()), SIGKILL);
            first.waitForFinished();
        }
        QProcess second;
        second.setProcessEnvironment(testenv::UnprivilegedEnvironment(home));
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(command.first(), command.mid(1));
        ASSERT_TRUE(second.waitForStarted());
        // Up and running: the settings are written when it ends, in order.
        QTest::qWait(4000);
        for (int i = 0; i < 600 && !QFileInfo::exists(db); ++i)
            QTest::qWait(50);
        QTest::qWait(1500);
        ::kill(pid_t(second.processId()), SIGTERM);
        const bool ended = second.waitForFinished(20000);
        if (!ended) {
            second.kill();
            second.waitForFinished();
        }
        EXPECT_TRUE(ended) << "the next start hung (an error box?)";
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(entries(), QStringList{"Blattwerk.gdb"});
        QSettings settings(home + "/config/NVX-Software/Blattwerk.conf", QSettings::IniFormat);
        EXPECT_EQ(settings.value("Database").toString(), db);
        try {
            fb::Database probe;
            fb::ConnectParams params;
            const nvx::TBlattwerkSettings defaults;
            params.user = defaults.DatabaseUser;
            params.password = defaults.DatabasePassword;
            probe.attach(db, params);
            fb::Transaction tr(&probe);
            tr.start();
            fb::Statement q(&probe, &tr);
            q.prepare("SELECT GEN_ID(DBVERSIONBLW, 0), GEN_ID(DATABASE_NUMBER, 0) FROM RDB$DATABASE", true);
            q.execute();
            EXPECT_EQ(q.asInt64(0), TdmMain::kSchemaVersion);
            EXPECT_EQ(q.asInt64(1), 3);
            q.close();
            tr.commit();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the database cannot be opened: " << e.what();
        }
        QDir(home).removeRecursively();
    }
}

// A home folder with characters outside Windows-1252, and a locale that is
// not UTF-8 (LANG naming a language that is not installed ends in the C
// locale): the first start creates the database all the same.
TEST(Startup, FirstStartUnderAHomeOutsideWindows1252WithoutAUtf8Locale)
{
    QProcessEnvironment locale;
    locale.insert("LC_ALL", "C");
    locale.insert("LANG", "C");
    ProgramInHome program(QStringLiteral("łódź"), locale);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForDatabase()) << "no database under " << program.home.toStdString();
    ::kill(pid_t(program.process.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForEnd());
    EXPECT_EQ(program.process.exitCode(), 0);
    QSettings settings(program.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("Database").toString(), program.databaseFile());
}

// The X server going away (the end of a desktop session) ends the program
// without hanging in the database engine, and the settings are written.
TEST(Startup, LosingTheDisplayEndsTheProgram)
{
    if (!testenv::XServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    testenv::XServer server;
    ASSERT_TRUE(server.running());
    const QString display = server.display();

    QProcessEnvironment x;
    x.insert("QT_QPA_PLATFORM", "xcb");
    x.insert("DISPLAY", display);
    ProgramInHome program(QStringLiteral("display"), x);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForDatabase());
    // Its main window on the display: the database is ready.
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (!xdotool.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        bool shown = false;
        for (int i = 0; i < 100 && !shown; ++i) {
            QProcess search;
            search.setProcessEnvironment(env);
            search.start(xdotool, {"search", "--onlyvisible", "--name", "NVX-Blattwerk"});
            shown = search.waitForFinished(5000) && search.exitCode() == 0;
            if (!shown)
                QTest::qWait(100);
        }
        EXPECT_TRUE(shown);
    }
    server.kill();
    ASSERT_TRUE(program.waitForEnd());
    EXPECT_TRUE(QFileInfo::exists(program.settingsFile()));
}
