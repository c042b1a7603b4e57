// The maker's folders, version and system information, temporary names,
// numbered backups and the process functions.
#include "common/qtprint.h"
#include "testenv.h"
#include "support/exception.h"
#include "support/folders.h"
#include "support/versioninfo.h"
#include "buildinfo.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

using namespace nvx;
using testenv::EnvOverride;

namespace {

// ASSERT_TRUE in a void helper records the failure and returns from the helper only, so the
// calling test goes on running after a failed open.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// A file that cannot be opened reads as "<fehlt>", so a missing backup never compares equal to an
// expected empty content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// The exact text the folder functions are expected to carry in their Exception; the tests compare
// it word for word, so a change to that message has to be made here as well.
QString folderError(const QString& folder)
{
    return QString::fromUtf8("Das Verzeichnis %1 konnte nicht angelegt werden.").arg(folder);
}

// Runs f and returns the message of the Exception it throws, or "<keine Ausnahme>" when it returns
// normally, so a missing throw shows up as a readable mismatch; exceptions of other types are not
// caught here.
template <typename F>
QString messageOf(F&& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<keine Ausnahme>");
}

} // namespace

// With XDG_DATA_HOME pointing at a fresh folder, GetDataFolder has to create the maker's folder
// and the data folder below it, and both results end in a slash.
TEST(Folders, DataFolderCreatedWithItsMakerFolder)
{
    const QString dataHome = testenv::makeDir("xdg-fresh");
    EnvOverride env("XDG_DATA_HOME", dataHome);
    ASSERT_FALSE(QFileInfo::exists(dataHome + "/NVX-Software"));

    const QString data = GetDataFolder();
    EXPECT_EQ(data, dataHome + "/NVX-Software/Daten/");
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_EQ(GetMakerDataFolder(), dataHome + "/NVX-Software/");
    // A second call finds them.
    EXPECT_EQ(GetDataFolder(), data);
}

// Three ways to fail: the path runs through a regular file, the data folder's name is taken by a
// file, or XDG_DATA_HOME itself is a file. Each message names the first folder that could not be
// made.
TEST(Folders, FolderThatCannotBeCreatedRaisesTheFolderError)
{
    // Root may write anywhere, so the folders are put below a regular file.
    const QString root = testenv::makeDir("xdg-broken");
    writeFile(root + "/datei", "kein Verzeichnis");
    {
        EnvOverride env("XDG_DATA_HOME", root + "/datei/share");
        // GetDataFolder reports the maker's folder here, not "Daten", because the maker's folder
        // is the first one that cannot be created.
        EXPECT_EQ(messageOf([] { GetMakerDataFolder(); }), folderError(root + "/datei/share/NVX-Software"));
        EXPECT_EQ(messageOf([] { GetDataFolder(); }), folderError(root + "/datei/share/NVX-Software"));
    }
    {
        // The maker's folder is there, but "Daten" is a file.
        EnvOverride env("XDG_DATA_HOME", root);
        QDir().mkpath(root + "/NVX-Software");
        writeFile(root + "/NVX-Software/Daten", "");
        EXPECT_EQ(messageOf([] { GetDataFolder(); }), folderError(root + "/NVX-Software/Daten"));
    }
    {
        EnvOverride env("XDG_DATA_HOME", root + "/datei2");
        writeFile(root + "/datei2", "");
        EXPECT_EQ(messageOf([] { GetMakerDataFolder(); }), folderError(root + "/datei2/NVX-Software"));
    }
}

// With HOME redirected, the program folder is made below home + "/.local/lib"; the test is skipped
// where the folder under /opt exists, because the expected path holds only without it.
TEST(Folders, ProgramFolderInTheUsersLibraryWithoutOpt)
{
    if (QFileInfo::exists("/opt/NVX-Software"))
        GTEST_SKIP() << "/opt/NVX-Software exists on this machine";
    const QString home = testenv::makeDir("home-programs");
    {
        EnvOverride env("HOME", home);
        EXPECT_EQ(GetMakerProgramFolder(), home + "/.local/lib/NVX-Software/");
        EXPECT_TRUE(QFileInfo(home + "/.local/lib/NVX-Software").isDir());
    }
    // A regular file used as HOME makes every folder below it impossible to create, which works
    // even when the test runs as root.
    writeFile(home + "/kein-home", "");
    EnvOverride env("HOME", home + "/kein-home");
    EXPECT_EQ(messageOf([] { GetMakerProgramFolder(); }), folderError(home + "/kein-home/.local/lib/NVX-Software"));
}

// Each case gives four version parts, how many of them to show, and the expected text. Zeros at
// the end of the shown parts are dropped, inner zeros stay: {2,0,0,4} with 3 parts looks at 2.0.0,
// drops both zeros and gives "2"; {2,1,0,5} with 4 keeps the 0 because 5 follows it.
TEST(VersionInfo, TrailingZeroPartsAreLeftOut)
{
    const struct {
        int v[4];
        int parts;
        const char* text;
    } cases[] = {
        {{2, 1, 0, 0}, 4, "2.1"},     {{3, 0, 2, 0}, 4, "3.0.2"},   {{1, 0, 0, 0}, 4, "1"},
        {{2, 1, 0, 5}, 4, "2.1.0.5"}, {{0, 0, 0, 7}, 4, "0.0.0.7"}, {{2, 1, 3, 4}, 1, "2"},
        {{2, 1, 3, 4}, 2, "2.1"},     {{2, 1, 3, 4}, 3, "2.1.3"},   {{2, 0, 0, 4}, 3, "2"},
        {{2, 0, 3, 0}, 2, "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileVersion(c.v[0], c.v[1], c.v[2], c.v[3], c.parts), c.text)
            << c.v[0] << "." << c.v[1] << "." << c.v[2] << "." << c.v[3] << " parts " << c.parts;
}

// The running test binary is compared with the build's version macros. Value names are matched
// without regard to case ("companyname" works), and an unknown name gives an empty string.
TEST(VersionInfo, RunningProgramCarriesTheBuildsValues)
{
    const QString self = QCoreApplication::applicationFilePath();
    EXPECT_EQ(GetFileVersionString(self, 4),
              FormatFileVersion(BLW_VERSION_MAJOR + 0, BLW_VERSION_MINOR + 0, BLW_VERSION_PATCH + 0,
                                BLW_VERSION_TWEAK + 0, 4));
    EXPECT_FALSE(GetFileVersionString(self, 1).isEmpty());
    EXPECT_EQ(GetAppVersionInfoValue("CompanyName"), "NVX-Software");
    EXPECT_EQ(GetAppVersionInfoValue("companyname"), "NVX-Software");
    EXPECT_EQ(GetAppVersionInfoValue("FileDescription"), QString::fromUtf8(BLW_DESCRIPTION));
    EXPECT_EQ(GetAppVersionInfoValue("FileVersion"), BLW_VERSION_STRING);
    EXPECT_EQ(GetAppVersionInfoValue("ProductName"), "NVX-Blattwerk");
    EXPECT_TRUE(GetAppVersionInfoValue("LegalCopyright").contains("NVX-Software"));
    EXPECT_EQ(GetAppVersionInfoValue("Language"), "Deutsch (Deutschland)");
    EXPECT_EQ(GetAppVersionInfoValue("GibtEsNicht"), "");
    // The same program under another name of its file.
    const QString link = testenv::root() + "/selbst";
    // Through a symbolic link the values are read as from the binary itself.
    ASSERT_TRUE(QFile::link(self, link));
    EXPECT_EQ(GetVersionInfoValue(link, "CompanyName"), "NVX-Software");
    // Other files carry no version information.
    EXPECT_EQ(GetFileVersionString("/bin/sh", 4), "");
    EXPECT_EQ(GetVersionInfoValue("/bin/sh", "CompanyName"), "");
    EXPECT_EQ(GetFileVersionString(testenv::root() + "/gibt-es-nicht", 4), "");
}

// PRETTY_NAME is used when present. Single quotes are taken literally; in double quotes a
// backslash escapes a quote, a backslash and a dollar. Without PRETTY_NAME, NAME and VERSION are
// joined by a space; a file with neither, an empty file and a missing file all give "".
TEST(SystemName, FromTheOsReleaseFile)
{
    const QString dir = testenv::makeDir("osrelease");
    const struct {
        const char* content;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"# Kommentar\nPRETTY_NAME='Mein \"System\"'\n", "Mein \"System\""},
        {"PRETTY_NAME=\"Ein \\\"Zitat\\\" \\\\ und \\$\"\n", "Ein \"Zitat\" \\ und $"},
        {"PRETTY_NAME=Unquoted\n", "Unquoted"},
        {"NAME=Fedora Linux\nVERSION=\"40 (Workstation Edition)\"\n", "Fedora Linux 40 (Workstation Edition)"},
        {"ID=irgendwas\n", ""},
        {"", ""},
    };
    // i gives each case its own file, so no content is left over from an earlier case.
    int i = 0;
    for (const auto& c : cases) {
        const QString path = dir + QString("/os-release-%1").arg(i++);
        writeFile(path, c.content);
        EXPECT_EQ(SystemNameFromOsRelease(path), QString::fromUtf8(c.name)) << c.content;
    }
    EXPECT_EQ(SystemNameFromOsRelease(dir + "/fehlt"), "");

    // On this machine GetSystemName has to agree with the parser on /etc/os-release when that file
    // yields a name, and otherwise still give some non-empty name.
    const QString expected = SystemNameFromOsRelease("/etc/os-release");
    if (!expected.isEmpty()) {
        EXPECT_EQ(GetSystemName(), expected);
    } else {
        EXPECT_FALSE(GetSystemName().isEmpty());
    }
}

// The permission bits of a file (not of a link's target).
static mode_t modeOf(const QString& name)
{
    struct stat st { };
    // lstat rather than stat, so a link reports its own bits and not its target's; 07777 keeps the
    // permission, setuid, setgid and sticky bits and drops the file type. A failed lstat gives 0,
    // which no expected value equals.
    return lstat(QFile::encodeName(name).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A shared temporary folder as /tmp is, below /tmp so that every user
// reaches it: everybody may write, the sticky bit keeps each one's files
// to their owner.
struct SharedStickyFolder {
    QString path;
    // mkdtemp fills in the XXXXXX and creates the folder for the owner only; chmod then opens it
    // to 01777 like /tmp. When mkdtemp fails, path stays empty, which each test checks before use.
    SharedStickyFolder()
    {
        char name[] = "/tmp/blw-geteilt-XXXXXX";
        if (mkdtemp(name)) {
            chmod(name, 01777);
            path = QFile::decodeName(name);
        }
    }
    ~SharedStickyFolder() { QDir(path).removeRecursively(); }
};

// Creating the file, not only choosing its name, is what is checked: every name is a new empty
// regular file of the effective user with mode 0600, and afterwards exactly 200 entries are in the
// folder, so nothing else is left beside them.
TEST(TempFile, ANewFileOfTheUsersOwnEveryTimeAndNothingElse)
{
    const SharedStickyFolder shared;
    const QString dir = shared.path;
    ASSERT_FALSE(dir.isEmpty());
    const EnvOverride tmp("TMPDIR", dir);
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString name = MakeTempFileName(".jpg");
        const QFileInfo fi(name);
        ASSERT_TRUE(fi.isFile() && !fi.isSymLink()) << name.toStdString();
        EXPECT_EQ(fi.size(), 0);
        EXPECT_EQ(fi.ownerId(), geteuid());
        EXPECT_EQ(modeOf(name), 0600u) << name.toStdString();
        EXPECT_EQ(fi.absolutePath(), QDir(dir).absolutePath());
        EXPECT_TRUE(fi.fileName().startsWith('~')) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".jpg"));
        EXPECT_FALSE(seen.contains(name));
        seen.insert(name);
    }
    // No reservations or other files beside them.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 200);

    // An open one is written through its handle.
    const std::unique_ptr<QTemporaryFile> file = CreateTempFile(".png");
    EXPECT_TRUE(file->isOpen());
    EXPECT_TRUE(file->fileName().endsWith(".png"));
    EXPECT_EQ(file->write("Bild"), 4);
    file->close();
    // The file is left in place here; the shared folder's destructor removes the whole folder with
    // it.
    EXPECT_TRUE(QFileInfo::exists(file->fileName())) << "the caller removes it";
}

// Another user who plants a link or a file of their own at the name handed
// out finds it taken: the name is the user's file from the start.
TEST(TempFile, AnotherUserCannotPlantAnythingAtTheName)
{
    // Acting as another user needs root; a result without a value fails the case, so a run that
    // could not switch users does not pass.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    const SharedStickyFolder shared;
    ASSERT_FALSE(shared.path.isEmpty());
    const EnvOverride tmp("TMPDIR", shared.path);
    ASSERT_TRUE(QDir(shared.path).mkdir("daten"));
    // A file of the user's that a planted link would point at; its content is checked at the end
    // to show that writing the temporary file never went through a link to it.
    const QString victim = shared.path + "/daten/Blattwerk.gdb";
    writeFile(victim, "Datenbank");
    const struct {
        const char* plant;
        std::function<int(const QByteArray&, const QByteArray&)> act; // in the other user's process
    } cases[] = {
        {"a link to the user's database",
         [](const QByteArray& name, const QByteArray& target) {
             return symlink(target.constData(), name.constData());
         }},
        {"a file everybody may write",
         [](const QByteArray& name, const QByteArray&) {
             const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
             return fd < 0 ? -1 : fchmod(fd, 0666);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plant);
        const QString name = MakeTempFileName(".jpg");
        const QByteArray n = QFile::encodeName(name), t = QFile::encodeName(victim);
        // The other user first unlinks the name, which the sticky bit refuses for a file owned by
        // the user, then tries to plant; symlink fails on the existing name and open fails on a
        // 0600 file of someone else, so planted has to be false.
        const std::optional<bool> planted = testenv::asOtherUser([&] {
            // Where the name is free, the other user takes it.
            unlink(n.constData());
            return c.act(n, t) == 0;
        });
        ASSERT_TRUE(planted.has_value());
        EXPECT_FALSE(*planted) << "the other user planted at the name";
        // The program writes its picture there.
        QFile out(name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("JPEG");
        out.close();
        const QFileInfo fi(name);
        EXPECT_FALSE(fi.isSymLink());
        // Owner 0 because the test runs as root; mode 0600 shows that nothing the other user did
        // widened the file's rights.
        EXPECT_EQ(fi.ownerId(), 0u);
        EXPECT_EQ(modeOf(name), 0600u);
        QFile::remove(name);
    }
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "Datenbank");
}

// A backup's number goes before the last extension. Rotating shifts backups up by one from the top
// down, stops at the first gap, drops what would pass count and renames the file to backup 1:
// count 2 with 1 and 2 present deletes 2, moves 1 to 2 and the file to 1.
TEST(RotateBackups, ShiftsNumberedBackups)
{
    const struct {
        const char* name;
        int count;
        QStringList before; // existing backup numbers
        QStringList after; // number -> content after rotating ("" = gone)
    } cases[] = {
        // The file and backups 1 and 2: 2 is deleted, 1 becomes 2, the file becomes 1.
        {"DB-Mandant.Blattwerk.gdb.log", 2, {"1", "2"}, {"1=neu", "2=alt1", "3="}},
        // Only the file: it becomes backup 1.
        {"DB-Mandant.Blattwerk.gdb.log", 2, {}, {"1=neu", "2="}},
        // Room for three: nothing is deleted.
        {"update.log", 3, {"1", "2"}, {"1=neu", "2=alt1", "3=alt2"}},
        // A gap stops the shifting: backup 3 stays as it is.
        {"update.log", 5, {"1", "3"}, {"1=neu", "2=alt1", "3=alt3"}},
        // Count 1 keeps only the newest.
        {"update.log", 1, {"1"}, {"1=neu", "2="}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString dir = testenv::makeDir(QString("rotate%1.d").arg(n++));
        const QString file = dir + "/" + c.name;
        // base is the path without its last extension, so backup("2") of .../update.log is
        // .../update2.log.
        const QString base = file.left(file.lastIndexOf('.'));
        auto backup = [&](const QString& k) { return base + k + ".log"; };
        writeFile(file, "neu");
        for (const QString& k : c.before)
            writeFile(backup(k), ("alt" + k).toUtf8());
        RotateBackups(file, c.count);
        SCOPED_TRACE(QString("%1 count %2").arg(c.name).arg(c.count).toStdString());
        // In every case the file itself is renamed away.
        EXPECT_FALSE(QFileInfo::exists(file));
        for (const QString& a : c.after) {
            // Each entry reads "number=content"; an empty content means that backup must not
            // exist.
            const QString k = a.section('=', 0, 0), content = a.section('=', 1);
            if (content.isEmpty()) {
                EXPECT_FALSE(QFileInfo::exists(backup(k))) << k.toStdString();
            } else {
                EXPECT_EQ(readFile(backup(k)), content.toUtf8()) << k.toStdString();
            }
        }
    }
    // The example names of the update log.
    const QString dir = testenv::makeDir("rotate-names");
    writeFile(dir + "/DB-Mandant.Blattwerk.gdb.log", "x");
    RotateBackups(dir + "/DB-Mandant.Blattwerk.gdb.log", 2);
    // Only the part after the last dot counts as the extension, so the inner ".gdb" stays in front
    // of the number.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"DB-Mandant.Blattwerk.gdb1.log"});
}

TEST(Processes, RunProgramStartsWithoutWaiting)
{
    const QString dir = testenv::makeDir("run");
    const QString out = dir + "/gestartet";
    // A program that takes its time: a RunProgram that waited would return
    // only after the file is there.
    const qint64 pid = RunProgram(QString("/bin/sh -c \"sleep 0.2; echo ok > '%1'\"").arg(out), 0);
    EXPECT_GT(pid, 0);
    EXPECT_FALSE(QFileInfo::exists(out)) << "RunProgram waited for the program";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000));

    // errno is cleared first, so the text compared below comes from RunProgram's failed start and
    // not from an earlier call; a program that is missing yields 0 and ENOENT.
    errno = 0;
    EXPECT_EQ(RunProgram(dir + "/gibt-es-nicht --x", 0), 0);
    EXPECT_EQ(LastSystemErrorText(), QString::fromLocal8Bit(strerror(ENOENT)));
    // An empty command line also yields 0 instead of starting anything.
    EXPECT_EQ(RunProgram("", 0), 0);
}

TEST(Processes, RunElevatedWaitsInTheFolderAndReportsTheStart)
{
    if (!IsElevated())
        GTEST_SKIP() << "needs to run as root (consent through pkexec cannot be given in a test)";
    const QString dir = testenv::makeDir("elevated");
    // Again a program that takes its time, which is waited for here.
    EXPECT_TRUE(RunElevated(nullptr, "sh", "-c \"sleep 0.2; pwd > ort.txt\"", 0, dir));
    // Waited: the file is there at once, written in the given folder.
    EXPECT_EQ(readFile(dir + "/ort.txt").trimmed(), QDir(dir).canonicalPath().toUtf8());
    // A program that does not exist is reported as false.
    EXPECT_FALSE(RunElevated(nullptr, dir + "/gibt-es-nicht", "", 0, dir));
}

// The program that asks for the administrator's consent comes from the
// system's own folders, never from a folder early in PATH.
TEST(Processes, ConsentProgramIsNeverTakenFromThePath)
{
    // A fake pkexec that leaves a marker when run is put first in PATH; ElevationProgram still has
    // to name /usr/bin/pkexec, else /bin/pkexec, else nothing, checked in that order.
    const QString fake = testenv::makeDir("falsch");
    writeFile(fake + "/pkexec", "#!/bin/sh\ntouch \"$0.lief\"\n");
    QFile::setPermissions(fake + "/pkexec", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const EnvOverride path("PATH", fake + ":" + qEnvironmentVariable("PATH"));
    const QString consent = ElevationProgram();
    EXPECT_TRUE(consent.isEmpty() || consent == "/usr/bin/pkexec" || consent == "/bin/pkexec") << consent.toStdString();
    EXPECT_EQ(consent,
              QFileInfo::exists("/usr/bin/pkexec")   ? QString("/usr/bin/pkexec")
                  : QFileInfo::exists("/bin/pkexec") ? QString("/bin/pkexec")
                                                     : QString());
}

TEST(Processes, RightsAndSystemErrors)
{
    EXPECT_EQ(IsElevated(), geteuid() == 0);
    if (IsElevated()) {
        EXPECT_TRUE(IsAdministrator());
    }
    EXPECT_TRUE(IsVistaOrLater());
    // Code 0 gives an empty text; other codes give strerror's text decoded in the local encoding,
    // and LastSystemErrorText reads errno when it is called.
    EXPECT_EQ(SystemErrorText(0), "");
    EXPECT_EQ(SystemErrorText(EACCES), QString::fromLocal8Bit(strerror(EACCES)));
    errno = ENOENT;
    EXPECT_EQ(LastSystemErrorText(), QString::fromLocal8Bit(strerror(ENOENT)));
}

// What IsAdministrator says in a child process that first gives up rights.
struct AdministratorCase {
    const char* who;
    std::function<bool()> becomeIt; // false when the change failed
    bool administrator;
};

// Turns the process into nobody with groupName as its only supplementary group. setgroups and
// setgid need root, so they run before setuid. PR_SET_KEEPCAPS keeps the permitted capabilities
// across the change of uid; capset then leaves CAP_DAC_OVERRIDE alone, both permitted and
// effective. Without it the new non-zero uid has no capabilities. Any failed step gives false.
bool dropToNobodyWithGroup(const char* groupName, bool keepDacOverride)
{
    const struct passwd* nobody = getpwnam("nobody");
    const struct group* group = getgrnam(groupName);
    if (!nobody || !group)
        return false;
    const gid_t groups[] = {group->gr_gid};
    if (keepDacOverride && prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) != 0)
        return false;
    if (setgroups(1, groups) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
        return false;
    if (!keepDacOverride)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    data[0].permitted = data[0].effective = 1u << CAP_DAC_OVERRIDE;
    return syscall(SYS_capset, &header, data) == 0;
}

// Each case runs in a forked child so that rights given up never reach the test process. The child
// answers by exit code: 2 when it could not change its rights, 1 when IsAdministrator is true, 0
// otherwise.
TEST(Processes, AdministratorIsTheSuperuserOrHasTheCapabilityNotAGroupMember)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to run as root to give up rights in a child process";
    const AdministratorCase cases[] = {
        {"root", [] { return true; }, true},
        {"nobody in the sudo group", [] { return dropToNobodyWithGroup("sudo", false); }, false},
        {"nobody keeping the right to override file permissions", [] { return dropToNobodyWithGroup("nogroup", true); },
         true},
    };
    for (const AdministratorCase& c : cases) {
        SCOPED_TRACE(c.who);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(!c.becomeIt() ? 2 : IsAdministrator() ? 1 : 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "the child could not change its rights";
        EXPECT_EQ(WEXITSTATUS(status) == 1, c.administrator);
    }
}

namespace {

// Counts paint and key-press events separately, so a test can tell which kinds of event reached
// the widget.
class CountingWidget : public QWidget {
public:
    int paints = 0;
    int keys = 0;
    int others = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            ++others;
        return QWidget::event(e);
    }
};

} // namespace

TEST(Processes, ProcessPaintMessagesPaintsAndDiscardsInput)
{
    CountingWidget w;
    w.resize(100, 100);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The paints caused by showing are handled first, so the next rise of paints comes only from
    // the update below.
    QCoreApplication::processEvents();
    const int paintsBefore = w.paints;

    w.update();
    // Posted, not sent, so the key press waits in the queue beside the pending update when
    // ProcessPaintMessages runs.
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    ProcessPaintMessages();
    EXPECT_GT(w.paints, paintsBefore);
    EXPECT_EQ(w.keys, 0);
    // The key is gone, not merely put off.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.keys, 0);
    // Afterwards input reaches the widget again.
    QTest::keyClick(&w, Qt::Key_B);
    EXPECT_EQ(w.keys, 1);
}
