// The data module: opening and creating the database with its questions and
// error boxes, the settings it reads and writes, the kind and version
// checks on connect, the update log, and the overview query.

#include "data/databasefile.h"
#include "data/dmmain.h"
#include "dbprobeprocess.h"
#include "scriptedresponder.h"
#include "support/widgets/application.h"
#include "support/folders.h"
#include "support/settingsstore.h"
#include "datatestutil.h"
#include "refreshcounter.h"
#include "waituntil.h"
#include "unprivileged.h"

#include <QDir>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

using datatest::Probe;

namespace {

const QString kNotFound = QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rJetzt erstellen?");
const QString kTypeError = QStringLiteral("Datenbankprüfung fehlgeschlagen!\rEs ist eine falsche Datenbank hinterlegt, "
                                          "wodurch defekte Daten entstehen können. "
                                          "Bitte prüfen Sie die hinterlegte Datenbank.");
const QRegularExpression kDetails(QStringLiteral("^SQL-Fehlernummer: -?\\d+\rDB-Fehlernummer: (\\d+)\r\r.+"),
                                  QRegularExpression::DotMatchesEverythingOption);

QString logFileOf(const QString& databaseFile)
{
    return nvx::GetDataFolder() + QStringLiteral("DB-Mandant.") + QFileInfo(databaseFile).fileName()
        + QStringLiteral(".log");
}

// --- first start, settings

TEST(DmMain, FirstStartCreatesTheDefaultFileWithoutQuestion)
{
    ScriptedResponder responder;
    datatest::removeSettings();
    const QString expected = nvx::GetDataFolder() + QStringLiteral("Blattwerk.gdb");
    {
        TdmMain dm;
        EXPECT_EQ(dmMain, &dm);
        EXPECT_TRUE(dm.Connected());
        EXPECT_EQ(dm.DatabaseName(), expected);
        EXPECT_EQ(dm.dbMandant.LogPath(), nvx::GetDataFolder());
        EXPECT_EQ(dm.ProgrammID(), 9);
        EXPECT_EQ(dm.DesignerRaster, 8);
        EXPECT_EQ(dm.DesignerImageCompression, 80);
        EXPECT_FALSE(dm.EnterAsTab || dm.ShowFillOutTable || dm.CheckForUpdates);
        EXPECT_EQ(dm.LastUpdateCheck, 0.0);
    }
    EXPECT_EQ(dmMain, nullptr);
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_FALSE(QFileInfo::exists(logFileOf(expected))) << "an update without errors writes no log";
    // The user's alone, not the engine's 0660.
    struct stat st { };
    ASSERT_EQ(::stat(QFile::encodeName(expected).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // The end of the run wrote the settings, "Database" from the connection.
    nvx::TSettingsStore store(nvx::TSettingsStore::ReadOnly);
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(store.readString(QStringLiteral("Database")), expected);
    EXPECT_EQ(store.readInteger(QStringLiteral("DesignerRaster")), 8);
    EXPECT_EQ(store.readBool(QStringLiteral("EnterAsTab")), false);
    EXPECT_FALSE(store.valueExists(QStringLiteral("DatabasePassword"))) << "the default password is never written";
}

TEST(DmMain, SettingsAreReadAtCreationAndWrittenAtDestruction)
{
    const QString db = datatest::copyOfNewDatabase(QStringLiteral("settings"));
    datatest::storeSettingsNaming(db);
    {
        ScriptedResponder responder;
        TdmMain dm;
        EXPECT_TRUE(responder.asked().empty());
        EXPECT_TRUE(dm.Connected());
        EXPECT_EQ(dm.DatabaseName(), db);
        EXPECT_TRUE(dm.CheckForUpdates);
        EXPECT_EQ(dm.LastUpdateCheck, 45000.5);
        EXPECT_TRUE(dm.EnterAsTab);
        EXPECT_TRUE(dm.ShowFillOutTable);
        EXPECT_EQ(dm.DesignerRaster, 5);
        EXPECT_EQ(dm.DesignerImageCompression, 60);

        dm.DesignerRaster = 10;
        dm.EnterAsTab = false;
        dm.LastUpdateCheck = 45001;
        dm.dbMandant.Close();
        dm.dbMandant.SetDatabaseName(QStringLiteral("anderer:/pfad/x.fdb"));
    }
    nvx::TSettingsStore store(nvx::TSettingsStore::ReadOnly);
    EXPECT_EQ(store.readString(QStringLiteral("Database")), QStringLiteral("anderer:/pfad/x.fdb"));
    EXPECT_EQ(store.readInteger(QStringLiteral("DesignerRaster")), 10);
    EXPECT_EQ(store.readBool(QStringLiteral("EnterAsTab")), false);
    EXPECT_EQ(store.readBool(QStringLiteral("CheckForUpdates")), true);
    EXPECT_EQ(store.readBinaryDouble(QStringLiteral("LastUpdateCheck")), 45001.0);
    EXPECT_EQ(store.readInteger(QStringLiteral("DesignerImageCompression")), 60);
}

// --- missing files, creation, errors

TEST(DmMain, MissingFileAsksAndCreatesOnYes)
{
    const QString db = datatest::newDatabasePath(QStringLiteral("missing"), QStringLiteral("Neu.fdb"));
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    responder.answer(nvx::mrYes);
    TdmMain dm;
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].caption, QStringLiteral("Bestätigen"));
    EXPECT_EQ(responder.asked()[0].text, kNotFound.arg(db));
    EXPECT_TRUE(dm.Connected());
    EXPECT_EQ(dm.DatabaseName(), db);
    dm.dbMandant.Close();
    Probe probe(db);
    EXPECT_EQ(probe.value(QStringLiteral("SELECT GEN_ID(DBVERSIONBLW, 0) FROM RDB$DATABASE")),
              QString::number(TdmMain::kSchemaVersion));
}

TEST(DmMain, MissingFileAnsweredNoStaysClosed)
{
    const QString db = datatest::newDatabasePath(QStringLiteral("missing"), QStringLiteral("Fehlt.gdb"));
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    responder.answer(nvx::mrNo);
    TdmMain dm;
    EXPECT_EQ(responder.asked().size(), 1u);
    EXPECT_FALSE(dm.Connected());
    EXPECT_EQ(dm.DatabaseName(), db);
    EXPECT_FALSE(QFileInfo::exists(db));
    EXPECT_FALSE(dm.OpenTreeQuery());
}

TEST(DmMain, ExistingDefaultFileWithoutSettingsIsOpened)
{
    const QString target = nvx::GetDataFolder() + QStringLiteral("Blattwerk.gdb");
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(datatest::templateDatabase(), target));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    {
        Probe probe(target);
        probe.exec(QStringLiteral("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (1, 9, 'bleibt')"));
    }
    datatest::removeSettings();
    ScriptedResponder responder;
    TdmMain dm;
    EXPECT_TRUE(responder.asked().empty());
    ASSERT_TRUE(dm.Connected());
    Probe probe(target);
    EXPECT_EQ(probe.value(QStringLiteral("SELECT BEZEICHNUNG FROM BLW_GRUPPE")), QStringLiteral("bleibt"));
}

// Why a database cannot be opened is told apart; only a missing file in a
// folder that takes new files is offered to be created. Each other reason
// is one error box with its own text and the engine's details, and the
// file is left exactly as it was.
TEST(DmMain, EachReasonAnOpenFailsForHasItsOwnMessage)
{
    const QString noDatabase = QStringLiteral(
        "Die Datei \"%1\"\rist keine Firebird-Datenbank oder sie ist beschädigt.");
    const struct {
        const char* name;
        std::function<QString()> make; // makes the case, returns the database name
        QString text; // %1 the name, %2 its folder
    } cases[] = {
        {"random bytes",
         [] {
             const QString db = datatest::newDatabasePath(QStringLiteral("random"));
             datatest::writeFile(db, QByteArray(32768, 'x'));
             return db;
         },
         noDatabase},
        {"a file too short for a header",
         [] {
             const QString db = datatest::newDatabasePath(QStringLiteral("short"));
             datatest::writeFile(db, "hallo");
             return db;
         },
         noDatabase},
        {"an empty file",
         [] {
             const QString db = datatest::newDatabasePath(QStringLiteral("empty"));
             datatest::writeFile(db, {});
             return db;
         },
         noDatabase},
        {"a folder",
         [] {
             const QString db = datatest::newDatabasePath(QStringLiteral("folder"));
             QDir().mkpath(db);
             return db;
         },
         noDatabase},
        {"a folder that does not exist",
         [] { return testenv::root() + QStringLiteral("/gibt-es-nicht/unter/Blattwerk.gdb"); },
         QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rDer Ordner \"%2\" existiert nicht.")},
        {"a file in place of a folder",
         [] {
             const QString file = datatest::newDatabasePath(QStringLiteral("notafolder"), QStringLiteral("datei"));
             datatest::writeFile(file, "x");
             return file + QStringLiteral("/Blattwerk.gdb");
         },
         QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rDer Ordner \"%2\" existiert nicht.")},
    };
    datatest::removeSettings();
    TdmMain dm;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = c.make();
        const QByteArray before = datatest::readFile(db);
        ScriptedResponder responder;
        responder.answer(nvx::mrOk);
        dm.OpenDatabase(db);
        ASSERT_EQ(responder.asked().size(), 1u);
        const nvx::DialogRequest& box = responder.asked()[0];
        EXPECT_EQ(box.type, nvx::TMsgDlgType::mtError);
        EXPECT_EQ(box.text,
                  QString(c.text)
                      .replace(QStringLiteral("%1"), db)
                      .replace(QStringLiteral("%2"), QFileInfo(db).absolutePath()));
        EXPECT_TRUE(kDetails.match(box.details).hasMatch()) << box.details.toStdString();
        EXPECT_FALSE(dm.Connected());
        EXPECT_EQ(dm.DatabaseName(), db);
        EXPECT_EQ(datatest::readFile(db), before);
    }
}

// A program whose embedded engine runs in its exclusive mode holds the
// file: that is said, with no question to create it (whose Yes used to fail
// and ask again); once the other program is gone, the file opens.
TEST(DmMain, DatabaseHeldByAnotherProgramIsReportedAsHeld)
{
    const QString db = datatest::copyOfNewDatabase(QStringLiteral("held"));
    datatest::removeSettings();
    TdmMain dm;
    {
        datatest::ExclusiveHolder holder(db);
        ASSERT_TRUE(holder.holding());
        ScriptedResponder responder;
        responder.answer(nvx::mrOk);
        dm.OpenDatabase(db);
        ASSERT_EQ(responder.asked().size(), 1u);
        EXPECT_EQ(responder.asked()[0].text, datatest::heldText(db));
        EXPECT_TRUE(kDetails.match(responder.asked()[0].details).hasMatch());
        EXPECT_FALSE(dm.Connected());
    }
    ScriptedResponder responder;
    dm.OpenDatabase(db);
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(dm.Connected());
}

// Embedded engines of two users cannot share a file: the second user's
// program says that another user has it open and that a server is the way
// to share, with the guard's words (which name that user) as details; no
// question to create it. Once the other user is gone, the file opens.
// Played by a probe of the ordinary user (as root) or of this user with an
// engine of its own lock folder (otherwise), which the guard refuses alike.
TEST(DmMain, DatabaseOpenedByAnotherUserSaysSoAndPointsToAServer)
{
    const QString home = testenv::MakeUnprivilegedHome(QStringLiteral("otheruser"));
    const QString db = home + QStringLiteral("/gemeinsam.gdb");
    datatest::removeSettings();
    TdmMain dm;
    {
        DbProbe other(BLW_DBPROBE_EXE, db, UserEnvironment(home, home + QStringLiteral("/runtime")),
                      testenv::RunningAsRoot() ? 65534 : -1);
        ASSERT_EQ(other.send(QStringLiteral("create")), "ok") << other.errors().toStdString();
        ScriptedResponder responder;
        responder.answer(nvx::mrOk);
        dm.OpenDatabase(db);
        ASSERT_EQ(responder.asked().size(), 1u);
        const nvx::DialogRequest& box = responder.asked()[0];
        EXPECT_EQ(box.type, nvx::TMsgDlgType::mtError);
        EXPECT_EQ(box.text,
                  QStringLiteral("Die Datenbank \"%1\"\rist gerade von einem anderen Benutzer geöffnet.\r"
                                 "Eine Datenbankdatei ohne Server kann nur ein Benutzer zur Zeit verwenden. "
                                 "Um gemeinsam mit einer Datenbank zu arbeiten, legen Sie sie auf einen "
                                 "Firebird-Server.")
                      .arg(db));
        if (testenv::RunningAsRoot()) {
            EXPECT_TRUE(box.details.contains(QLatin1String("anderen Benutzer (nobody)"))) << box.details.toStdString();
        }
        EXPECT_FALSE(dm.Connected());
        EXPECT_EQ(other.send(QStringLiteral("write")), "ok");
        EXPECT_EQ(other.send(QStringLiteral("close")), "ok");
    }
    // The probe's file holds no data of ours: the question about that shows
    // that the file opens now.
    ScriptedResponder responder;
    responder.answer(nvx::mrNo);
    dm.OpenDatabase(db);
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_TRUE(responder.asked()[0].text.contains(QStringLiteral("enthält keine Blattwerk-Daten")))
        << responder.asked()[0].text.toStdString();
    dm.dbMandant.Close();
    QDir(home).removeRecursively();
}

// As an ordinary user: a folder that may not be entered, a folder that
// takes no new files and a file that may not be written are no missing
// databases. Nothing is offered to be created, and a creation in such a
// folder fails once, with the reason, instead of asking again and again.
TEST(DmMain, FoldersAndFilesWithoutRightsAreNoMissingDatabases)
{
    datatest::templateDatabase(); // made here: the child may not write beside the test program
    if (testenv::RerunUnprivileged())
        return;
    const QString noAccess = QStringLiteral(
        "Auf die Datenbank \"%1\"\rkann nicht zugegriffen werden: Es fehlt das Recht, die Datei zu lesen und zu "
        "schreiben oder ihren Ordner zu öffnen.");
    const QString readOnlyFolder = QStringLiteral(
        "Die Datenbank \"%1\" wurde nicht gefunden.\rIm Ordner \"%2\" dürfen Sie keine Dateien anlegen, daher kann "
        "sie dort auch nicht erstellt werden.");
    const QFile::Permissions closed{};
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
    const struct {
        const char* name;
        bool fileExists;
        QFile::Permissions folder;
        QFile::Permissions file;
        QString text;
    } cases[] = {
        {"database in a closed folder", true, closed, QFile::ReadOwner | QFile::WriteOwner, noAccess},
        {"no database in a closed folder", false, closed, {}, noAccess},
        {"no database in a read-only folder", false, readOnly, {}, readOnlyFolder},
        {"read-only database", true, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, QFile::ReadOwner,
         noAccess},
        {"database without any rights", true, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner, closed, noAccess},
    };
    datatest::removeSettings();
    TdmMain dm;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = c.fileExists ? datatest::copyOfNewDatabase(QStringLiteral("rights"))
                                        : datatest::newDatabasePath(QStringLiteral("rights"));
        const QString folder = QFileInfo(db).absolutePath();
        if (c.fileExists)
            QFile::setPermissions(db, c.file);
        QFile::setPermissions(folder, c.folder);
        ScriptedResponder responder;
        responder.answer(nvx::mrOk).answer(nvx::mrOk);
        dm.OpenDatabase(db);
        ASSERT_EQ(responder.asked().size(), 1u);
        EXPECT_EQ(responder.asked()[0].type, nvx::TMsgDlgType::mtError);
        EXPECT_EQ(responder.asked()[0].text,
                  QString(c.text).replace(QStringLiteral("%1"), db).replace(QStringLiteral("%2"), folder));
        EXPECT_FALSE(dm.Connected());

        if (!c.fileExists) {
            dm.CreateNewDatabase(db);
            ASSERT_EQ(responder.asked().size(), 2u);
            EXPECT_EQ(responder.asked()[1].text,
                      QStringLiteral("Die Datenbank \"%1\"\rkonnte nicht erstellt werden.\r"
                                     "Im Ordner \"%2\" dürfen Sie keine Dateien anlegen.")
                          .arg(db, folder));
            EXPECT_FALSE(dm.Connected());
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (c.fileExists) {
            QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
            Probe probe(db); // untouched and still whole
            EXPECT_EQ(probe.value(QStringLiteral("SELECT GEN_ID(DBVERSIONBLW, 0) FROM RDB$DATABASE")),
                      QString::number(TdmMain::kSchemaVersion));
        } else {
            EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        }
    }
}

// A server that cannot be reached is no missing file: the error box with
// details, no question.
TEST(DmMain, UnreachableServerGivesErrorBoxWithoutQuestion)
{
    const QString db = QStringLiteral("127.0.0.1/1:/srv/Blattwerk.gdb");
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    TdmMain dm;
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].kind, nvx::DialogRequest::Window);
    EXPECT_TRUE(
        responder.asked()[0].text.startsWith(QStringLiteral("Die Verbindung zur Datenbank \r\"%1\"\r").arg(db)));
    const auto m = kDetails.match(responder.asked()[0].details);
    EXPECT_TRUE(m.hasMatch()) << responder.asked()[0].details.toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("335544721"));
    EXPECT_FALSE(dm.Connected());
    EXPECT_EQ(dm.DatabaseName(), db);
}

// A server that does not answer is a network error: no question, the
// creation message with details.
TEST(DmMain, CreateOnUnreachableServerShowsCreationError)
{
    datatest::removeSettings();
    TdmMain dm;
    const QString db = QStringLiteral("127.0.0.1/1:/tmp/blw-nirgends.gdb");
    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    dm.CreateNewDatabase(db);
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].text, QStringLiteral("Die Datenbank \"%1\"\rkonnte nicht erstellt werden.").arg(db));
    const auto m = kDetails.match(responder.asked()[0].details);
    EXPECT_TRUE(m.hasMatch()) << responder.asked()[0].details.toStdString();
    EXPECT_EQ(m.captured(1), QStringLiteral("335544721"));
    EXPECT_FALSE(dm.Connected());
}

// --- creation under a temporary name

QStringList folderEntries(const QString& file)
{
    return QDir(QFileInfo(file).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A new database is built under a temporary name beside it and appears
// under its own name only with its schema complete: a creation killed
// midway never leaves a file under the real name that cannot be opened.
TEST(DmMain, NewDatabaseAppearsUnderItsNameOnlyWhenComplete)
{
    const QString db = datatest::newDatabasePath(QStringLiteral("inplace"), QStringLiteral("Neu.fdb"));
    datatest::removeSettings();
    TdmMain dm;
    bool targetExisted = true;
    QString build;
    dm.dbMandant.OnBeforeDBUpdate = [&](nvx::TNVXIbDb* c, bool&) {
        targetExisted = QFileInfo::exists(db);
        build = c->BuildFileName();
    };
    ScriptedResponder responder;
    dm.CreateNewDatabase(db);
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_FALSE(targetExisted);
    EXPECT_TRUE(nvx::IsTemporaryDatabaseName(build, db)) << build.toStdString();
    EXPECT_EQ(QFileInfo(build).absolutePath(), QFileInfo(db).absolutePath());
    ASSERT_TRUE(dm.Connected());
    EXPECT_EQ(dm.DatabaseName(), db);
    EXPECT_TRUE(dm.dbMandant.BuildFileName().isEmpty());
    EXPECT_EQ(folderEntries(db), QStringList{QStringLiteral("Neu.fdb")});
    dm.dbMandant.Close();
    Probe probe(db);
    EXPECT_EQ(probe.value(QStringLiteral("SELECT GEN_ID(DBVERSIONBLW, 0) FROM RDB$DATABASE")),
              QString::number(TdmMain::kSchemaVersion));
    EXPECT_EQ(probe.value(QStringLiteral("SELECT GEN_ID(DATABASE_NUMBER, 0) FROM RDB$DATABASE")), QStringLiteral("3"));
}

// A creation that fails midway leaves nothing behind: no file under the
// name, no temporary file.
TEST(DmMain, FailedCreationLeavesNoFileBehind)
{
    const QString db = datatest::newDatabasePath(QStringLiteral("failed"), QStringLiteral("Neu.fdb"));
    datatest::removeSettings();
    TdmMain dm;
    dm.dbMandant.OnBeforeDBUpdate = [](nvx::TNVXIbDb*, bool&) { throw nvx::Exception(QStringLiteral("abgebrochen")); };
    EXPECT_THROW(dm.CreateNewDatabase(db), nvx::Exception);
    EXPECT_FALSE(dm.Connected());
    EXPECT_TRUE(folderEntries(db).isEmpty()) << folderEntries(db).join(QLatin1Char(' ')).toStdString();
}

// What a creation killed midway left goes at the next start: only the
// temporary names of that database, and only files no engine has open.
TEST(DmMain, LeftoversOfAKilledCreationGoAtTheNextStart)
{
    const QString db = TdmMain::DefaultDatabaseName();
    const QString folder = QFileInfo(db).absolutePath() + QLatin1Char('/');
    QFile::remove(db);
    const QString leftover = folder + QStringLiteral(".Blattwerk.gdb.blattwerk-neu-Ab12Cd");
    const QString inUse = folder + QStringLiteral(".Blattwerk.gdb.blattwerk-neu-Zz99zz");
    const QStringList usersOwn = {
        QStringLiteral("Blattwerk.gdb.blattwerk-neu-Ab12Cd"),   QStringLiteral(".Blattwerk.gdb.blattwerk-neu-Ab12C"),
        QStringLiteral(".Blattwerk.gdb.blattwerk-neu-Ab12Cde"), QStringLiteral(".Blattwerk.gdb.blattwerk-neu-Ab_2Cd"),
        QStringLiteral(".Andere.gdb.blattwerk-neu-Ab12Cd"),     QStringLiteral(".Blattwerk.gdb.blattwerk-alt-Ab12Cd"),
    };
    datatest::writeFile(leftover, QByteArray(8192, '\0'));
    for (const QString& name : usersOwn)
        datatest::writeFile(folder + name, "meins");
    ASSERT_TRUE(QFile::copy(datatest::templateDatabase(), inUse));
    QFile::setPermissions(inUse, QFile::ReadOwner | QFile::WriteOwner);
    datatest::removeSettings();
    {
        Probe building(inUse); // another process building its database right now
        ScriptedResponder responder;
        TdmMain dm;
        EXPECT_TRUE(responder.asked().empty());
        EXPECT_TRUE(dm.Connected());
        EXPECT_FALSE(QFileInfo::exists(leftover));
        EXPECT_TRUE(QFileInfo::exists(inUse));
        for (const QString& name : usersOwn)
            EXPECT_TRUE(QFileInfo::exists(folder + name)) << name.toStdString();
    }
    TdmMain again;
    EXPECT_TRUE(again.Connected());
    EXPECT_FALSE(QFileInfo::exists(inUse));
    for (const QString& name : usersOwn)
        QFile::remove(folder + name);
}

// --- names that must not depend on the folder the program starts in

// A relative or "~" name of the settings is the same file whatever folder
// the program was started from (a relative one lies in the data folder);
// it is opened without a question and written back as an absolute path.
TEST(DmMain, RelativeAndHomeNamesDoNotDependOnTheStartFolder)
{
    const QString data = nvx::GetDataFolder();
    const struct {
        QString stored;
        QString file;
    } cases[] = {
        {QStringLiteral("Formulare.fdb"), data + QStringLiteral("Formulare.fdb")},
        {QStringLiteral("unter/../Formulare2.fdb"), data + QStringLiteral("Formulare2.fdb")},
        {QStringLiteral("~/Formulare3.fdb"), QDir::homePath() + QStringLiteral("/Formulare3.fdb")},
    };
    const QString startFolder = QDir::currentPath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        QFile::remove(c.file);
        ASSERT_TRUE(QFile::copy(datatest::templateDatabase(), c.file));
        QFile::setPermissions(c.file, QFile::ReadOwner | QFile::WriteOwner);
        datatest::storeDatabaseSetting(c.stored);
        ASSERT_TRUE(QDir::setCurrent(testenv::makeDir(QStringLiteral("anderswo"))));
        {
            ScriptedResponder responder;
            TdmMain dm;
            EXPECT_TRUE(responder.asked().empty());
            EXPECT_TRUE(dm.Connected());
            EXPECT_EQ(dm.DatabaseName(), c.file);
        }
        QDir::setCurrent(startFolder);
        nvx::TSettingsStore store(nvx::TSettingsStore::ReadOnly);
        EXPECT_EQ(store.readString(QStringLiteral("Database")), c.file);
    }
}

// --- another program's database

// A database with tables of another program and nothing of ours is not
// changed without asking; No leaves it as it was, Yes adds our schema
// beside the other program's tables. A database without tables, or one that
// carries our kind, is not asked about.
TEST(DmMain, ForeignDatabaseIsChangedOnlyAfterAsking)
{
    const QString question = QStringLiteral(
        "Die Datenbank \"%1\" enthält keine Blattwerk-Daten.\rBlattwerk-Tabellen anlegen?");
    const struct {
        const char* name;
        QStringList statements; // run on a new empty database
        bool asked;
    } cases[] = {
        {"another program's tables",
         {QStringLiteral("CREATE TABLE KUNDEN (ID INTEGER, NAME VARCHAR(20))"),
          QStringLiteral("INSERT INTO KUNDEN VALUES (1, 'Meier')")},
         true},
        {"no tables at all", {QStringLiteral("CREATE GENERATOR ZAEHLER")}, false},
        {"our kind, schema incomplete",
         {QStringLiteral("CREATE GENERATOR DATABASE_NUMBER"), QStringLiteral("SET GENERATOR DATABASE_NUMBER TO 3"),
          QStringLiteral("CREATE TABLE KUNDEN (ID INTEGER, NAME VARCHAR(20))")},
         false},
    };
    for (const auto& c : cases) {
        for (const int answer : {nvx::mrNo, nvx::mrYes}) {
            SCOPED_TRACE(std::string(c.name) + (answer == nvx::mrYes ? ", Ja" : ", Nein"));
            const QString db = datatest::copyOfEmptyDatabase(QStringLiteral("foreign"));
            QStringList before;
            {
                Probe p(db);
                for (const QString& statement : c.statements)
                    p.exec(statement);
                before = p.rows(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                               "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
            }
            datatest::storeDatabaseSetting(db);
            ScriptedResponder responder;
            if (c.asked)
                responder.answer(answer);
            TdmMain dm;
            const bool created = !c.asked || answer == nvx::mrYes;
            if (c.asked) {
                ASSERT_EQ(responder.asked().size(), 1u);
                EXPECT_EQ(responder.asked()[0].caption, QStringLiteral("Bestätigen"));
                EXPECT_EQ(responder.asked()[0].text, question.arg(db));
            } else {
                EXPECT_TRUE(responder.asked().empty());
            }
            EXPECT_EQ(dm.Connected(), created);
            EXPECT_EQ(dm.DatabaseName(), db);
            dm.dbMandant.Close();
            Probe p(db);
            const QStringList tables = p.rows(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                             "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"));
            if (created) {
                EXPECT_TRUE(tables.contains(QStringLiteral("BLW_GRUPPE")));
                for (const QString& t : before)
                    EXPECT_TRUE(tables.contains(t)) << t.toStdString();
                EXPECT_EQ(p.value(QStringLiteral("SELECT GEN_ID(DATABASE_NUMBER, 0) FROM RDB$DATABASE")),
                          QStringLiteral("3"));
            } else {
                EXPECT_EQ(tables, before);
                EXPECT_EQ(p.value(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME "
                                                 "IN ('DATABASE_NUMBER', 'DBVERSIONBLW')")),
                          QStringLiteral("0"));
            }
            if (!c.asked)
                break;
        }
    }
}

// The command line has nobody to ask: another program's database is
// refused, and left as it was.
TEST(DmMain, ForeignDatabaseIsRefusedWithoutAWindow)
{
    const QString db = datatest::copyOfEmptyDatabase(QStringLiteral("foreign-tool"));
    {
        Probe p(db);
        p.exec(QStringLiteral("CREATE TABLE KUNDEN (ID INTEGER)"));
    }
    TdmMain dm{TdmMain::ToolMode{}};
    const fb::ConnectParams params = datatest::connectParams();
    try {
        dm.AttachExisting(db, params.user, params.password);
        ADD_FAILURE() << "another program's database must be refused";
    } catch (const nvx::ENVXDBTypeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Datenbank \"%1\" enthält keine Blattwerk-Daten.").arg(db));
    }
    EXPECT_FALSE(dm.Connected());
    Probe p(db);
    EXPECT_EQ(
        p.value(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'DATABASE_NUMBER'")),
        QStringLiteral("0"));
}

// --- paths and credentials outside Windows-1252

// Only user name and password are Windows-1252 texts; the path of the
// database goes to the client as the UTF-8 file name it expects, so a home
// folder such as "łódź" works like any other.
TEST(DmMain, FirstStartUnderAFolderOutsideWindows1252)
{
    const testenv::EnvOverride data("XDG_DATA_HOME", testenv::makeDir(QStringLiteral("łódź")));
    datatest::removeSettings();
    const QString expected = nvx::GetDataFolder() + QStringLiteral("Blattwerk.gdb");
    ASSERT_TRUE(expected.contains(QStringLiteral("łódź")));
    ScriptedResponder responder;
    {
        TdmMain dm;
        EXPECT_TRUE(dm.Connected());
        EXPECT_EQ(dm.DatabaseName(), expected);
        dm.dbMandant.Close();
        Probe probe(expected);
        EXPECT_EQ(probe.value(QStringLiteral("SELECT GEN_ID(DBVERSIONBLW, 0) FROM RDB$DATABASE")),
                  QString::number(TdmMain::kSchemaVersion));
    }
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(QFileInfo::exists(expected));

    // The next start opens it again through the settings.
    TdmMain again;
    EXPECT_TRUE(again.Connected());
    EXPECT_EQ(again.DatabaseName(), expected);
    EXPECT_TRUE(responder.asked().empty());
}

// A user name or password that Windows-1252 cannot hold stops the creation
// with the creation message: for the user name the character that is to
// blame, for the password only the field, never one of its characters.
TEST(DmMain, CredentialOutsideWindows1252StopsTheCreation)
{
    struct Case {
        const char* setting;
        QString value;
        QString named; // in the message
        QString hidden; // never in the message
    };
    const Case cases[] = {
        {"DatabaseUser", QStringLiteral("ŁUKASZ"), QStringLiteral("\"Ł\""), QString()},
        {"DatabasePassword", QStringLiteral("hasło"), QStringLiteral("Das Kennwort enthält ein Zeichen"),
         QStringLiteral("ł")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const QString db = datatest::newDatabasePath(QStringLiteral("credentials"));
        datatest::removeSettings();
        QFile::remove(TdmMain::DefaultDatabaseName()); // the first start creates it
        {
            nvx::TSettingsStore store(nvx::TSettingsStore::ReadWrite);
            store.writeString(QString::fromLatin1(c.setting), c.value);
        }
        ScriptedResponder responder;
        responder.answer(nvx::mrOk).answer(nvx::mrOk);
        TdmMain dm; // no database named: the default file is created, and fails
        dm.CreateNewDatabase(db);
        ASSERT_EQ(responder.asked().size(), 2u);
        const QString paths[] = {TdmMain::DefaultDatabaseName(), db};
        for (int i = 0; i < 2; ++i) {
            const nvx::DialogRequest& box = responder.asked()[i];
            EXPECT_EQ(box.type, nvx::TMsgDlgType::mtError);
            EXPECT_TRUE(box.text.startsWith(
                QStringLiteral("Die Datenbank \"%1\"\rkonnte nicht erstellt werden.\r").arg(paths[i])))
                << box.text.toStdString();
            EXPECT_TRUE(box.text.contains(c.named)) << box.text.toStdString();
            if (!c.hidden.isEmpty()) {
                EXPECT_FALSE(box.text.contains(c.hidden)) << box.text.toStdString();
                EXPECT_FALSE(box.details.contains(c.hidden)) << box.details.toStdString();
                EXPECT_FALSE(box.text.contains(QStringLiteral("U+0142"))) << box.text.toStdString();
            }
        }
        EXPECT_FALSE(dm.Connected());
        EXPECT_FALSE(QFileInfo::exists(db));
    }
}

// --- kind and version checks on connect

class DmMainOnCopy : public ::testing::Test {
protected:
    void SetUp() override { db = datatest::copyOfNewDatabase(QStringLiteral("copy")); }

    // The objects of the database, to prove that nothing was touched.
    QStringList objects(Probe& p)
    {
        return p.rows(QStringLiteral(
            "SELECT 'R', RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 UNION ALL "
            "SELECT 'P', RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 UNION ALL "
            "SELECT 'G', RDB$GENERATOR_NAME || '=' || GEN_ID(NEXTID, 0) FROM RDB$GENERATORS "
            "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 UNION ALL "
            "SELECT 'D', RDB$FIELD_NAME FROM RDB$FIELDS WHERE RDB$FIELD_NAME STARTING WITH 'D_' ORDER BY 1, 2"));
    }
    QString generator(Probe& p, const QString& name)
    {
        return p.value(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(name));
    }

    QString db;
};

TEST_F(DmMainOnCopy, SecondConnectRunsNothingAndWritesNoLog)
{
    datatest::storeDatabaseSetting(db);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    bool updateDue = false;
    dm.dbMandant.OnBeforeDBUpdate = [&](nvx::TNVXIbDb*, bool&) { updateDue = true; };
    dm.OpenDatabase(db);
    EXPECT_TRUE(dm.Connected());
    EXPECT_FALSE(updateDue);
    EXPECT_EQ(dm.dbMandant.InternalHolder().StoredVersion, TdmMain::kSchemaVersion);
    EXPECT_FALSE(QFileInfo::exists(logFileOf(db)));
}

TEST_F(DmMainOnCopy, DatabaseOfAnotherKindIsRefusedAndLeftUntouched)
{
    QStringList before;
    {
        Probe p(db);
        p.exec(QStringLiteral("SET GENERATOR DATABASE_NUMBER TO 2"));
        p.exec(QStringLiteral("SET GENERATOR DBVERSIONBLW TO 0")); // an update would be due
        p.exec(QStringLiteral("DROP PROCEDURE BLW_UEBERSICHT"));
        before = objects(p);
    }
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    TdmMain dm; // at start-up the error reaches the default error box
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].caption, nvx::TApplication::Title());
    EXPECT_EQ(responder.asked()[0].text, nvx::DefaultErrorText(kTypeError));
    EXPECT_FALSE(dm.Connected());

    // Later, through the settings dialog, the exception passes on.
    try {
        dm.OpenDatabase(db);
        ADD_FAILURE() << "a database of another kind must be refused";
    } catch (const nvx::ENVXDBTypeError& e) {
        EXPECT_EQ(e.message(), kTypeError);
    }
    EXPECT_FALSE(dm.Connected());
    Probe p(db);
    EXPECT_EQ(objects(p), before);
    EXPECT_EQ(generator(p, QStringLiteral("DATABASE_NUMBER")), QStringLiteral("2"));
    EXPECT_EQ(generator(p, QStringLiteral("DBVERSIONBLW")), QStringLiteral("0"));
}

TEST_F(DmMainOnCopy, NewerSchemaOpensAndRunsNothing)
{
    {
        Probe p(db);
        p.exec(QStringLiteral("SET GENERATOR DBVERSIONBLW TO %1").arg(TdmMain::kSchemaVersion + 1));
        p.exec(QStringLiteral("DROP PROCEDURE BLW_UEBERSICHT"));
    }
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    TdmMain dm;
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(dm.Connected());
    Probe p(db);
    EXPECT_EQ(
        p.value(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'BLW_UEBERSICHT'")),
        QStringLiteral("0"));
    EXPECT_EQ(generator(p, QStringLiteral("DBVERSIONBLW")), QString::number(TdmMain::kSchemaVersion + 1));
}

// An update in which a statement fails writes the log into the data folder,
// named after the kind and the database file, and says so in one box; the
// version is written all the same.
TEST_F(DmMainOnCopy, FailingStatementIsLoggedWithLineNumber)
{
    {
        Probe p(db);
        p.exec(QStringLiteral("SET GENERATOR DBVERSIONBLW TO 0"));
        // A table takes the procedure's name: its statement fails.
        p.exec(QStringLiteral("DROP PROCEDURE BLW_UEBERSICHT"));
        p.exec(QStringLiteral("CREATE TABLE BLW_UEBERSICHT (ID INTEGER)"));
    }
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    // The user hears of the failure once, with the name of the log.
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].type, nvx::TMsgDlgType::mtInformation);
    EXPECT_EQ(responder.asked()[0].text,
              QStringLiteral("Beim Erstellen der Datenbank \"%1\" sind Fehler aufgetreten.\r"
                             "Die Einzelheiten stehen in der Protokolldatei\r\"%2\".")
                  .arg(db, logFileOf(db)));

    QFile f(logFileOf(db));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = text.left(text.size() - 2).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[0], QStringLiteral("Datenbank: ") + db);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Server: ")));
    EXPECT_FALSE(lines[1].mid(8).isEmpty()) << "the embedded engine reports its version";
    EXPECT_TRUE(lines[2].startsWith(QCoreApplication::applicationFilePath() + QStringLiteral(", Version: ")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" von \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"))
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], QString(db.size() + 11, QLatin1Char('-')));
    EXPECT_EQ(lines[4], QStringLiteral("Update (DBVERSIONBLW) von Version 0 nach %1").arg(TdmMain::kSchemaVersion));
    EXPECT_EQ(lines[5], QString());
    // Every object exists, so only the procedure script runs: its first
    // statement fails, the others (the triggers) run.
    const int bangLine = int(TdmMain::ProcedureScript().indexOf(QStringLiteral("!"))) + 1;
    EXPECT_EQ(lines[6], QStringLiteral("ProcScript: %1").arg(bangLine));
    EXPECT_FALSE(lines[7].isEmpty());
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("CREATE OR ALTER PROCEDURE BLW_UEBERSICHT")));
    EXPECT_EQ(lines.last(), QString());
    EXPECT_EQ(text.count(QStringLiteral("ProcScript: ")), 1) << "no other statement failed";

    Probe p(db);
    EXPECT_EQ(generator(p, QStringLiteral("DBVERSIONBLW")), QString::number(TdmMain::kSchemaVersion));
}

// --- overview

TEST_F(DmMainOnCopy, OverviewInDepthFirstOrderByGermanCollation)
{
    {
        Probe p(db);
        const char* statements[] = {
            "INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (1, 9, 'Zoo')",
            "INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (2, 9, 'Äpfel')",
            "INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (3, 9, 'Bäume')",
            "INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (4, 5, 'Fremd')",
            "INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (10, 3, 'Zeder')",
            "INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (11, 3, 'Ölbaum')",
            "INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (12, 3, 'Eiche')",
            "INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (13, 1, 'Gehege')",
            "INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (14, 4, 'Versteckt')",
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (20, 12, 'Müller', '2024-03-01 "
            "10:00:00')",
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (21, 12, 'Maier', '2024-03-02 "
            "11:00:00')",
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (22, 12, 'Ärzte', '2024-03-03 "
            "12:00:00')",
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (23, 13, 'Löwe', '2024-03-04 "
            "13:00:00')",
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (24, 14, 'Unsichtbar', '2024-03-05 "
            "14:00:00')",
        };
        for (const char* s : statements)
            p.exec(QString::fromUtf8(s));
    }
    datatest::storeDatabaseSetting(db);
    TdmMain dm;
    ASSERT_TRUE(dm.OpenTreeQuery());
    QStringList columns;
    for (int i = 0; i < dm.ibsqlTree.fieldCount(); ++i)
        columns << dm.ibsqlTree.fieldName(i);
    EXPECT_EQ(columns, (QStringList{"TYP", "ID", "BEZEICHNUNG", "ERSTELLT"}));
    QStringList rows;
    for (fb::Statement& q = dm.ibsqlTree; !q.eof(); q.next()) {
        const QString created = q.isNull(QStringLiteral("ERSTELLT"))
            ? QStringLiteral("-")
            : q.asDateTime(QStringLiteral("ERSTELLT")).toString(QStringLiteral("dd.MM. hh"));
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(q.asInt(QStringLiteral("TYP")))
                    .arg(q.asInt(QStringLiteral("ID")))
                    .arg(q.asString(QStringLiteral("BEZEICHNUNG")), created);
    }
    dm.CloseTreeQuery();
    EXPECT_FALSE(dm.Transaction().inTransaction());
    EXPECT_EQ(rows,
              (QStringList{
                  QStringLiteral("0 2 Äpfel -"),
                  QStringLiteral("0 3 Bäume -"),
                  QStringLiteral("1 12 Eiche -"),
                  QStringLiteral("2 22 Ärzte 03.03. 12"),
                  QStringLiteral("2 21 Maier 02.03. 11"),
                  QStringLiteral("2 20 Müller 01.03. 10"),
                  QStringLiteral("1 11 Ölbaum -"),
                  QStringLiteral("1 10 Zeder -"),
                  QStringLiteral("0 1 Zoo -"),
                  QStringLiteral("1 13 Gehege -"),
                  QStringLiteral("2 23 Löwe 04.03. 13"),
              }));
}

} // namespace

// --- live overview

// What another connection stores, changes or deletes reaches the windows
// by itself, once for changes that come together (a group deleted with its
// form and copy); what it rolls back does not, nor anything after the
// connection closed.
TEST_F(DmMainOnCopy, ChangesOfAnotherConnectionReachTheWindows)
{
    datatest::storeDatabaseSetting(db);
    RefreshCounter refreshes(nvx::BLW_OVERVIEWCHANGED);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    ASSERT_TRUE(waitUntil([&] { return dm.WatchesOverview(); }, 10000));
    const auto settle = [&](int atLeast, int ms) {
        waitUntil([&] { return refreshes.count >= atLeast; }, ms);
        // and whatever else would come of it
        QTest::qWait(200);
    };
    // The watch's first answer (the counts as they stand) is told once.
    settle(1, 10000);
    ASSERT_EQ(refreshes.count, 1);
    refreshes.count = 0;
    Probe other(db);
    for (const char* sql :
         {"INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (GEN_ID(NEXTID, 1), 9, 'Neu')",
          "INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) SELECT GEN_ID(NEXTID, 1), ID, 'Antrag' "
          "FROM BLW_GRUPPE WHERE BEZEICHNUNG = 'Neu'",
          "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) SELECT GEN_ID(NEXTID, 1), ID, 'Kopie', "
          "'NOW' FROM BLW_FORMULAR",
          "UPDATE BLW_INHALT SET BEZEICHNUNG = 'Umbenannt'", "DELETE FROM BLW_GRUPPE WHERE BEZEICHNUNG = 'Neu'"}) {
        SCOPED_TRACE(sql);
        const int before = refreshes.count;
        other.exec(QString::fromLatin1(sql));
        settle(before + 1, 10000);
        EXPECT_EQ(refreshes.count, before + 1);
    }

    const int before = refreshes.count;
    other.tr.start();
    other.db.executeImmediate(
        other.tr,
        QStringLiteral("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (GEN_ID(NEXTID, 1), 9, 'Weg')"));
    other.tr.rollback();
    settle(before + 1, 500);
    EXPECT_EQ(refreshes.count, before);

    dm.EndRun();
    EXPECT_FALSE(dm.WatchesOverview());
    other.exec(
        QStringLiteral("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (GEN_ID(NEXTID, 1), 9, 'Zu')"));
    settle(before + 1, 500);
    EXPECT_EQ(refreshes.count, before);
}

// A database of version 1 gets the triggers from the upgrade, without a
// word to the user, and its changes are heard.
TEST_F(DmMainOnCopy, UpgradeFromVersionOneAddsTheTriggersWithoutAWord)
{
    const QString triggers = QStringLiteral(
        "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('BLW_GRUPPE_UEBERSICHT', "
        "'BLW_FORMULAR_UEBERSICHT', 'BLW_INHALT_UEBERSICHT')");
    {
        Probe p(db);
        for (const char* t : {"BLW_GRUPPE_UEBERSICHT", "BLW_FORMULAR_UEBERSICHT", "BLW_INHALT_UEBERSICHT"})
            p.exec(QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(t)));
        p.exec(QStringLiteral("SET GENERATOR DBVERSIONBLW TO 1"));
        ASSERT_EQ(p.value(triggers), QStringLiteral("0"));
    }
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    RefreshCounter refreshes(nvx::BLW_OVERVIEWCHANGED);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    EXPECT_TRUE(responder.asked().empty()) << responder.asked().at(0).text.toStdString();
    EXPECT_TRUE(waitUntil([&] { return dm.WatchesOverview(); }, 10000));
    Probe p(db);
    EXPECT_EQ(p.value(triggers), QStringLiteral("3"));
    EXPECT_EQ(generator(p, QStringLiteral("DBVERSIONBLW")), QString::number(TdmMain::kSchemaVersion));
    EXPECT_FALSE(QFile::exists(logFileOf(db)));

    ASSERT_TRUE(waitUntil([&] { return refreshes.count > 0; }, 10000)); // the watch's first answer
    QTest::qWait(200);
    refreshes.count = 0;
    p.exec(QStringLiteral("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (GEN_ID(NEXTID, 1), 9, 'Neu')"));
    EXPECT_TRUE(waitUntil([&] { return refreshes.count > 0; }, 10000));
    QTest::qWait(200);
    EXPECT_EQ(refreshes.count, 1);
}
