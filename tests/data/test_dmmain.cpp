// The data module: opening and creating the database with its questions and
// error boxes, the settings it reads and writes, the kind and version
// checks on connect, the update log, and the overview query.

#include "data/dmmain.h"
#include "scriptedresponder.h"
#include "support/application.h"
#include "support/folders.h"
#include "support/settingsstore.h"
#include "test_datahelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using datatest::Probe;

namespace {

const QString kNotFound = QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rJetzt erstellen?");
const QString kTypeError = QStringLiteral(
    "Datenbankprüfung fehlgeschlagen!\rEs ist eine falsche Datenbank hinterlegt, wodurch defekte Daten entstehen können. "
    "Bitte prüfen Sie die hinterlegte Datenbank.");
const QRegularExpression kDetails(QStringLiteral("^SQL-Fehlernummer: -?\\d+\rDB-Fehlernummer: (\\d+)\r\r.+"),
                                  QRegularExpression::DotMatchesEverythingOption);

QString logFileOf(const QString& databaseFile)
{
    return nvx::GetDataFolder() + QStringLiteral("DB-Mandant.") + QFileInfo(databaseFile).fileName() + QStringLiteral(".log");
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
    EXPECT_EQ(probe.value(QStringLiteral("SELECT GEN_ID(DBVERSIONBLW, 0) FROM RDB$DATABASE")), QStringLiteral("1"));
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

// A file that cannot be created fails with the I/O error; the open that
// follows fails with it too and asks again, until the answer is No.
TEST(DmMain, UncreatableFileAsksAgainUntilNo)
{
    const QString db = testenv::root() + QStringLiteral("/gibt-es-nicht/unter/Blattwerk.gdb");
    datatest::removeSettings();
    TdmMain dm;  // creates the default file; then the user picks the bad one
    ScriptedResponder responder;
    responder.answer(nvx::mrYes).answer(nvx::mrYes).answer(nvx::mrNo);
    dm.OpenDatabase(db);
    ASSERT_EQ(responder.asked().size(), 3u);
    for (const auto& q : responder.asked())
        EXPECT_EQ(q.text, kNotFound.arg(db));
    EXPECT_FALSE(dm.Connected());
    EXPECT_EQ(dm.DatabaseName(), db);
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

TEST(DmMain, FileThatIsNoDatabaseGivesErrorBoxWithDetails)
{
    const QString db = datatest::newDatabasePath(QStringLiteral("garbage"));
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(32768, 'x'));
    }
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    TdmMain dm;
    ASSERT_EQ(responder.asked().size(), 1u);
    const nvx::DialogRequest& box = responder.asked()[0];
    EXPECT_EQ(box.text, QStringLiteral("Die Verbindung zur Datenbank \r\"%1\"\rkonnte nicht hergestellt werden. Stellen Sie "
                                       "sicher, das der Datenbank-Server\rgestartet ist und überprüfen Sie die Angaben zu "
                                       "der Datenbank.")
                            .arg(db));
    const auto m = kDetails.match(box.details);
    EXPECT_TRUE(m.hasMatch()) << box.details.toStdString();
    EXPECT_NE(m.captured(1), QStringLiteral("335544344"));
    EXPECT_FALSE(dm.Connected());
    EXPECT_EQ(dm.DatabaseName(), db);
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
    EXPECT_TRUE(responder.asked()[0].text.startsWith(QStringLiteral("Die Verbindung zur Datenbank \r\"%1\"\r").arg(db)));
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
        EXPECT_EQ(probe.value(QStringLiteral("SELECT GEN_ID(DBVERSIONBLW, 0) FROM RDB$DATABASE")), QStringLiteral("1"));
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
        QString named;    // in the message
        QString hidden;   // never in the message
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
        {
            nvx::TSettingsStore store(nvx::TSettingsStore::ReadWrite);
            store.writeString(QString::fromLatin1(c.setting), c.value);
        }
        ScriptedResponder responder;
        responder.answer(nvx::mrOk).answer(nvx::mrOk);
        TdmMain dm;  // no database named: the default file is created, and fails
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
    EXPECT_EQ(dm.dbMandant.InternalHolder().StoredVersion, 1);
    EXPECT_FALSE(QFileInfo::exists(logFileOf(db)));
}

TEST_F(DmMainOnCopy, DatabaseOfAnotherKindIsRefusedAndLeftUntouched)
{
    QStringList before;
    {
        Probe p(db);
        p.exec(QStringLiteral("SET GENERATOR DATABASE_NUMBER TO 2"));
        p.exec(QStringLiteral("SET GENERATOR DBVERSIONBLW TO 0"));  // an update would be due
        p.exec(QStringLiteral("DROP PROCEDURE BLW_UEBERSICHT"));
        before = objects(p);
    }
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    TdmMain dm;  // at start-up the error reaches the default error box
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
        p.exec(QStringLiteral("SET GENERATOR DBVERSIONBLW TO 2"));
        p.exec(QStringLiteral("DROP PROCEDURE BLW_UEBERSICHT"));
    }
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    TdmMain dm;
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(dm.Connected());
    Probe p(db);
    EXPECT_EQ(p.value(QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'BLW_UEBERSICHT'")),
              QStringLiteral("0"));
    EXPECT_EQ(generator(p, QStringLiteral("DBVERSIONBLW")), QStringLiteral("2"));
}

// An update in which a statement fails writes the log into the data folder,
// named after the kind and the database file, and says so in one box; the
// version is written all the same.
TEST_F(DmMainOnCopy, FailingStatementIsLoggedWithLineNumber)
{
    {
        Probe p(db);
        p.exec(QStringLiteral("SET GENERATOR DBVERSIONBLW TO 0"));
    }
    datatest::storeDatabaseSetting(db);
    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    TdmMain dm;
    ASSERT_TRUE(dm.Connected());
    // The user hears of the failure once, with the name of the log.
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].type, nvx::TMsgDlgType::mtInformation);
    EXPECT_EQ(responder.asked()[0].text, QStringLiteral("Beim Erstellen der Datenbank \"%1\" sind Fehler aufgetreten.\r"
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
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" von \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$")).match(lines[2]).hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], QString(db.size() + 11, QLatin1Char('-')));
    EXPECT_EQ(lines[4], QStringLiteral("Update (DBVERSIONBLW) von Version 0 nach 1"));
    EXPECT_EQ(lines[5], QString());
    // Every object exists, so only the procedure script runs, and fails.
    const int bangLine = int(TdmMain::ProcedureScript().indexOf(QStringLiteral("!"))) + 1;
    EXPECT_EQ(lines[6], QStringLiteral("ProcScript: %1").arg(bangLine));
    EXPECT_FALSE(lines[7].isEmpty());
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("CREATE PROCEDURE BLW_UEBERSICHT")));
    EXPECT_EQ(lines.last(), QString());
    EXPECT_EQ(text.count(QStringLiteral("ProcScript: ")), 1) << "no other statement ran";

    Probe p(db);
    EXPECT_EQ(generator(p, QStringLiteral("DBVERSIONBLW")), QStringLiteral("1"));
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
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (20, 12, 'Müller', '2024-03-01 10:00:00')",
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (21, 12, 'Maier', '2024-03-02 11:00:00')",
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (22, 12, 'Ärzte', '2024-03-03 12:00:00')",
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (23, 13, 'Löwe', '2024-03-04 13:00:00')",
            "INSERT INTO BLW_INHALT (ID, FORMULARID, BEZEICHNUNG, ERSTELLT) VALUES (24, 14, 'Unsichtbar', '2024-03-05 14:00:00')",
        };
        for (const char* s : statements)
            p.exec(QString::fromUtf8(s));
    }
    datatest::storeDatabaseSetting(db);
    TdmMain dm;
    ASSERT_TRUE(dm.OpenTreeQuery());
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
    EXPECT_EQ(rows, (QStringList{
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
