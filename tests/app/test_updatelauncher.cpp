// The update launcher with a download program written here: a script that
// notes its arguments. The silent check's schedule, the interactive update,
// the pending copy and the notice that comes back through the local socket.
#include "app/blattwerkapp.h"
#include "app/instanceguard.h"
#include "app/updatelauncher.h"
#include "apptestutil.h"
#include "support/folders.h"
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace apptest;
using namespace nvx;

namespace {

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeFile(const QString& path, const QByteArray& content, bool executable)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
}

// The download program in the companion-program folder: writes its
// arguments, one per line, to a file beside itself, then runs the shell
// commands of then.
class DownloadProgram {
public:
    explicit DownloadProgram(const QByteArray& then = {})
    {
        QFile::remove(argsFile());
        const QByteArray args = argsFile().toUtf8();
        writeFile(path(),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + args + ".part\"\nmv \"" + args + ".part\" \"" + args
                      + "\"\n" + then,
                  true);
    }
    ~DownloadProgram()
    {
        QFile::remove(path());
        QFile::remove(updatelauncher::PendingDownloadProgram());
        QFile::remove(argsFile());
    }
    static QString path() { return GetMakerProgramFolder() + "Download"; }
    static QString argsFile() { return GetMakerProgramFolder() + "download-args.txt"; }
    // The arguments of the last start (waits for the program to write them).
    static QStringList arguments()
    {
        if (!QTest::qWaitFor([] { return QFile::exists(argsFile()); }, 5000))
            return {};
        QStringList lines = readAll(argsFile()).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

double today()
{
    return ToDateTime(QDate::currentDate());
}

} // namespace

TEST(UpdateLauncher, DownloadProgramInTheCompanionFolderElseBesideTheProgram)
{
    QFile::remove(DownloadProgram::path());
    EXPECT_EQ(updatelauncher::DownloadProgram(), QCoreApplication::applicationDirPath() + "/Download");
    DownloadProgram program;
    EXPECT_EQ(updatelauncher::DownloadProgram(), GetMakerProgramFolder() + "Download");
    EXPECT_EQ(updatelauncher::PendingDownloadProgram(), GetMakerProgramFolder() + "Download.$$$");
    EXPECT_EQ(updatelauncher::ProgramFolder(), QCoreApplication::applicationDirPath() + "/");
}

TEST(UpdateLauncher, SilentCheckAfterMoreThanTenDays)
{
    DownloadProgram program;
    const struct {
        double daysAgo;
        bool starts;
    } cases[] = {{10, false}, {10.9, false}, {-3, false}, {11, true}, {today(), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.daysAgo);
        QFile::remove(DownloadProgram::argsFile());
        double last = today() - c.daysAgo;
        const double before = last;
        EXPECT_EQ(updatelauncher::SilentCheck(last, "/run/blw/Blattwerk.socket", nullptr), c.starts);
        if (c.starts) {
            EXPECT_EQ(
                DownloadProgram::arguments(),
                QStringList({"NVXBlattwerk", updatelauncher::ProgramFolder(), "-B", "/run/blw/Blattwerk.socket"}));
            EXPECT_EQ(last, today());
        } else {
            EXPECT_FALSE(QFile::exists(DownloadProgram::argsFile()));
            EXPECT_EQ(last, before);
        }
    }
}

TEST(UpdateLauncher, SilentCheckWithoutDownloadProgramStillMovesTheDay)
{
    QFile::remove(DownloadProgram::path());
    double last = 0;
    EXPECT_TRUE(updatelauncher::SilentCheck(last, "x", nullptr));
    EXPECT_EQ(last, today());
}

TEST(UpdateLauncher, PendingCopyIsMovedIntoPlace)
{
    DownloadProgram program;
    const QString pending = updatelauncher::PendingDownloadProgram();
    writeFile(pending, "#!/bin/sh\necho neu\n", false);
    updatelauncher::ReplaceDownloadProgram(nullptr);
    EXPECT_FALSE(QFile::exists(pending));
    EXPECT_EQ(readAll(DownloadProgram::path()), "#!/bin/sh\necho neu\n");
    EXPECT_TRUE(QFileInfo(DownloadProgram::path()).isExecutable());

    // Without a pending copy nothing changes.
    updatelauncher::ReplaceDownloadProgram(nullptr);
    EXPECT_EQ(readAll(DownloadProgram::path()), "#!/bin/sh\necho neu\n");
}

TEST(UpdateLauncher, ProtectedFolderAsksFirstAndCancelKeepsTheOldProgram)
{
    DownloadProgram program;
    const QString old = readAll(DownloadProgram::path());
    const QString pending = updatelauncher::PendingDownloadProgram();
    writeFile(pending, "neu", false);
    ScriptedResponder r;
    r.answer(mrCancel);
    updatelauncher::ReplaceDownloadProgram(nullptr, false);
    ASSERT_EQ(r.asked().size(), 1u);
    EXPECT_EQ(r.last().caption, "Update-Programm");
    EXPECT_TRUE(r.last().text.contains("Das Update-Programm muss aktualisiert werden."));
    EXPECT_TRUE(r.last().buttons.contains("&Fortsetzen"));
    EXPECT_TRUE(QFile::exists(pending));
    EXPECT_EQ(readAll(DownloadProgram::path()), old);

    if (!IsElevated())
        GTEST_SKIP() << "moving the copy needs the administrator's consent";
    r.answer(100);
    updatelauncher::ReplaceDownloadProgram(nullptr, false);
    EXPECT_FALSE(QFile::exists(pending));
    EXPECT_EQ(readAll(DownloadProgram::path()), "neu");
}

// The elevated move gets the two paths as they are, whatever characters
// the folder's name holds.
TEST(UpdateLauncher, ProtectedFolderMovesTheCopyWhateverTheFolderIsCalled)
{
    if (!IsElevated())
        GTEST_SKIP() << "moving the copy needs the administrator's consent";
    const testenv::EnvOverride home("HOME", testenv::makeDir("Pro\"gramm 'a' b -- c"));
    DownloadProgram program;
    ASSERT_TRUE(DownloadProgram::path().contains("Pro\"gramm 'a' b -- c/"));
    const QString pending = updatelauncher::PendingDownloadProgram();
    writeFile(pending, "#!/bin/sh\necho neu\n", false);
    ScriptedResponder r;
    r.answer(100);
    updatelauncher::ReplaceDownloadProgram(nullptr, false);
    ASSERT_EQ(r.asked().size(), 1u) << "only the question, no error";
    EXPECT_FALSE(QFile::exists(pending));
    EXPECT_EQ(readAll(DownloadProgram::path()), "#!/bin/sh\necho neu\n");
}

// The administrator never runs, nor puts in place, a download program that
// another user could have changed on the way.
TEST(UpdateLauncher, AdministratorStartsNoDownloadProgramOthersCanChange)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "about the administrator's process";
    auto chmodTo = [](const QString& path, mode_t mode) {
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const struct {
        const char* who;
        std::function<bool(const QString& folder)> change;
        bool starts;
        bool folderOpen = false; // a copy waiting in the folder is not taken either
    } cases[] = {
        {"a folder only the administrator can change", [](const QString&) { return true; }, true},
        {"a folder of another user",
         [](const QString& folder) { return ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0; }, false,
         true},
        {"a folder everybody may write", [&](const QString& folder) { return chmodTo(folder, 0777); }, false, true},
        {"a program everybody may write", [&](const QString& folder) { return chmodTo(folder + "Download", 0777); },
         false},
        {"a link to a program in a folder everybody may write",
         [&](const QString& folder) {
             const QString open = testenv::makeDir("offen");
             return chmodTo(open, 0777) && QFile::rename(folder + "Download", open + "/Download")
                 && QFile::link(open + "/Download", folder + "Download");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        static int n = 0;
        const testenv::EnvOverride home("HOME", testenv::makeDir(QString("admin%1").arg(++n)));
        DownloadProgram program;
        ASSERT_TRUE(c.change(GetMakerProgramFolder()));
        QFile::remove(DownloadProgram::argsFile());
        EXPECT_EQ(updatelauncher::StartDownloadProgram(updatelauncher::InteractiveArguments()), c.starts);
        if (c.starts) {
            EXPECT_EQ(DownloadProgram::arguments().value(0), "NVXBlattwerk");
            continue;
        }
        EXPECT_TRUE(updatelauncher::LastRefusal().contains("wird nicht mit Administratorrechten gestartet"))
            << updatelauncher::LastRefusal().toStdString();
        ScriptedResponder r;
        r.answer(mrOk);
        EXPECT_FALSE(updatelauncher::InteractiveUpdate());
        ASSERT_EQ(r.asked().size(), 1u);
        EXPECT_TRUE(r.last().text.startsWith("Fehler beim Ausführen der Download-Software.\r\nDas Download-Programm "
                                             "wird nicht mit Administratorrechten gestartet"))
            << r.last().text.toStdString();
        // Nothing to wait for when all is well: this is the time a program
        // started in spite of the refusal would have to write its file.
        QTest::qWait(300);
        EXPECT_FALSE(QFile::exists(DownloadProgram::argsFile())) << "the program ran";
        if (!c.folderOpen)
            continue;
        // A copy waiting there is not put in place either.
        const QString pending = updatelauncher::PendingDownloadProgram();
        writeFile(pending, "#!/bin/sh\necho fremd\n", true);
        const QString before = readAll(DownloadProgram::path());
        updatelauncher::ReplaceDownloadProgram(nullptr);
        EXPECT_TRUE(QFile::exists(pending));
        EXPECT_EQ(readAll(DownloadProgram::path()), before);
    }
}

TEST(UpdateLauncher, NoticeText)
{
    TApplication::SetTitle("NVX-Blattwerk");
    EXPECT_EQ(updatelauncher::UpdateNoticeText(0),
              QString::fromUtf8("Für NVX-Blattwerk liegt eine neue Version vom 30.12.1899 im Internet vor.\r\r"
                                "Sie können diese über den Menüpunkt \"Hilfe | Blattwerk aktualisieren\" oder über\r"
                                "die Internetseite www.nvx-software.de herunterladen."));
    EXPECT_TRUE(updatelauncher::UpdateNoticeText(46371).contains("vom 15.12.2026 im"));
}

class UpdateProgram : public ProgramFixture { };

// As after start-up: the silent check, started by the update timer, names
// the program's socket after "-B"; the download program connects to it and
// sends the release day of a new version; nonsense before it is ignored.
TEST_F(UpdateProgram, DownloadProgramSendsTheNoticeThroughTheSocket)
{
    TInstanceGuard guard("BlwUpdateTest");
    ASSERT_TRUE(guard.acquire());
    ServeInstanceMessages(guard);
    EXPECT_EQ(updatelauncher::NoticeSocket(), guard.socketPath());

    DownloadProgram program("exec python3 -c 'import socket, sys\n"
                            "s = socket.socket(socket.AF_UNIX)\n"
                            "s.connect(sys.argv[1])\n"
                            "s.sendall(b\"kein Tag\\n99999999\\n46371\\n\")\n"
                            "s.close()' \"$4\"\n");
    dataModule->LastUpdateCheck = 0;
    responder.answer(mrOk);
    window->timerDownload->start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responder.asked().empty(); }, 10000));

    EXPECT_EQ(DownloadProgram::arguments(),
              QStringList({"NVXBlattwerk", updatelauncher::ProgramFolder(), "-B", guard.socketPath()}));
    EXPECT_EQ(dataModule->LastUpdateCheck, today());
    // Everything the program sent has been handled once its connection is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard.findChildren<QLocalSocket*>().isEmpty(); }, 10000));
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().caption, "Informationen");
    EXPECT_EQ(responder.last().type, TMsgDlgType::mtInformation);
    EXPECT_TRUE(responder.last().text.startsWith(
        QString::fromUtf8("Für NVX-Blattwerk liegt eine neue Version vom 15.12.2026 im Internet vor.")));
    updatelauncher::SetNoticeSocket({});
}

TEST_F(UpdateProgram, InteractiveUpdateClosesTheProgram)
{
    QFile::remove(DownloadProgram::path());
    responder.answer(mrOk);
    window->actDownload->trigger();
    processEvents();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_TRUE(
        responder.last().text.startsWith(QString::fromUtf8("Fehler beim Ausführen der Download-Software.\r\n")));
    EXPECT_GT(responder.last().text.size(), 50);
    EXPECT_TRUE(window->isVisible());

    DownloadProgram program;
    window->actDownload->trigger();
    processEvents();
    EXPECT_EQ(DownloadProgram::arguments(), QStringList({"NVXBlattwerk", updatelauncher::ProgramFolder()}));
    EXPECT_FALSE(window->isVisible());
}

// The silent check of a real start-up keeps to the day of the last check
// stored in the settings, even when a question at start-up stays open
// longer than the update timer's five seconds: the timer starts only once
// the settings are read.
TEST(UpdateStartup, QuestionAtStartUpDoesNotRunTheCheckEarly)
{
    DownloadProgram program;
    const double recent = today() - 2;
    TBlattwerkSettings s;
    s.Database = testenv::makeDir("updatefrage") + "/Neu.gdb"; // missing: start-up asks
    s.LastUpdateCheck = recent;
    WriteSettings(s);

    ScriptedResponder responder;
    bool timerRanDuringQuestion = true;
    responder.answerWith([&](const DialogRequest& q) {
        EXPECT_EQ(q.type, TMsgDlgType::mtConfirmation);
        QTest::qWait(5600); // the user thinks it over
        timerRanDuringQuestion = QFile::exists(DownloadProgram::argsFile());
        return answerOf(mrYes);
    });
    bool timerActiveAfterStart = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TfrmBlattwerkMain* w = frmBlattwerkMain();
        if (!w || !w->isVisible())
            return;
        poll.stop();
        timerActiveAfterStart = w->timerDownload->isActive();
        w->timerDownloadTimer(); // as when it fires: the stored day is recent, no check
        w->actClose->trigger();
    });
    poll.start();
    EXPECT_EQ(RunBlattwerk(*static_cast<TApplication*>(QCoreApplication::instance())), 0);

    EXPECT_EQ(responder.asked().size(), 1u);
    EXPECT_FALSE(timerRanDuringQuestion);
    EXPECT_TRUE(timerActiveAfterStart);
    EXPECT_FALSE(QFile::exists(DownloadProgram::argsFile()));
    TBlattwerkSettings stored;
    ReadSettings(stored, [](const std::optional<QString>&) {});
    EXPECT_EQ(stored.LastUpdateCheck, recent);
}
