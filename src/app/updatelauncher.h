#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// The program's side of the separate download program that finds and
// installs new versions: where it lies, the silent check at most every
// eleven days, the interactive update, putting a newer copy of the download
// program in place, and the notice it sends back about a new version.
namespace updatelauncher {

// "NVXBlattwerk": names the product to the download program.
QString ProductKey();
// The companion-program folder + "Download"; when there is none, the
// folder of the running program + "Download".
QString DownloadProgram();
// The newer copy the download program left behind: "Download.$$$".
QString PendingDownloadProgram();
// The folder of the running program, with a trailing "/".
QString ProgramFolder();

// Arguments of the two starts. The silent check names the local socket of
// the running program, through which the download program sends the
// release day of a new version.
QStringList SilentCheckArguments(const QString& noticeSocket);
QStringList InteractiveArguments();

// The local socket of the running program that the silent check names
// (empty until start-up has set it).
QString NoticeSocket();
void SetNoticeSocket(const QString& name);

// Starts the download program without waiting for it; false (errno set)
// when it could not be started. The administrator never starts a program
// that another user could have changed: LastRefusal then says why.
bool StartDownloadProgram(const QStringList& arguments);
QString LastRefusal();
// Empty when the process is no administrator's or only the administrator
// can change the file and every folder above it; otherwise the German
// reason not to run or take it with administrator rights.
QString RefusalAsAdministrator(const QString& file);

// The check when the update timer fires: puts a pending copy in place,
// then starts the download program when more than ten whole days have
// passed since lastUpdateCheck, and moves lastUpdateCheck to today
// (whether or not the start worked). Returns whether it tried a start.
bool SilentCheck(double& lastUpdateCheck, const QString& noticeSocket, QWidget* owner);

// "Programupdate": starts the download program; true when it runs (the
// caller then closes the program), otherwise the error is shown.
bool InteractiveUpdate();

// Puts the pending copy in place of the download program: directly when
// its folder is writable, otherwise with the user's consent through the
// system's elevation. Nothing happens without a pending copy.
void ReplaceDownloadProgram(QWidget* owner);
void ReplaceDownloadProgram(QWidget* owner, bool folderWritable);

// The text of the notice about a new version released on this day
// (days since 30.12.1899).
QString UpdateNoticeText(int releaseDay);
// A line that came through the program's local socket: a day number is
// an update notice (posted to the application); false for anything else.
bool HandleNoticeMessage(const QString& line);

} // namespace updatelauncher
