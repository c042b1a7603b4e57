// The data module and its connection against the private Firebird server:
// "server:path" names, the service manager, and other users attached.

#include "data/blwrecords.h"
#include "data/datensicherung.h"
#include "data/dmmain.h"
#include "recordconflicts.h"
#include "serveruser.h"
#include "waituntil.h"
#include "refreshcounter.h"
#include "scriptedresponder.h"
#include "support/folders.h"
#include "support/settingsstore.h"
#include "testenv.h"

#include <QFile>
#include <QTest>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace fbtest;

QString newServerDatabase(const fbtest::TestServer& srv, const QString& folder)
{
    static int counter = 0;
    return srv.connectionString(testenv::makeDir(QStringLiteral("%1-%2").arg(folder).arg(++counter))
                                + QStringLiteral("/Blattwerk.gdb"));
}

// A "server:path" name that does not exist yet is created through the
// server after the question, and then holds and returns records.
TEST(DmServer, ServerPathIsCreatedAndOpened)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString name = newServerDatabase(srv, QStringLiteral("dm"));
    storeServerSettings(srv, name);
    ScriptedResponder responder;
    responder.answer(nvx::mrYes);
    TdmMain dm;
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].text,
              QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rJetzt erstellen?").arg(name));
    ASSERT_TRUE(dm.Connected());
    EXPECT_EQ(dm.DatabaseName(), name);

    TBLWGruppe g;
    g.SetBezeichnung(QStringLiteral("Über € Server"));
    g.SetProgrammID(dm.ProgrammID());
    g.Save();
    TBLWGruppe loaded;
    loaded.Load(g.ID);
    EXPECT_EQ(loaded.Bezeichnung(), QStringLiteral("Über € Server"));

    // Opened again: a second connect runs nothing.
    bool updateDue = false;
    dm.dbMandant.OnBeforeDBUpdate = [&](nvx::TNVXIbDb*, bool&) { updateDue = true; };
    dm.OpenDatabase(name);
    EXPECT_TRUE(dm.Connected());
    EXPECT_FALSE(updateDue);
}

TEST(DmServer, ServerVersionComesFromTheServiceManager)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString name = newServerDatabase(srv, QStringLiteral("ver"));
    nvx::TNVXIbDb db;
    db.SetSQLDialect(1);
    db.SetDatabaseName(name);
    nvx::CreateDatabaseFile(db, credentialsOf(srv));
    nvx::OpenWithCredentials(db, credentialsOf(srv));
    const QString version = db.GetServerVersion();
    EXPECT_EQ(version, fb::ServerVersion(srv.server, srv.user, srv.password));
    EXPECT_TRUE(version.contains(QStringLiteral("3.0"))) << version.toStdString();
}

// A second attachment counts, and an update that is due meets the
// many-users rule.
TEST(DmServer, SecondAttachmentAndTheManyUsersRule)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString name = newServerDatabase(srv, QStringLiteral("users"));
    storeServerSettings(srv, name);
    ScriptedResponder responder;
    responder.answer(nvx::mrYes);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    EXPECT_EQ(dm.dbMandant.GetAttachmentCount(), 1);

    nvx::TNVXIbDb other;
    openAsAnotherUser(other, srv, name);
    EXPECT_EQ(dm.dbMandant.GetAttachmentCount(), 2);
    other.SetGeneratorValue(QStringLiteral("DBVERSIONBLW"), 0); // an update is due

    int handled = 0;
    dm.dbMandant.OnUpdateManyUserError = [&](nvx::TNVXIbDb* sender) {
        ++handled;
        EXPECT_EQ(sender, &dm.dbMandant);
    };
    dm.dbMandant.UpdateDatabase();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(other.GetGeneratorValue(QStringLiteral("DBVERSIONBLW")), 0) << "no update while others are attached";

    dm.dbMandant.OnUpdateManyUserError = nullptr;
    dm.dbMandant.SetExceptionByUpdateError(true);
    try {
        dm.dbMandant.UpdateDatabase();
        ADD_FAILURE() << "the many-users exception was expected";
    } catch (const nvx::ENVXDBUpdateManyUserError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Die Datenbank \"%1\"\n\rkonnte nicht aktualisiert werden, da mehrere "
                                 "Anwender zur Zeit bei ihr angemeldet sind.")
                      .arg(name));
    }
    EXPECT_EQ(other.GetGeneratorValue(QStringLiteral("DBVERSIONBLW")), 0);

    // A table takes the procedure's name: its statement fails.
    {
        fb::Transaction tr(&other);
        for (const char* sql : {"DROP PROCEDURE BLW_UEBERSICHT", "CREATE TABLE BLW_UEBERSICHT (ID INTEGER)"}) {
            tr.start();
            other.executeImmediate(tr, QString::fromLatin1(sql));
            tr.commit();
        }
    }
    other.Close();
    EXPECT_EQ(dm.dbMandant.GetAttachmentCount(), 1);
    responder.answer(nvx::mrOk);
    dm.dbMandant.UpdateDatabase();
    EXPECT_EQ(dm.dbMandant.GetGeneratorValue(QStringLiteral("DBVERSIONBLW")), TdmMain::kSchemaVersion);
    EXPECT_TRUE(responder.last().text.contains(dm.dbMandant.LogFileName())) << responder.last().text.toStdString();
    // That failure went to the log, whose header names the server's version.
    QFile log(nvx::GetDataFolder() + QStringLiteral("DB-Mandant.Blattwerk.gdb.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QStringLiteral("Datenbank: ") + name);
    EXPECT_EQ(lines.value(1), QStringLiteral("Server: ") + fb::ServerVersion(srv.server, srv.user, srv.password));
}

// Two users of one server database: a save never silently overwrites what
// the other user stored after the record was loaded.
TEST(DmServer, TwoUsersNeverLoseAnUpdate)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString name = newServerDatabase(srv, QStringLiteral("two"));
    storeServerSettings(srv, name);
    ScriptedResponder responder;
    responder.answer(nvx::mrYes);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    fb::ConnectParams params;
    params.user = srv.user;
    params.password = srv.password;
    datatest::Probe other(name, params);
    datatest::expectNoLostUpdate(dm, other);
}

} // namespace

// Backup and restore of a database on the server run by the server: both
// files lie on its machine; the restored database is a new one on it.
TEST(DmServer, BackupAndRestoreThroughTheServer)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString name = newServerDatabase(srv, QStringLiteral("sicherung"));
    storeServerSettings(srv, name);
    ScriptedResponder responder;
    responder.answer(nvx::mrYes);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    TBLWGruppe g;
    g.SetBezeichnung(QStringLiteral("Über den Server gesichert"));
    g.SetProgrammID(dm.ProgrammID());
    g.Save();

    const QString folder = testenv::makeDir(QStringLiteral("sicherung-server"));
    const QString backup = folder + QStringLiteral("/server.fbk");
    int lines = 0;
    nvx::BackupDatabase(name, credentialsOf(srv), backup, [&](const QString& l) { lines += !l.isEmpty(); });
    EXPECT_GT(QFileInfo(backup).size(), 0);
    EXPECT_GT(lines, 0);

    const QString restored = srv.connectionString(folder + QStringLiteral("/neu.fdb"));
    nvx::RestoreDatabase(backup, restored, credentialsOf(srv), {});
    dm.OpenDatabase(restored);
    ASSERT_TRUE(dm.Connected());
    TBLWGruppe loaded;
    loaded.Load(g.ID);
    EXPECT_EQ(loaded.Bezeichnung(), QStringLiteral("Über den Server gesichert"));

    // Not over an existing database, not even through the server.
    EXPECT_THROW(nvx::RestoreDatabase(backup, name, credentialsOf(srv), {}), nvx::Exception);
}
namespace {

// A file that the private test server has open is held by it for itself:
// the program's embedded engine cannot open it beside the server, and says
// so instead of offering to create it.
TEST(DmServer, LocalFileHeldByTheServerIsReportedAsHeld)
{
    BLW_REQUIRE_FBSERVER(srv);
    // The test server runs as root: the file it creates is readable for
    // this test only when the test runs as root too.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to read the file the test server created";
    const QString path = testenv::makeDir(QStringLiteral("held-by-server")) + QStringLiteral("/Blattwerk.gdb");
    fb::ConnectParams params;
    params.user = srv.user;
    params.password = srv.password;
    fb::Database server;
    server.create(srv.connectionString(path), params); // stays attached

    datatest::removeSettings();
    TdmMain dm;
    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    dm.OpenDatabase(path);
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].text, datatest::heldText(path));
    EXPECT_FALSE(dm.Connected());
    server.detach();
}

} // namespace

// Two users of one server database: what the other stores, changes or
// deletes reaches this program's windows, without polling, once a change.
TEST(DmServer, ChangesOfAnotherUserReachTheWindows)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString name = newServerDatabase(srv, QStringLiteral("live"));
    storeServerSettings(srv, name);
    ScriptedResponder responder;
    responder.answer(nvx::mrYes);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    ASSERT_TRUE(waitUntil([&] { return dm.WatchesOverview(); }, 10000));
    RefreshCounter refreshes(nvx::BLW_OVERVIEWCHANGED);
    ASSERT_TRUE(waitUntil([&] { return refreshes.count > 0; }, 10000)); // the watch's first answer
    QTest::qWait(200);
    refreshes.count = 0;

    nvx::TNVXIbDb other;
    openAsAnotherUser(other, srv, name);
    fb::Transaction tr(&other);
    for (const char* sql : {"INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (GEN_ID(NEXTID, 1), 9, 'Neu')",
                            "UPDATE BLW_GRUPPE SET BEZEICHNUNG = 'Anders'", "DELETE FROM BLW_GRUPPE"}) {
        SCOPED_TRACE(sql);
        const int before = refreshes.count;
        tr.start();
        other.executeImmediate(tr, QString::fromLatin1(sql));
        tr.commit();
        EXPECT_TRUE(waitUntil([&] { return refreshes.count > before; }, 10000));
        QTest::qWait(200); // and whatever else would come of it
        EXPECT_EQ(refreshes.count, before + 1);
    }
}
