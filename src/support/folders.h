#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class QTemporaryFile;
class QWidget;

namespace nvx {

// The maker's shared folders, each with a trailing "/", created when missing
// ("Das Verzeichnis %s konnte nicht angelegt werden." when that fails).
// Data: the generic data location + "NVX-Software/" (+ "Daten/").
// Programs: /opt/NVX-Software/ when it exists, else ~/.local/lib/NVX-Software/.
QString GetMakerDataFolder();
QString GetDataFolder();
QString GetMakerProgramFolder();

// Version information. For the running program (or a file name equal to
// it) the values come from the build; other files carry none.
QString GetFileVersionString(const QString& fileName, int parts);
QString GetVersionInfoValue(const QString& fileName, const QString& key);
QString GetAppVersionInfoValue(const QString& key);
QString GetSystemName();

// A new file "~XXXXXX<extension>" in the user's temporary folder, with a
// name nobody can guess, created exclusively (never through a link, never
// a file another user placed there) and readable by its owner only; open
// for writing. It stays when the object goes: the caller removes it.
// Throws nvx::Exception when the folder takes no file.
std::unique_ptr<QTemporaryFile> CreateTempFile(const QString& extension);
// CreateTempFile, closed at once: the name of a new empty file of the
// caller's own, which the caller writes and removes.
QString MakeTempFileName(const QString& extension);
// Shifts the numbered backups base1.ext, base2.ext, ... and renames the file to backup 1.
void RotateBackups(const QString& fileName, int count);

// Process functions. RunProgram returns the process id, 0 on failure.
qint64 RunProgram(const QString& commandLine, int windowMode);
// The parameters are split like a shell's words; the second form passes
// the arguments unchanged. Consent comes from pkexec, by its full path.
bool RunElevated(QWidget* owner, const QString& program, const QString& parameters, int windowMode,
                 const QString& folder);
bool RunElevated(QWidget* owner, const QString& program, const QStringList& arguments, int windowMode,
                 const QString& folder);
// The program that asks for consent and runs another with administrator
// rights: the first of the system's fixed places, never looked up in PATH;
// empty when there is none.
QString ElevationProgram();
bool IsElevated();
bool IsVistaOrLater();
// The superuser, or a process with the capability to override file
// permissions; membership in an administrators' group does not count.
bool IsAdministrator();
QString SystemErrorText(int code);
QString LastSystemErrorText();
void ProcessPaintMessages();

} // namespace nvx
