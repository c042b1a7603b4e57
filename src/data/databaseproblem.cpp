#include "databaseproblem.h"

#include "databasefile.h"
#include "nvxibdb.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <ibase.h>
#include <unistd.h>

namespace nvx {

namespace {

// The folder of the file, on the server for a server's name.
QString folderOf(const QString& databaseName)
{
    if (IsLocalDatabaseName(databaseName))
        return QFileInfo(databaseName).absolutePath();
    try {
        return QFileInfo(SplitDatabaseName(databaseName).Path).path();
    } catch (const ENVXDBError&) {
        return {};
    }
}

bool accessible(const QString& path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

// Why a new file cannot be made in the folder of a local database name;
// Other when it can.
TDatabaseProblem folderObstacle(const QString& databaseName)
{
    const QString folder = folderOf(databaseName);
    if (!QFileInfo(folder).isDir())
        return TDatabaseProblem::MissingFolder;
    if (!accessible(folder, W_OK | X_OK))
        return TDatabaseProblem::FolderReadOnly;
    return TDatabaseProblem::Other;
}

// The engine found no file of that name.
TDatabaseProblem missing(const QString& databaseName, bool local)
{
    if (!local)
        return TDatabaseProblem::Missing; // a server's folders cannot be looked at from here
    // A link pointing nowhere: creating the file would not replace it.
    if (QFileInfo(databaseName).isSymLink())
        return TDatabaseProblem::Other;
    const TDatabaseProblem obstacle = folderObstacle(databaseName);
    return obstacle == TDatabaseProblem::Other ? TDatabaseProblem::Missing : obstacle;
}

bool heldElsewhere(const fb::EFbClientError& e)
{
    // An engine in another process (a server, or a program whose embedded
    // engine runs in its exclusive mode) locks the file for itself; a
    // database shut down for maintenance belongs to its administrator.
    return e.HasCode(isc_already_opened) || e.HasCode(isc_lock_conflict) || e.HasCode(isc_lock_timeout)
        || e.HasCode(isc_obj_in_use) || e.HasCode(isc_shutdown);
}

} // namespace

TDatabaseProblem ClassifyOpenError(const fb::EFbClientError& e, const QString& databaseName)
{
    const bool local = IsLocalDatabaseName(databaseName);
    if (dynamic_cast<const fb::EFbFileInUse*>(&e))
        return TDatabaseProblem::OtherUser;
    if (heldElsewhere(e))
        return TDatabaseProblem::Held;
    if (e.HasCode(isc_bad_db_format) || e.HasCode(isc_wrong_ods) || e.HasCode(isc_io_read_err))
        return TDatabaseProblem::NotADatabase;
    // A file that may be read but not written: the engine says "no
    // permission for read-write access"; the same code also stands for
    // missing SQL rights, so the file itself decides.
    if (e.HasCode(isc_no_priv) && local && QFileInfo(databaseName).isFile() && !accessible(databaseName, R_OK | W_OK))
        return TDatabaseProblem::NoAccess;
    if (e.HasCode(isc_io_error)) {
        switch (e.OSError()) {
        case ENOENT:
            return missing(databaseName, local);
        case ENOTDIR:
            return TDatabaseProblem::MissingFolder;
        case EACCES:
        case EPERM:
            return TDatabaseProblem::NoAccess;
        case EISDIR:
            return TDatabaseProblem::NotADatabase;
        case 0:
            // A file too short to hold even the header page.
            if (local && QFileInfo(databaseName).isFile())
                return TDatabaseProblem::NotADatabase;
            // A server sends the reason as text only: a file it cannot open
            // is taken for a missing one, and a creation that fails then
            // says so once.
            if (!local && e.HasCode(isc_io_open_err))
                return TDatabaseProblem::Missing;
            break;
        default:
            break;
        }
    }
    return TDatabaseProblem::Other;
}

TDatabaseProblem CreationObstacle(const QString& databaseName)
{
    if (!IsLocalDatabaseName(databaseName))
        return TDatabaseProblem::Other;
    return folderObstacle(databaseName);
}

QString DatabaseProblemText(TDatabaseProblem problem, const QString& databaseName)
{
    const QString folder = folderOf(databaseName);
    switch (problem) {
    case TDatabaseProblem::Missing:
        return QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rJetzt erstellen?").arg(databaseName);
    case TDatabaseProblem::MissingFolder:
        return QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rDer Ordner \"%2\" existiert nicht.")
            .arg(databaseName, folder);
    case TDatabaseProblem::FolderReadOnly:
        return QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rIm Ordner \"%2\" dürfen Sie keine Dateien "
                              "anlegen, daher kann sie dort auch nicht erstellt werden.")
            .arg(databaseName, folder);
    case TDatabaseProblem::Held:
        return QStringLiteral("Die Datenbank \"%1\"\rwird gerade von einem anderen Programm exklusiv benutzt.\r"
                              "Beenden Sie das andere Programm und öffnen Sie die Datenbank dann erneut.")
            .arg(databaseName);
    case TDatabaseProblem::OtherUser:
        return QStringLiteral("Die Datenbank \"%1\"\rist gerade von einem anderen Benutzer geöffnet.\r"
                              "Eine Datenbankdatei ohne Server kann nur ein Benutzer zur Zeit verwenden. Um gemeinsam "
                              "mit einer Datenbank zu arbeiten, legen Sie sie auf einen Firebird-Server.")
            .arg(databaseName);
    case TDatabaseProblem::NoAccess:
        return QStringLiteral("Auf die Datenbank \"%1\"\rkann nicht zugegriffen werden: Es fehlt das Recht, die Datei "
                              "zu lesen und zu schreiben oder ihren Ordner zu öffnen.")
            .arg(databaseName);
    case TDatabaseProblem::NotADatabase:
        return QStringLiteral("Die Datei \"%1\"\rist keine Firebird-Datenbank oder sie ist beschädigt.")
            .arg(databaseName);
    case TDatabaseProblem::Other:
        break;
    }
    return QStringLiteral("Die Verbindung zur Datenbank \r\"%1\"\rkonnte nicht hergestellt werden. Stellen Sie sicher, "
                          "das der Datenbank-Server\rgestartet ist und überprüfen Sie die Angaben zu der Datenbank.")
        .arg(databaseName);
}

QString CreationProblemText(TDatabaseProblem problem, const QString& databaseName)
{
    const QString folder = folderOf(databaseName);
    switch (problem) {
    case TDatabaseProblem::MissingFolder:
        return QStringLiteral("\rDer Ordner \"%1\" existiert nicht.").arg(folder);
    case TDatabaseProblem::FolderReadOnly:
    case TDatabaseProblem::NoAccess:
        return QStringLiteral("\rIm Ordner \"%1\" dürfen Sie keine Dateien anlegen.").arg(folder);
    default:
        return {};
    }
}

QString DatabaseErrorDetails(const fb::EFbClientError& e)
{
    return QStringLiteral("SQL-Fehlernummer: %1\rDB-Fehlernummer: %2\r\r%3")
        .arg(e.SQLCode())
        .arg(qint64(e.IBErrorCode()))
        .arg(e.message());
}

} // namespace nvx
