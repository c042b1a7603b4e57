// The overview tree of a program on a server database while another user
// works on the same database: the other's changes show without a reload by
// hand, and what the user looked at stays.

#include "app/apptestutil.h"
#include "data/uebersichtteile.h"
#include "serveruser.h"
#include "waituntil.h"

#include <QDate>
#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace apptest;
using namespace fbtest;

namespace {

// A private server of this test whose port for event connections another
// program holds: the server cannot open it when a client asks to watch.
struct ServerWithoutEventPort {
    QTcpServer holder;
    QString dir = testenv::makeDir(QStringLiteral("ohne-ereignisport")) + QStringLiteral("/server");
    TestServer server{{}, QStringLiteral("SYSDBA"), QStringLiteral("blwtest")};

    ServerWithoutEventPort()
    {
        EXPECT_TRUE(holder.listen(QHostAddress::Any, 0));
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BLW_TEST_FBAUXPORT"), QString::number(holder.serverPort()));
        start.setProcessEnvironment(env);
        start.start(QStringLiteral(BLW_SCRIPTS_DIR "/fbserver-start"),
                    {dir, QStringLiteral("0"), QStringLiteral("blwtest")});
        EXPECT_TRUE(start.waitForFinished(60000));
        EXPECT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
        QFile envFile(dir + QStringLiteral("/server.env"));
        if (envFile.open(QIODevice::ReadOnly | QIODevice::Text))
            for (const QByteArray& line : envFile.readAll().split('\n'))
                if (line.startsWith("BLW_TEST_FBSERVER="))
                    server.server = QString::fromUtf8(line.mid(18));
    }
    ~ServerWithoutEventPort() { QProcess::execute(QStringLiteral(BLW_SCRIPTS_DIR "/fbserver-stop"), {dir}); }
};

} // namespace

// The other user stores, renames and deletes copies, forms and groups
// through a connection of its own; each change shows in this program's tree
// by itself, the selected copy and the opened form kept.
TEST(OverviewServer, AnotherUsersChangesShowInTheTree)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString name = srv.connectionString(testenv::makeDir(QStringLiteral("uebersicht"))
                                              + QStringLiteral("/Blattwerk.gdb"));
    storeServerSettings(srv, name);

    ScriptedResponder responder;
    responder.answer(nvx::mrYes); // "Jetzt erstellen?"
    nvx::TApplication::SetTitle(QStringLiteral("NVX-Blattwerk"));
    TfrmBlattwerkMain window;
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    ASSERT_TRUE(dm.WatchesOverview());
    window.show();
    processEvents();

    const int steuer = addGruppe("Steuer");
    const int antrag = addFormular(steuer, "Antrag");
    const int erster = addInhalt(antrag, "Erster", QDateTime(QDate(2009, 4, 3), QTime(10, 0)));
    addInhalt(antrag, "Zweiter", QDateTime(QDate(2010, 12, 24), QTime(18, 30)));
    addGruppe("Leer");
    window.LoadTree();
    ASSERT_TRUE(window.SelectByID(erster));
    processEvents();
    ASSERT_EQ(treeLines(window),
              QStringList({"Leer", "-Steuer", "  -Antrag", "    Erster | 03.04.2009", "    Zweiter | 24.12.2010"}));

    nvx::TNVXIbDb other;
    openAsAnotherUser(other, srv, name);
    fb::Transaction tr(&other);

    const QString today = nvx::DateToStr(QDate::currentDate());
    struct Case {
        QString sql;
        QStringList tree;
    };
    const QString antragId = QString::number(antrag);
    const Case cases[] = {
        {"INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (GEN_ID(NEXTID, 1), " + antragId
             + ", 'Dritter', 'NOW')",
         {"Leer", "-Steuer", "  -Antrag", "    Dritter | " + today, "    Erster | 03.04.2009",
          "    Zweiter | 24.12.2010"}},
        {"UPDATE BLW_INHALT SET BEZEICHNUNG = 'Vierter' WHERE BEZEICHNUNG = 'Dritter'",
         {"Leer", "-Steuer", "  -Antrag", "    Erster | 03.04.2009", "    Vierter | " + today,
          "    Zweiter | 24.12.2010"}},
        {"DELETE FROM BLW_INHALT WHERE BEZEICHNUNG = 'Zweiter'",
         {"Leer", "-Steuer", "  -Antrag", "    Erster | 03.04.2009", "    Vierter | " + today}},
        {"UPDATE BLW_FORMULAR SET BEZEICHNUNG = 'Anlage' WHERE ID = " + antragId,
         {"Leer", "-Steuer", "  -Anlage", "    Erster | 03.04.2009", "    Vierter | " + today}},
        {"INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (GEN_ID(NEXTID, 1), " + QString::number(steuer)
             + ", 'Beiblatt')",
         {"Leer", "-Steuer", "  -Anlage", "    Erster | 03.04.2009", "    Vierter | " + today, "  Beiblatt"}},
        {"DELETE FROM BLW_FORMULAR WHERE BEZEICHNUNG = 'Beiblatt'",
         {"Leer", "-Steuer", "  -Anlage", "    Erster | 03.04.2009", "    Vierter | " + today}},
        {"UPDATE BLW_GRUPPE SET BEZEICHNUNG = 'Abgaben' WHERE ID = " + QString::number(steuer),
         {"-Abgaben", "  -Anlage", "    Erster | 03.04.2009", "    Vierter | " + today, "Leer"}},
        {"INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (GEN_ID(NEXTID, 1), 9, 'Neu')",
         {"-Abgaben", "  -Anlage", "    Erster | 03.04.2009", "    Vierter | " + today, "Leer", "Neu"}},
        {"DELETE FROM BLW_GRUPPE WHERE BEZEICHNUNG = 'Leer'",
         {"-Abgaben", "  -Anlage", "    Erster | 03.04.2009", "    Vierter | " + today, "Neu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        tr.start();
        other.executeImmediate(tr, c.sql);
        tr.commit();
        EXPECT_TRUE(waitUntil([&] { return treeLines(window) == c.tree; }, 10000))
            << treeLines(window).join('\n').toStdString();
        EXPECT_EQ(selectedText(window), "Erster");
    }
    EXPECT_TRUE(responder.asked().size() == 1) << "no error box";
    other.Close();
}

// A server whose event port cannot be opened (a firewall before it refuses
// it alike): Firebird 3 drops the connection along with the refusal. The
// program connects again, unwatched, without a word: the tree shows other
// users' changes at its next reload, as before, and works on.
TEST(OverviewServer, AServerWithoutItsEventPortLeavesTheOverviewAsBefore)
{
    ServerWithoutEventPort srv;
    ASSERT_FALSE(srv.server.server.isEmpty());
    const QString name = srv.server.connectionString(srv.dir + QStringLiteral("/data/Blattwerk.gdb"));
    storeServerSettings(srv.server, name);

    ScriptedResponder responder;
    responder.answer(nvx::mrYes); // "Jetzt erstellen?"
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    EXPECT_FALSE(dm.WatchesOverview());
    ASSERT_EQ(responder.asked().size(), 1u) << "no error box";

    const int steuer = addGruppe("Steuer");
    addFormular(steuer, "Antrag");
    const std::vector<TUebersichtRow> rows = ReadGroupsAndForms(dm);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Bezeichnung, "Antrag");

    // Opened again (the settings dialog, a restore): still without a word.
    dm.OpenDatabase(name);
    EXPECT_TRUE(dm.Connected());
    EXPECT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(ReadGroupsAndForms(dm).size(), 2u);
}
