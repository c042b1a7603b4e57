// Database files of this computer: absolute names that do not depend on the
// start folder, the temporary names a new database is built under, and the
// rename that puts it in place.

#include "data/databasefile.h"
#include "support/folders.h"
#include "datatestutil.h"

#include <QDir>

namespace {

TEST(DatabaseFile, LocalNamesBecomeAbsoluteServerNamesStay)
{
    const QString data = nvx::GetDataFolder();
    const QString home = QDir::homePath();
    const struct {
        QString name;
        QString base;
        QString result;
    } cases[] = {
        {QStringLiteral("Formulare.fdb"), {}, data + QStringLiteral("Formulare.fdb")},
        {QStringLiteral("unter/../Formulare.fdb"), {}, data + QStringLiteral("Formulare.fdb")},
        {QStringLiteral("Formulare.fdb"), QStringLiteral("/srv/aufruf"), QStringLiteral("/srv/aufruf/Formulare.fdb")},
        {QStringLiteral("~"), {}, home},
        {QStringLiteral("~/Daten/Formulare.fdb"), {}, home + QStringLiteral("/Daten/Formulare.fdb")},
        {QStringLiteral("~anna/x.fdb"), {}, data + QStringLiteral("~anna/x.fdb")}, // another user's home is not guessed
        {QStringLiteral("/srv/./db/../Formulare.fdb"), {}, QStringLiteral("/srv/Formulare.fdb")},
        {QStringLiteral("dbserver:/srv/Formulare.fdb"), {}, QStringLiteral("dbserver:/srv/Formulare.fdb")},
        {QStringLiteral("127.0.0.1/3050:~/Formulare.fdb"), {}, QStringLiteral("127.0.0.1/3050:~/Formulare.fdb")},
        {QStringLiteral("dbserver:relativ.fdb"), {}, QStringLiteral("dbserver:relativ.fdb")},
        {QString(), {}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nvx::AbsoluteDatabaseName(c.name, c.base), c.result) << c.name.toStdString();
}

TEST(DatabaseFile, TemporaryNamesAreHiddenBesideTheDatabaseAndUnique)
{
    const QString db = datatest::newDatabasePath(QStringLiteral("tempname"), QStringLiteral("Kunden.fdb"));
    const QString a = nvx::NewTemporaryDatabaseName(db);
    const QString b = nvx::NewTemporaryDatabaseName(db);
    EXPECT_NE(a, b);
    for (const QString& t : {a, b}) {
        EXPECT_EQ(QFileInfo(t).absolutePath(), QFileInfo(db).absolutePath());
        EXPECT_TRUE(QFileInfo(t).fileName().startsWith(QStringLiteral(".Kunden.fdb.blattwerk-neu-")))
            << t.toStdString();
        EXPECT_TRUE(nvx::IsTemporaryDatabaseName(t, db));
        EXPECT_FALSE(nvx::IsTemporaryDatabaseName(t, QFileInfo(db).absolutePath() + QStringLiteral("/Andere.fdb")));
        EXPECT_FALSE(QFileInfo::exists(t));
    }
}

// The rename never replaces a file that is there, also one that appeared
// while the new database was being built.
TEST(DatabaseFile, MoveIntoPlaceNeverReplacesAFile)
{
    const QString db = datatest::newDatabasePath(QStringLiteral("move"), QStringLiteral("Kunden.fdb"));
    const QString build = nvx::NewTemporaryDatabaseName(db);
    datatest::writeFile(build, "neu");
    datatest::writeFile(db, "schon da");
    EXPECT_FALSE(nvx::MoveDatabaseIntoPlace(build, db));
    EXPECT_EQ(datatest::readFile(db), QByteArray("schon da"));
    EXPECT_EQ(datatest::readFile(build), QByteArray("neu"));

    QFile::remove(db);
    EXPECT_TRUE(nvx::MoveDatabaseIntoPlace(build, db));
    EXPECT_EQ(datatest::readFile(db), QByteArray("neu"));
    EXPECT_FALSE(QFileInfo::exists(build));
}

} // namespace
