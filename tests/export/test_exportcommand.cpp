// The blattwerk-export command run as a process: exit codes and messages
// for every kind of call, the files it writes, and the database it finds
// through the user's settings.
#include "exporttestutil.h"

#include "data/datensicherung.h"
#include "support/sharedengine.h"

#include <QProcess>
#include <QRegularExpression>
#include <QProcessEnvironment>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <QTcpSocket>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct CommandRun {
    int code = -1;
    QString out;
    QString err;
};

CommandRun RunExport(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BLW_EXPORT_EXE), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void WriteFile(const QString& name, const QByteArray& content)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

TEST(ExportCommand, ExitCodesAndMessages)
{
    int copy = -1;
    int copy2 = -1;
    int form = -1;
    int emptyForm = -1;
    int emptyCopy = -1;
    QString database;
    {
        exporttest::ExportDb db;
        copy = db.AddCopy("Erika", {{"Name", "Erika Mustermann"}, {"Ort", "Bonn"}});
        copy2 = db.AddCopy("Max", {{"Name", "Max Muster"}, {"Ort", "Ulm"}});
        form = db.FormularID;
        database = db.Path();
        // A form never designed: its stored text is empty.
        TBLWFormular f;
        f.SetBezeichnung("Leer");
        f.SetGruppeID(db.GruppeID);
        f.Save();
        emptyForm = f.ID;
        TBLWInhalt i;
        i.SetBezeichnung("Leer 1");
        i.SetFormularID(f.ID);
        i.Save();
        emptyCopy = i.ID;
    } // the data module writes the database into the settings and detaches
    const QString dir = testenv::makeDir("cli");
    WriteFile(dir + "/rows.csv",
              "Name;betrag;Ort;Extra\r\n"
              "Anna;1,00;Bonn;x\r\n"
              "Berta;2,00;Köln\r\n"
              "Carl;3,00;Ulm;y\r\n"
              "\xce\xa9mega;4,00;Athen;z\r\n"
              "Dora;5,00;Kiel;\r\n");
    WriteFile(dir + "/keine-datenbank.gdb", "Das ist keine Datenbank.");
    // A typing error in the first row: no value would reach the field "Name".
    WriteFile(dir + "/tippfehler.csv", "Nmae;Betrag;Ort\r\nAnna;1,00;Bonn\r\n");
    const QString typo = dir + "/tippfehler.csv";
    const QString csv = dir + "/rows.csv";
    const QString pdf = dir + "/out.pdf";
    const QString id = QString::number(copy);
    const QString formId = QString::number(form);

    struct Case {
        QStringList args;
        int code;
        QString err; // contained in standard error
        QString out; // contained in standard output
        bool usage; // the usage text follows on standard error
    };
    const QString missingDb = dir + "/fehlt.gdb";
    const QString badDb = dir + "/keine-datenbank.gdb";
    const std::vector<Case> cases = {
        {{}, 1, "Geben Sie entweder --copy oder --form an.", "", true},
        {{"--copy", id, "--output"}, 1, "--output erwartet einen Wert.", "", true},
        {{"--help"}, 0, "", "blattwerk-export [--database VERBINDUNG] --copy NR", false},
        {{"--copy", id, "--output", pdf}, 0, "", "", false},
        {{"--copy", id, "--output", pdf, "--paper", "--database", database}, 0, "", "", false},
        {{"--copy", "99999", "--output", pdf},
         2,
         "Es gibt kein ausgefülltes Formular mit der Nummer 99999.",
         "",
         false},
        {{"--copy", id, "--copy", "99999", "--output", pdf},
         2,
         "Es gibt kein ausgefülltes Formular mit der Nummer 99999.",
         "",
         false},
        {{"--copy", id, "--output", pdf, "--output", dir + "/b.pdf"},
         1,
         "--output ist mehrfach angegeben; nur --copy darf mehrmals vorkommen.",
         "",
         true},
        {{"--copy", QString::number(emptyCopy), "--output", pdf}, 0, "", "", false},
        {{"--database", missingDb, "--copy", id, "--output", pdf},
         2,
         QString("Die Datenbank \"%1\" wurde nicht gefunden.").arg(missingDb),
         "",
         false},
        {{"--database", badDb, "--copy", id, "--output", pdf},
         2,
         QString("Die Datenbank \"%1\" konnte nicht geöffnet werden:").arg(badDb),
         "",
         false},
        {{"--copy", id, "--output", dir + "/fehlt/out.pdf"},
         3,
         QString("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(dir + "/fehlt/out.pdf"),
         "",
         false},
        // Rows skipped: exit code 4, not 0.
        {{"--form", formId, "--csv", csv, "--output", pdf, "--store", "name"},
         4,
         "Spalte „Extra“ passt zu keinem Feld\n",
         "3 Zeilen ausgefüllt, 3 gespeichert, 2 übersprungen.",
         false},
        // The same run again is refused before anything is done, unless
        // --existing says what to do.
        {{"--form", formId, "--csv", csv, "--output", pdf, "--store", "name"},
         4,
         "Unter dem Formular „Antrag“ gibt es schon Kopien von 3 Zeilen der CSV-Datei: „Anna“, „Carl“, „Dora“.\n"
         "Es wurde nichts ausgefüllt. Geben Sie mit --existing skip, replace oder add an",
         "",
         false},
        {{"--form", formId, "--csv", csv, "--output", pdf, "--store", "name", "--existing", "skip"},
         4,
         "Zeile 5: ",
         "3 Zeilen ausgefüllt, 0 gespeichert, 2 übersprungen. 3 schon gespeicherte Kopien nicht noch einmal "
         "gespeichert.",
         false},
        {{"--form", formId, "--csv", csv, "--output", pdf, "--strict"},
         1,
         QString("Spalte „Extra“ passt zu keinem Feld\nDie Spalten der CSV-Datei „%1“ passen nicht zu den Feldern "
                 "des Formulars (--strict); es wurde nichts ausgefüllt.")
             .arg(csv),
         "",
         false},
        {{"--form", formId, "--csv", typo, "--output", pdf},
         0,
         "Spalte „Nmae“ passt zu keinem Feld\nFeld „Name“ hat keine Spalte\n",
         "1 Zeilen ausgefüllt",
         false},
        {{"--form", formId, "--csv", typo, "--output", pdf, "--strict"},
         1,
         "Feld „Name“ hat keine Spalte\n",
         "",
         false},
        {{"--form", QString::number(emptyForm), "--csv", typo, "--output", pdf},
         0,
         "Spalte „Ort“ passt zu keinem Feld",
         "1 Zeilen ausgefüllt",
         false},
        {{"--form", formId, "--csv", csv, "--output", pdf, "--store", "Nummer"},
         1,
         QString("Die CSV-Datei \"%1\" hat keine Spalte \"Nummer\" (--store).").arg(csv),
         "",
         true},
        {{"--form", formId, "--csv", dir + "/fehlt.csv", "--output", pdf}, 2, dir + "/fehlt.csv", "", false},
        {{"--form", "99999", "--csv", csv, "--output", pdf},
         2,
         "Es gibt kein Formular mit der Nummer 99999.",
         "",
         false},
        {{"--form", formId, "--csv", csv, "--output", dir},
         3,
         QString("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(dir),
         "",
         false},
        {{"--backup", dir + "/fehlt/b.fbk"}, 3, "ist fehlgeschlagen", "", false},
        {{"--backup", dir + "/b.fbk", "--database", missingDb},
         2,
         QString("Die Datenbank \"%1\" wurde nicht gefunden.").arg(missingDb),
         "",
         false},
        {{"--backup", dir + "/b.fbk", "--copy", id}, 1, "--backup steht für sich allein", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QFile::remove(pdf);
        const CommandRun r = RunExport(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        EXPECT_EQ(r.err.contains("Aufruf:"), c.usage) << r.err.toStdString();
        const bool written = c.code == 0 || (c.code == 4 && r.out.contains("Zeilen ausgefüllt"));
        EXPECT_EQ(QFile::exists(pdf), written && c.args.contains(pdf));
    }

    // The numbers for scripts: one tab-separated line per record.
    const CommandRun list = RunExport({"--list"});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
    QStringList withoutTimes;
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        ASSERT_EQ(fields.size(), 5) << line.toStdString();
        EXPECT_TRUE(QDateTime::fromString(fields[4], "yyyy-MM-dd HH:mm:ss").isValid()) << line.toStdString();
        withoutTimes << fields.mid(0, 4).join('|');
    }
    ASSERT_FALSE(lines.isEmpty());
    const QString gruppe = lines[0].section('\t', 0, 0);
    EXPECT_EQ(withoutTimes.mid(0, 5),
              QStringList({gruppe + "|Gruppe|Steuer|", QString("%1|Formular|Antrag|%2").arg(form).arg(gruppe),
                           QString("%1|Kopie|Anna|%2").arg(lines[2].section('\t', 0, 0)).arg(form),
                           QString("%1|Kopie|Carl|%2").arg(lines[3].section('\t', 0, 0)).arg(form),
                           QString("%1|Kopie|Dora|%2").arg(lines[4].section('\t', 0, 0)).arg(form)}));
    EXPECT_TRUE(withoutTimes.contains(QString("%1|Kopie|Erika|%2").arg(copy).arg(form)));
    EXPECT_TRUE(withoutTimes.contains(QString("%1|Formular|Leer|%2").arg(emptyForm).arg(gruppe)));
    const CommandRun one = RunExport({"--list", "--form", QString::number(emptyForm)});
    EXPECT_EQ(one.code, 0);
    EXPECT_EQ(one.out.split('\n', Qt::SkipEmptyParts).size(), 2);
    EXPECT_TRUE(one.out.startsWith(QString("%1\tFormular\tLeer\t%2\t").arg(emptyForm).arg(gruppe)));
    EXPECT_TRUE(one.out.contains(QString("\n%1\tKopie\tLeer 1\t%2\t").arg(emptyCopy).arg(emptyForm)));
    const CommandRun none = RunExport({"--list", "--form", "99999"});
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.err.contains("Es gibt kein Formular mit der Nummer 99999.")) << none.err.toStdString();

    // Several copies one after the other in one file.
    const CommandRun two = RunExport({"--copy", id, "--copy", QString::number(copy2), "--output", pdf});
    EXPECT_EQ(two.code, 0) << two.err.toStdString();
    const auto both = rt::ReadPdf(pdf);
    ASSERT_EQ(both.size(), 4u);
    EXPECT_FALSE(rt::FindText(both[0], "Erika Mustermann").isNull());
    EXPECT_FALSE(rt::FindText(both[2], "Max Muster").isNull());

    // The last successful batch: three rows in the file, and the row that
    // the database cannot hold named by its number.
    const CommandRun batch = RunExport({"--form", formId, "--csv", csv, "--output", pdf});
    EXPECT_EQ(batch.code, 4);
    EXPECT_TRUE(batch.err.contains("Zeile 3: ")) << batch.err.toStdString();
    EXPECT_FALSE(batch.err.contains("Zeile 5: ")) << "nothing is stored, so every character fits";
    const auto pages = rt::ReadPdf(pdf);
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_FALSE(rt::FindText(pages[0], "Anna").isNull());
    EXPECT_FALSE(rt::FindText(pages[4], "Ωmega").isNull());

    // While another process (here: this test, attached as the program
    // would be) has the embedded database open, the command uses it too.
    datatest::Probe probe(database);
    QFile::remove(pdf);
    const CommandRun shared = RunExport({"--copy", id, "--output", pdf});
    EXPECT_EQ(shared.code, 0) << shared.err.toStdString();
    EXPECT_FALSE(rt::FindText(rt::ReadPdf(pdf).at(0), "Erika Mustermann").isNull());

    // An engine that locks the file for itself (the default mode, as an
    // older program version runs it) cannot, and the command says why.
    QProcessEnvironment super = QProcessEnvironment::systemEnvironment();
    super.insert("FIREBIRD", nvx::SystemFirebirdRoot());
    const CommandRun busy = RunExport({"--copy", id, "--output", pdf}, super);
    EXPECT_EQ(busy.code, 2);
    EXPECT_TRUE(busy.err.contains(
        QString("Die Datenbank \"%1\" ist von einem anderen Programm exklusiv geöffnet").arg(database)))
        << busy.err.toStdString();
    EXPECT_EQ(probe.rows(QString("SELECT BEZEICHNUNG FROM BLW_INHALT WHERE FORMULARID = %1 ORDER BY ID").arg(form)),
              QStringList({"Erika", "Max", "Anna", "Carl", "Dora"}));

    // A backup while the database is open elsewhere; restored, it holds what was stored.
    const QString backup = dir + "/sicherung.fbk";
    const CommandRun saved = RunExport({"--backup", backup});
    EXPECT_EQ(saved.code, 0) << saved.err.toStdString();
    EXPECT_TRUE(saved.out.contains(QString("wurde in die Datei \"%1\" gesichert.").arg(backup)))
        << saved.out.toStdString();
    const QString restored = dir + "/zurueck.fdb";
    nvx::TDBCredentials credentials;
    credentials.UserName = datatest::connectParams().user;
    credentials.Password = datatest::connectParams().password;
    nvx::RestoreDatabase(backup, restored, credentials, {});
    datatest::Probe back(restored);
    EXPECT_EQ(back.rows(QString("SELECT BEZEICHNUNG FROM BLW_INHALT WHERE FORMULARID = %1 ORDER BY ID").arg(form)),
              QStringList({"Erika", "Max", "Anna", "Carl", "Dora"}));
    EXPECT_EQ(QDir(dir).entryList({"sicherung*"}, QDir::Files), QStringList{"sicherung.fbk"});
}

// A batch killed (kill -9) in the middle of storing 10,000 rows stores
// nothing: the rows go into one transaction that the kill ends unfinished.
// The database file afterwards passes a full validation.
TEST(ExportCommand, KilledWhileStoringLeavesNothingStoredAndASoundDatabase)
{
    int form = -1;
    QString database;
    {
        exporttest::ExportDb db;
        form = db.FormularID;
        database = db.Path();
    }
    const QString dir = testenv::makeDir("killed");
    QByteArray rows = "Name;Betrag;Ort\n";
    for (int i = 1; i <= 10000; ++i)
        rows += QStringLiteral("Person %1;%1,00;Ort %1\n").arg(i).toUtf8();
    WriteFile(dir + "/rows.csv", rows);

    qint64 firstID = 0;
    {
        datatest::Probe probe(database);
        firstID = probe.value("SELECT GEN_ID(NEXTID, 0) FROM RDB$DATABASE").toLongLong();
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(BLW_EXPORT_EXE),
                {"--form", QString::number(form), "--csv", dir + "/rows.csv", "--output", dir + "/alle.pdf", "--store",
                 "Name"});
        ASSERT_TRUE(p.waitForStarted());
        // Each stored copy draws its number from the generator, which other
        // connections see at once: the kill comes after 3,000 of 10,000.
        qint64 drawn = 0;
        QElapsedTimer waited;
        waited.start();
        while (p.state() == QProcess::Running && waited.elapsed() < 45000) {
            drawn = probe.value("SELECT GEN_ID(NEXTID, 0) FROM RDB$DATABASE").toLongLong() - firstID;
            if (drawn >= 3000)
                break;
            QThread::msleep(5);
        }
        ASSERT_EQ(p.state(), QProcess::Running) << "the batch ended before it was killed";
        ASSERT_GE(drawn, 3000) << "rows stored after " << waited.elapsed() << " ms";
        ASSERT_LT(drawn, 10000);
        ::kill(pid_t(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);

        EXPECT_EQ(probe.value("SELECT COUNT(*) FROM BLW_INHALT"), "0");
        EXPECT_FALSE(QFile::exists(dir + "/alle.pdf"));
    }

    // gfix validates with the database to itself: no other attachment. Each
    // run has a budget of its own well within the test's, so that a run
    // that hangs is named with what it had said by then.
    const fb::ConnectParams params = datatest::connectParams();
    const auto gfix = [&](const QStringList& action) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("gfix", action + QStringList{"-user", params.user, "-password", params.password, database});
        QElapsedTimer took;
        took.start();
        const bool finished = p.waitForFinished(20000);
        if (!finished) {
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished(5000);
        }
        const QString said = QString::fromLocal8Bit(p.readAll()).trimmed();
        EXPECT_TRUE(finished) << "gfix " << action.join(' ').toStdString() << " still ran after " << took.elapsed()
                              << " ms, having said: " << said.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
        return said;
    };
    // No error of any kind. The pages the killed process had taken for its
    // rows and not yet linked are warnings (orphan pages), the same after
    // any crash of an engine; gfix -mend gives them back, and then the
    // validation finds nothing at all.
    const QString report = gfix({"-v", "-full"});
    for (const QString& line : report.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("Summary of validation"))
            continue;
        EXPECT_TRUE(line.contains("Number of database page warnings")) << report.toStdString();
    }
    gfix({"-mend", "-full"});
    EXPECT_EQ(gfix({"-v", "-full"}), "");

    datatest::Probe after(database);
    EXPECT_EQ(after.value("SELECT COUNT(*) FROM BLW_INHALT"), "0");
}

namespace {

// A server that takes connections and closes them at once, counting them:
// where a client sends credentials, they would reach this one.
struct CountingServer {
    QTcpServer server;
    int connections = 0;
    CountingServer() { EXPECT_TRUE(server.listen(QHostAddress::LocalHost)); }
    QString database() const { return QString("127.0.0.1/%1:/daten/fremd.fdb").arg(server.serverPort()); }
    // Runs the command while taking connections.
    CommandRun run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(BLW_EXPORT_EXE), args);
        QElapsedTimer t;
        t.start();
        while (!p.waitForFinished(20) && t.elapsed() < 60000) {
            while (server.waitForNewConnection(0)) {
                ++connections;
                server.nextPendingConnection()->abort();
            }
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
};

} // namespace

// The stored password goes to the database of the settings only: another
// server is not even asked without a password of its own, given in a file.
TEST(ExportCommand, StoredPasswordGoesOnlyToTheDatabaseOfTheSettings)
{
    {
        exporttest::ExportDb db; // the settings name this database
    }
    const QString dir = testenv::makeDir("fremd");
    const QString pw = dir + "/kennwort";
    WriteFile(pw, "anderes\n");
    ASSERT_EQ(chmod(QFile::encodeName(pw).constData(), 0600), 0);

    CountingServer other;
    const CommandRun refused = other.run({"--database", other.database(), "--copy", "1", "--output", dir + "/a.pdf"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QString("Das gespeicherte Kennwort wird nur an die Datenbank der "
                                             "Programmeinstellungen gesendet. Geben Sie für \"%1\" --user und "
                                             "--password-file an.")
                                         .arg(other.database())))
        << refused.err.toStdString();
    EXPECT_EQ(other.connections, 0);

    const CommandRun asked = other.run({"--database", other.database(), "--user", "ERIKA", "--password-file", pw,
                                        "--copy", "1", "--output", dir + "/a.pdf"});
    EXPECT_EQ(asked.code, 2) << asked.err.toStdString();
    EXPECT_GE(other.connections, 1);
    EXPECT_FALSE(asked.err.contains("anderes"));

    // A password file others may read is refused before anything is sent.
    ASSERT_EQ(chmod(QFile::encodeName(pw).constData(), 0644), 0);
    const int before = other.connections;
    const CommandRun open = other.run({"--database", other.database(), "--user", "ERIKA", "--password-file", pw,
                                       "--copy", "1", "--output", dir + "/a.pdf"});
    EXPECT_EQ(open.code, 1);
    EXPECT_TRUE(open.err.contains("darf nur für Sie lesbar sein")) << open.err.toStdString();
    EXPECT_EQ(other.connections, before);
}

// While it holds a password, the command's memory is its own: no core
// dump, and another process of the same user can neither read its memory
// nor its environment. The command runs as an ordinary user and waits for
// its password on a FIFO meanwhile.
TEST(ExportCommand, MemoryIsClosedToOtherProcessesOfTheUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the command as another user";
    // A folder of the user's own that the user can reach.
    char made[] = "/tmp/blw-export-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const QString dir = QFile::decodeName(made);
    struct Remove {
        QString dir;
        ~Remove() { QDir(dir).removeRecursively(); }
    } remove{dir};
    ASSERT_TRUE(QDir(dir).mkdir("run"));
    for (const QString& d : {dir, dir + "/run"}) {
        ASSERT_EQ(chown(QFile::encodeName(d).constData(), 65534, 65534), 0);
        ASSERT_EQ(chmod(QFile::encodeName(d).constData(), 0700), 0);
    }
    const QString fifo = dir + "/kennwort";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_EQ(chown(QFile::encodeName(fifo).constData(), 65534, 65534), 0);

    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", dir);
    env.insert("XDG_CONFIG_HOME", dir);
    env.insert("XDG_DATA_HOME", dir);
    env.insert("XDG_RUNTIME_DIR", dir + "/run");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const char* sanitizer : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) // make test-asan
        if (qEnvironmentVariableIsSet(sanitizer))
            env.insert(sanitizer, qEnvironmentVariable(sanitizer));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start("setpriv",
            {"--reuid=65534", "--regid=65534", "--clear-groups", QStringLiteral(BLW_EXPORT_EXE), "--database",
             "127.0.0.1/1:/daten/x.fdb", "--user", "ERIKA", "--password-file", fifo, "--copy", "1", "--output",
             dir + "/a.pdf"});
    ASSERT_TRUE(p.waitForStarted());
    const QString proc = QString("/proc/%1").arg(p.processId());
    // Waiting on the FIFO: the program is running as the user and has
    // opened the FIFO (only then does opening its other end without waiting
    // succeed). The writing end stays open until the password is sent.
    int writer = -1;
    struct Close {
        int& fd;
        ~Close()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } closeWriter{writer};
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0 || p.state() != QProcess::Running;
        },
        20000));
    ASSERT_GE(writer, 0) << p.readAllStandardError().toStdString();
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo(proc + "/exe").symLinkTarget().endsWith("blattwerk-export"));

    // Another process of the same user.
    const QByteArray environ = QFile::encodeName(proc + "/environ");
    const QByteArray mem = QFile::encodeName(proc + "/mem");
    const std::optional<bool> read = testenv::asOtherUser(
        [&] { return ::open(environ.constData(), O_RDONLY) >= 0 || ::open(mem.constData(), O_RDONLY) >= 0; });
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(*read) << "the same user read the memory or the environment";

    // The password arrives; the server is not there, and the command ends.
    const char password[] = "geheim\n";
    ASSERT_EQ(::write(writer, password, sizeof password - 1), ssize_t(sizeof password - 1));
    ::close(writer);
    writer = -1;
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2) << p.readAllStandardError().toStdString();
}

// The command writes the file and one warning line per row and field that
// does not print as it should; a copy's fields likewise.
TEST(ExportCommand, WarnsPerRowAndFieldThatDoesNotFit)
{
    QString formId, copyId;
    {
        exporttest::ExportDb db;
        TBLWFormular f;
        f.Load(db.FormularID);
        blw::TFormular form;
        form.LoadFromText(f.Daten());
        blw::TTextmark* name = form.FindTextmark("Name");
        name->CharSpacing = 5;
        name->CharCount = 4;
        f.SetDaten(form.SaveToText());
        f.Save();
        formId = QString::number(db.FormularID);
        copyId = QString::number(db.AddCopy("Lang", {{"Name", "Erika Mustermann"}, {"Ort", "Bonn"}}));
    }
    const QString dir = testenv::makeDir("cli-warnings");
    WriteFile(dir + "/rows.csv", "Name;Ort\nAnna;Bonn\nBertolt;Köln\nCarl;Ulm\nDoris-Maria;Kiel\n");
    const QString pdf = dir + "/out.pdf";
    const CommandRun batch = RunExport({"--form", formId, "--csv", dir + "/rows.csv", "--output", pdf});
    EXPECT_EQ(batch.code, 0) << batch.err.toStdString();
    const QStringList lines = batch.err.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^Warnung: "));
    EXPECT_EQ(lines,
              QStringList({"Warnung: Zeile 3: Der Wert \"Bertolt\" passt nicht in sein Feld \"Name\": "
                           "7 Zeichen für 4 Kästchen.",
                           "Warnung: Zeile 5: Der Wert \"Doris-Maria\" passt nicht in sein Feld \"Name\": "
                           "11 Zeichen für 4 Kästchen."}));
    EXPECT_EQ(rt::ReadPdf(pdf).size(), 8u);

    const CommandRun copy = RunExport({"--copy", copyId, "--output", pdf});
    EXPECT_EQ(copy.code, 0) << copy.err.toStdString();
    EXPECT_EQ(copy.err.trimmed(),
              "Warnung: Der Wert \"Erika Mustermann\" passt nicht in sein Feld \"Name\": "
              "16 Zeichen für 4 Kästchen.");
}
