/*
 * Gathers the program's Linux system helpers: data and program folders, version information of the
 * running program, the system's name, temporary files, numbered backups, starting programs,
 * running them with administrator rights through pkexec, and system error texts. Most functions
 * stand alone. RunElevated waits for its child by calling ProcessPaintMessages in a loop, which
 * repaints windows while discarding the user's input. Depending on the function, failures throw
 * Exception with a German text, give an empty result, or return false or 0 with errno set.
 */
#include "folders.h"
#include "buildinfo.h"
#include "exception.h"
#include "versioninfo.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>
#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nvx {

namespace {

const QString kMakerFolder = QStringLiteral("NVX-Software");
const QString kDataFolder = QStringLiteral("Daten");

// "/a" and "/a/" both give "/a/".
QString withDelimiter(const QString& path)
{
    return path.endsWith('/') ? path : path + '/';
}

// Creates the folder with its missing parents; returns it with a trailing
// delimiter.
QString forceFolder(const QString& folder)
{
    // mkpath creates every missing parent, and an existing folder is left alone. The message shows
    // the path with native separators.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        throw Exception(
            QStringLiteral("Das Verzeichnis %1 konnte nicht angelegt werden.").arg(QDir::toNativeSeparators(folder)));
    return withDelimiter(folder);
}

bool isRunningProgram(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    // Canonical paths resolve links and dots, so a link to the program counts as the program. A
    // missing file has an empty canonical path and never matches.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString other = QFileInfo(fileName).canonicalFilePath();
    return !other.isEmpty() && other == self;
}

// Version information of the running program, from the build.
QString programVersionValue(const QString& key)
{
    const QString buildDate = QString::fromUtf8(BLW_BUILD_DATE);
    const QString company = QString::fromUtf8(BLW_COMPANY);
    // Key and value pairs that programVersionValue answers from; keys are compared without regard
    // to case.
    const struct {
        const char* key;
        QString value;
    } values[] = {
        {"CompanyName", company},
        {"FileDescription", QString::fromUtf8(BLW_DESCRIPTION)},
        {"FileVersion", QString::fromUtf8(BLW_VERSION_STRING)},
        {"ProductVersion", QString::fromUtf8(BLW_VERSION_STRING)},
        {"ProductName", QStringLiteral("NVX-Blattwerk")},
        {"InternalName", QStringLiteral("blattwerk")},
        {"OriginalFilename", QStringLiteral("blattwerk")},
        {"LegalCopyright", QStringLiteral("Copyright © %1 %2").arg(buildDate.right(4), company)},
        {"BuildDate", buildDate},
    };
    // Language is answered from the German locale rather than the table, as its native language
    // and territory names.
    if (key.compare(QLatin1String("Language"), Qt::CaseInsensitive) == 0) {
        const QLocale de(QLocale::German, QLocale::Germany);
        return QStringLiteral("%1 (%2)").arg(de.nativeLanguageName(), de.nativeTerritoryName());
    }
    for (const auto& v : values)
        if (key.compare(QLatin1String(v.key), Qt::CaseInsensitive) == 0)
            return v.value;
    return {};
}

// An os-release value: quoted with " or ', backslash escapes inside.
QString unquote(const QString& raw)
{
    QString v = raw.trimmed();
    // Only a value opened and closed by the same quote is unquoted; a lone quote or mismatched
    // quotes stay as they are.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        const QChar q = v.front();
        v = v.mid(1, v.size() - 2);
        // Backslash escapes are resolved only inside double quotes, so "a\"b" gives a"b;
        // single-quoted text is kept literally. A trailing backslash is kept.
        if (q == '"') {
            QString out;
            for (qsizetype i = 0; i < v.size(); ++i) {
                if (v[i] == '\\' && i + 1 < v.size())
                    ++i;
                out += v[i];
            }
            v = out;
        }
    }
    return v;
}

QString backupName(const QString& base, const QString& ext, int number)
{
    // A name without extension gets its number at the end.
    if (ext.isEmpty())
        return base + QString::number(number);
    // Base "daten", ext "gdb" and number 2 give daten2.gdb.
    return base + QString::number(number) + '.' + ext;
}

// Works from the top down so that each rename target is free. With count 3, daten3 is removed,
// daten2 becomes daten3, then daten1 becomes daten2. The chain stops at the first missing number,
// so backups above a gap stay untouched.
void shiftBackup(const QString& base, const QString& ext, int number, int count)
{
    const QString name = backupName(base, ext, number);
    if (!QFileInfo::exists(name))
        return;
    if (number < count) {
        shiftBackup(base, ext, number + 1, count);
        QFile::rename(name, backupName(base, ext, number + 1));
    } else {
        QFile::remove(name);
    }
}

// Swallows the user's input while ProcessPaintMessages dispatches.
class InputDiscarder : public QObject {
public:
    // Returning true swallows the event before it reaches its object.
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::InputMethod:
            return true;
        case QEvent::Close:
            // A close that comes from the window system is swallowed; one the program sends itself
            // still passes.
            return e->spontaneous();
        default:
            return false;
        }
    }
};

} // namespace

// The maker's folder inside GenericDataLocation, created when missing; empty when Qt knows no
// writable location.
QString GetMakerDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return forceFolder(withDelimiter(base) + kMakerFolder);
}

QString GetDataFolder()
{
    const QString maker = GetMakerDataFolder();
    if (maker.isEmpty())
        return {};
    return forceFolder(maker + kDataFolder);
}

QString GetMakerProgramFolder()
{
    // The system-wide folder when the administrator made one, else the user's own.
    const QString system = QStringLiteral("/opt/") + kMakerFolder;
    // The system folder is only used, never created. The user's folder under ~/.local/lib is
    // created when missing.
    if (QFileInfo(system).isDir())
        return withDelimiter(system);
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return {};
    return forceFolder(withDelimiter(home) + QStringLiteral(".local/lib/") + kMakerFolder);
}

QString FormatFileVersion(int major, int minor, int release, int build, int parts)
{
    QString s = QString::number(major);
    // Up to parts parts are kept; trailing zero parts are left out and inner ones kept. (2, 0, 3,
    // 0) with parts 4 gives "2.0.3", (2, 1, 0, 5) with parts 3 gives "2.1", and parts 1 gives only
    // the major number.
    if ((parts >= 2 && minor != 0) || (parts >= 3 && release != 0) || (parts == 4 && build != 0))
        s += '.' + QString::number(minor);
    if ((parts >= 3 && release != 0) || (parts == 4 && build != 0))
        s += '.' + QString::number(release);
    if (parts == 4 && build != 0)
        s += '.' + QString::number(build);
    return s;
}

QString GetFileVersionString(const QString& fileName, int parts)
{
    // Only the running program's own file has version information here; any other name gives an
    // empty string.
    if (!isRunningProgram(fileName))
        return {};
    return FormatFileVersion(BLW_VERSION_MAJOR + 0, BLW_VERSION_MINOR + 0, BLW_VERSION_PATCH + 0, BLW_VERSION_TWEAK + 0,
                             parts);
}

QString GetVersionInfoValue(const QString& fileName, const QString& key)
{
    if (!isRunningProgram(fileName))
        return {};
    return programVersionValue(key);
}

QString GetAppVersionInfoValue(const QString& key)
{
    return GetVersionInfoValue(QCoreApplication::applicationFilePath(), key);
}

QString SystemNameFromOsRelease(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString pretty, name, version;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const qsizetype eq = line.indexOf('=');
        // Comments, and lines without a key before '=', are skipped. A later line with the same
        // key overrides an earlier one.
        if (line.startsWith('#') || eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = unquote(line.mid(eq + 1));
        if (key == QLatin1String("PRETTY_NAME"))
            pretty = value;
        else if (key == QLatin1String("NAME"))
            name = value;
        else if (key == QLatin1String("VERSION"))
            version = value;
    }
    // PRETTY_NAME is preferred, then NAME with VERSION when present. With neither, the result is
    // empty, so GetSystemName tries the next file.
    if (!pretty.isEmpty())
        return pretty;
    if (!name.isEmpty())
        return version.isEmpty() ? name : name + ' ' + version;
    return {};
}

QString GetSystemName()
{
    // /etc/os-release is read first; /usr/lib/os-release serves when the first gives no name.
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        const QString name = SystemNameFromOsRelease(QString::fromLatin1(path));
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("unbekanntes Betriebssystem");
}

std::unique_ptr<QTemporaryFile> CreateTempFile(const QString& extension)
{
    // QTemporaryFile opens with O_CREAT|O_EXCL and mode 0600: a link or a
    // file at the chosen name makes it choose again.
    const QString folder = QDir::tempPath();
    // The X's are replaced to make the name unique; extension ".pdf" gives names of the form
    // ~XXXXXX.pdf in the temp folder.
    auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/~XXXXXX") + extension);
    // The file stays on disk after the object is destroyed, and deleting it is up to the caller.
    file->setAutoRemove(false);
    if (!file->open())
        throw Exception(QStringLiteral("Im Verzeichnis %1 kann keine temporäre Datei angelegt werden.")
                            .arg(QDir::toNativeSeparators(folder)));
    return file;
}

QString MakeTempFileName(const QString& extension)
{
    const std::unique_ptr<QTemporaryFile> file = CreateTempFile(extension);
    // Closed but left in place, so the returned name stays taken until the caller deletes the
    // file.
    file->close();
    return file->fileName();
}

void RotateBackups(const QString& fileName, int count)
{
    const QFileInfo fi(fileName);
    // The suffix is looked for in the file's own name only, so a dot in a folder name is ignored.
    // "/d/daten.gdb" with count 3 keeps daten1.gdb to daten3.gdb beside it, with daten1 the
    // newest.
    const QString suffix = fi.fileName().contains('.') ? fi.suffix() : QString();
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    shiftBackup(base, suffix, 1, count);
    // The file itself becomes backup 1.
    QFile::rename(fileName, backupName(base, suffix, 1));
}

qint64 RunProgram(const QString& commandLine, int windowMode)
{
    // The window mode has no counterpart here: programs choose their own windows.
    const QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty()) {
        errno = ENOENT;
        return 0;
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(parts.first(), parts.mid(1), QString(), &pid)) {
        // errno becomes ENOENT only when the program is neither found in PATH nor an executable
        // file; otherwise errno is not set here.
        if (QStandardPaths::findExecutable(parts.first()).isEmpty() && !QFileInfo(parts.first()).isExecutable())
            errno = ENOENT;
        return 0;
    }
    // Returns the child's process id without waiting for the child.
    return pid;
}

QString ElevationProgram()
{
    // Found once, in the system's own folders only: a "pkexec" earlier in
    // PATH would be handed the administrator's consent.
    static const QString found = [] {
        for (const char* path : {"/usr/bin/pkexec", "/bin/pkexec"}) {
            const QFileInfo fi(QString::fromLatin1(path));
            // Only a regular executable file owned by root counts. When neither path qualifies,
            // the result is empty and RunElevated fails with ENOENT.
            if (fi.isFile() && fi.isExecutable() && fi.ownerId() == 0)
                return fi.absoluteFilePath();
        }
        return QString();
    }();
    return found;
}

bool RunElevated(QWidget* owner, const QString& program, const QString& parameters, int windowMode,
                 const QString& folder)
{
    // The parameter string is split like a command line, then passed to the list overload.
    return RunElevated(owner, program, QProcess::splitCommand(parameters), windowMode, folder);
}

bool RunElevated(QWidget*, const QString& program, const QStringList& arguments, int, const QString& folder)
{
    // pkexec wants the program's full path; it asks the user for consent.
    QString exe = program;
    // A bare name is looked up in PATH and kept as it is when not found. A relative path with a
    // folder in it is resolved against folder, or against the current folder when none is given.
    if (!exe.contains('/')) {
        const QString found = QStandardPaths::findExecutable(exe);
        if (!found.isEmpty())
            exe = found;
    } else if (QFileInfo(exe).isRelative()) {
        exe = QDir(folder.isEmpty() ? QDir::currentPath() : folder).absoluteFilePath(exe);
    }
    QProcess process;
    // When already root, the program runs directly without pkexec.
    if (IsElevated()) {
        process.setProgram(exe);
        process.setArguments(arguments);
    } else {
        const QString pkexec = ElevationProgram();
        if (pkexec.isEmpty()) {
            errno = ENOENT;
            return false;
        }
        QStringList args;
        if (!folder.isEmpty())
            args << QStringLiteral("--keep-cwd");
        args << exe << arguments;
        process.setProgram(pkexec);
        process.setArguments(args);
    }
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    // The child reads end of file from its standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return false;
    // Keep the windows painted while waiting; the user's input is discarded.
    while (process.state() != QProcess::NotRunning) {
        // Blocks the caller until the child ends, repainting about every 50 ms.
        process.waitForFinished(50);
        ProcessPaintMessages();
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return false;
    // pkexec ends with 126 (consent refused) or 127 (not authorised) without starting the program.
    if (!IsElevated() && (process.exitCode() == 126 || process.exitCode() == 127))
        return false;
    // Any other exit code counts as success, so the result only tells that the program was run.
    return true;
}

bool IsElevated()
{
    // Uses the effective user id, so a setuid-root process counts as elevated.
    return geteuid() == 0;
}

bool IsVistaOrLater()
{
    return true;
}

bool IsAdministrator()
{
    // Membership in sudo, wheel or admin gives no rights by itself: only the
    // superuser, or a process that may override file permissions, can
    // install without asking for elevation.
    if (geteuid() == 0)
        return true;
    // A version 3 header with pid 0 asks for the calling process's own capabilities, returned in
    // 32-bit words.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    // Tests CAP_DAC_OVERRIDE in the effective set: word CAP_DAC_OVERRIDE / 32, bit
    // CAP_DAC_OVERRIDE % 32.
    return (data[CAP_DAC_OVERRIDE / 32].effective & (1u << (CAP_DAC_OVERRIDE % 32))) != 0;
}

QString SystemErrorText(int code)
{
    // Code 0 means no error and gives an empty text.
    if (code == 0)
        return {};
    char buf[512];
    // GNU strerror_r returns the text either in buf or in a static string, so its return value is
    // used rather than buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    return QString::fromLocal8Bit(text);
}

QString LastSystemErrorText()
{
    return SystemErrorText(errno);
}

void ProcessPaintMessages()
{
    // The filter on the application object sees the events of every object. It runs for one pass
    // over pending events and is removed before the discarder is destroyed.
    InputDiscarder discarder;
    QCoreApplication::instance()->installEventFilter(&discarder);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&discarder);
}

} // namespace nvx
