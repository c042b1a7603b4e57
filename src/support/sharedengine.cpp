#include "sharedengine.h"

#include "privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nvx {

namespace {

// SuperClassic: processes share a database file through the lock manager.
// DeadlockTimeout: how long a process waits on a lock before it looks
// whether the holder still lives; a process that died holding the database
// then stops the others for one second instead of ten.
const char* const kConfig = "# Made by Blattwerk: processes share embedded database files.\n"
                            "ServerMode = SuperClassic\n"
                            "DeadlockTimeout = 1\n";

// Entries of the root that are links to the system's root; the character
// set module is copied (the engine refuses a link there).
const char* const kLinked[] = {"firebird.msg", "plugins", "lib", "UDF", "plugins.conf", "fbtrace.conf"};
const char* const kCopied[] = {"libfbintl.so", "fbintl.conf"};

QString entry(const char* name)
{
    return QString::fromLatin1(name);
}

bool ownRegularFile(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool sameFile(const QString& ours, const QString& system)
{
    if (!ownRegularFile(ours))
        return false;
    QFile a(ours);
    QFile b(system);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!b.atEnd()) {
        if (a.read(1 << 16) != b.read(1 << 16))
            return false;
    }
    return true;
}

bool linksTo(const QString& link, const QString& target)
{
    const QByteArray name = QFile::encodeName(link);
    char buffer[4096];
    const ssize_t n = ::readlink(name.constData(), buffer, sizeof buffer);
    struct stat st { };
    return n > 0 && QFile::decodeName(QByteArray(buffer, int(n))) == target && ::lstat(name.constData(), &st) == 0
        && st.st_uid == ::geteuid();
}

QStringList expectedEntries(const QString& system, const char* const* names, std::size_t count, const QString& sub)
{
    QStringList list;
    for (std::size_t i = 0; i < count; ++i) {
        if (QFileInfo::exists(system + sub + u'/' + entry(names[i])))
            list << entry(names[i]);
    }
    list.sort();
    return list;
}

QStringList entriesOf(const QString& dir)
{
    QStringList list = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    list.sort();
    return list;
}

// A root made by us from the system's files, exactly: nothing more in it,
// every link pointing at the system's entry of the same name, every copy
// equal in content to the system's file.
bool isCompleteRoot(const QString& root, const QString& system)
{
    QStringList top = expectedEntries(system, kLinked, std::size(kLinked), {});
    top << QStringLiteral("firebird.conf") << QStringLiteral("intl");
    top.sort();
    const QString intl = root + QStringLiteral("/intl");
    if (!IsSafeFolder(root) || entriesOf(root) != top || !IsSafeFolder(intl)
        || entriesOf(intl) != expectedEntries(system, kCopied, std::size(kCopied), QStringLiteral("/intl")))
        return false;
    if (!ownRegularFile(root + QStringLiteral("/firebird.conf"))
        || contentOf(root + QStringLiteral("/firebird.conf")) != kConfig)
        return false;
    for (const char* name : kLinked) {
        if (QFileInfo::exists(system + u'/' + entry(name))
            && !linksTo(root + u'/' + entry(name), system + u'/' + entry(name)))
            return false;
    }
    for (const char* name : kCopied) {
        const QString sub = QStringLiteral("/intl/") + entry(name);
        if (QFileInfo::exists(system + sub) && !sameFile(root + sub, system + sub))
            return false;
    }
    return true;
}

bool writeNew(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(content) == content.size()
        && file.flush();
}

// Fills a fresh, empty folder of ours.
bool fillRoot(const QString& dir, const QString& system)
{
    if (::mkdir(QFile::encodeName(dir + QStringLiteral("/intl")).constData(), 0700) != 0)
        return false;
    for (const char* name : kLinked) {
        const QString target = system + u'/' + entry(name);
        if (QFileInfo::exists(target) && !QFile::link(target, dir + u'/' + entry(name)))
            return false;
    }
    for (const char* name : kCopied) {
        const QString sub = QStringLiteral("/intl/") + entry(name);
        if (QFileInfo::exists(system + sub) && !writeNew(dir + sub, contentOf(system + sub)))
            return false;
    }
    return writeNew(dir + QStringLiteral("/firebird.conf"), kConfig);
}

// Puts the complete folder made aside in place of the root in one step:
// a process that reads the root sees the old one or the new one, never a
// half-made one. Processes starting together each make their own and the
// first in place wins.
bool putInPlace(const QString& made, const QString& root)
{
    const QByteArray from = QFile::encodeName(made);
    const QByteArray to = QFile::encodeName(root);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    // The root there is not as it must be: exchange it for ours, then
    // remove it (under its new name, the folder made aside).
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0;
}

bool makeRoot(const QString& folder, const QString& system, QString* why)
{
    const QString root = folder + QStringLiteral("/firebird");
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (isCompleteRoot(root, system))
            return true;
        QByteArray templ = QFile::encodeName(folder + QStringLiteral("/firebird.neu-XXXXXX"));
        if (!::mkdtemp(templ.data())) {
            *why = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        const QString made = QFile::decodeName(templ);
        const bool filled = fillRoot(made, system);
        const bool placed = filled && putInPlace(made, root);
        const int placeError = errno;
        QDir(made).removeRecursively();
        if (!filled) {
            *why = QStringLiteral("%1 lässt sich nicht füllen").arg(made);
            return false;
        }
        if (!placed && placeError != ENOTEMPTY && placeError != EEXIST) {
            *why = QStringLiteral("%1: %2").arg(root, QString::fromLocal8Bit(std::strerror(placeError)));
            return false;
        }
    }
    *why = QStringLiteral("%1 wird ständig von einem anderen Prozess geändert").arg(root);
    return false;
}

QString usableFolder(const QString& folder, const QString& system, QString* why)
{
    QString lockWhy;
    if (folder.isEmpty() || !makeRoot(folder, system, why))
        return {};
    if (!MakeOwnerOnlyFolder(folder + QStringLiteral("/firebird-lock"), &lockWhy)) {
        *why = lockWhy;
        return {};
    }
    return folder;
}

// A folder of this process alone, when the user's private folder fails.
QString freshFolder()
{
    QByteArray templ = QFile::encodeName(QDir::tempPath() + QStringLiteral("/blattwerk-XXXXXX"));
    return ::mkdtemp(templ.data()) ? QFile::decodeName(templ) : QString();
}

} // namespace

QString SystemFirebirdRoot()
{
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                            "/usr/lib/firebird/3.0", "/opt/firebird"}) {
        const QString root = QString::fromLatin1(dir);
        if (QFileInfo::exists(root + QStringLiteral("/plugins"))
            && QFileInfo::exists(root + QStringLiteral("/firebird.msg")))
            return root;
    }
    return {};
}

SharedEngine UseSharedEmbeddedEngine()
{
    SharedEngine engine;
    if (!qEnvironmentVariableIsEmpty("FIREBIRD"))
        return engine;
    const QString system = SystemFirebirdRoot();
    if (system.isEmpty())
        return engine;
    const PrivateFolder& privateFolder = UserPrivateFolder();
    QStringList said;
    if (!privateFolder.warning.isEmpty())
        said << privateFolder.warning;
    QString why;
    QString folder = usableFolder(privateFolder.path, system, &why);
    if (folder.isEmpty() && !privateFolder.path.isEmpty()) {
        said << QStringLiteral("Die Einstellungen der Datenbank-Engine lassen sich in %1 nicht anlegen (%2).")
                    .arg(privateFolder.path, why);
        folder = usableFolder(freshFolder(), system, &why);
        if (!folder.isEmpty())
            said << QStringLiteral("Blattwerk verwendet stattdessen %1.").arg(folder);
    }
    if (folder.isEmpty()) {
        said << QStringLiteral("Ohne eigene Einstellungen kann jeweils nur ein Programm eine Datenbankdatei öffnen.");
    } else {
        engine.root = folder + QStringLiteral("/firebird");
        engine.lockFolder = folder + QStringLiteral("/firebird-lock");
        qputenv("FIREBIRD", QFile::encodeName(engine.root));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(engine.lockFolder));
    }
    engine.message = said.join(u' ');
    return engine;
}

void ReportSharedEngineProblem(const SharedEngine& engine)
{
    if (!engine.message.isEmpty())
        std::fprintf(stderr, "%s\n", engine.message.toLocal8Bit().constData());
}

} // namespace nvx
