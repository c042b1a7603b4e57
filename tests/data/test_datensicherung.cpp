// Backup and restore through the engine's service manager: a round trip
// with the embedded engine while the database is open, the report lines
// that drive the progress window, and the failures that must leave every
// file as it was.

#include "data/blwrecords.h"
#include "data/datensicherung.h"
#include "datatestutil.h"

#include <QFile>
#include <QFileInfo>

using namespace datatest;

namespace {

nvx::TDBCredentials credentials()
{
    const fb::ConnectParams p = connectParams();
    nvx::TDBCredentials c;
    c.UserName = p.user;
    c.Password = p.password;
    return c;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The files of a folder.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(Datensicherung, RoundTripWhileTheDatabaseIsOpen)
{
    const QString source = copyOf(templateDatabase(), "sicherung-quelle", "Blattwerk.gdb");
    storeDatabaseSetting(source);
    auto dm = std::make_unique<TdmMain>();
    ASSERT_TRUE(dm->Connected());
    TBLWGruppe g;
    g.SetBezeichnung(QString::fromUtf8("Steuer – Ärger"));
    g.SetProgrammID(9);
    g.Save();

    const QString folder = testenv::makeDir("sicherung-ziel");
    const QString backup = folder + "/Blattwerk.fbk";
    QStringList lines;
    nvx::BackupDatabase(source, dm->Credentials(), backup, [&](const QString& l) {
        if (!l.isEmpty())
            lines << l;
    });
    EXPECT_GT(QFileInfo(backup).size(), 0);
    EXPECT_EQ(filesIn(folder), QStringList{"Blattwerk.fbk"}) << "no temporary file stays";
    EXPECT_EQ(QFileInfo(backup).permissions()
                  & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions())
        << "a backup holds all the data: its owner's alone";
    EXPECT_TRUE(lines.join('\n').contains("BLW_GRUPPE")) << lines.join('\n').toStdString();

    const QString restored = newDatabasePath("sicherung-neu", "Neu.fdb");
    QStringList restoreLines;
    nvx::RestoreDatabase(backup, restored, dm->Credentials(), [&](const QString& l) {
        if (!l.isEmpty())
            restoreLines << l;
    });
    EXPECT_FALSE(restoreLines.isEmpty());
    Probe probe(restored);
    EXPECT_EQ(probe.rows("SELECT BEZEICHNUNG FROM BLW_GRUPPE"), QStringList{QString::fromUtf8("Steuer – Ärger")});
    EXPECT_EQ(probe.rows("SELECT GEN_ID(NEXTID, 0) FROM RDB$DATABASE"), QStringList{QString::number(g.ID)});
    // The open database is untouched and still in use.
    EXPECT_TRUE(dm->Connected());
    EXPECT_EQ(dm->DatabaseName(), source);
}

TEST(Datensicherung, FailuresLeaveTheFilesAsTheyWere)
{
    const QString source = copyOf(templateDatabase(), "sicherung-fehler", "Blattwerk.gdb");
    const QString folder = testenv::makeDir("sicherung-fehler-ziel");
    const QString backup = folder + "/alt.fbk";
    nvx::BackupDatabase(source, credentials(), backup, {});
    const QByteArray good = readAll(backup);
    ASSERT_FALSE(good.isEmpty());

    // A backup of a database that is none fails; the earlier backup stays whole.
    const QString noDatabase = folder + "/kaputt.gdb";
    writeFile(noDatabase, QByteArray(8192, 'x'));
    EXPECT_THROW(nvx::BackupDatabase(noDatabase, credentials(), backup, {}), nvx::Exception);
    EXPECT_EQ(readAll(backup), good);
    EXPECT_EQ(filesIn(folder), QStringList({"alt.fbk", "kaputt.gdb"}));

    // A backup into a folder that does not exist.
    try {
        nvx::BackupDatabase(source, credentials(), folder + "/fehlt/neu.fbk", {});
        ADD_FAILURE() << "no error";
    } catch (const nvx::Exception& e) {
        EXPECT_TRUE(e.message().contains("kann nicht geschrieben werden")) << e.message().toStdString();
    }

    // A restore never goes over an existing file.
    const QString existing = copyOfEmptyDatabase("sicherung-vorhanden");
    const QByteArray before = readAll(existing);
    try {
        nvx::RestoreDatabase(backup, existing, credentials(), {});
        ADD_FAILURE() << "no error";
    } catch (const nvx::Exception& e) {
        EXPECT_TRUE(e.message().contains("gibt es schon")) << e.message().toStdString();
    }
    EXPECT_EQ(readAll(existing), before);

    // A broken backup file: the restore fails and leaves no database behind.
    const QString broken = folder + "/halb.fbk";
    writeFile(broken, good.left(good.size() / 2));
    const QString target = newDatabasePath("sicherung-halb", "Neu.fdb");
    QStringList brokenLines;
    EXPECT_THROW(nvx::RestoreDatabase(broken, target, credentials(), [&](const QString& l) { brokenLines << l; }),
                 nvx::Exception)
        << brokenLines.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_THROW(nvx::RestoreDatabase(folder + "/fehlt.fbk", target, credentials(), {}), nvx::Exception);
    EXPECT_FALSE(QFileInfo::exists(target));
}
