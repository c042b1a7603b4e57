// The Firebird access layer against the embedded engine on temporary files.

#include "data/fb/fb.h"
#include "support/formatsettings.h"
#include "support/win1252.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

// The transaction words of the data module. nowait makes a lock conflict fail at once, and
// read_committed with rec_version lets a running transaction see other transactions' commits.
const QStringList kTpb = {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};

// The connection parameters of the program. Dialect 1 is the default, and TypesRoundTrip asks for
// 3 to get BIGINT.
fb::ConnectParams params(int dialect = 1)
{
    fb::ConnectParams p;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    p.charset = QStringLiteral("ISO8859_1");
    p.dialect = dialect;
    return p;
}

// Every text of Windows-1252 that the program may store: umlauts, the euro
// sign and the other characters of 0x80..0x9F, and the upper half.
QString allWin1252Text()
{
    QString s = QStringLiteral("Größe Ärger Übel ß € ");
    // All bytes from 0x20 through 0xFF are included except 0x7F and the five positions that
    // Windows-1252 leaves unassigned, so the text holds only characters the codec can encode.
    for (int b = 0x20; b < 0x100; ++b) {
        if (b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue;
        s += nvx::Win1252Char(static_cast<unsigned char>(b));
    }
    return s;
}

// A fresh database of the program's kind (dialect 1, ISO8859_1 unless told
// otherwise), attached, with a transaction of the data module's parameters.
class FbEmbedded : public ::testing::Test {
protected:
    // Every test starts with its own dialect-1 database; a test that needs another dialect calls
    // open again.
    void SetUp() override { open(1); }

    // Detaching first lets a test call open a second time, as TypesRoundTrip does with dialect 3.
    // The counter gives each call a new folder, so no test reuses another's file. The database is
    // created, detached and attached again so that later steps run on an ordinary attachment, the
    // way the program connects.
    void open(int dialect)
    {
        db.detach();
        path = testenv::makeDir(QStringLiteral("fb%1").arg(++counter)) + QStringLiteral("/test.gdb");
        db.create(path, params(dialect));
        db.detach();
        db.attach(path, params(dialect));
        tr.setDatabase(&db);
        tr.setParams(kTpb);
    }

    // Runs one statement in its own committed transaction, so DDL and seed rows are visible to
    // every statement and attachment that comes after it.
    void exec(const QString& sql)
    {
        tr.start();
        db.executeImmediate(tr, sql);
        tr.commit();
    }

    // Counts in a separate transaction on the given attachment. With read_committed it sees only
    // committed rows, which lets tests show what another attachment can see.
    int count(const QString& table, fb::Database& on)
    {
        fb::Transaction t(&on);
        t.setParams(kTpb);
        t.start();
        fb::Statement q(&on, &t);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        q.execute();
        const int n = q.asInt(0);
        t.commit();
        return n;
    }

    // Static and shared by all fixture instances in the process, so folder names stay unique
    // across tests.
    static inline int counter = 0;
    QString path;
    fb::Database db;
    fb::Transaction tr;
};

TEST_F(FbEmbedded, CreatedInDialectWithCharacterSet)
{
    tr.start();
    fb::Statement q(&db, &tr);
    q.prepare(
        QStringLiteral("SELECT MON$SQL_DIALECT, (SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE) FROM MON$DATABASE"));
    q.execute();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInt(0), 1);
    // The character set name is stored as fixed-length text with trailing blanks, hence the
    // trimmed().
    EXPECT_EQ(q.asString(1).trimmed(), QStringLiteral("ISO8859_1"));
    EXPECT_FALSE(q.next());
    tr.commit();
    EXPECT_TRUE(QFile::exists(path));
}

// The data module's own create statement: double-quoted user and password
// (string literals in dialect 1), one clause per line.
TEST_F(FbEmbedded, CreateDatabaseStatementAsTheConnectionWritesIt)
{
    // The apostrophe and the non-ASCII letters in the file name test that fb::QuotedLiteral
    // escapes the quote and that the path survives the conversion to the connection's character
    // set.
    const QString file = testenv::makeDir(QStringLiteral("stmt")) + QStringLiteral("/O'Neill Größe.gdb");
    fb::Database created;
    created.executeCreateDatabase(
        QStringLiteral("CREATE DATABASE ") + fb::QuotedLiteral(file)
            + QStringLiteral(" USER \"SYSDBA\"\r\nPASSWORD \"masterkey\"\r\nDEFAULT CHARACTER SET ISO8859_1\r\n"),
        1);
    EXPECT_TRUE(created.isConnected());
    created.detach();
    EXPECT_TRUE(QFile::exists(file));
    created.attach(file, params());
    EXPECT_TRUE(created.isConnected());
}

// One error scenario per entry. action receives a fresh Database, the fixture's existing file and
// an empty folder.
struct IoErrorCase {
    const char* what;
    std::function<void(fb::Database&, const QString& existing, const QString& dir)> action;
};

// A missing file on attach and an existing or uncreatable file on create
// all report the engine's I/O error, which the data module tells apart from
// every other error.
TEST_F(FbEmbedded, IoErrorCarriesSqlAndEngineCode)
{
    // The fixture's attachment is dropped first so that the "create existing file" case only meets
    // the file on disk.
    db.detach();
    const QString dir = testenv::makeDir(QStringLiteral("io"));
    const IoErrorCase cases[] = {
        {"attach missing file",
         [](fb::Database& d, const QString&, const QString& dir) { d.attach(dir + "/missing.gdb", params()); }},
        {"create existing file",
         [](fb::Database& d, const QString& existing, const QString&) { d.create(existing, params()); }},
        {"create in missing folder",
         [](fb::Database& d, const QString&, const QString& dir) { d.create(dir + "/no/such/x.gdb", params()); }},
    };
    for (const IoErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        fb::Database d;
        try {
            // Each action must throw; reaching ADD_FAILURE means the call succeeded when it should
            // not have.
            c.action(d, path, dir);
            ADD_FAILURE() << "no error";
        } catch (const fb::EFbClientError& e) {
            EXPECT_EQ(e.SQLCode(), -902);
            EXPECT_EQ(e.IBErrorCode(), 335544344);
            EXPECT_TRUE(e.message().contains(QStringLiteral("I/O error"))) << e.what();
        }
        // A failed attach or create must leave the Database unconnected, whether the error came on
        // attach or on create.
        EXPECT_FALSE(d.isConnected());
    }
}

struct SqlErrorCase {
    const char* what;
    const char* sql;
    int sqlCode;
    std::intptr_t engineCode;
    const char* inMessage;
};

TEST_F(FbEmbedded, SqlErrorsCarryCodesAndMessage)
{
    // The primary key and VARCHAR(5) give the duplicate-key and overlong-text cases something to
    // violate.
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(5))"));
    exec(QStringLiteral("INSERT INTO T VALUES (1, 'a')"));
    // The syntax case and the unknown-table case expect the same engine code, so only the SQL code
    // and the message tell them apart.
    const SqlErrorCase cases[] = {
        {"duplicate key", "INSERT INTO T VALUES (1, 'b')", -803, 335544665, "PRIMARY"},
        {"syntax", "SELEKT 1 FROM T", -104, 335544569, "SELEKT"},
        {"unknown table", "SELECT * FROM NOPE", -204, 335544569, "NOPE"},
        {"text too long", "INSERT INTO T VALUES (2, 'abcdefgh')", -802, 335544321, "truncation"},
    };
    for (const SqlErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        tr.start();
        try {
            fb::Statement q(&db, &tr);
            q.prepare(QString::fromUtf8(c.sql));
            q.execute();
            ADD_FAILURE() << "no error";
        } catch (const fb::EFbClientError& e) {
            EXPECT_EQ(e.SQLCode(), c.sqlCode) << e.what();
            EXPECT_EQ(e.IBErrorCode(), c.engineCode) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.inMessage))) << e.what();
        }
        // Rolling back after each case ends the transaction that the failed statement ran in, so
        // the next case starts cleanly.
        tr.rollback();
    }
    // Only the seed row remains, which shows that neither failing insert stored anything.
    EXPECT_EQ(count("T", db), 1);
}

// A text parameter longer than its column is refused by the server, not cut.
TEST_F(FbEmbedded, OverlongTextParameterIsRefusedNotTruncated)
{
    exec(QStringLiteral("CREATE TABLE T (N VARCHAR(50))"));
    tr.start();
    fb::Statement q(&db, &tr);
    q.prepare(QStringLiteral("INSERT INTO T (N) VALUES (:N)"));
    // Exactly 50 characters fill the column and must be accepted; the next value is one character
    // longer.
    q.setString("N", QString(50, u'x'));
    q.execute();
    q.setString("N", QString(51, u'y'));
    EXPECT_THROW(q.execute(), fb::EFbClientError);
    // The commit keeps the first row, so the read below shows that the failed execute did not
    // store a shortened second row.
    tr.commit();
    tr.start();
    fb::Statement s(&db, &tr);
    s.prepare(QStringLiteral("SELECT N FROM T"));
    s.execute();
    EXPECT_EQ(s.asString(0), QString(50, u'x'));
    EXPECT_FALSE(s.next());
    tr.commit();
}

// Every kind of value the program stores goes in as a parameter and comes
// back unchanged; NULL stays NULL and an empty text stays an empty text.
struct RoundTripCase {
    const char* what;
    std::function<void(fb::Statement&)> set;
    std::function<void(const fb::Statement&)> check;
};

TEST_F(FbEmbedded, TypesRoundTrip)
{
    open(3); // BIGINT needs dialect 3
    exec(QStringLiteral("CREATE TABLE T (K INTEGER NOT NULL, I INTEGER, B BIGINT, V VARCHAR(300), C CHAR(6), "
                        "TS TIMESTAMP, D DOUBLE PRECISION, X BLOB SUB_TYPE 1, N NUMERIC(9,2))"));
    const QString text = allWin1252Text();
    const QDateTime ts(QDate(2009, 4, 3), QTime(23, 59, 58, 123));
    const RoundTripCase cases[] = {
        {"int max", [](fb::Statement& q) { q.setInt("I", std::numeric_limits<int>::max()); },
         [](const fb::Statement& q) { EXPECT_EQ(q.asInt("I"), std::numeric_limits<int>::max()); }},
        {"int min", [](fb::Statement& q) { q.setInt("I", std::numeric_limits<int>::min()); },
         [](const fb::Statement& q) { EXPECT_EQ(q.asInt("I"), std::numeric_limits<int>::min()); }},
        {"int64 beyond 32 bits", [](fb::Statement& q) { q.setInt64("B", 5'000'000'000'123LL); },
         [](const fb::Statement& q) {
             // 5 000 000 000 123 is beyond the int range, so asInt must throw EConvertError
             // instead of returning a wrapped value.
             EXPECT_EQ(q.asInt64("B"), 5'000'000'000'123LL);
             EXPECT_THROW(q.asInt("B"), nvx::EConvertError);
         }},
        {"int64 min", [](fb::Statement& q) { q.setInt64("B", std::numeric_limits<std::int64_t>::min()); },
         [](const fb::Statement& q) { EXPECT_EQ(q.asInt64("B"), std::numeric_limits<std::int64_t>::min()); }},
        {"small int64 into INTEGER", [](fb::Statement& q) { q.setInt64("I", -7); },
         [](const fb::Statement& q) { EXPECT_EQ(q.asInt("I"), -7); }},
        {"text of all Windows-1252 characters", [&](fb::Statement& q) { q.setString("V", text); },
         [&](const fb::Statement& q) { EXPECT_EQ(q.asString("V"), text); }},
        {"empty text is not NULL", [](fb::Statement& q) { q.setString("V", QString()); },
         [](const fb::Statement& q) {
             // An empty QString must be stored as an empty text, not as NULL; isNull tells the two
             // apart.
             EXPECT_FALSE(q.isNull("V"));
             EXPECT_EQ(q.asString("V"), QString());
         }},
        {"CHAR keeps its padding", [](fb::Statement& q) { q.setString("C", QStringLiteral("€ä")); },
         [](const fb::Statement& q) { EXPECT_EQ(q.asString("C"), QStringLiteral("€ä    ")); }},
        {"timestamp with milliseconds", [&](fb::Statement& q) { q.setDateTime("TS", ts); },
         [&](const fb::Statement& q) { EXPECT_EQ(q.asDateTime("TS"), ts); }},
        {"day number with time fraction", [](fb::Statement& q) { q.setTDateTime("TS", 45000.75); },
         [](const fb::Statement& q) {
             // Day numbers count from 1899-12-30. 45000 days after that is 2023-03-15, and 0.75 of
             // a day is 18:00; the day number and the QDateTime must convert into each other
             // exactly.
             EXPECT_EQ(q.asDateTime("TS"), QDateTime(QDate(2023, 3, 15), QTime(18, 0)));
             EXPECT_EQ(q.asTDateTime("TS"), 45000.75);
             EXPECT_EQ(q.asTDateTime("TS"), nvx::ToDateTime(q.asDateTime("TS")));
         }},
        {"day number before 1900", [](fb::Statement& q) { q.setTDateTime("TS", -1.25); },
         [](const fb::Statement& q) {
             // For a negative day number the fraction still adds time: -1.25 is day -1, which is
             // 1899-12-29, plus 0.25 of a day, which is 06:00.
             EXPECT_EQ(q.asDateTime("TS"), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
             EXPECT_EQ(q.asTDateTime("TS"), -1.25);
         }},
        {"double", [](fb::Statement& q) { q.setDouble("D", -1234.5625); },
         [](const fb::Statement& q) { EXPECT_EQ(q.asDouble("D"), -1234.5625); }},
        {"numeric with scale", [](fb::Statement& q) { q.setDouble("N", 1234.56); },
         [](const fb::Statement& q) {
             // NUMERIC(9,2) comes back as the exact text "1234.56", and asInt rounds 1234.56 up to
             // 1235 instead of cutting it off.
             EXPECT_EQ(q.asString("N"), QStringLiteral("1234.56"));
             EXPECT_DOUBLE_EQ(q.asDouble("N"), 1234.56);
             EXPECT_EQ(q.asInt("N"), 1235);
         }},
        {"blob text", [&](fb::Statement& q) { q.setBlobText("X", text + "\r\n" + text); },
         [&](const fb::Statement& q) { EXPECT_EQ(q.blobText("X"), text + "\r\n" + text); }},
        {"everything NULL",
         [](fb::Statement& q) {
             for (const char* n : {"I", "B", "V", "C", "TS", "D", "X", "N"})
                 q.setNull(n);
         },
         [](const fb::Statement& q) {
             for (const char* n : {"I", "B", "V", "C", "TS", "D", "X", "N"}) {
                 SCOPED_TRACE(n);
                 EXPECT_TRUE(q.isNull(n));
             }
             // A NULL field reads as 0, as an empty text or as an invalid date-time instead of
             // throwing.
             EXPECT_EQ(q.asInt("I"), 0);
             EXPECT_EQ(q.asString("V"), QString());
             EXPECT_EQ(q.blobText("X"), QString());
             EXPECT_FALSE(q.asDateTime("TS").isValid());
         }},
    };
    tr.start();
    fb::Statement ins(&db, &tr);
    ins.prepare(
        QStringLiteral("INSERT INTO T (K, I, B, V, C, TS, D, X, N) VALUES (:K, :I, :B, :V, :C, :TS, :D, :X, :N)"));
    // Before each case every value column is set to NULL again, so a row holds only its own case's
    // value. K numbers the rows 1, 2, 3, … so that ORDER BY K on the select returns them in the
    // order of the cases.
    int k = 0;
    for (const RoundTripCase& c : cases) {
        for (const char* n : {"I", "B", "V", "C", "TS", "D", "X", "N"})
            ins.setNull(n);
        ins.setInt("K", ++k);
        c.set(ins);
        ins.execute();
    }
    tr.commit();

    tr.start();
    fb::Statement sel(&db, &tr);
    sel.prepare(QStringLiteral("SELECT * FROM T ORDER BY K"));
    sel.execute();
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.what);
        // ASSERT stops the test if there are fewer rows than cases, rather than reading past the
        // end.
        ASSERT_FALSE(sel.eof());
        c.check(sel);
        sel.next();
    }
    // After the last case the cursor must be at the end, which shows that no extra rows were
    // stored.
    EXPECT_TRUE(sel.eof());
    tr.commit();
}

// In dialect 1 a DATE holds date and time, and the "NOW" default fills it.
TEST_F(FbEmbedded, Dialect1DateAndGenerator)
{
    // In dialect 1 the double-quoted "NOW" is a string literal, so the column default is the
    // current date and time.
    exec(QStringLiteral("CREATE TABLE T (D DATE, G TIMESTAMP DEFAULT \"NOW\" NOT NULL)"));
    exec(QStringLiteral("CREATE GENERATOR NEXTID"));
    // The generator is set to 41, so GEN_ID with step 1 advances it and returns 42.
    exec(QStringLiteral("SET GENERATOR NEXTID TO 41"));
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 14, 15));
    tr.start();
    fb::Statement q(&db, &tr);
    q.prepare(QStringLiteral("INSERT INTO T (D) VALUES (:D)"));
    q.setDateTime("D", when);
    q.execute();
    q.prepare(QStringLiteral("SELECT D, G, GEN_ID(NEXTID, 1) FROM T"));
    q.execute();
    EXPECT_EQ(q.asDateTime("D"), when);
    // The default is only known to the second, so G must lie within 60 seconds of the test's
    // clock.
    EXPECT_LE(qAbs(q.asDateTime("G").secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(q.asInt64(2), 42);
    tr.commit();
}

TEST_F(FbEmbedded, BlobTextLargerThan64KBReadAndWrittenWhole)
{
    // A segment size of 8 bytes forces any text longer than one segment to be written and read in
    // many pieces.
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER, DATEN BLOB SUB_TYPE 1 SEGMENT SIZE 8)"));
    QString big;
    // Lines of varying length (0 to 96 ä characters) are added until the text reaches 200 KiB,
    // well above 64 KiB.
    for (int i = 0; big.size() < 200 * 1024; ++i)
        big += QStringLiteral("Zeile %1: Größe=€ %2\r\n").arg(i).arg(QString(i % 97, u'ä'));
    tr.start();
    fb::Statement q(&db, &tr);
    q.prepare(QStringLiteral("INSERT INTO T (ID, DATEN) VALUES (:ID, :DATEN)"));
    q.setInt("ID", 1);
    // setString on a blob column must also write the whole text; setBlobText is then used for the
    // update.
    q.setString("DATEN", big);
    q.execute();
    q.prepare(QStringLiteral("UPDATE T SET DATEN = :DATEN WHERE ID = :ID"));
    q.setInt("ID", 1);
    q.setBlobText("DATEN", big + QStringLiteral("Ende"));
    q.execute();
    EXPECT_EQ(q.rowsAffected(), 1u);
    tr.commit();

    tr.start();
    q.prepare(QStringLiteral("SELECT DATEN, OCTET_LENGTH(DATEN) FROM T"));
    q.execute();
    // Each character, including € and ä, is stored as one byte, so the octet length equals the
    // character count: the text plus the four letters of "Ende".
    EXPECT_EQ(q.asInt(1), big.size() + 4);
    EXPECT_EQ(q.asString("DATEN"), big + QStringLiteral("Ende"));
    tr.commit();
}

// A character Windows-1252 cannot hold is refused with the codec's error
// before the statement runs; nothing reaches the table.
TEST_F(FbEmbedded, CharacterOutsideWin1252IsRefusedBeforeWriting)
{
    exec(QStringLiteral("CREATE TABLE T (N VARCHAR(20), X BLOB SUB_TYPE 1)"));
    const QString omega = QStringLiteral("Ω-Wert");
    QString expected;
    // The expected message comes from the codec itself, so the test checks that the statement
    // passes on the codec's error unchanged.
    try {
        nvx::ToWin1252(omega);
    } catch (const nvx::EConvertError& e) {
        expected = e.message();
    }
    ASSERT_FALSE(expected.isEmpty());

    tr.start();
    fb::Statement q(&db, &tr);
    q.prepare(QStringLiteral("INSERT INTO T (N, X) VALUES (:N, :X)"));
    // The blob parameter is set to a valid value first, so the only failing setter is the one for
    // N.
    q.setString("X", QStringLiteral("gut"));
    try {
        q.setString("N", omega);
        ADD_FAILURE() << "accepted";
    } catch (const nvx::EConvertError& e) {
        EXPECT_EQ(e.message(), expected);
    }
    EXPECT_THROW(q.setBlobText("X", omega), nvx::EConvertError);
    // The SQL text is converted as well, so a literal with an unencodable character fails already
    // at prepare.
    EXPECT_THROW(q.prepare(QStringLiteral("INSERT INTO T (N) VALUES ('Ω')")), nvx::EConvertError);
    tr.commit();
    // Committing afterwards stores nothing, because no statement ran.
    EXPECT_EQ(count("T", db), 0);
}

TEST_F(FbEmbedded, RollbackDiscardsAndCommitShows)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    fb::Database other;
    other.attach(path, params());

    tr.start();
    EXPECT_TRUE(tr.inTransaction());
    fb::Statement q(&db, &tr);
    q.prepare(QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"));
    q.setInt("ID", 1);
    q.execute();
    // The second attachment must not see the uncommitted insert.
    EXPECT_EQ(count("T", other), 0);
    tr.rollback();
    EXPECT_FALSE(tr.inTransaction());
    EXPECT_EQ(count("T", db), 0);

    // The prepared statement outlives the transaction.
    tr.start();
    q.setInt("ID", 2);
    q.execute();
    tr.commit();
    // The statement was prepared in the rolled-back transaction, yet it runs in the new one
    // without a new prepare.
    EXPECT_EQ(count("T", other), 1);
}

// "nowait": a lock conflict fails at once instead of waiting;
// "read_committed": a running transaction sees what others committed.
TEST_F(FbEmbedded, TransactionParametersTakeEffect)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER, N INTEGER)"));
    exec(QStringLiteral("INSERT INTO T VALUES (1, 0)"));
    fb::Database other;
    other.attach(path, params());
    fb::Transaction otr(&other);
    otr.setParams(kTpb);

    tr.start();
    otr.start();
    fb::Statement mine(&db, &tr);
    mine.prepare(QStringLiteral("UPDATE T SET N = N + 1 WHERE ID = 1"));
    mine.execute();
    fb::Statement theirs(&other, &otr);
    theirs.prepare(QStringLiteral("UPDATE T SET N = N + 10 WHERE ID = 1"));
    try {
        // Both transactions update the same row. Because of nowait the second update fails at once
        // with a lock conflict instead of blocking the test.
        theirs.execute();
        ADD_FAILURE() << "no lock conflict";
    } catch (const fb::EFbClientError& e) {
        EXPECT_EQ(e.SQLCode(), -913) << e.what();
    }
    tr.commit();

    fb::Statement read(&other, &otr);
    read.prepare(QStringLiteral("SELECT N FROM T WHERE ID = 1"));
    read.execute();
    // otr is still the transaction that started before tr committed; with read_committed it sees
    // the committed value 1.
    EXPECT_EQ(read.asInt(0), 1);
    otr.commit();

    fb::Transaction bad(&db);
    // An unknown word is not refused by setParams but by start.
    bad.setParams({QStringLiteral("read_committed"), QStringLiteral("sometimes")});
    EXPECT_THROW(bad.start(), fb::EFbClientError);
    // The words are also accepted with the isc_tpb_ prefix, and read-only mode is known before the
    // transaction starts.
    bad.setParams({QStringLiteral("isc_tpb_read"), QStringLiteral("isc_tpb_read_committed")});
    EXPECT_TRUE(bad.isReadOnly());
    bad.start();
    fb::Statement w(&db, &bad);
    // The insert must fail either at prepare or at execute in a read-only transaction; both steps
    // run inside one EXPECT_THROW.
    EXPECT_THROW(w.prepare(QStringLiteral("INSERT INTO T VALUES (2, 2)")); w.execute(), fb::EFbClientError);
    bad.rollback();
    // New words take effect at the next start, also after starts with the old.
    bad.setParams(kTpb);
    EXPECT_FALSE(bad.isReadOnly());
    bad.start();
    // w was prepared earlier and now runs under the new writable words, which shows that the new
    // parameters apply at this start.
    w.execute();
    bad.commit();
    tr.start();
    fb::Statement count(&db, &tr);
    count.prepare(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 2"));
    count.execute();
    EXPECT_EQ(count.asInt(0), 1);
    tr.commit();
}

// Procedure bodies hold ":NAME" references that must reach the server as
// written; the raw mode sends them so.
TEST_F(FbEmbedded, RawModeSendsTextAsWritten)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER, N VARCHAR(10))"));
    exec(QStringLiteral("INSERT INTO T VALUES (1, 'eins')"));
    exec(QStringLiteral("INSERT INTO T VALUES (2, 'zwei')"));
    const QString proc = QStringLiteral(
        "CREATE PROCEDURE P (VON INTEGER)\r\nRETURNS (ID INTEGER, N VARCHAR(10))\r\nAS\r\n"
        "BEGIN\r\n  FOR SELECT ID, N FROM T WHERE ID >= :VON ORDER BY ID INTO :ID, :N DO\r\n    SUSPEND;\r\nEND");
    tr.start();
    fb::Statement q(&db, &tr);
    // The raw flag keeps the text as given, so sql() returns it unchanged and the ":VON", ":ID"
    // and ":N" references reach the server inside the procedure body.
    q.setSql(proc, true);
    EXPECT_EQ(q.sql(), proc);
    q.execute();
    tr.commit();
    // Script lines keep their semicolon.
    tr.start();
    q.setSql(QStringLiteral("CREATE DOMAIN D_INT_NN INTEGER NOT NULL;"), true);
    q.execute();
    tr.commit();

    tr.start();
    // Without raw mode ":VON" becomes a named parameter, and paramNames reports it.
    q.prepare(QStringLiteral("SELECT ID, N FROM P(:VON)"));
    ASSERT_EQ(q.paramNames(), QStringList{QStringLiteral("VON")});
    q.setInt("VON", 1);
    q.execute();
    const int id = q.fieldIndex("ID");
    // Field names are matched regardless of case, so "n" finds the column N.
    const int n = q.fieldIndex("n");
    QStringList rows;
    for (; !q.eof(); q.next())
        rows << QStringLiteral("%1=%2").arg(q.asInt(id)).arg(q.asString(n));
    EXPECT_EQ(rows, (QStringList{"1=eins", "2=zwei"}));

    // In raw mode only "?" markers are parameters.
    q.prepare(QStringLiteral("SELECT N FROM T WHERE ID = ? AND N <> ':X'"), true);
    EXPECT_EQ(q.paramCount(), 1);
    q.setInt(0, 2);
    q.execute();
    EXPECT_EQ(q.asString(0), QStringLiteral("zwei"));
    tr.commit();
}

TEST_F(FbEmbedded, RepeatedNameAndExecuteProcedureRow)
{
    exec(QStringLiteral("CREATE TABLE T (A INTEGER, B INTEGER)"));
    exec(QStringLiteral("INSERT INTO T VALUES (1, 5)"));
    exec(QStringLiteral("INSERT INTO T VALUES (5, 1)"));
    exec(QStringLiteral("INSERT INTO T VALUES (2, 2)"));
    tr.start();
    fb::Statement q(&db, &tr);
    // :X and :x are one parameter, so a single setInt binds both places. With 5, the rows (1, 5)
    // and (5, 1) match, giving 2; with 2, only (2, 2) matches, giving 1.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM T WHERE A = :X OR B = :x"));
    EXPECT_EQ(q.paramCount(), 1);
    q.setInt("X", 5);
    q.execute();
    EXPECT_EQ(q.asInt(0), 2);
    q.setInt("x", 2); // any case names the same parameter
    q.execute();
    EXPECT_EQ(q.asInt(0), 1);
    // An unknown parameter name or field name throws instead of being ignored.
    EXPECT_THROW(q.setInt("Y", 1), fb::EFbClientError);
    EXPECT_THROW(q.fieldIndex("NOPE"), fb::EFbClientError);

    // The ":X" in the block's input list is a named parameter of the statement. The block returns
    // one row, so next must report its end.
    q.prepare(QStringLiteral("EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS BEGIN Y = X * 2; SUSPEND; END"),
              false);
    q.setInt("X", 21);
    q.execute();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.asInt("Y"), 42);
    EXPECT_FALSE(q.next());
    tr.commit();
}

// A record sets the same text for every save: the statement stays
// prepared, and its parameters start NULL again.
TEST_F(FbEmbedded, SameTextKeepsStatementPreparedWithParametersReset)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER, N VARCHAR(10))"));
    tr.start();
    fb::Statement q(&db, &tr);
    const QString sql = QStringLiteral("INSERT INTO T (ID, N) VALUES (:ID, :N)");
    q.prepare(sql);
    q.setInt("ID", 1);
    q.setString("N", QStringLiteral("eins"));
    q.execute();
    // Setting the same text again keeps the statement prepared but resets every parameter to NULL,
    // so the second row gets ID 2 and a NULL N.
    q.setSql(sql);
    EXPECT_TRUE(q.isPrepared());
    q.setInt("ID", 2);
    q.execute();
    // New text drops the prepared statement; execute then prepares it again.
    q.setSql(QStringLiteral("SELECT ID, N FROM T ORDER BY ID"));
    EXPECT_FALSE(q.isPrepared());
    q.execute();
    EXPECT_EQ(q.asString("N"), QStringLiteral("eins"));
    q.next();
    EXPECT_EQ(q.asInt("ID"), 2);
    EXPECT_TRUE(q.isNull("N"));
    tr.commit();
}

TEST_F(FbEmbedded, DetachEndsTransactionsAndStatementsCanBeUsedAgain)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    exec(QStringLiteral("INSERT INTO T VALUES (1)"));
    tr.start();
    fb::Statement q(&db, &tr);
    q.prepare(QStringLiteral("SELECT ID FROM T"));
    q.execute();
    EXPECT_TRUE(q.isOpen());
    // Detaching ends the open transaction and unprepares the statement, and starting the
    // transaction again while detached throws.
    db.detach();
    EXPECT_FALSE(db.isConnected());
    EXPECT_FALSE(tr.inTransaction());
    EXPECT_FALSE(q.isPrepared());
    EXPECT_THROW(tr.start(), fb::EFbClientError);

    // attach without arguments connects again with the path and parameters used before.
    db.attach();
    tr.start();
    q.execute(); // prepares the kept text again
    EXPECT_EQ(q.asInt(0), 1);
    tr.commit();
}

// Every attachment is one entry of the user list (the component counts
// other users by it).
TEST_F(FbEmbedded, AttachedUserNames)
{
    EXPECT_EQ(db.attachedUserNames(), QStringList{QStringLiteral("SYSDBA")});
    {
        fb::Database other;
        other.attach(path, params());
        // A second attachment with the same user adds a second entry, so the list counts
        // attachments, not distinct users.
        EXPECT_EQ(db.attachedUserNames().size(), 2);
    }
    // Leaving the block destroys other, which ends its attachment, and the list drops back to one.
    EXPECT_EQ(db.attachedUserNames().size(), 1);
}

TEST_F(FbEmbedded, LocalServiceManagerReportsVersion)
{
    // An empty host name asks the local service manager for the version.
    const QString v = fb::ServerVersion(QString(), QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    EXPECT_TRUE(v.contains(QStringLiteral("Firebird 3"))) << v.toStdString();
}

} // namespace
