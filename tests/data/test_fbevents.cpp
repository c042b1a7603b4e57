// Database events through the access layer on the embedded engine: the
// event parameter block, a watch hearing what another attachment posts, and
// the ends of a watch (cancelled, its database detached or gone).

#include "data/fb/fb.h"
#include "data/fb/fbevents.h"
#include "data/fb/fbeventworker.h"
#include "testenv.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

fb::ConnectParams params()
{
    fb::ConnectParams p;
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("masterkey");
    p.charset = QStringLiteral("ISO8859_1");
    p.dialect = 1;
    return p;
}

// A database with two attachments: db is watched, poster posts.
class FbEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = testenv::makeDir(QStringLiteral("events%1").arg(++counter)) + QStringLiteral("/test.gdb");
        db.create(path, params());
        db.detach();
        db.attach(path, params());
        poster.attach(path, params());
    }

    // Posts the events named in one transaction of the other attachment;
    // committed or rolled back.
    void post(const QStringList& names, bool commit = true)
    {
        fb::Transaction tr(&poster);
        tr.start();
        QString block = QStringLiteral("EXECUTE BLOCK AS BEGIN ");
        for (const QString& n : names)
            block += QStringLiteral("POST_EVENT '%1'; ").arg(n);
        poster.executeImmediate(tr, block + QStringLiteral("END"));
        if (commit)
            tr.commit();
        else
            tr.rollback();
    }

    static inline int counter = 0;
    QString path;
    fb::Database db;
    fb::Database poster;
};

} // namespace

// The block as the client expects it: version 1, then each name with its
// length and a count of four bytes, low byte first.
TEST(FbEventBlock, LayoutAndCounts)
{
    const QByteArray block = fb::EventBlock({QStringLiteral("AB"), QStringLiteral("C")});
    EXPECT_EQ(block,
              QByteArray("\x01\x02"
                         "AB\0\0\0\0\x01"
                         "C\0\0\0\0",
                         14));
    EXPECT_EQ(fb::EventCounts(block), (std::vector<quint32>{0, 0}));

    struct Case {
        const char* what;
        QByteArray block;
        std::vector<quint32> counts;
    };
    const Case cases[] = {
        {"counts as the client returns them",
         QByteArray("\x01\x02"
                    "AB\x05\0\0\0\x01"
                    "C\x01\x02\0\x80",
                    14),
         {5, 0x80000201u}},
        {"empty", QByteArray(), {}},
        {"no names", QByteArray("\x01", 1), {}},
        {"another version",
         QByteArray("\x02\x01"
                    "C\0\0\0\0",
                    7),
         {}},
        {"count cut short",
         QByteArray("\x01\x01"
                    "C\0\0\0",
                    6),
         {}},
        {"name longer than the block",
         QByteArray("\x01\x09"
                    "C\0\0\0\0",
                    7),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fb::EventCounts(c.block), c.counts);
    }
    EXPECT_THROW(fb::EventBlock({QString(256, QLatin1Char('X'))}), fb::EFbClientError);
    EXPECT_THROW(fb::EventBlock({QString()}), fb::EFbClientError);
}

// What another attachment posts and commits is heard, each commit once with
// the names it posted; what it rolls back, or names not watched, are not.
TEST_F(FbEvents, CommittedPostsOfAnotherAttachmentAreHeard)
{
    std::vector<QStringList> heard;
    fb::EventWatch watch(db, {QStringLiteral("EINS"), QStringLiteral("ZWEI")},
                         [&](const QStringList& posted) { heard.push_back(posted); });
    ASSERT_TRUE(watch.isActive());
    // The first answer tells the counts as they stand: every name once.
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }, 10000));
    QTest::qWait(200);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back(), QStringList({QStringLiteral("EINS"), QStringLiteral("ZWEI")}));
    heard.clear();

    post({QStringLiteral("EINS")});
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }, 10000));
    EXPECT_EQ(heard.back(), QStringList{QStringLiteral("EINS")});

    // Several posts in one transaction: once.
    heard.clear();
    post({QStringLiteral("ZWEI"), QStringLiteral("EINS"), QStringLiteral("ZWEI")});
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }, 10000));
    QTest::qWait(200);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back(), QStringList({QStringLiteral("EINS"), QStringLiteral("ZWEI")}));

    heard.clear();
    post({QStringLiteral("EINS")}, false);
    post({QStringLiteral("DREI")});
    QTest::qWait(500);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(watch.isActive());
}

// A post right after the watch starts, before the client's first answer (the
// counts as they stand) is delivered, is not lost in that answer: the name is
// told once or twice, never not at all.
TEST_F(FbEvents, APostRightAfterTheStartIsHeard)
{
    for (int round = 0; round < 5; ++round) {
        int calls = 0;
        fb::EventWatch watch(db, {QStringLiteral("EINS")}, [&](const QStringList&) { ++calls; });
        post({QStringLiteral("EINS")});
        EXPECT_TRUE(waitUntil([&] { return calls > 0; }, 10000));
        QTest::qWait(200);
        EXPECT_LE(calls, 2);
    }
}

// Posted, but the watch ends before the answer is delivered: cancelled by
// hand, destroyed, its database detached, or the database object gone
// first. Nothing is called afterwards, nothing crashes; the database
// detaches and attaches again as before.
TEST_F(FbEvents, NothingIsHeardAfterTheWatchEnds)
{
    for (const char* end : {"cancel", "destroy", "detach", "database gone"}) {
        SCOPED_TRACE(end);
        const std::string how = end;
        auto watched = std::make_unique<fb::Database>();
        watched->attach(path, params());
        int calls = 0;
        auto watch = std::make_unique<fb::EventWatch>(*watched, QStringList{QStringLiteral("EINS")},
                                                      [&](const QStringList&) { ++calls; });
        ASSERT_TRUE(waitUntil([&] { return calls > 0; }, 10000)); // the first answer
        calls = 0;
        post({QStringLiteral("EINS")});
        // The client's thread has had time to answer; nothing delivered yet.
        QThread::msleep(300);
        if (how == "cancel")
            watch->cancel();
        else if (how == "destroy")
            watch.reset();
        else if (how == "detach")
            watched->detach();
        else
            watched.reset();
        if (watch) {
            EXPECT_FALSE(watch->isActive());
        }
        QTest::qWait(500);
        EXPECT_EQ(calls, 0);
        watch.reset();
        if (watched) {
            watched->detach();
            watched->attach(path, params());
            EXPECT_TRUE(watched->isConnected());
        }
    }
}

// Watching needs a connection.
TEST(FbEventWatch, RefusedWithoutAConnection)
{
    fb::Database none;
    EXPECT_THROW(fb::EventWatch(none, {QStringLiteral("EINS")}, [](const QStringList&) {}), fb::EFbClientError);
}

// --- the watch on an attachment of its own, on a worker

namespace {

// The attachments to the database, as the other attachment sees them.
int attachments(fb::Database& db)
{
    return int(db.attachedUserNames().size());
}

} // namespace

// The worker attaches by itself, with the connection's user and password,
// and tells what the other attachment commits, in this thread.
TEST_F(FbEvents, AWorkerHearsOnAnAttachmentOfItsOwn)
{
    fb::EventWorker worker(db, {QStringLiteral("EINS"), QStringLiteral("ZWEI")});
    std::vector<QStringList> heard;
    QObject::connect(&worker, &fb::EventWorker::posted, [&](const QStringList& names) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        heard.push_back(names);
    });
    ASSERT_TRUE(waitUntil([&] { return worker.state() == fb::EventWorker::State::Watching; }, 10000));
    EXPECT_EQ(attachments(poster), 3);
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }, 10000)); // the first answer
    QTest::qWait(200);
    heard.clear();

    post({QStringLiteral("ZWEI")});
    ASSERT_TRUE(waitUntil([&] { return !heard.empty(); }, 10000));
    EXPECT_EQ(heard.back(), QStringList{QStringLiteral("ZWEI")});
    heard.clear();
    post({QStringLiteral("EINS")}, false);
    QTest::qWait(300);
    EXPECT_TRUE(heard.empty());
}

// However the worker's watch ends (by hand, the object destroyed, the
// connection detached or its object gone, or at once, while the worker is
// still attaching), nothing is told afterwards, and on an embedded
// database the worker's attachment is gone when the end returns: the file
// is free for a restore or a move.
TEST_F(FbEvents, NothingIsHeardAfterTheWorkerEnds)
{
    for (const char* end : {"end", "destroy", "detach", "database gone", "at once"}) {
        SCOPED_TRACE(end);
        const std::string how = end;
        auto watched = std::make_unique<fb::Database>();
        watched->attach(path, params());
        int calls = 0;
        auto worker = std::make_unique<fb::EventWorker>(*watched, QStringList{QStringLiteral("EINS")});
        QObject::connect(worker.get(), &fb::EventWorker::posted, [&] { ++calls; });
        if (how != "at once") {
            ASSERT_TRUE(waitUntil([&] { return calls > 0; }, 10000)); // the first answer
            calls = 0;
            post({QStringLiteral("EINS")});
            QThread::msleep(300); // the worker has heard it; not yet told here
        }
        if (how == "end" || how == "at once")
            worker->end();
        else if (how == "destroy")
            worker.reset();
        else if (how == "detach")
            watched->detach();
        else
            watched.reset();
        if (worker) {
            EXPECT_EQ(worker->state(), fb::EventWorker::State::Ended);
        }
        // The worker's attachment is gone: left are this test's two and the
        // watched one, unless it detached or went.
        EXPECT_EQ(attachments(poster), watched && watched->isConnected() ? 3 : 2);
        QTest::qWait(300);
        EXPECT_EQ(calls, 0);
        worker.reset();
    }
}

// A worker needs a connection; names the database refuses leave it failed.
TEST_F(FbEvents, AWorkerWithoutAConnectionOrWithABadNameHearsNothing)
{
    fb::Database none;
    EXPECT_THROW(fb::EventWorker(none, {QStringLiteral("EINS")}), fb::EFbClientError);

    fb::EventWorker worker(db, {QString(300, QLatin1Char('X'))});
    EXPECT_TRUE(waitUntil([&] { return worker.state() == fb::EventWorker::State::Failed; }, 10000));
    EXPECT_TRUE(waitUntil([&] { return attachments(poster) == 2; }, 10000)) << "the worker's attachment goes";
}
