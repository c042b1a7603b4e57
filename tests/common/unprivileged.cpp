/*
 * Lets a test make its checks as uid/gid 65534 when the suite runs as root. RerunUnprivileged
 * starts this executable again, filtered to the current test, behind the setpriv prefix of
 * UnprivilegedCommand. The child runs in a new home from MakeUnprivilegedHome with the environment
 * of UnprivilegedEnvironment, and its exit becomes the test's result. When not root, commands are
 * returned unchanged and folders are not handed over.
 */
#include "unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

namespace testenv {

namespace {

constexpr uid_t kUser = 65534;
constexpr gid_t kGroup = 65534;

void giveAway(const QString& path)
{
    // A chown that fails is recorded as a test failure while the run goes on.
    if (RunningAsRoot() && ::chown(QFile::encodeName(path).constData(), kUser, kGroup) != 0)
        ADD_FAILURE() << "cannot hand " << path.toStdString() << " to the unprivileged user";
}

} // namespace

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

QStringList UnprivilegedCommand(const QString& program, const QStringList& arguments)
{
    if (!RunningAsRoot())
        return QStringList{program} + arguments;
    // Arguments after "--" are not read as setpriv options. For example, program "prog" with
    // {"-x"} gives setpriv --reuid=65534 --regid=65534 --clear-groups -- prog -x.
    return QStringList{QStringLiteral("setpriv"),
                       QStringLiteral("--reuid=%1").arg(kUser),
                       QStringLiteral("--regid=%1").arg(kGroup),
                       QStringLiteral("--clear-groups"),
                       QStringLiteral("--"),
                       program}
    + arguments;
}

QString MakeUnprivilegedHome(const QString& name)
{
    // The pid and the counter keep names apart between calls and between test processes. With name
    // "child", pid 4711 and a second call, the result is /tmp/blw-child-4711-2.
    static int counter = 0;
    // Below /tmp: the test process's own home is closed to other users.
    const QString home = QStringLiteral("/tmp/blw-%1-%2-%3").arg(name).arg(::getpid()).arg(++counter);
    // The empty suffix comes first, so the home itself is made mode 0700 and handed over along
    // with its subfolders.
    for (const char* sub : {"", "/config", "/data", "/runtime", "/lock"}) {
        const QString dir = home + QString::fromLatin1(sub);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        giveAway(dir);
    }
    return home;
}

QProcessEnvironment UnprivilegedEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), home + QStringLiteral("/lock"));
    env.remove(QStringLiteral("FIREBIRD"));
    // TMPDIR of this process points into its own home, which the unprivileged user cannot enter.
    env.remove(QStringLiteral("TMPDIR"));
    return env;
}

bool RerunUnprivileged()
{
    if (!RunningAsRoot())
        return false;
    // This is only non-null while a test runs, so the function must be called from a test body.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    const QString home = MakeUnprivilegedHome(QStringLiteral("child"));
    const QStringList command = UnprivilegedCommand(QCoreApplication::applicationFilePath(), {filter});
    QProcess child;
    child.setProcessEnvironment(UnprivilegedEnvironment(home));
    child.setWorkingDirectory(home);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(command.first(), command.mid(1));
    // The child gets 240 s. If it does not start or does not finish in that time, it is killed and
    // reaped.
    const bool ended = child.waitForStarted() && child.waitForFinished(240000);
    if (!ended)
        child.kill(), child.waitForFinished();
    // Only a normal exit with code 0 passes; a crash, a timeout or a failed check fails the test.
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "the test failed as the unprivileged user (uid " << kUser << ")";
    QDir(home).removeRecursively();
    // Returns true even when the child failed, since the failure is already recorded.
    return true;
}

} // namespace testenv
