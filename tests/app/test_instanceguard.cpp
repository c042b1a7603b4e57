#include "app/instanceguard.h"
#include "support/privatefolder.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>

TEST(InstanceGuard, LockNameFromExecutableFileName)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:/Programme/Blattwerk.exe", "Blattwerk"},
        {"BLATTWERK.EXE", "Blattwerk"},
        {"blattwerk.exe", "blattwerk"},
        {"/usr/bin/blattwerk", "blattwerk"},
        {"/opt/x/BLATTWERK", "Blattwerk"},
        {"./Blattwerk2.exe", "Blattwerk2"},
        {"/a.b/BlAtTwErK.tar.gz", "Blattwerk"},
        {"b", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TInstanceGuard::LockName(c.path), c.name) << c.path;
}

TEST(InstanceGuard, SecondGuardOfTheSameNameAsksTheFirstToRaise)
{
    TInstanceGuard first("Blattwerk");
    ASSERT_TRUE(first.acquire());
    int raised = 0;
    first.listen([&] { ++raised; });

    TInstanceGuard second("Blattwerk");
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.askFirstToRaise());
    QTRY_COMPARE_WITH_TIMEOUT(raised, 1, 5000);

    // another file name is another lock: both run side by side
    TInstanceGuard other("Blattwerk2");
    EXPECT_TRUE(other.acquire());
}

// Lock and socket lie in the user's private folder, which nobody else can
// enter: never in a folder shared with other users.
TEST(InstanceGuard, LockAndSocketLieInThePrivateFolder)
{
    const QString folder = nvx::UserPrivateFolder().path;
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(nvx::IsSafeFolder(folder));
    TInstanceGuard guard("Blattwerk");
    EXPECT_EQ(QFileInfo(guard.lockFilePath()).absolutePath(), folder);
    EXPECT_EQ(QFileInfo(guard.socketPath()).absolutePath(), folder);
}

// A request may run a modal window (an error box with its own event loop)
// while the sender has disconnected and its socket is freed: every line
// still arrives, in order, and nothing reads a socket that is gone.
TEST(InstanceGuard, RequestsSurviveANestedEventLoopWhileTheSenderGoes)
{
    TInstanceGuard first("Verschachtelt");
    ASSERT_TRUE(first.acquire());
    QStringList seen;
    auto modal = [] {
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    first.listen(
        [&] {
            seen << "raise";
            modal();
        },
        [&](const QString& line) {
            seen << line;
            modal();
        });

    for (int sender = 0; sender < 2; ++sender) {
        QLocalSocket client;
        client.connectToServer(first.socketPath());
        ASSERT_TRUE(client.waitForConnected(1000));
        client.write("raise\nupdate 45000\nraise\n");
        ASSERT_TRUE(client.waitForBytesWritten(1000));
        client.disconnectFromServer();
    }
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 6, 5000);
    EXPECT_EQ(seen, QStringList({"raise", "update 45000", "raise", "raise", "update 45000", "raise"}));
}

TEST(InstanceGuard, SecondStartBeforeTheFirstListensStillEnds)
{
    TInstanceGuard first("Blattwerk");
    ASSERT_TRUE(first.acquire()); // no window, no socket yet
    TInstanceGuard second("Blattwerk");
    EXPECT_FALSE(second.acquire());
    EXPECT_FALSE(second.askFirstToRaise(200));
}

namespace {

QProcess* startProgram(QObject* parent)
{
    auto* p = new QProcess(parent);
    p->setProgram(QStringLiteral(BLW_EXE));
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start();
    return p;
}

bool waitForSocket(const TInstanceGuard& g)
{
    return QTest::qWaitFor([&] { return QFileInfo::exists(g.socketPath()); }, 60000);
}

} // namespace

// Really starting the program twice: the second start ends with code 0 and
// leaves the first one running.
TEST(InstanceGuard, SecondProgramStartEndsWithCodeZero)
{
    QObject owner;
    const TInstanceGuard probe(TInstanceGuard::LockName(BLW_EXE));
    QProcess* first = startProgram(&owner);
    ASSERT_TRUE(first->waitForStarted());
    ASSERT_TRUE(waitForSocket(probe));

    QProcess* second = startProgram(&owner);
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    first->kill();
    first->waitForFinished();
}

// A lock left behind by a crashed instance does not keep the program from
// starting.
TEST(InstanceGuard, StaleLockOfACrashedInstanceIsTakenOver)
{
    QObject owner;
    TInstanceGuard guard(TInstanceGuard::LockName(BLW_EXE));
    QProcess* crashed = startProgram(&owner);
    ASSERT_TRUE(waitForSocket(guard));
    ::kill(pid_t(crashed->processId()), SIGKILL);
    crashed->waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(guard.lockFilePath()));
    EXPECT_TRUE(guard.acquire());
}
