/*
 * Finds, replaces and starts the separate download program. It is looked for in the maker's shared
 * program folder first, then next to this executable. A copy with the pending suffix is moved into
 * its place at the next silent check: directly when the folder is writable, otherwise by an
 * elevated move after the user agrees. Under root nothing is started or put in place unless the
 * file and every folder above it can be changed only by root. A notice line holding a day number
 * becomes an event posted to the application.
 */
#include "updatelauncher.h"
#include "support/widgets/application.h"
#include "support/folders.h"
#include "support/formatsettings.h"
#include "support/messages.h"
#include "support/notifications.h"
#include "support/widgets/taskdialog.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

#ifndef BLW_WEBSITE
#define BLW_WEBSITE "www.nvx-software.de"
#endif

namespace updatelauncher {

namespace {

const char* const kDownloadFile = "Download";
const char* const kPendingSuffix = ".$$$";
QString g_noticeSocket;

// Keeps the executable bits of the replaced program on its successor.
void makeExecutable(const QString& path)
{
    // Adds read and execute for owner, group and others to the bits the file already has; write
    // bits stay as they were.
    QFile::setPermissions(path,
                          QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
                              | QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

void replaceDirectly(const QString& program, const QString& pending)
{
    // A failure leaves the pending copy for the next start.
    if (QFileInfo::exists(program) && !QFile::remove(program))
        return;
    if (QFile::rename(pending, program))
        makeExecutable(program);
}

bool askToReplace()
{
    // Returns true only for the Fortsetzen button, whose modal result is 100; Cancel or any other
    // result gives false.
    nvx::TnvxTaskDialog td;
    td.SetCaption(QStringLiteral("Update-Programm"));
    td.SetMainIcon(nvx::TMsgDlgType::mtConfirmation);
    td.Text() << QStringLiteral("Das Update-Programm muss aktualisiert werden.")
              << QStringLiteral("Klicken Sie Fortsetzen, damit die Änderungen wirksam werden.");
    td.SetCommonButtons({nvx::TMsgDlgBtn::mbCancel});
    nvx::TnvxTaskDialogButtonItem* b = td.Buttons().Add();
    b->SetCaption(QStringLiteral("&Fortsetzen"));
    b->SetDefault(true);
    b->SetElevationRequired(true);
    b->SetModalResult(100);
    return td.Execute() == 100;
}

// A folder or file that only the administrator can change: owned by root,
// not writable by group or others. A world-writable folder with the sticky
// bit (/tmp) protects the root-owned entries in it.
bool onlyRootCanChange(const QFileInfo& fi, bool entryOwnedByRoot)
{
    if (fi.ownerId() != 0)
        return false;
    const QFile::Permissions p = fi.permissions();
    if (!(p & (QFile::WriteGroup | QFile::WriteOther)))
        return true;
    // QFileInfo reports no sticky bit, so lstat reads st_mode for it; lstat looks at the entry
    // itself, not at a link's target.
    struct stat st { };
    return fi.isDir() && entryOwnedByRoot && ::lstat(QFile::encodeName(fi.absoluteFilePath()).constData(), &st) == 0
        && (st.st_mode & S_ISVTX);
}

QString g_refusal;

} // namespace

QString ProductKey()
{
    return QStringLiteral("NVXBlattwerk");
}

QString DownloadProgram()
{
    const QString shared = nvx::GetMakerProgramFolder() + QLatin1String(kDownloadFile);
    if (QFileInfo::exists(shared))
        return shared;
    return ProgramFolder() + QLatin1String(kDownloadFile);
}

QString PendingDownloadProgram()
{
    return DownloadProgram() + QLatin1String(kPendingSuffix);
}

QString ProgramFolder()
{
    return QCoreApplication::applicationDirPath() + '/';
}

QString NoticeSocket()
{
    return g_noticeSocket;
}

void SetNoticeSocket(const QString& name)
{
    g_noticeSocket = name;
}

QStringList SilentCheckArguments(const QString& noticeSocket)
{
    return {ProductKey(), ProgramFolder(), QStringLiteral("-B"), noticeSocket};
}

QStringList InteractiveArguments()
{
    return {ProductKey(), ProgramFolder()};
}

QString RefusalAsAdministrator(const QString& program)
{
    // A caller that is not root gets an empty refusal and no check.
    if (geteuid() != 0)
        return {};
    // The real file, with every link resolved: that one is started.
    QFileInfo fi(QFileInfo(program).canonicalFilePath());
    // A path that does not resolve gives an empty refusal.
    if (!fi.exists())
        return {};
    // ownedByRoot tells each folder whether the entry checked just below it belongs to root; for
    // the program itself it starts as true. For a program in /opt/x the checks run over the file,
    // /opt/x, /opt and /, where the loop ends.
    bool ownedByRoot = true;
    // The program itself, then every folder up to the root folder.
    for (;;) {
        if (!onlyRootCanChange(fi, ownedByRoot))
            return QStringLiteral("Das Download-Programm wird nicht mit Administratorrechten gestartet, weil %1 "
                                  "auch von anderen Benutzern geändert werden kann.")
                .arg(QDir::toNativeSeparators(fi.absoluteFilePath()));
        ownedByRoot = fi.ownerId() == 0;
        if (fi.isRoot())
            return {};
        fi = QFileInfo(fi.absolutePath());
    }
}

QString LastRefusal()
{
    return g_refusal;
}

// errno is left set for the caller: ENOENT or EACCES when the file is missing or not executable,
// EPERM with the reason in g_refusal when root refuses, and ENOEXEC when startDetached fails
// without setting errno. The canonical path is started, the same file the root check examined,
// with the program's folder as working directory.
bool StartDownloadProgram(const QStringList& arguments)
{
    const QString program = DownloadProgram();
    const QFileInfo fi(program);
    g_refusal.clear();
    if (!fi.isFile() || !fi.isExecutable()) {
        errno = fi.exists() ? EACCES : ENOENT;
        return false;
    }
    g_refusal = RefusalAsAdministrator(program);
    if (!g_refusal.isEmpty()) {
        errno = EPERM;
        return false;
    }
    errno = 0;
    if (QProcess::startDetached(fi.canonicalFilePath(), arguments, fi.absolutePath()))
        return true;
    if (errno == 0)
        errno = ENOEXEC;
    return false;
}

bool SilentCheck(double& lastUpdateCheck, const QString& noticeSocket, QWidget* owner)
{
    ReplaceDownloadProgram(owner);
    const double today = nvx::ToDateTime(nvx::Today());
    if (std::trunc(today - lastUpdateCheck) <= 10)
        return false;
    StartDownloadProgram(SilentCheckArguments(noticeSocket));
    lastUpdateCheck = today;
    return true;
}

bool InteractiveUpdate()
{
    if (StartDownloadProgram(InteractiveArguments()))
        return true;
    // A refusal under root is shown as it stands; otherwise the system's error text.
    const QString reason = g_refusal.isEmpty() ? nvx::LastSystemErrorText() : g_refusal;
    nvx::ShowError(QStringLiteral("Fehler beim Ausführen der Download-Software.\r\n") + reason);
    return false;
}

void ReplaceDownloadProgram(QWidget* owner)
{
    const QString program = DownloadProgram();
    // What counts is whether the program's folder can be written, not the file.
    ReplaceDownloadProgram(owner, QFileInfo(QFileInfo(program).absolutePath()).isWritable());
}

void ReplaceDownloadProgram(QWidget* owner, bool folderWritable)
{
    const QString program = DownloadProgram();
    const QString pending = PendingDownloadProgram();
    if (!QFileInfo::exists(pending))
        return;
    // As administrator, a copy that another user could have placed is never put in place.
    if (!RefusalAsAdministrator(pending).isEmpty())
        return;
    if (folderWritable) {
        replaceDirectly(program, pending);
        return;
    }
    if (!askToReplace())
        return;
    // The folder belongs to the administrator: move the copy in with the user's consent.
    const QStringList arguments = {QStringLiteral("-f"), QStringLiteral("--"), pending, program};
    // -f replaces without asking, and -- keeps a path that begins with a dash from being read as
    // an option; the move runs in the program's folder.
    if (!nvx::RunElevated(owner, QStringLiteral("/bin/mv"), arguments, 1, QFileInfo(program).absolutePath()))
        nvx::ShowError(QStringLiteral("Das Update-Programm konnte nicht ersetzt werden.\r\n")
                       + nvx::LastSystemErrorText());
}

QString UpdateNoticeText(int releaseDay)
{
    const QString day = nvx::DateToStr(nvx::DateOf(releaseDay));
    // The lines are separated by \r, with an empty line after the first by \r\r; the day is
    // formatted by DateToStr.
    return QStringLiteral("Für %1 liegt eine neue Version vom %2 im Internet vor.").arg(nvx::TApplication::Title(), day)
        + QStringLiteral("\r\r")
        + QStringLiteral("Sie können diese über den Menüpunkt \"Hilfe | Blattwerk aktualisieren\" oder über")
        + QStringLiteral("\r") + QStringLiteral("die Internetseite %1 herunterladen.").arg(QStringLiteral(BLW_WEBSITE));
}

bool HandleNoticeMessage(const QString& line)
{
    bool ok = false;
    // Only a whole number, after trimming, that DateOf accepts as a day goes on; anything else
    // returns false and posts nothing.
    const int day = line.trimmed().toInt(&ok);
    if (!ok)
        return false;
    try {
        nvx::DateOf(day);
    } catch (const std::exception&) {
        return false;
    }
    // The event goes through the event queue, so the notice is handled later from the event loop,
    // not inside the caller.
    QCoreApplication::postEvent(QCoreApplication::instance(), new nvx::TUpdateNoticeEvent(day));
    return true;
}

} // namespace updatelauncher
