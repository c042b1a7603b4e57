// At start-up the work that the last run could not store is offered, each
// file once and oldest first: Yes opens its window with the work, changed
// and not stored; No deletes the file; closing the question keeps it for
// the next start. Files of another database are left alone.
#include "app/recovery.h"
#include "apptestutil.h"
#include "designer/frmformular.h"
#include "fillin/window/frminhalt.h"
#include "model/formular.h"
#include "support/recoveryfile.h"
#include "buildinfo.h"
#include "data/fb/fb.h"
#include "support/settingsstore.h"
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <csignal>

using namespace apptest;

namespace {

class Recovery : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        QDir(nvx::TRecoveryFile::Folder()).removeRecursively();
    }

    nvx::TRecoveryData write(const QString& kind, int record, int parent, const QString& name, const QString& content,
                             const QString& database = {})
    {
        nvx::TRecoveryData d;
        d.Kind = kind;
        d.Database = database.isEmpty() ? dmMain->DatabaseName() : database;
        d.RecordID = record;
        d.ParentID = parent;
        d.Bezeichnung = name;
        d.Title = name;
        d.Content = content;
        nvx::TRecoveryFile::Write(d);
        QThread::msleep(5); // one after the other
        return d;
    }

    static QString question(const nvx::TRecoveryData& d)
    {
        return QStringLiteral("Es gibt ungesicherte Änderungen an „%1“ vom %2. Wiederherstellen?")
            .arg(d.Title, d.Written.toString("dd.MM.yyyy HH:mm"));
    }
};

QString formText(const QString& markName)
{
    blw::TFormular f;
    blw::TFormularPage* page = f.Pages(f.AddPage());
    page->Name = "Seite 1";
    blw::TTextmark* m = page->Textmarks(page->AddTextmark());
    m->Name = markName;
    m->Left = 30;
    m->Top = 40;
    return f.SaveToText();
}

} // namespace

TEST_F(Recovery, EachFileIsOfferedOnceOldestFirst)
{
    const int gruppe = addGruppe("Steuer");
    const int antrag = addFormular(gruppe, "Antrag");
    const nvx::TRecoveryData form = write("Formular", -1, gruppe, "Neuer Antrag", formText("Betrag"));
    const nvx::TRecoveryData copy = write("Inhalt", -1, antrag, "Entwurf", "");
    const nvx::TRecoveryData later = write("Formular", -1, gruppe, "Später", formText("Datum"));
    const nvx::TRecoveryData other = write("Formular", -1, gruppe, "Fremd", formText("X"), "/andere/Datenbank.gdb");

    responder.answer(nvx::mrYes);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return driveWindow<TfrmFormular>(q, [&](TfrmFormular& f) {
            EXPECT_EQ(f.dbedtBez->text(), "Neuer Antrag");
            EXPECT_EQ(f.Formular().SaveToText(), form.Content);
            EXPECT_EQ(f.Record().GruppeID(), gruppe);
            f.actSaveAndClose->trigger();
            EXPECT_FALSE(f.isVisible());
        });
    });
    responder.answer(nvx::mrNo);
    responder.answer(nvx::mrCancel);
    OfferRecoveryFiles(window.get());
    processEvents();

    const auto& asked = responder.asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].text, question(form));
    EXPECT_EQ(asked[0].type, nvx::TMsgDlgType::mtConfirmation);
    EXPECT_EQ(asked[2].text, question(copy));
    EXPECT_EQ(asked[3].text, question(later));
    EXPECT_EQ(countRows("BLW_FORMULAR", "BEZEICHNUNG = 'Neuer Antrag'"), 1);
    EXPECT_TRUE(treeLines(*window).contains("  Neuer Antrag"));
    EXPECT_FALSE(QFileInfo::exists(form.FileName)); // stored
    EXPECT_FALSE(QFileInfo::exists(copy.FileName)); // No
    EXPECT_TRUE(QFileInfo::exists(later.FileName)); // asked again next time
    EXPECT_TRUE(QFileInfo::exists(other.FileName)); // not this database's

    responder.clear();
    responder.answer(nvx::mrNo);
    OfferRecoveryFiles(window.get());
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().text, question(later));
    EXPECT_FALSE(QFileInfo::exists(later.FileName));
}

namespace {

// The real program on a virtual screen of its own, in a home of its own,
// driven with xdotool as a user drives it (mouse on the tool bar, keys).
class ProgramOnScreen {
public:
    explicit ProgramOnScreen(const QString& home) : m_home(home) { }
    ~ProgramOnScreen()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    QString dataFolder() const { return m_home + "/data/NVX-Software/Daten"; }
    QString databaseFile() const { return dataFolder() + "/Blattwerk.gdb"; }
    QString recoveryFolder() const { return dataFolder() + "/Wiederherstellung"; }
    qint64 pid() const { return m_process.processId(); }

    // Starts the program on the screen and waits until its main window is
    // there with the database open.
    bool start(const QString& display)
    {
        m_display = display;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home);
        env.insert("XDG_CONFIG_HOME", m_home + "/config");
        env.insert("XDG_DATA_HOME", m_home + "/data");
        env.insert("XDG_RUNTIME_DIR", m_home + "/runtime");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", m_display);
        QDir().mkpath(m_home + "/runtime");
        QFile::setPermissions(m_home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QStringLiteral(BLW_EXE), {"-geometry", "1024x768+0+0"});
        if (!m_process.waitForStarted())
            return false;
        const bool up = QTest::qWaitFor(
            [&] {
                return m_process.state() != QProcess::Running
                    || (QFileInfo::exists(databaseFile())
                        && xdo({"search", "--onlyvisible", "--name", "NVX-Blattwerk"}));
            },
            60000);
        QTest::qWait(1500);
        return up && m_process.state() == QProcess::Running;
    }
    // One xdotool command; true when it succeeded.
    bool xdo(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        tool.setProcessEnvironment(env);
        tool.start(QStandardPaths::findExecutable("xdotool"), arguments);
        return tool.waitForFinished(10000) && tool.exitCode() == 0;
    }
    // Waits until a window whose title matches the pattern shows.
    bool waitForWindow(const QString& titlePattern, int ms = 60000)
    {
        return QTest::qWaitFor([&] { return xdo({"search", "--onlyvisible", "--name", titlePattern}); }, ms);
    }
    // A user's step, and a moment for the program to answer it.
    void step(const QStringList& arguments, int ms = 700)
    {
        EXPECT_TRUE(xdo(arguments)) << arguments.join(' ').toStdString();
        QTest::qWait(ms);
    }
    void click(int x, int y, int ms = 700)
    {
        step({"mousemove", QString::number(x), QString::number(y), "click", "1"}, ms);
    }
    void type(const QString& text) { step({"type", "--delay", "30", text}); }
    void key(const QString& keys, int ms = 700) { step({"key", keys}, ms); }

    // Ends the program with a signal; true when it ended with exit code 0
    // (or, for SIGKILL, ended at all).
    bool end(int signal)
    {
        ::kill(pid_t(m_process.processId()), signal);
        if (!m_process.waitForFinished(30000))
            return false;
        return signal == SIGKILL || (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0);
    }

    // Whether a recovery file is there; asked while the program may be
    // writing or removing one, so it reads none.
    bool hasRecoveryFiles() const { return !QDir(recoveryFolder()).entryList(QDir::Files).isEmpty(); }

    QList<nvx::TRecoveryData> recoveryFiles() const
    {
        QList<nvx::TRecoveryData> found;
        const QDir dir(recoveryFolder());
        for (const QString& name : dir.entryList(QDir::Files)) {
            nvx::TRecoveryData d;
            EXPECT_TRUE(nvx::TRecoveryFile::Read(dir.filePath(name), d)) << name.toStdString();
            EXPECT_EQ(QFileInfo(dir.filePath(name)).permissions(),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
            found << d;
        }
        return found;
    }

    // Name and text of the stored rows of a table, read while the program is not running.
    QList<QPair<QString, QString>> stored(const QString& table) const
    {
        QList<QPair<QString, QString>> rows;
        fb::Database db;
        fb::ConnectParams params;
        const nvx::TBlattwerkSettings defaults;
        params.user = defaults.DatabaseUser;
        params.password = defaults.DatabasePassword;
        db.attach(databaseFile(), params);
        fb::Transaction tr(&db);
        tr.start();
        fb::Statement q(&db, &tr);
        q.prepare("SELECT BEZEICHNUNG, DATEN FROM " + table + " ORDER BY ID", true);
        for (q.execute(); !q.eof(); q.next())
            rows << qMakePair(q.asString(0), q.asString(1));
        q.close();
        tr.commit();
        return rows;
    }

private:
    QString m_home;
    QString m_display;
    QProcess m_process;
};

} // namespace

// The real program with a changed designer ended by SIGTERM, with a changed
// fill-in window ended by SIGHUP, and with restored work changed once more
// and killed (kill -9) after its minute: each next start offers the work,
// and Yes brings back exactly what was there; saving stores it.
TEST(RecoveryOfARealProgram, WorkSurvivesSignalsAndACrash)
{
    if (!testenv::XServer::Available() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    // A virtual screen; made anew when it went away (another virtual screen
    // started at the same moment may take its number).
    std::unique_ptr<testenv::XServer> server;
    const auto screen = [&server] {
        if (!server || !server->running())
            server = std::make_unique<testenv::XServer>();
        return server->display();
    };
    // Starts the program; when it could not reach its screen (a virtual
    // screen started at the same moment by another test took the number),
    // once more on a new one.
    const auto start = [&](ProgramOnScreen& p) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (p.start(screen()))
                return true;
            server.reset();
        }
        return false;
    };
    const QString home = testenv::makeDir(QStringLiteral("wiederherstellung"));
    // The next start offers the work kept in the recovery file; "Ja" and
    // Ctrl+S store exactly that in table, and the file is gone.
    const auto restoreAndStore = [&](ProgramOnScreen& p, const QString& table, const nvx::TRecoveryData& kept) {
        ASSERT_TRUE(start(p));
        ASSERT_TRUE(p.waitForWindow(QStringLiteral("^Best.*tigen$")));
        p.key("Return", 0); // "Ja"
        ASSERT_TRUE(p.waitForWindow(QStringLiteral("Formular")));
        p.key("ctrl+s", 0);
        // Storing removes the recovery file.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.hasRecoveryFiles(); }, 60000));
        ASSERT_TRUE(p.end(SIGTERM));
        const auto stored = p.stored(table);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].first, kept.Bezeichnung);
        EXPECT_EQ(stored[0].second, kept.Content);
        EXPECT_TRUE(p.recoveryFiles().isEmpty());
    };

    // 1. A new form in the designer, named; SIGTERM.
    {
        ProgramOnScreen p(home);
        ASSERT_TRUE(start(p));
        p.click(57, 45); // "Neue Gruppe..."
        p.type("Steuer");
        p.key("Return", 1500);
        p.click(172, 45, 2500); // "Neues Formular...", then its page settings
        p.key("Return", 1500);
        p.click(300, 76); // "Bezeichnung"
        p.type("Einkommensteuer");
        ASSERT_TRUE(p.end(SIGTERM));
        const QList<nvx::TRecoveryData> files = p.recoveryFiles();
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files[0].Kind, "Formular");
        EXPECT_EQ(files[0].RecordID, -1);
        EXPECT_EQ(files[0].Bezeichnung, "Einkommensteuer");
        EXPECT_TRUE(files[0].Content.contains("Seite 1"));
        EXPECT_TRUE(p.stored("BLW_FORMULAR").isEmpty());

        // 2. The next start offers it; Yes, Ctrl+S stores exactly that.
        restoreAndStore(p, "BLW_FORMULAR", files[0]);
        if (HasFatalFailure())
            return;
    }

    // 3. A new copy of it in the fill-in window, named; SIGHUP.
    ProgramOnScreen p(home);
    ASSERT_TRUE(start(p));
    p.click(60, 95); // the group
    p.key("Right");
    p.key("Down"); // the form
    p.click(290, 45, 2500); // "Neu Ausfüllen...": the name has the focus
    p.type("Entwurf");
    ASSERT_TRUE(p.end(SIGHUP));
    QList<nvx::TRecoveryData> files = p.recoveryFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].Kind, "Inhalt");
    EXPECT_EQ(files[0].Bezeichnung, "Entwurf");

    // 4. Restored, changed once more, and killed after the minute.
    ASSERT_TRUE(start(p));
    ASSERT_TRUE(p.waitForWindow(QStringLiteral("^Best.*tigen$")));
    p.key("Return", 0); // "Ja"
    ASSERT_TRUE(p.waitForWindow(QStringLiteral("Formular")));
    p.key("End");
    p.type(" 2");
    QTest::qWait(62000);
    ASSERT_TRUE(p.end(SIGKILL));
    files = p.recoveryFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].Bezeichnung, "Entwurf 2");

    // 5. Once more offered, stored.
    restoreAndStore(p, "BLW_INHALT", files[0]);
}
