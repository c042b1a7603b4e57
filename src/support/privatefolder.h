#pragma once
// The user's private folder: owner-only, for the embedded engine's
// configuration and lock files and the single-instance lock and socket.
// Nothing in it may come from another user, so every folder on the way is
// checked: each one belongs to root or to this user, and one that others
// may write into must have the sticky bit (like /tmp); the private folder
// itself belongs to this user with mode 0700.
//
// Places tried in turn:
//   1. $XDG_RUNTIME_DIR/blattwerk (the desktop session's runtime folder)
//   2. $XDG_CACHE_HOME/blattwerk, else ~/.cache/blattwerk
//   3. a fresh folder made by mkdtemp in the temporary folder ($TMPDIR or
//      /tmp), one per process
// A runtime folder that is set but cannot be used is reported (German text
// in PrivateFolder::warning); a missing one (cron, su, ssh) is not.

#include <QString>

namespace nvx {

struct PrivateFolder {
    QString path; // empty when no place could be used at all
    QString warning; // why an earlier place was passed over, or why none works
};

// The folder for this process: found once, then the same on every call.
const PrivateFolder& UserPrivateFolder();

// Whether dir is a folder that only this user (and root) can change: every
// folder on its way belongs to root or this user and is writable by others
// only with the sticky bit; dir itself belongs to this user and nobody else
// may write to it. Links on the way are resolved first; dir itself must not
// be a link. On false, why holds the German reason.
bool IsSafeFolder(const QString& dir, QString* why = nullptr);

// Makes (or takes) dir as a folder of this user with mode 0700 below a safe
// parent and checks it. False (with the reason) when it belongs to someone
// else, is a link, or cannot be made.
bool MakeOwnerOnlyFolder(const QString& dir, QString* why = nullptr);

} // namespace nvx
