// A small process that holds an embedded database for the tests that need
// several processes (and users) on one file. It sets up the shared engine
// as the program does and takes commands, one a line, on its input:
//   create     creates the database with a table T holding one row
//   open       attaches
//   hold       changes the row in a transaction left open
//   write      changes the row in a transaction of its own and commits
//   read       prints the row's value
//   close      detaches
// Each command answers one line: "ok [value]" or "fehler: <message>"; a
// line "ms <n>" before it tells how long the command took.
#include "data/fb/fb.h"
#include "support/sharedengine.h"

#include <QElapsedTimer>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct Probe {
    QString name;
    fb::ConnectParams params{QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};
    fb::Database db;
    std::unique_ptr<fb::Transaction> held;

    QString run(const std::string& command)
    {
        if (command == "create") {
            db.create(name, params);
            fb::Transaction tr(&db);
            tr.start();
            db.executeImmediate(tr, QStringLiteral("CREATE TABLE T (I INTEGER)"));
            tr.commit();
            tr.start();
            db.executeImmediate(tr, QStringLiteral("INSERT INTO T VALUES (0)"));
            tr.commit();
        } else if (command == "open") {
            db.attach(name, params);
        } else if (command == "hold") {
            held = std::make_unique<fb::Transaction>(&db);
            held->start();
            db.executeImmediate(*held, QStringLiteral("UPDATE T SET I = I + 1"));
        } else if (command == "write") {
            fb::Transaction tr(&db);
            tr.setParams({QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("wait")});
            tr.start();
            db.executeImmediate(tr, QStringLiteral("UPDATE T SET I = I + 1"));
            tr.commit();
        } else if (command == "read") {
            fb::Transaction tr(&db);
            tr.start();
            fb::Statement q(&db, &tr);
            q.setSql(QStringLiteral("SELECT I FROM T"));
            q.execute();
            return QString::number(q.asInt(0));
        } else if (command == "close") {
            held.reset();
            db.detach();
        } else {
            return QStringLiteral("?");
        }
        return {};
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: blw_dbprobe DATEI\n");
        return 2;
    }
    nvx::ReportSharedEngineProblem(nvx::UseSharedEmbeddedEngine());
    Probe probe;
    probe.name = QString::fromLocal8Bit(argv[1]);
    std::string line;
    while (std::getline(std::cin, line)) {
        QElapsedTimer clock;
        clock.start();
        QString answer;
        try {
            const QString value = probe.run(line);
            answer = value.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + value;
        } catch (const std::exception& e) {
            answer = QStringLiteral("fehler: ") + QString::fromUtf8(e.what()).replace(u'\r', u' ').replace(u'\n', u' ');
        }
        std::printf("ms %lld\n%s\n", static_cast<long long>(clock.elapsed()), answer.toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}
