#include "privatefolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace nvx {

namespace {

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// A folder on the way to a private folder: root's or ours; others may
// write into it only when the sticky bit keeps them from our entries.
bool safeOnTheWay(const QByteArray& path, QString* why)
{
    struct stat st { };
    if (::stat(path.constData(), &st) != 0)
        return fail(why, QStringLiteral("%1: %2").arg(QFile::decodeName(path), errnoText()));
    if (!S_ISDIR(st.st_mode))
        return fail(why, QStringLiteral("%1 ist kein Ordner").arg(QFile::decodeName(path)));
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return fail(why, QStringLiteral("%1 gehört einem anderen Benutzer").arg(QFile::decodeName(path)));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
        return fail(why, QStringLiteral("%1 ist für andere Benutzer beschreibbar").arg(QFile::decodeName(path)));
    return true;
}

// Every folder from / down to dir (links resolved) is safe on the way.
bool safeWay(const QString& dir, QString* why)
{
    char* real = ::realpath(QFile::encodeName(dir).constData(), nullptr);
    if (!real)
        return fail(why, QStringLiteral("%1: %2").arg(dir, errnoText()));
    const QByteArray path(real);
    std::free(real);
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end == path.size() || path.at(end) == '/') {
            if (!safeOnTheWay(path.left(std::max<qsizetype>(end, 1)), why))
                return false;
        }
    }
    return true;
}

QString parentOf(const QString& dir)
{
    QString parent = QDir::cleanPath(dir);
    parent.truncate(parent.lastIndexOf(u'/'));
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

// dir itself, not followed: a real folder of ours that nobody else can
// change or read.
bool ownerOnly(const QString& dir, QString* why)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return fail(why, QStringLiteral("%1: %2").arg(dir, errnoText()));
    if (!S_ISDIR(st.st_mode))
        return fail(why, QStringLiteral("%1 ist kein Ordner").arg(dir));
    if (st.st_uid != ::geteuid())
        return fail(why, QStringLiteral("%1 gehört einem anderen Benutzer").arg(dir));
    if (st.st_mode & (S_IRWXG | S_IRWXO))
        return fail(why, QStringLiteral("%1 ist auch für andere Benutzer zugänglich").arg(dir));
    return true;
}

QString runtimeBase(bool* fromEnvironment)
{
    const QString set = qEnvironmentVariable("XDG_RUNTIME_DIR");
    *fromEnvironment = !set.isEmpty();
    if (!set.isEmpty())
        return set;
    // Without the variable (cron, su, ssh): the session's folder when the
    // user has one, so that those processes share the desktop's engine.
    const QString session = QStringLiteral("/run/user/%1").arg(::geteuid());
    return QFileInfo::exists(session) ? session : QString();
}

// A fresh folder only this process knows: mkdtemp makes it ours with 0700.
QString freshTemporaryFolder(QString* why)
{
    const QString temp = QDir::tempPath();
    if (!safeWay(temp, why))
        return {};
    QByteArray templ = QFile::encodeName(temp + QStringLiteral("/blattwerk-XXXXXX"));
    if (!::mkdtemp(templ.data())) {
        fail(why, QStringLiteral("%1: %2").arg(temp, errnoText()));
        return {};
    }
    const QString dir = QFile::decodeName(templ);
    return ownerOnly(dir, why) ? dir : QString();
}

PrivateFolder findPrivateFolder()
{
    PrivateFolder found;
    QStringList passed;
    QString why;
    bool fromEnvironment = false;
    const QString runtime = runtimeBase(&fromEnvironment);
    if (!runtime.isEmpty()) {
        const QString dir = runtime + QStringLiteral("/blattwerk");
        if (MakeOwnerOnlyFolder(dir, &why)) {
            found.path = dir;
            return found;
        }
        if (fromEnvironment)
            passed << QStringLiteral("Der Laufzeitordner %1 ist nicht nutzbar (%2).").arg(runtime, why);
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) {
        const QString dir = cache + QStringLiteral("/blattwerk");
        if ((QFileInfo::exists(cache) || ::mkdir(QFile::encodeName(cache).constData(), 0700) == 0)
            && MakeOwnerOnlyFolder(dir, &why)) {
            found.path = dir;
        }
    }
    if (found.path.isEmpty())
        found.path = freshTemporaryFolder(&why);
    if (found.path.isEmpty())
        passed << QStringLiteral("Es ließ sich kein eigener Ordner für Blattwerk anlegen (%1).").arg(why);
    else if (!passed.isEmpty())
        passed << QStringLiteral("Blattwerk verwendet stattdessen %1.").arg(found.path);
    found.warning = passed.join(u' ');
    return found;
}

} // namespace

bool IsSafeFolder(const QString& dir, QString* why)
{
    return safeWay(parentOf(dir), why) && ownerOnly(dir, why);
}

bool MakeOwnerOnlyFolder(const QString& dir, QString* why)
{
    if (!safeWay(parentOf(dir), why))
        return false;
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        return fail(why, QStringLiteral("%1: %2").arg(dir, errnoText()));
    // An existing folder is taken only as it must be: a folder that others
    // could reach may hold what they put there, so it is not repaired.
    return ownerOnly(dir, why);
}

const PrivateFolder& UserPrivateFolder()
{
    static const PrivateFolder folder = findPrivateFolder();
    return folder;
}

} // namespace nvx
