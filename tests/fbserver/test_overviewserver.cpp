// The overview tree of a program on a server database while another user
// works on the same database: the other's changes show without a reload by
// hand, and what the user looked at stays.

#include "app/apptestutil.h"
#include "data/fb/fbeventworker.h"
#include "data/uebersichtteile.h"
#include "firewall.h"
#include "refreshcounter.h"
#include "serveruser.h"
#include "waituntil.h"

#include <QDate>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <csignal>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace apptest;
using namespace fbtest;

namespace {

// A private server of this test, with the port it opens for event
// connections fixed.
struct PrivateServer {
    QString dir;
    TestServer server{{}, QStringLiteral("SYSDBA"), QStringLiteral("blwtest")};

    PrivateServer(const QString& folder, quint16 auxPort) : dir(testenv::makeDir(folder) + QStringLiteral("/server"))
    {
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BLW_TEST_FBAUXPORT"), QString::number(auxPort));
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
    ~PrivateServer() { QProcess::execute(QStringLiteral(BLW_SCRIPTS_DIR "/fbserver-stop"), {dir}); }
    quint16 port() const { return quint16(server.server.section(u'/', 1).toUInt()); }
    QString database() const { return dir + QStringLiteral("/data/Blattwerk.gdb"); }
};

// A server whose port for event connections another program holds: the
// server cannot open it when a client asks to watch.
struct ServerWithoutEventPort {
    QTcpServer holder;
    std::unique_ptr<PrivateServer> srv;

    ServerWithoutEventPort()
    {
        EXPECT_TRUE(holder.listen(QHostAddress::Any, 0));
        srv = std::make_unique<PrivateServer>(QStringLiteral("ohne-ereignisport"), holder.serverPort());
    }
};

// A port on 127.0.0.2 that is free on 127.0.0.1 too, for the server's event
// connections there.
template <class Port>
std::unique_ptr<Port> portFreeOnLoopback(const std::function<std::unique_ptr<Port>()>& make)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::unique_ptr<Port> p = make();
        try {
            ::close(listeningSocket("127.0.0.1", p->port(), 1));
            return p;
        } catch (const std::runtime_error&) {
        }
    }
    return nullptr;
}

// A private server reached through relays on 127.0.0.2, its event port
// passed on like its main port.
struct ServerBehindRelays {
    std::unique_ptr<PrivateServer> srv;
    std::unique_ptr<TcpRelay> events;
    std::unique_ptr<TcpRelay> main;

    explicit ServerBehindRelays(const QString& folder)
    {
        for (int attempt = 0; attempt < 20 && !events; ++attempt) {
            const int probe = listeningSocket("127.0.0.2", 0, 1);
            const quint16 aux = portOf(probe);
            ::close(probe);
            try {
                ::close(listeningSocket("127.0.0.1", aux, 1));
            } catch (const std::runtime_error&) {
                continue;
            }
            srv = std::make_unique<PrivateServer>(folder, aux);
            events = std::make_unique<TcpRelay>("127.0.0.2", aux, aux);
        }
        if (events)
            main = std::make_unique<TcpRelay>("127.0.0.2", 0, srv->port());
    }
    TestServer viaRelay() const
    {
        TestServer through = srv->server;
        through.server = QStringLiteral("127.0.0.2/%1").arg(main->port());
        return through;
    }
};

// The server's attachments, as its monitoring tables show them.
int attachmentsOn(const TestServer& srv, const QString& path)
{
    nvx::TNVXIbDb probe;
    openAsAnotherUser(probe, srv, srv.connectionString(path));
    const int count = int(probe.attachedUserNames().size()) - 1; // not the probe's own
    probe.Close();
    return count;
}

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
    ASSERT_TRUE(waitUntil([&] { return dm.WatchesOverview(); }, 10000));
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
    ServerWithoutEventPort without;
    const PrivateServer& srv = *without.srv;
    ASSERT_FALSE(srv.server.server.isEmpty());
    const QString name = srv.server.connectionString(srv.database());
    storeServerSettings(srv.server, name);

    ScriptedResponder responder;
    responder.answer(nvx::mrYes); // "Jetzt erstellen?"
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    EXPECT_TRUE(waitUntil([&] { return !dm.OverviewWatchStarting(); }, 10000));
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

// A firewall between program and server that silently drops the server's
// event connection: the client library waits in it until the network
// gives up (minutes). Only the watch's worker waits: the database opens,
// the tree works, and closing the database does not wait for the worker
// (the server still holds the waiting watch's attachment when the
// program's own is gone). The same way through the relay with the event
// port passed on, the watch is set up and hears another user's change.
TEST(OverviewServer, AFirewallThatDropsTheEventPortHoldsNothingUp)
{
    const std::unique_ptr<SilentPort> hole = portFreeOnLoopback<SilentPort>(
        [] { return std::make_unique<SilentPort>("127.0.0.2"); });
    ASSERT_TRUE(hole);
    ASSERT_FALSE(connects("127.0.0.2", hole->port(), 300)) << "the port drops connection requests";
    PrivateServer srv(QStringLiteral("brandmauer"), hole->port());
    ASSERT_FALSE(srv.server.server.isEmpty());
    TcpRelay relay("127.0.0.2", 0, srv.port());
    TestServer viaRelay = srv.server;
    viaRelay.server = QStringLiteral("127.0.0.2/%1").arg(relay.port());
    storeServerSettings(viaRelay, viaRelay.connectionString(srv.database()));

    ScriptedResponder responder;
    responder.answer(nvx::mrYes); // "Jetzt erstellen?"
    TfrmBlattwerkMain window;
    {
        TdmMain dm;
        ASSERT_TRUE(dm.Connected());
        window.show();
        const int steuer = addGruppe("Steuer");
        addFormular(steuer, "Antrag");
        window.LoadTree();
        EXPECT_EQ(treeLines(window), QStringList({"-Steuer", "  Antrag"}));
        // Still waiting in the client, a while after the open.
        EXPECT_FALSE(waitUntil([&] { return !dm.OverviewWatchStarting(); }, 1000));
        EXPECT_EQ(attachmentsOn(srv.server, srv.database()), 2) << "the program's and the watch's";

        // Opened again (the settings dialog): at once, and it works on.
        dm.OpenDatabase(viaRelay.connectionString(srv.database()));
        ASSERT_TRUE(dm.Connected());
        addGruppe("Zweite");
        window.LoadTree();
        EXPECT_EQ(treeLines(window), QStringList({"-Steuer", "  Antrag", "Zweite"}));

        dm.EndRun();
        EXPECT_FALSE(dm.Connected());
        // The program's connection is gone; the watches still wait.
        EXPECT_EQ(attachmentsOn(srv.server, srv.database()), 2);
    }
    EXPECT_EQ(responder.asked().size(), 1u) << "no error box";

#ifdef BLW_EXE
    // The program itself, ended by a termination request while its watch
    // hangs: it ends at once, and its connection goes with it (the server
    // drops the hanging watch's attachment only when it stops waiting for
    // the event connection).
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(BLW_EXE));
    ASSERT_TRUE(program.waitForStarted());
    EXPECT_TRUE(waitUntil([&] { return attachmentsOn(srv.server, srv.database()) == 4; }, 30000))
        << "the program's connection and its watch's beside the two waiting ones";
    QTest::qWait(500);
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000)) << "the program waits for its watch";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return attachmentsOn(srv.server, srv.database()) <= 3; }, 10000));
#endif
}

TEST(OverviewServer, AWatchThroughARelayThatPassesTheEventPortHears)
{
    ServerBehindRelays relays(QStringLiteral("weiterleitung"));
    ASSERT_TRUE(relays.events);
    const std::unique_ptr<PrivateServer>& srv = relays.srv;
    ASSERT_FALSE(srv->server.server.isEmpty());
    const TestServer viaRelay = relays.viaRelay();
    storeServerSettings(viaRelay, viaRelay.connectionString(srv->database()));

    ScriptedResponder responder;
    responder.answer(nvx::mrYes); // "Jetzt erstellen?"
    RefreshCounter refreshes(nvx::BLW_OVERVIEWCHANGED);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    ASSERT_TRUE(waitUntil([&] { return dm.WatchesOverview(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return refreshes.count > 0; }, 10000)); // the watch's first answer
    QTest::qWait(200);
    const int before = refreshes.count;
    nvx::TNVXIbDb other;
    openAsAnotherUser(other, srv->server, srv->server.connectionString(srv->database()));
    fb::Transaction tr(&other);
    tr.start();
    other.executeImmediate(tr,
                           QStringLiteral("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES "
                                          "(GEN_ID(NEXTID, 1), 9, 'Neu')"));
    tr.commit();
    EXPECT_TRUE(waitUntil([&] { return refreshes.count > before; }, 10000));
    other.Close();
}

// The program's own watch is no other user, also while it is still being
// attached: over a slow line the server holds its attachment a good while
// before the client learns of it. A schema upgrade asked for then must not
// be refused as with several users attached.
TEST(OverviewServer, AWatchStillAttachingIsNoOtherUser)
{
    ServerBehindRelays relays(QStringLiteral("langsam"));
    ASSERT_TRUE(relays.events);
    ASSERT_FALSE(relays.srv->server.server.isEmpty());
    const TestServer viaRelay = relays.viaRelay();
    nvx::TNVXIbDb mine;
    mine.SetSQLDialect(1);
    mine.SetDatabaseName(viaRelay.connectionString(relays.srv->database()));
    nvx::CreateDatabaseFile(mine, credentialsOf(viaRelay));
    nvx::OpenWithCredentials(mine, credentialsOf(viaRelay));
    ASSERT_EQ(mine.GetAttachmentCount(), 1);

    relays.main->DelayRepliesOfNewConnections(700);
    fb::EventWorker worker(mine, QStringList{QString::fromLatin1(TdmMain::kOverviewEvent)});
    int counts = 0;
    while (worker.state() == fb::EventWorker::State::Starting && counts < 400) {
        EXPECT_EQ(mine.GetAttachmentCount(), 1) << "counted while the watch was starting";
        ++counts;
        QTest::qWait(20);
    }
    EXPECT_EQ(worker.state(), fb::EventWorker::State::Watching);
    EXPECT_EQ(attachmentsOn(relays.srv->server, relays.srv->database()), 2) << "the watch's attachment is there";
    EXPECT_EQ(mine.GetAttachmentCount(), 1);

    nvx::TNVXIbDb other;
    openAsAnotherUser(other, relays.srv->server, relays.srv->server.connectionString(relays.srv->database()));
    EXPECT_EQ(mine.GetAttachmentCount(), 2);
    other.Close();
    worker.end();
    mine.Close();
}
