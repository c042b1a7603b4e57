#include "databasefile.h"

#include "nvxibdb.h"
#include "support/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nvx {

namespace {

const QString kTemporaryMark = QStringLiteral(".blattwerk-neu-");
constexpr int kRandomLength = 6;

QString temporaryPrefix(const QString& databaseFile)
{
    return QLatin1Char('.') + QFileInfo(databaseFile).fileName() + kTemporaryMark;
}

QString randomLetters()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString s;
    for (int i = 0; i < kRandomLength; ++i)
        s += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return s;
}

// Removes path when it is a regular file of this user that no engine has
// open: an engine holds a lock on every database file it opened, so a lock
// of our own proves that nobody is building the database right now.
bool removeIfUnused(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st { };
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(native.constData()) == 0;
    ::close(fd);
    return removed;
}

// Makes a rename in folder survive a crash of the machine.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool IsLocalDatabaseName(const QString& name)
{
    try {
        return SplitDatabaseName(name).Protocol == TProtocol::Local;
    } catch (const ENVXDBError&) {
        return false; // a named-pipe name without a path is no file either
    }
}

QString AbsoluteDatabaseName(const QString& name, const QString& baseFolder)
{
    if (name.isEmpty() || !IsLocalDatabaseName(name))
        return name;
    QString path = name;
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    const QString base = baseFolder.isEmpty() ? GetDataFolder() : baseFolder;
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}

QString NewTemporaryDatabaseName(const QString& databaseFile)
{
    const QFileInfo target(databaseFile);
    const QString stem = target.absolutePath() + QLatin1Char('/') + temporaryPrefix(databaseFile);
    for (;;) {
        const QString candidate = stem + randomLetters();
        if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

bool IsTemporaryDatabaseName(const QString& fileName, const QString& databaseFile)
{
    const QString name = QFileInfo(fileName).fileName();
    const QString prefix = temporaryPrefix(databaseFile);
    if (!name.startsWith(prefix) || name.size() != prefix.size() + kRandomLength)
        return false;
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z0-9]+$"));
    return letters.match(name.mid(prefix.size())).hasMatch();
}

int RemoveLeftoverTemporaryDatabases(const QString& databaseFile)
{
    if (!IsLocalDatabaseName(databaseFile))
        return 0;
    const QFileInfo target(databaseFile);
    const QDir folder(target.absolutePath());
    int removed = 0;
    const QStringList candidates = folder.entryList({temporaryPrefix(databaseFile) + QLatin1Char('*')},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates)
        if (IsTemporaryDatabaseName(name, databaseFile) && removeIfUnused(folder.filePath(name)))
            ++removed;
    return removed;
}

bool MoveDatabaseIntoPlace(const QString& temporaryFile, const QString& databaseFile)
{
    // Never replaces a file, not even one that appeared a moment ago
    // (QFile::rename would copy over it when the rename is refused).
    const QByteArray from = QFile::encodeName(temporaryFile);
    const QByteArray to = QFile::encodeName(databaseFile);
    bool moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
    if (!moved && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without that kind of rename: a second link fails on
        // an existing name just the same.
        moved = ::link(from.constData(), to.constData()) == 0;
        if (moved)
            ::unlink(from.constData());
    }
    if (moved)
        syncFolder(QFileInfo(databaseFile).absolutePath());
    return moved;
}

} // namespace nvx
