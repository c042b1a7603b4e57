// Two users on one machine. The tests play both: the user of the program
// (uid 65534, "nobody") and another local user (uid 4242) who plants files
// in a shared temporary folder (a folder of mode 1777 standing in for /tmp)
// or opens the same database file. Root is needed to be two users, so
// these tests run as root and start every process as one of the users.
#include "dbprobeprocess.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kUser = 65534;
constexpr int kOther = 4242;

class TwoUsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can play two users";
        QByteArray templ = "/tmp/blw-users-XXXXXX";
        ASSERT_TRUE(::mkdtemp(templ.data()));
        base = QString::fromLatin1(templ);
        ::chmod(templ.constData(), 0755);
        shared = makeFolder(QStringLiteral("shared"), 0, 01777);
        marks = makeFolder(QStringLiteral("marks"), 0, 01777);
        userHome = makeFolder(QStringLiteral("nobody"), kUser, 0700);
        userRun = makeFolder(QStringLiteral("nobody/run"), kUser, 0700);
        otherHome = makeFolder(QStringLiteral("other"), kOther, 0700);
        otherRun = makeFolder(QStringLiteral("other/run"), kOther, 0700);
    }
    void TearDown() override
    {
        if (!base.isEmpty())
            QDir(base).removeRecursively();
    }

    QString makeFolder(const QString& name, int uid, mode_t mode)
    {
        const QString dir = base + u'/' + name;
        QDir().mkpath(dir);
        const QByteArray path = QFile::encodeName(dir);
        EXPECT_EQ(::chown(path.constData(), uid, uid), 0);
        EXPECT_EQ(::chmod(path.constData(), mode), 0);
        return dir;
    }

    // A file of the other user, as the other user would leave it.
    void plant(const QString& path, const QByteArray& content, int uid = kOther)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(content);
        file.close();
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, uid), 0);
    }

    // The engine configuration the program made in the shared temporary
    // folder until now, as another user could make it beforehand: the
    // expected settings, links to the system's files, and a character set
    // module of the system's size and a later date, which is the other
    // user's code.
    void plantEngineConfiguration(const QString& root)
    {
        const QString system = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
        QDir().mkpath(root + QStringLiteral("/intl"));
        for (const char* name : {"firebird.msg", "plugins", "lib", "UDF", "plugins.conf", "fbtrace.conf"})
            QFile::link(system + u'/' + QLatin1String(name), root + u'/' + QLatin1String(name));
        plant(root + QStringLiteral("/firebird.conf"),
              "# Made by Blattwerk: processes share embedded database files.\nServerMode = SuperClassic\n");
        QFile lib(BLW_PLANTED_INTL);
        ASSERT_TRUE(lib.open(QIODevice::ReadOnly));
        QByteArray code = lib.readAll();
        code.append(QByteArray(QFileInfo(system + QStringLiteral("/intl/libfbintl.so")).size() - code.size(), '\0'));
        plant(root + QStringLiteral("/intl/libfbintl.so"), code);
        QFile::copy(system + QStringLiteral("/intl/fbintl.conf"), root + QStringLiteral("/intl/fbintl.conf"));
        QProcess::execute(
            QStringLiteral("touch"),
            {QStringLiteral("-d"), QStringLiteral("2099-01-01"), root + QStringLiteral("/intl/libfbintl.so")});
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-hR"), QStringLiteral("%1:%1").arg(kOther), root});
        QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("755"), root, root + QStringLiteral("/intl")});
    }

    QString base, shared, marks, userHome, userRun, otherHome, otherRun;
};

// One embedded file, two users: the second is refused with a message that
// names the first and points to a server; the first goes on unharmed.
TEST_F(TwoUsers, SecondUserOnAnEmbeddedFileIsRefused)
{
    const QString database = shared + QStringLiteral("/gemeinsam.gdb");
    DbProbe first(BLW_DBPROBE_EXE, database, UserEnvironment(userHome, userRun), kUser);
    ASSERT_EQ(first.send(QStringLiteral("create")), "ok") << first.errors().toStdString();
    ::chmod(QFile::encodeName(database).constData(), 0666); // the other user could open it

    DbProbe second(BLW_DBPROBE_EXE, database, UserEnvironment(otherHome, otherRun), kOther);
    const QString refused = second.send(QStringLiteral("open"));
    EXPECT_TRUE(refused.startsWith(QLatin1String("fehler:"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QLatin1String("anderen Benutzer (nobody)"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QLatin1String("Firebird-Server"))) << refused.toStdString();

    EXPECT_EQ(first.send(QStringLiteral("write")), "ok");
    EXPECT_EQ(first.send(QStringLiteral("read")), "ok 1");
    EXPECT_EQ(first.send(QStringLiteral("close")), "ok");
    // Free again: now the other user may open it.
    EXPECT_EQ(second.send(QStringLiteral("open")), "ok");
    EXPECT_EQ(second.send(QStringLiteral("read")), "ok 1");
}

// Without a runtime folder (cron, su, ssh) the program must not take an
// engine configuration that another user made in the shared temporary
// folder: with a usable home (cache folder) and without (a fresh folder).
TEST_F(TwoUsers, PlantedEngineConfigurationIsNeverOpened)
{
    plantEngineConfiguration(shared + QStringLiteral("/nvx-blattwerk-firebird"));
    const QString planted = makeFolder(QStringLiteral("shared/runtime-nobody"), kOther, 0700);
    plantEngineConfiguration(planted + QStringLiteral("/nvx-blattwerk-firebird"));
    ::chmod(QFile::encodeName(planted).constData(), 0755);

    for (const QString& home : {userHome, QStringLiteral("/nonexistent")}) {
        const QString mark = marks + QStringLiteral("/geladen");
        QProcessEnvironment env = UserEnvironment(home, QString(), shared);
        env.insert(QStringLiteral("BLW_PLANTED_MARK"), mark);
        const QString database = marks + QStringLiteral("/eigen.gdb");
        {
            DbProbe probe(BLW_DBPROBE_EXE, database, env, kUser);
            EXPECT_EQ(probe.send(QStringLiteral("create")), "ok") << home.toStdString() << probe.errors().toStdString();
            EXPECT_EQ(probe.send(QStringLiteral("write")), "ok");
        }
        EXPECT_FALSE(QFileInfo::exists(mark)) << "the other user's module was loaded; home " << home.toStdString();
        QFile::remove(mark);
        QFile::remove(database);
    }
}

// A lock of the single-instance guard that another user planted where the
// program kept it until now (shared temporary folder) does not stop the
// program from starting.
TEST_F(TwoUsers, PlantedInstanceLockDoesNotStopTheStart)
{
    QProcess holder; // a running process of the other user named in the locks
    holder.start(QStringLiteral("setpriv"),
                 {QStringLiteral("--reuid=%1").arg(kOther), QStringLiteral("--regid=%1").arg(kOther),
                  QStringLiteral("--clear-groups"), QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_TRUE(holder.waitForStarted());
    QThread::msleep(200);
    const QByteArray lock = QByteArray::number(holder.processId()) + "\nsleep\n" + QHostInfo::localHostName().toUtf8()
        + "\n";
    plant(shared + QStringLiteral("/Blattwerk.lock"), lock);
    const QString planted = makeFolder(QStringLiteral("shared/runtime-nobody"), kOther, 0755);
    plant(planted + QStringLiteral("/Blattwerk.lock"), lock);

    QProcess program;
    QProcessEnvironment env = UserEnvironment(userHome, QString(), shared);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=%1").arg(kUser), QStringLiteral("--regid=%1").arg(kUser),
                   QStringLiteral("--clear-groups"), QStringLiteral(BLW_EXE)});
    ASSERT_TRUE(program.waitForStarted());
    // A start that is stopped ends at once; a real one runs until it is told to end.
    EXPECT_FALSE(program.waitForFinished(5000))
        << "the program ended: " << program.readAllStandardError().toStdString();
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(15000))
        program.kill();
    ::kill(pid_t(holder.processId()), SIGKILL);
    holder.waitForFinished();
}

} // namespace
