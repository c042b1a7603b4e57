#include "sharedengine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace nvx {

namespace {

const char* const kConfig = "# Made by Blattwerk: processes share embedded database files.\n"
                            "ServerMode = SuperClassic\n";

bool writeIfChanged(const QString& fileName, const QByteArray& content)
{
    QFile current(fileName);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return true;
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

bool linkTo(const QString& target, const QString& link)
{
    const QFileInfo info(link);
    if (info.isSymLink() && info.symLinkTarget() == target)
        return true;
    QFile::remove(link);
    return QFile::link(target, link) || QFileInfo(link).symLinkTarget() == target;
}

// The engine refuses a character set module that is a link: a copy,
// renewed when the system's one changes.
bool copyIfChanged(const QString& source, const QString& target)
{
    const QFileInfo from(source);
    const QFileInfo to(target);
    if (to.exists() && to.size() == from.size() && to.lastModified() >= from.lastModified())
        return true;
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    return QFile::copy(source, part) && (QFile::remove(target) || !QFile::exists(target)) && QFile::rename(part, target);
}

bool makeRoot(const QString& system, const QString& root)
{
    if (!QDir().mkpath(root + QStringLiteral("/intl")))
        return false;
    for (const char* name : {"firebird.msg", "plugins", "lib", "UDF", "plugins.conf", "fbtrace.conf"}) {
        const QString entry = QString::fromLatin1(name);
        if (QFileInfo::exists(system + u'/' + entry) && !linkTo(system + u'/' + entry, root + u'/' + entry))
            return false;
    }
    for (const char* name : {"libfbintl.so", "fbintl.conf"}) {
        const QString entry = QStringLiteral("/intl/") + QString::fromLatin1(name);
        if (QFileInfo::exists(system + entry) && !copyIfChanged(system + entry, root + entry))
            return false;
    }
    return writeIfChanged(root + QStringLiteral("/firebird.conf"), kConfig);
}

} // namespace

QString SystemFirebirdRoot()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                            "/usr/lib/firebird/3.0", "/opt/firebird"}) {
        const QString root = QString::fromLatin1(dir);
        if (QFileInfo::exists(root + QStringLiteral("/plugins")) && QFileInfo::exists(root + QStringLiteral("/firebird.msg")))
            return root;
    }
    return {};
}

QString UseSharedEmbeddedEngine()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD"))
        return {};
    const QString system = SystemFirebirdRoot();
    if (system.isEmpty())
        return {};
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString root = base + QStringLiteral("/nvx-blattwerk-firebird");
    if (!makeRoot(system, root))
        return {};
    qputenv("FIREBIRD", QFile::encodeName(root));
    return root;
}

} // namespace nvx
