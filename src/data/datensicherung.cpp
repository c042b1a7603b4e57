/*
 * Backs up and restores a database through the engine's service calls, and turns every failure
 * into an Exception. The German message names both files and adds the reason after a '\r'. A
 * server's name is passed straight on with the server's own paths. A local name is worked on under
 * a random name beside the final file. The backup is renamed over its target only when complete,
 * while the restore is linked to a name that must still be free.
 */
#include "datensicherung.h"

#include "support/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace nvx {

namespace {

bool isLocal(const TDatabaseNameParts& parts)
{
    return parts.Protocol == TProtocol::Local;
}

fb::ServiceTarget targetOf(const TDatabaseNameParts& parts, const TDBCredentials& credentials)
{
    // For a local name the server stays empty. User and password are passed either way.
    return {isLocal(parts) ? QString() : parts.Server, credentials.UserName, credentials.Password};
}

QString randomNameBeside(const QString& file)
{
    // The generated value becomes eight hex digits padded with zeros. For example, 0x1f turns
    // "Sicherung.fbk" into "Sicherung.fbk.0000001f.tmp".
    return file + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// A name beside file that does not exist yet.
QString temporaryNameBeside(const QString& file)
{
    // Only a free name is chosen here. No file is created, so making it is left to the restore
    // that is given the name.
    for (;;) {
        const QString name = randomNameBeside(file);
        if (!QFileInfo::exists(name))
            return name;
    }
}

// An empty file beside file, made by us and readable by its owner only: a
// backup holds all of the user's data, and the engine writes into the file
// it finds without changing its mode.
QString ownerOnlyFileBeside(const QString& file)
{
    for (;;) {
        const QString name = randomNameBeside(file);
        // O_EXCL makes the open fail when the name exists, so an existing file or link is never
        // taken over. EEXIST just draws another name, and any other error ends the search with the
        // system's text.
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            throw Exception(QString::fromLocal8Bit(std::strerror(errno)));
    }
}

QString failure(const QString& what, const std::exception& e)
{
    const QString reason = ExceptionMessage(e);
    // An empty reason leaves the general sentence alone, without a trailing '\r'.
    return reason.isEmpty() ? what : what + QLatin1Char('\r') + reason;
}

} // namespace

void BackupDatabase(const QString& databaseName, const TDBCredentials& credentials, const QString& backupFile,
                    const fb::ServiceOutput& output)
{
    const TDatabaseNameParts parts = SplitDatabaseName(databaseName);
    const QString what = QStringLiteral(
                             "Die Datensicherung der Datenbank \"%1\" in die Datei \"%2\" ist fehlgeschlagen.")
                             .arg(databaseName, backupFile);
    if (!isLocal(parts)) {
        try {
            fb::BackupDatabase(targetOf(parts, credentials), parts.Path, backupFile, output);
        } catch (const std::exception& e) {
            throw Exception(failure(what, e));
        }
        return;
    }

    const QString target = QFileInfo(backupFile).absoluteFilePath();
    const QFileInfo folder(QFileInfo(target).absolutePath());
    // The folder is checked before the engine starts, so an unwritable folder gets its own message
    // rather than the engine's.
    if (!folder.isDir() || !folder.isWritable())
        throw Exception(what
                        + QStringLiteral("\rIn den Ordner \"%1\" kann nicht geschrieben werden.")
                              .arg(QDir::toNativeSeparators(folder.filePath())));
    QString part;
    try {
        part = ownerOnlyFileBeside(target);
        fb::BackupDatabase(targetOf(parts, credentials), parts.Path, part, output);
    } catch (const std::exception& e) {
        // The partial file is removed on any failure, so no half-written backup stays beside the
        // target.
        QFile::remove(part);
        throw Exception(failure(what, e));
    }
    // std::rename replaces an earlier backup of that name in one step. Any reader then sees either
    // the old file or the complete new one, never a partial one.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        throw Exception(what + QLatin1Char('\r') + reason);
    }
}

void RestoreDatabase(const QString& backupFile, const QString& newDatabaseName, const TDBCredentials& credentials,
                     const fb::ServiceOutput& output)
{
    const TDatabaseNameParts parts = SplitDatabaseName(newDatabaseName);
    const QString what = QStringLiteral("Die Datensicherung \"%1\" konnte nicht in die neue Datenbank \"%2\" "
                                        "zurückgespielt werden.")
                             .arg(backupFile, newDatabaseName);
    if (!isLocal(parts)) {
        try {
            fb::RestoreDatabase(targetOf(parts, credentials), backupFile, parts.Path, output);
        } catch (const std::exception& e) {
            throw Exception(failure(what, e));
        }
        return;
    }

    const QString exists = QStringLiteral("\rDie Datei gibt es schon; eine Datensicherung wird nur in eine neue Datei "
                                          "zurückgespielt.");
    if (!QFileInfo(backupFile).isFile())
        throw Exception(what + QStringLiteral("\rDie Datensicherung wurde nicht gefunden."));
    const QString target = QFileInfo(parts.Path).absoluteFilePath();
    // This early check spares a restore that could never be put in place. The link below still
    // refuses a file that appears meanwhile.
    if (QFileInfo::exists(target))
        throw Exception(what + exists);
    // Restored under a temporary name and linked to its own name when
    // complete: a broken restore never lies under that name, and a file
    // that appeared there meanwhile is not replaced.
    const QString part = temporaryNameBeside(target);
    try {
        fb::RestoreDatabase(targetOf(parts, credentials), backupFile, part, output);
    } catch (const std::exception& e) {
        QFile::remove(part);
        throw Exception(failure(what, e));
    }
    const QByteArray from = QFile::encodeName(part);
    // link fails with EEXIST on an existing name. That case gets the same text as the check above,
    // and any other error gets the system's text.
    if (::link(from.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        QFile::remove(part);
        throw Exception(
            what + (error == EEXIST ? exists : QLatin1Char('\r') + QString::fromLocal8Bit(std::strerror(error))));
    }
    ::unlink(from.constData());
}

} // namespace nvx
