/*
 * Marks an embedded database file in use with an open-file-description read lock of one byte far
 * beyond any real file end. The mark's offset is built from the effective user id and the identity
 * of the engine's lock folder. claim places its own mark, then probes the rest of the mark range
 * on both sides for a lock held through another open file description. If it finds none, the
 * descriptor stays open to hold the mark until release. Otherwise, the offset it found tells
 * whether a different user or the same user with another lock folder holds the file, and the
 * matching EFbFileInUse is thrown.
 */
#include "fbfileguard.h"

#include "data/fb/fb.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fb::detail {

namespace {

// Marks lie from 2^62 on: 2^20 bytes per user id, one byte per lock folder.
constexpr off_t kMarkBase = off_t(1) << 62;
constexpr int kFolderBits = 20;

off_t markOf(uid_t uid, const char* lockFolder)
{
    struct stat st { };
    std::uint64_t key = 0;
    if (::stat(lockFolder, &st) == 0)
        key = (std::uint64_t(st.st_dev) * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t(st.st_ino) * 0xC2B2AE3D27D4EB4Full);
    key ^= key >> 29;
    // With uid 1000 the mark is kMarkBase + 1000·2^20 + the key's low 20 bits. When stat fails the
    // key is 0, so the mark is kMarkBase + 1000·2^20.
    return kMarkBase + (off_t(uid) << kFolderBits) + off_t(key & ((1u << kFolderBits) - 1));
}

// The first mark of another kind in [start, start + length) (length 0: to
// the end); -1 when there is none.
off_t otherMark(int fd, off_t start, off_t length)
{
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    // The probe reports locks of other open file descriptions only; l_type F_UNLCK means no
    // conflict.
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK)
        return -1;
    return probe.l_start;
}

QString userName(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid))
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

} // namespace

bool IsEmbeddedFile(const QString& name)
{
    // An absolute path, or a non-empty name without a colon, is embedded. For example,
    // "/data/x.fdb" and "x.fdb" are embedded, while "host:/data/x.fdb" and "" are not.
    return name.startsWith(u'/') || (!name.isEmpty() && !name.contains(u':'));
}

void EmbeddedFileGuard::claim(const QString& fileName)
{
    release();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    const char* lockFolder = std::getenv("FIREBIRD_LOCK");
    const off_t mine = markOf(::geteuid(), lockFolder && *lockFolder ? lockFolder : "/tmp/firebird");
    struct flock mark { };
    mark.l_type = F_RDLCK;
    mark.l_whence = SEEK_SET;
    mark.l_start = mine;
    mark.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &mark) != 0) {
        // A file system without these locks: nothing to mark, nothing to see.
        ::close(fd);
        return;
    }
    // Both sides of the own byte are probed, so processes with the same user and folder, which
    // share the same mark, never count as others.
    off_t other = otherMark(fd, kMarkBase, mine - kMarkBase);
    if (other < 0)
        other = otherMark(fd, mine + 1, 0);
    if (other < 0) {
        m_fd = fd;
        return;
    }
    ::close(fd);
    // Shifting back recovers the user: kMarkBase + (1001 << 20) + k gives 1001.
    const uid_t otherUid = uid_t((other - kMarkBase) >> kFolderBits);
    if (otherUid != ::geteuid()) {
        throw EFbFileInUse(QStringLiteral("Die Datenbank \"%1\" ist gerade von einem anderen Benutzer (%2) geöffnet.\r"
                                          "Eine Datenbankdatei ohne Server kann nur ein Benutzer zur Zeit verwenden. "
                                          "Um gemeinsam mit einer Datenbank zu arbeiten, legen Sie sie auf einen "
                                          "Firebird-Server.")
                               .arg(fileName, userName(otherUid)));
    }
    throw EFbFileInUse(QStringLiteral("Die Datenbank \"%1\" ist gerade von einem anderen Programm dieses Benutzers "
                                      "mit anderen Einstellungen der Datenbank-Engine geöffnet (etwa aus einer "
                                      "anderen Sitzung).\rBitte beenden Sie zuerst das andere Programm.")
                           .arg(fileName));
}

// Closing the descriptor drops its locks.
void EmbeddedFileGuard::release() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace fb::detail
