// The arguments of the command line: complete calls and the message of the
// first fault.
#include "export/exportargs.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace blw;

// The same TExportArgs is reused on purpose. Later expectations such as PaperOnly false, FormID -1
// and an empty CopyIDs only hold if every call starts from default values rather than keeping the
// previous call's.
TEST(ExportArgs, CompleteCalls)
{
    TExportArgs a;
    // std::nullopt means the call was accepted; otherwise the optional carries the message of the
    // first fault.
    ASSERT_EQ(ParseExportArgs({"--copy", "17", "--output", "/tmp/a.pdf", "--paper"}, a), std::nullopt);
    EXPECT_EQ(a.CopyIDs, QList<int>{17});
    // -1 stands for "no form given".
    EXPECT_EQ(a.FormID, -1);
    EXPECT_EQ(a.Output, "/tmp/a.pdf");
    EXPECT_TRUE(a.PaperOnly);
    EXPECT_TRUE(a.Database.isEmpty());

    // Both "--name=value" and "--name value" forms are accepted, even within a single call.
    ASSERT_EQ(ParseExportArgs({"--database=server:/db/x.fdb", "--form=3", "--csv", "rows.csv", "--output", "b.pdf",
                               "--store", "Name"},
                              a),
              std::nullopt);
    EXPECT_EQ(a.Database, "server:/db/x.fdb");
    EXPECT_EQ(a.FormID, 3);
    EXPECT_EQ(a.CsvFile, "rows.csv");
    EXPECT_EQ(a.StoreColumn, "Name");
    EXPECT_FALSE(a.PaperOnly);
    EXPECT_FALSE(a.Strict);
    EXPECT_TRUE(a.Existing.isEmpty());

    ASSERT_EQ(ParseExportArgs({"--form", "3", "--csv", "rows.csv", "--output", "b.pdf", "--store", "Name", "--strict",
                               "--existing=skip"},
                              a),
              std::nullopt);
    EXPECT_TRUE(a.Strict);
    EXPECT_EQ(a.Existing, "skip");

    // --list needs neither --copy nor --form, and --output is not required with it.
    ASSERT_EQ(ParseExportArgs({"--list"}, a), std::nullopt);
    EXPECT_TRUE(a.List);
    EXPECT_EQ(a.FormID, -1);
    ASSERT_EQ(ParseExportArgs({"--list", "--form", "5", "--database", "x.gdb"}, a), std::nullopt);
    EXPECT_TRUE(a.List);
    EXPECT_EQ(a.FormID, 5);

    // Several copies, in the order given, into one file.
    ASSERT_EQ(ParseExportArgs({"--copy", "17", "--copy=4", "--output", "a.pdf", "--copy", "17"}, a), std::nullopt);
    EXPECT_EQ(a.CopyIDs, (QList<int>{17, 4, 17}));

    ASSERT_EQ(ParseExportArgs({"--backup", "/srv/b.fbk", "--database", "x.gdb"}, a), std::nullopt);
    EXPECT_EQ(a.BackupFile, "/srv/b.fbk");
    EXPECT_EQ(a.Database, "x.gdb");
    EXPECT_TRUE(a.CopyIDs.isEmpty());

    // --help is accepted whatever comes with it, and the missing --copy or --form is not reported.
    ASSERT_EQ(ParseExportArgs({"--output", "x.pdf", "--help"}, a), std::nullopt);
    EXPECT_TRUE(a.Help);
}

// Each input yields only its first fault, which shows the order of the checks. Choosing between
// --copy and --form comes before a missing --output, a malformed value before a missing --output,
// a repeated option before a missing --csv, and "-5" is refused like a word. An empty value after
// "=" counts as missing, and a flag given a value ("--paper=ja") is unknown.
TEST(ExportArgs, FaultsInOrder)
{
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{}, "Geben Sie entweder --copy oder --form an."},
        {{"--copy", "1", "--form", "2", "--output", "a.pdf"}, "Geben Sie entweder --copy oder --form an."},
        {{"--copy", "1"}, "Die PDF-Datei fehlt (--output)."},
        {{"--copy", "eins", "--output", "a.pdf"}, "--copy erwartet eine Nummer, nicht \"eins\"."},
        {{"--copy", "-5", "--output", "a.pdf"}, "--copy erwartet eine Nummer, nicht \"-5\"."},
        {{"--copy", "1", "--output"}, "--output erwartet einen Wert."},
        {{"--copy", "1", "--output="}, "--output erwartet einen Wert."},
        {{"--copy", "1", "--csv", "a.csv", "--output", "a.pdf"},
         "--csv, --store, --strict und --existing gehören zu --form, nicht zu --copy."},
        {{"--copy", "1", "--strict", "--output", "a.pdf"},
         "--csv, --store, --strict und --existing gehören zu --form, nicht zu --copy."},
        {{"--form", "1", "--csv", "a.csv", "--output", "a.pdf", "--existing", "skip"},
         "--existing gehört zu --store: ohne Speichern gibt es keine Kopien, die schon da sein könnten."},
        {{"--form", "1", "--csv", "a.csv", "--output", "a.pdf", "--store", "N", "--existing", "ueberschreiben"},
         "--existing erwartet skip, replace oder add, nicht \"ueberschreiben\"."},
        // Given twice, one of the values would silently win: refused, only --copy may repeat.
        {{"--form", "1", "--form", "2", "--csv", "a.csv", "--output", "a.pdf"},
         "--form ist mehrfach angegeben; nur --copy darf mehrmals vorkommen."},
        {{"--copy", "1", "--output", "a.pdf", "--output=b.pdf"},
         "--output ist mehrfach angegeben; nur --copy darf mehrmals vorkommen."},
        {{"--copy", "1", "--output", "a.pdf", "--paper", "--paper"},
         "--paper ist mehrfach angegeben; nur --copy darf mehrmals vorkommen."},
        {{"--database", "a.gdb", "--database", "b.gdb", "--copy", "1", "--output", "a.pdf"},
         "--database ist mehrfach angegeben; nur --copy darf mehrmals vorkommen."},
        {{"--form", "1", "--csv", "a.csv", "--output", "a.pdf", "--store", "N", "--existing", "skip", "--existing",
          "add"},
         "--existing ist mehrfach angegeben; nur --copy darf mehrmals vorkommen."},
        {{"--copy", "1", "--copy", "zwei", "--output", "a.pdf"}, "--copy erwartet eine Nummer, nicht \"zwei\"."},
        {{"--list", "--copy", "1"},
         "--list steht für sich allein (nur --form und die Angaben zur Datenbank können dazukommen)."},
        {{"--list", "--form", "1", "--output", "a.pdf"},
         "--list steht für sich allein (nur --form und die Angaben zur Datenbank können dazukommen)."},
        {{"--list", "--list"}, "--list ist mehrfach angegeben; nur --copy darf mehrmals vorkommen."},
        {{"--form", "1", "--output", "a.pdf"}, "Zu --form gehört --csv mit der Datei der Werte."},
        {{"--copy", "1", "--output", "a.pdf", "--farbig"}, "Unbekannte Angabe \"--farbig\"."},
        {{"--copy", "1", "--output", "a.pdf", "--paper=ja"}, "Unbekannte Angabe \"--paper=ja\"."},
        {{"17"}, "Unbekannte Angabe \"17\"."},
        {{"--backup"}, "--backup erwartet einen Wert."},
        {{"--backup", "b.fbk", "--copy", "1"},
         "--backup steht für sich allein (nur die Angaben zur Datenbank können dazukommen)."},
        {{"--backup", "b.fbk", "--output", "a.pdf"},
         "--backup steht für sich allein (nur die Angaben zur Datenbank können dazukommen)."},
    };
    // A fresh TExportArgs for each case, so no field from an earlier case can affect the result.
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        TExportArgs a;
        // The comparison is against an optional, so an accepted call (nullopt) shows up as a
        // mismatch with the expected message.
        EXPECT_EQ(ParseExportArgs(args, a), std::optional<QString>(message));
    }
}

TEST(ExportArgs, UserAndPasswordFile)
{
    TExportArgs a;
    ASSERT_EQ(ParseExportArgs({"--database", "srv:/db/x.fdb", "--user", "ERIKA", "--password-file=/home/e/.pw",
                               "--copy", "1", "--output", "a.pdf"},
                              a),
              std::nullopt);
    EXPECT_EQ(a.User, "ERIKA");
    EXPECT_EQ(a.PasswordFile, "/home/e/.pw");
    // There is no way to give the password itself on the command line.
    EXPECT_EQ(ParseExportArgs({"--password", "geheim", "--copy", "1", "--output", "a.pdf"}, a),
              std::optional<QString>("Unbekannte Angabe \"--password\"."));
}

// The first line of the file, as UTF-8; the messages never hold the password.
TEST(PasswordFile, FirstLineIsThePassword)
{
    // Each content string goes to PasswordFromFileContent together with the file name "pw", which
    // the messages then quote.
    const struct {
        QByteArray content;
        // With nullptr the expected message applies and the password must stay unchanged;
        // otherwise message is unused.
        const char* password; // nullptr: refused
        const char* message;
    } cases[] = {
        {"geheim\n", "geheim", ""},
        {"geheim", "geheim", ""},
        {"geh eim\r\nzweite Zeile\n", "geh eim", ""},
        {"Kennwört\n", "Kennwört", ""},
        {"\n geheim\n", nullptr, "Die Kennwortdatei \"pw\" enthält kein Kennwort in der ersten Zeile."},
        {"", nullptr, "Die Kennwortdatei \"pw\" enthält kein Kennwort in der ersten Zeile."},
        {"geh\xFF"
         "eim\n",
         nullptr, "Die Kennwortdatei \"pw\" ist kein UTF-8-Text."},
        {QByteArray("geh\0eim", 7), nullptr, "Die Kennwortdatei \"pw\" ist kein UTF-8-Text."},
        {QByteArray(5000, 'x'), nullptr, "Das Kennwort in der Kennwortdatei \"pw\" ist zu lang."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.left(40).toStdString());
        // Set beforehand so the test can tell that a refused content leaves the variable
        // untouched.
        QString password = "vorher";
        const auto fault = PasswordFromFileContent(c.content, "pw", password);
        if (c.password) {
            EXPECT_EQ(fault, std::nullopt);
            EXPECT_EQ(password, QString::fromUtf8(c.password));
        } else {
            EXPECT_EQ(fault, std::optional<QString>(QString::fromUtf8(c.message)));
            EXPECT_EQ(password, "vorher");
        }
    }
}

// Only a file of the user's own that no one else may read is taken.
TEST(PasswordFile, OnlyAFileOfTheUsersOwnReadableByNoOneElse)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Every refusal must contain this phrase; it is matched with contains because the full message
    // also names the path.
    const QString refused = "muss Ihnen gehören und darf nur für Sie lesbar sein";
    // The owner may read (0600 or 0400); any group or other read bit (0640, 0604) or another owner
    // is refused.
    const struct {
        const char* name;
        mode_t mode;
        bool otherOwner;
        const char* fault; // "" when taken
    } cases[] = {
        {"privat", 0600, false, ""},      {"nur-lesen", 0400, false, ""},   {"gruppe", 0640, false, "refused"},
        {"alle", 0604, false, "refused"}, {"fremd", 0600, true, "refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // chown to another owner needs root, so that case is skipped otherwise.
        if (c.otherOwner && geteuid() != 0)
            continue; // only the administrator can give a file away
        const QString name = dir.filePath(c.name);
        {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("geheim\n");
        }
        ASSERT_EQ(chmod(QFile::encodeName(name).constData(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
        }
        QString password;
        const auto fault = ReadPasswordFile(name, password);
        // An empty fault string marks a file that must be taken.
        if (*c.fault == 0) {
            EXPECT_EQ(fault, std::nullopt);
            EXPECT_EQ(password, "geheim");
        } else {
            ASSERT_TRUE(fault.has_value());
            EXPECT_TRUE(fault->contains(refused)) << fault->toStdString();
            // The message must never carry the file's content.
            EXPECT_FALSE(fault->contains("geheim"));
            EXPECT_TRUE(password.isEmpty());
        }
    }
    // A directory and a missing path get their own messages, both quoting the path as given.
    QString password;
    EXPECT_EQ(ReadPasswordFile(dir.path(), password),
              std::optional<QString>(QString("Die Kennwortdatei \"%1\" ist keine Datei.").arg(dir.path())));
    EXPECT_EQ(ReadPasswordFile(dir.filePath("fehlt"), password),
              std::optional<QString>(
                  QString("Die Kennwortdatei \"%1\" kann nicht gelesen werden.").arg(dir.filePath("fehlt"))));
}
