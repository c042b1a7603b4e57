#pragma once
// One database file, one user's engine. Processes whose embedded engines
// keep their lock files in different folders (two users, or one user with
// two engine configurations) do not see each other's locks: the engine
// lets both open the file, and each then works on pages the other is
// changing. So every process marks a file it opens with a shared lock of
// its own kind (an open-file-description lock, which the engine's own
// opening and closing of the file leaves alone), placed far beyond any file
// end at a byte chosen by user and lock folder, and refuses the file when a
// mark of another kind is there. Processes of the same kind share one byte
// and so the file. The mark goes first and the look second, so of two
// processes starting together at least one sees the other.

#include <QString>

namespace fb::detail {

// Whether a database name means a file for the embedded engine (a path,
// not "server:path" or a URL).
bool IsEmbeddedFile(const QString& name);

class EmbeddedFileGuard {
public:
    EmbeddedFileGuard() = default;
    ~EmbeddedFileGuard() { release(); }
    EmbeddedFileGuard(const EmbeddedFileGuard&) = delete;
    EmbeddedFileGuard& operator=(const EmbeddedFileGuard&) = delete;

    // Marks the file; throws EFbFileInUse (German message) when a process of
    // another kind holds it. A file that cannot be read is left to the
    // engine, which says why.
    void claim(const QString& fileName);
    void release() noexcept;

private:
    int m_fd = -1;
};

} // namespace fb::detail
