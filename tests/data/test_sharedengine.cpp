// The embedded engine as the program sets it up: a private configuration
// and lock folder of the user's own, shared by the user's processes.
#include "dbprobeprocess.h"
#include "support/privatefolder.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

class SharedEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = testenv::makeDir(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        runtime = home + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        database = home + QStringLiteral("/Blattwerk.gdb");
    }

    std::unique_ptr<DbProbe> probe(const QString& runtimeFolder)
    {
        return std::make_unique<DbProbe>(BLW_DBPROBE_EXE, database, UserEnvironment(home, runtimeFolder));
    }

    QString home;
    QString runtime;
    QString database;
};

// Processes of one user started at the same moment, on a first start (no
// configuration yet): each must get the shared engine, none may fall back
// to the engine's exclusive mode, which would lock the others out.
TEST_F(SharedEngineTest, ProcessesStartedTogetherShareTheDatabase)
{
    {
        auto first = probe(runtime);
        ASSERT_EQ(first->send(QStringLiteral("create")), "ok") << first->errors().toStdString();
    }
    for (int round = 0; round < 4; ++round) {
        const QString fresh = home + QStringLiteral("/run%1").arg(round);
        QDir().mkpath(fresh);
        QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        std::vector<std::unique_ptr<DbProbe>> probes;
        for (int i = 0; i < 6; ++i)
            probes.push_back(probe(fresh));
        for (auto& p : probes)
            p->post(QStringLiteral("open")); // all asked before any answers
        for (auto& p : probes)
            EXPECT_EQ(p->answer(), "ok") << "round " << round << ": " << p->errors().toStdString();
        for (auto& p : probes)
            EXPECT_EQ(p->send(QStringLiteral("write")), "ok") << "round " << round;
        for (auto& p : probes)
            EXPECT_EQ(p->errors(), QString()) << "round " << round;
    }
}

// A runtime folder the user cannot write: said on the error output, and a
// folder that works is used instead, still one for all the user's processes.
TEST_F(SharedEngineTest, ReadOnlyRuntimeFolderIsReportedAndAnotherFolderServes)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::ExeOwner);
    auto first = probe(runtime);
    ASSERT_EQ(first->send(QStringLiteral("create")), "ok");
    const QString said = first->errors();
    EXPECT_TRUE(said.contains(QStringLiteral("Laufzeitordner"))) << said.toStdString();
    EXPECT_TRUE(said.contains(runtime)) << said.toStdString();
    auto second = probe(runtime);
    EXPECT_EQ(second->send(QStringLiteral("open")), "ok");
    EXPECT_EQ(second->send(QStringLiteral("write")), "ok");
    EXPECT_EQ(first->send(QStringLiteral("read")), "ok 1");
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A process that dies inside a transaction: the others go on (after the
// engine's dead-lock timeout, one second in our configuration).
TEST_F(SharedEngineTest, SurvivorGoesOnAfterAnotherProcessDied)
{
    auto doomed = probe(runtime);
    ASSERT_EQ(doomed->send(QStringLiteral("create")), "ok");
    ASSERT_EQ(doomed->send(QStringLiteral("hold")), "ok");
    auto survivor = probe(runtime);
    ASSERT_EQ(survivor->send(QStringLiteral("open")), "ok");
    doomed->kill();
    EXPECT_EQ(survivor->send(QStringLiteral("write")), "ok");
    RecordProperty("write_after_death_ms", std::to_string(survivor->lastMs()));
    EXPECT_EQ(survivor->send(QStringLiteral("read")), "ok 1");
}

// A private folder is taken only when it is ours alone.
TEST(PrivateFolder, RefusesFoldersOthersCouldChange)
{
    const QString base = testenv::makeDir(QStringLiteral("ordner"));
    struct Case {
        const char* name;
        QFile::Permissions mode;
        bool link;
        bool safe;
    } cases[] = {
        {"owner-only", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, false, true},
        {"group-writable", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteGroup | QFile::ExeGroup,
         false, false},
        {"readable-by-all", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther,
         false, false},
        {"link", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, true, false},
    };
    for (const Case& c : cases) {
        const QString real = base + u'/' + QString::fromLatin1(c.name) + QStringLiteral(".echt");
        QDir().mkpath(real);
        QFile::setPermissions(real, c.mode);
        const QString dir = base + u'/' + QString::fromLatin1(c.name);
        if (c.link)
            QFile::link(real, dir);
        else
            QDir().rename(real, dir);
        QString why;
        EXPECT_EQ(nvx::IsSafeFolder(dir, &why), c.safe) << c.name;
        EXPECT_EQ(nvx::MakeOwnerOnlyFolder(dir, &why), c.safe) << c.name;
        EXPECT_EQ(why.isEmpty(), c.safe) << c.name << ": " << why.toStdString();
    }
    // Below a folder that everybody can write (without the sticky bit).
    const QString open = base + QStringLiteral("/offen");
    QDir().mkpath(open);
    QFile::setPermissions(open,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
                              | QFile::ExeOther);
    EXPECT_FALSE(nvx::MakeOwnerOnlyFolder(open + QStringLiteral("/blattwerk")));
    EXPECT_FALSE(QFileInfo::exists(open + QStringLiteral("/blattwerk")));
}

} // namespace
