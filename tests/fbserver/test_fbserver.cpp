// The Firebird access layer against the private test server on 127.0.0.1.

#include "data/fb/fb.h"
#include "fbtestserver.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace {

// Built fresh on each call and returned by value, so a case can change its copy (e.g. append to
// the password) without touching the others; ISO8859_1 and dialect 1 go with every attach and
// create below.
fb::ConnectParams params(const fbtest::TestServer& s)
{
    fb::ConnectParams p;
    p.user = s.user;
    p.password = s.password;
    p.charset = QStringLiteral("ISO8859_1");
    p.dialect = 1;
    return p;
}

// Read-committed with record versions and nowait: a lock conflict fails at once instead of
// blocking the test.
const QStringList kTpb = {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};

// A "server:path" name creates and opens a database through the server;
// texts with umlauts and the euro sign cross the wire unchanged.
TEST(FbServer, ServerPathCreatesAndOpens)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString name = srv.connectionString(testenv::makeDir(QStringLiteral("srv"))
                                              + QStringLiteral("/Blattwerk.gdb"));
    fb::Database db;
    db.create(name, params(srv));
    db.detach();
    db.attach(name, params(srv));
    ASSERT_TRUE(db.isConnected());

    fb::Transaction tr(&db);
    tr.setParams(kTpb);
    tr.start();
    db.executeImmediate(tr, QStringLiteral("CREATE TABLE T (N VARCHAR(50), X BLOB SUB_TYPE 1)"));
    tr.commit();
    tr.start();
    fb::Statement q(&db, &tr);
    q.prepare(QStringLiteral("INSERT INTO T (N, X) VALUES (:N, :X)"));
    // 70001 characters, far longer than the VARCHAR(50) column, so the blob text path has to carry
    // it whole, euro sign included.
    const QString big = QString(70000, u'ö') + QStringLiteral("€");
    q.setString("N", QStringLiteral("Größe € Übel"));
    q.setBlobText("X", big);
    q.execute();
    tr.commit();
    tr.start();
    q.prepare(QStringLiteral("SELECT N, X FROM T"));
    q.execute();
    EXPECT_EQ(q.asString(0), QStringLiteral("Größe € Übel"));
    EXPECT_EQ(q.blobText(1), big);
    tr.commit();
}

TEST(FbServer, AttachedUserNamesCountOtherAttachments)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString name = srv.connectionString(testenv::makeDir(QStringLiteral("users")) + QStringLiteral("/u.gdb"));
    fb::Database db;
    db.create(name, params(srv));
    // Right after create, the creator's own attachment is the only one, listed under its
    // upper-cased user name.
    EXPECT_EQ(db.attachedUserNames(), QStringList{srv.user.toUpper()});
    {
        // Lives only in this block; the count below falls back to one once it is destroyed.
        fb::Database other;
        other.attach(name, params(srv));
        EXPECT_EQ(db.attachedUserNames().size(), 2);
    }
    EXPECT_EQ(db.attachedUserNames().size(), 1);
}

TEST(FbServer, ServiceManagerReportsServerVersion)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString v = fb::ServerVersion(srv.server, srv.user, srv.password);
    EXPECT_TRUE(v.contains(QStringLiteral("Firebird 3"))) << v.toStdString();
    // A bad password makes the service-manager query throw instead of returning an empty version.
    EXPECT_THROW(fb::ServerVersion(srv.server, srv.user, srv.password + QStringLiteral("x")), fb::EFbClientError);
}

// One way an attach must fail: engineCode is the status code the client error must carry for that
// case.
struct RefusalCase {
    const char* what;
    bool wrongPassword;
    bool unreachable;
    std::intptr_t engineCode;
};

// A wrong password and an unreachable server are errors of their own, never
// the I/O error that makes the program offer to create the file.
TEST(FbServer, LoginAndNetworkErrorsAreNotTheIoError)
{
    BLW_REQUIRE_FBSERVER(srv);
    const QString dir = testenv::makeDir(QStringLiteral("refuse"));
    {
        fb::Database db;
        db.create(srv.connectionString(dir + QStringLiteral("/r.gdb")), params(srv));
    }
    const RefusalCase cases[] = {
        {"wrong password", true, false, 335544472},
        {"no server on the port", false, true, 335544721},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        fb::ConnectParams p = params(srv);
        if (c.wrongPassword)
            p.password += QStringLiteral("falsch");
        const QString server = c.unreachable ? QStringLiteral("127.0.0.1/1") : srv.server;
        fb::Database db;
        try {
            db.attach(server + u':' + dir + QStringLiteral("/r.gdb"), p);
            ADD_FAILURE() << "attached";
        } catch (const fb::EFbClientError& e) {
            // Every refusal shares SQL code -902, so only the engine code separates these cases
            // from each other and from the missing-file case.
            EXPECT_EQ(e.SQLCode(), -902) << e.what();
            EXPECT_EQ(e.IBErrorCode(), c.engineCode) << e.what();
        }
        // A failed attach must leave the object unconnected.
        EXPECT_FALSE(db.isConnected());
    }
    // A missing file on the server is the I/O error as it is locally.
    fb::Database db;
    try {
        // Same folder and credentials as the good attach; only the file name differs, so the error
        // comes from the missing file.
        db.attach(srv.connectionString(dir + QStringLiteral("/missing.gdb")), params(srv));
        ADD_FAILURE() << "attached";
    } catch (const fb::EFbClientError& e) {
        EXPECT_EQ(e.SQLCode(), -902);
        EXPECT_EQ(e.IBErrorCode(), 335544344);
    }
}

} // namespace
