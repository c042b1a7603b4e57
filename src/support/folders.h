#pragma once
#include <QString>
#include <QWidget>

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

// A new, not yet existing file name "~XXXXXX<extension>" in the temporary folder.
QString MakeTempFileName(const QString& extension);
// Shifts the numbered backups base1.ext, base2.ext, ... and renames the file to backup 1.
void RotateBackups(const QString& fileName, int count);

// Process functions. RunProgram returns the process id, 0 on failure.
qint64 RunProgram(const QString& commandLine, int windowMode);
bool RunElevated(QWidget* owner, const QString& program, const QString& parameters,
                 int windowMode, const QString& folder);
bool IsElevated();
bool IsVistaOrLater();
// The superuser, or a process with the capability to override file
// permissions; membership in an administrators' group does not count.
bool IsAdministrator();
QString SystemErrorText(int code);
QString LastSystemErrorText();
void ProcessPaintMessages();

} // namespace nvx
