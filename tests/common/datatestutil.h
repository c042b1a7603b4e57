#pragma once
// Helpers of the data-layer tests: fresh database files, queries for
// checking what the database holds, and a data module on a new database.

#include "data/dmmain.h"
#include "data/fb/fb.h"
#include "support/settingsstore.h"
#include "support/sharedengine.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QVariant>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <functional>
#include <memory>

namespace datatest {

// A database file name in a new folder of its own (the file does not exist).
// (Each call makes a new folder, also when several tests run in one process.)
inline QString newDatabasePath(const QString& folder, const QString& fileName = QStringLiteral("Blattwerk.gdb"))
{
    static int counter = 0;
    return testenv::makeDir(QStringLiteral("%1-%2").arg(folder).arg(++counter)) + QLatin1Char('/') + fileName;
}

// The credentials of the local engine, as the settings store gives them.
inline fb::ConnectParams connectParams(int dialect = 1)
{
    const nvx::TBlattwerkSettings s;
    fb::ConnectParams p;
    p.user = s.DatabaseUser;
    p.password = s.DatabasePassword;
    p.charset = QStringLiteral("ISO8859_1");
    p.dialect = dialect;
    return p;
}

inline QStringList tpb()
{
    return {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
}

// A connection of its own for looking into a database.
class Probe {
public:
    explicit Probe(const QString& path, int dialect = 1) : Probe(path, connectParams(dialect)) { }
    Probe(const QString& path, const fb::ConnectParams& params) : tr(&db)
    {
        db.attach(path, params);
        tr.setParams(tpb());
    }

    // All rows of sql, each row as its columns' texts joined by "|"
    // (NULL as "<null>", texts trimmed at the right).
    QStringList rows(const QString& sql)
    {
        tr.start();
        QStringList out;
        {
            fb::Statement q(&db, &tr);
            q.prepare(sql, true);
            q.execute();
            for (; !q.eof(); q.next()) {
                QStringList cols;
                for (int i = 0; i < q.fieldCount(); ++i) {
                    if (q.isNull(i)) {
                        cols << QStringLiteral("<null>");
                    } else {
                        QString v = q.asString(i);
                        while (v.endsWith(QLatin1Char(' ')))
                            v.chop(1);
                        cols << v;
                    }
                }
                out << cols.join(QLatin1Char('|'));
            }
        }
        tr.commit();
        return out;
    }

    QString value(const QString& sql)
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QString() : r.first();
    }

    void exec(const QString& sql)
    {
        tr.start();
        try {
            db.executeImmediate(tr, sql);
            tr.commit();
        } catch (...) {
            tr.rollback();
            throw;
        }
    }

    fb::Database db;
    fb::Transaction tr;
};

// The message for a database that another program holds for itself.
inline QString heldText(const QString& database)
{
    return QStringLiteral("Die Datenbank \"%1\"\rwird gerade von einem anderen Programm exklusiv benutzt.\r"
                          "Beenden Sie das andere Programm und öffnen Sie die Datenbank dann erneut.")
        .arg(database);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

// The bytes of a file; a folder or a missing file reads as empty.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another program holding a database open with its embedded engine in the
// engine's default, exclusive mode (isql with an engine configuration of its
// own), until the object goes.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const QString& database)
    {
        const QString root = testenv::makeDir(QStringLiteral("exclusive-engine-%1").arg(++counter()));
        const QString system = nvx::SystemFirebirdRoot();
        for (const char* entry : {"plugins", "firebird.msg"})
            QFile::link(system + QLatin1Char('/') + QLatin1String(entry),
                        root + QLatin1Char('/') + QLatin1String(entry));
        writeConfig(root + QStringLiteral("/firebird.conf"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), root);
        m_isql.setProcessEnvironment(env);
        m_isql.setProcessChannelMode(QProcess::MergedChannels);
        const fb::ConnectParams p = connectParams();
        m_isql.start(
            QStringLiteral("isql-fb"),
            {QStringLiteral("-user"), p.user, QStringLiteral("-password"), p.password, QStringLiteral("-q"), database});
        if (!m_isql.waitForStarted())
            return;
        // Attached once its engine has locked the file for itself.
        for (int i = 0; i < 400 && !m_holding && m_isql.state() == QProcess::Running; ++i) {
            m_isql.waitForReadyRead(50);
            m_holding = lockedElsewhere(database);
        }
    }
    ~ExclusiveHolder()
    {
        if (m_isql.state() == QProcess::NotRunning)
            return;
        m_isql.closeWriteChannel();
        if (!m_isql.waitForFinished(10000)) {
            m_isql.kill();
            m_isql.waitForFinished();
        }
    }
    ExclusiveHolder(const ExclusiveHolder&) = delete;
    ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

    bool holding() const { return m_holding && m_isql.state() == QProcess::Running; }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    static void writeConfig(const QString& fileName)
    {
        QFile f(fileName);
        if (f.open(QIODevice::WriteOnly))
            f.write("ServerMode = Super\n");
    }
    static bool lockedElsewhere(const QString& file)
    {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        ::close(fd);
        return locked;
    }
    QProcess m_isql;
    bool m_holding = false;
};

// Writes the settings store so that the next data module opens database.
inline void storeDatabaseSetting(const QString& database)
{
    nvx::TBlattwerkSettings s;
    s.Database = database;
    nvx::WriteSettings(s);
}

inline void removeSettings()
{
    nvx::TSettingsStore store(nvx::TSettingsStore::ReadOnly);
    const QString name = store.fileName();
    QFile::remove(name);
}

// A data module on a new database at the default place (data folder +
// "Blattwerk.gdb"), created without a question as on a first start.
inline std::unique_ptr<TdmMain> newDataModule()
{
    removeSettings();
    auto dm = std::make_unique<TdmMain>();
    EXPECT_TRUE(dm->Connected()) << dm->DatabaseName().toStdString();
    return dm;
}

// A database file made once for this build of the test program and shared
// by its test processes (creating a database takes seconds, copying one
// milliseconds). make creates it and returns its path. Tests of the
// creation itself do not use these.
inline QString sharedDatabase(const QString& kind, const std::function<QString()>& make)
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    const QString dir = exe.absolutePath() + QStringLiteral("/datatest-templates");
    QDir().mkpath(dir);
    const QString stamp = QStringLiteral("%1-%2").arg(exe.size()).arg(exe.lastModified().toMSecsSinceEpoch());
    // Named after the test program too: each program removes only its own
    // older templates, never one that another program is copying right now.
    const QString own = kind + QLatin1Char('-') + exe.completeBaseName();
    const QString path = dir + QStringLiteral("/%1-%2.gdb").arg(own, stamp);
    QLockFile lock(dir + QStringLiteral("/lock"));
    lock.setStaleLockTime(120000);
    lock.lock();
    if (!QFile::exists(path)) {
        for (const QString& old : QDir(dir).entryList({own + QStringLiteral("-*")}, QDir::Files))
            QFile::remove(dir + QLatin1Char('/') + old);
        const QString made = make();
        QFile::copy(made, path + QStringLiteral(".part"));
        // Readable for the tests that run as an ordinary user as well.
        QFile::setPermissions(path + QStringLiteral(".part"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile::rename(path + QStringLiteral(".part"), path);
        QFile::remove(made);
    }
    return path;
}

// A new database as the data module creates it on a first start.
inline QString templateDatabase()
{
    static const QString path = sharedDatabase(QStringLiteral("schema"), [] {
        QString made;
        {
            auto dm = newDataModule();
            made = dm->DatabaseName();
        }
        removeSettings();
        return made;
    });
    return path;
}

// An empty database of dialect 1 and character set ISO8859_1.
inline QString emptyTemplateDatabase()
{
    static const QString path = sharedDatabase(QStringLiteral("empty"), [] {
        const QString made = newDatabasePath(QStringLiteral("empty-template"));
        fb::Database db;
        db.create(made, connectParams(1));
        db.detach();
        return made;
    });
    return path;
}

inline QString copyOf(const QString& source, const QString& folder, const QString& fileName)
{
    const QString target = newDatabasePath(folder, fileName);
    if (!QFile::copy(source, target))
        ADD_FAILURE() << "cannot copy the template database to " << target.toStdString();
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

inline QString copyOfEmptyDatabase(const QString& folder, const QString& fileName = QStringLiteral("test.gdb"))
{
    return copyOf(emptyTemplateDatabase(), folder, fileName);
}

// A copy of the shared new database in a folder of its own.
inline QString copyOfNewDatabase(const QString& folder)
{
    return copyOf(templateDatabase(), folder, QStringLiteral("Blattwerk.gdb"));
}

// A data module opened on a copy of the shared new database, through the
// settings as at a normal start.
inline std::unique_ptr<TdmMain> dataModuleOnNewDatabase(const QString& folder = QStringLiteral("db"))
{
    storeDatabaseSetting(copyOfNewDatabase(folder));
    auto dm = std::make_unique<TdmMain>();
    EXPECT_TRUE(dm->Connected()) << dm->DatabaseName().toStdString();
    return dm;
}

// Stores settings that differ from every default, naming the database db.
inline void storeSettingsNaming(const QString& db)
{
    nvx::TSettingsStore store(nvx::TSettingsStore::ReadWrite);
    store.writeString(QStringLiteral("Database"), db);
    store.writeBool(QStringLiteral("CheckForUpdates"), true);
    store.writeBinaryDouble(QStringLiteral("LastUpdateCheck"), 45000.5);
    store.writeBool(QStringLiteral("EnterAsTab"), true);
    store.writeBool(QStringLiteral("ShowFillOutTable"), true);
    store.writeInteger(QStringLiteral("DesignerRaster"), 5);
    store.writeInteger(QStringLiteral("DesignerImageCompression"), 60);
}

} // namespace datatest
