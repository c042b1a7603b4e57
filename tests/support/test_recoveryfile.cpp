// The files that keep unsaved work: written owner-only into a folder of
// their own, replaced as a whole, read back exactly, sorted by age, kept
// apart by database; anything that is not such a file is passed over.
#include "support/folders.h"
#include "support/recoveryfile.h"
#include "unprivileged.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

using nvx::TRecoveryData;
using nvx::TRecoveryFile;

namespace {

// Fills every field, so comparing whole records after ReadAll checks all of them. RecordVersion
// 123456789012 is larger than 2^31 and checks that a 64-bit value survives. Only Database and
// Content differ between calls, so the tests below tell records apart by their Content.
TRecoveryData sample(const QString& database, const QString& content)
{
    TRecoveryData d;
    d.Kind = QStringLiteral("Formular");
    d.Database = database;
    d.RecordID = 4711;
    d.RecordVersion = 123456789012LL;
    d.ParentID = 17;
    d.Bezeichnung = QStringLiteral("Einkommensteuer 2026 – Anlage N");
    d.Title = d.Bezeichnung;
    d.Content = content;
    return d;
}

// Keeps only the permission bits: the 07777 mask drops the file-type bits of st_mode, so an
// owner-only file compares equal to 0600 and the folder to 0700. If stat fails, the path is
// reported as a failure and the zeroed struct yields 0.
mode_t modeOf(const QString& path)
{
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

// Removes the recovery folder with everything in it, so no test sees files left by an earlier one.
// WhatIsNoRecoveryFileIsPassedOver writes into Folder() right after this, so it relies on Folder()
// giving a folder that exists again.
void clearFolder()
{
    QDir(TRecoveryFile::Folder()).removeRecursively();
}

} // namespace

TEST(RecoveryFile, WrittenOwnerOnlyAndReadBackExactly)
{
    if (testenv::RerunUnprivileged())
        return;
    clearFolder();
    // Line ends, quotes, umlauts and characters beyond Windows-1252 as typed.
    TRecoveryData d = sample(QStringLiteral("/daten/Blattwerk.gdb"),
                             QStringLiteral("object TFormular\r\n  Name = 'Straße \"Ecke\"'\r\nend\r\n€ ł 😀"));
    // Write sets d.FileName and d.Written in place. That is why d can then be compared as a whole
    // with what ReadAll returns.
    TRecoveryFile::Write(d);
    ASSERT_FALSE(d.FileName.isEmpty());
    EXPECT_TRUE(d.Written.isValid());
    EXPECT_EQ(modeOf(d.FileName), mode_t(0600));
    EXPECT_EQ(modeOf(TRecoveryFile::Folder()), mode_t(0700));
    // The file sits directly in the subfolder "Wiederherstellung" of the data folder.
    EXPECT_EQ(QFileInfo(d.FileName).absolutePath(), QDir(nvx::GetDataFolder()).filePath("Wiederherstellung"));

    const QList<TRecoveryData> all = TRecoveryFile::ReadAll(d.Database);
    ASSERT_EQ(all.size(), 1);
    // The comparison covers FileName and Written too, so the timestamp must read back exactly as
    // it was written.
    EXPECT_EQ(all[0], d);

    // Written again: the same file, the new content, still owner-only.
    const QString first = d.FileName;
    d.Content = QStringLiteral("neu");
    // Writing a record that already has a FileName reuses that file. ReadAll therefore still finds
    // one record and not two.
    TRecoveryFile::Write(d);
    EXPECT_EQ(d.FileName, first);
    EXPECT_EQ(modeOf(d.FileName), mode_t(0600));
    ASSERT_EQ(TRecoveryFile::ReadAll(d.Database).size(), 1);
    EXPECT_EQ(TRecoveryFile::ReadAll(d.Database)[0].Content, "neu");

    TRecoveryFile::Remove(d.FileName);
    EXPECT_FALSE(QFileInfo::exists(d.FileName));
    EXPECT_TRUE(TRecoveryFile::ReadAll(d.Database).isEmpty());
    // Removing a file that is gone, or an empty name, must return quietly without throwing.
    TRecoveryFile::Remove(d.FileName); // gone already: nothing happens
    TRecoveryFile::Remove(QString());
}

TEST(RecoveryFile, OldestFirstAndOnlyThoseOfTheDatabase)
{
    clearFolder();
    TRecoveryData a = sample("/a.gdb", "eins");
    TRecoveryData other = sample("server:/b.gdb", "fremd");
    TRecoveryData b = sample("/a.gdb", "zwei");
    TRecoveryFile::Write(a);
    // The 5 ms pauses keep the Written times apart so the order by age is decidable. Rewriting a
    // at the end makes it the newest, so ReadAll must give b ("zwei") before a ("eins").
    QThread::msleep(5);
    TRecoveryFile::Write(other);
    QThread::msleep(5);
    TRecoveryFile::Write(b);
    QThread::msleep(5);
    TRecoveryFile::Write(a); // now the newest

    const QList<TRecoveryData> all = TRecoveryFile::ReadAll("/a.gdb");
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].Content, "zwei");
    EXPECT_EQ(all[1].Content, "eins");
    // The other database's record is neither listed for "/a.gdb" nor removed by the writes to it.
    ASSERT_EQ(TRecoveryFile::ReadAll("server:/b.gdb").size(), 1);
    EXPECT_TRUE(QFileInfo::exists(other.FileName));
}

TEST(RecoveryFile, WhatIsNoRecoveryFileIsPassedOver)
{
    clearFolder();
    const QString folder = TRecoveryFile::Folder();
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"leer.wiederherstellung", ""},
        {"kaputt.wiederherstellung", "{\"Format\": \"Blattwerk-Wiederherstellung\", "},
        {"fremd.wiederherstellung", "{\"Format\": \"etwas anderes\", \"Version\": 1, \"Kind\": \"Formular\"}"},
        {"zukunft.wiederherstellung",
         "{\"Format\": \"Blattwerk-Wiederherstellung\", \"Version\": 2, \"Kind\": \"Formular\", \"Database\": "
         "\"/a.gdb\", "
         "\"Written\": \"2026-12-16T04:00:00.000\"}"},
        {"ohneart.wiederherstellung",
         "{\"Format\": \"Blattwerk-Wiederherstellung\", \"Version\": 1, \"Database\": \"/a.gdb\", "
         "\"Written\": \"2026-12-16T04:00:00.000\"}"},
        {"liste.wiederherstellung", "[1, 2, 3]"},
    };
    // Planted by hand with the recovery extension: an empty file, cut-off JSON, another Format,
    // Version 2, no Kind and a JSON array. Each one must be skipped without stopping the read.
    for (const auto& c : cases) {
        QFile f(QDir(folder).filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
    }
    TRecoveryData good = sample("/a.gdb", "gut");
    TRecoveryFile::Write(good);
    const QList<TRecoveryData> all = TRecoveryFile::ReadAll("/a.gdb");
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].Content, "gut");
    // Nothing is deleted that the program did not understand.
    for (const auto& c : cases)
        EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(c.name))) << c.name;
}

// A folder that others may write into is not read: its files could come
// from anyone.
TEST(RecoveryFile, AFolderOthersMayWriteIntoIsNotRead)
{
    clearFolder();
    TRecoveryData d = sample("/a.gdb", "eins");
    TRecoveryFile::Write(d);
    const QString folder = TRecoveryFile::Folder();
    // With the folder writable by group and others, ReadAll returns nothing. Setting it back to
    // 0700 makes the same untouched file readable again, so the refusal depends on the folder's
    // mode alone.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    EXPECT_TRUE(TRecoveryFile::ReadAll("/a.gdb").isEmpty());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    EXPECT_EQ(TRecoveryFile::ReadAll("/a.gdb").size(), 1);
}
