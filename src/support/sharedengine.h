#pragma once
// Sharing an embedded database file between the program's processes (the
// program, blattwerk-export, a second session of the same user): in its
// default mode (Super) the embedded Firebird engine locks a database file
// for its own process alone; in SuperClassic mode processes share the file
// through the engine's lock manager, whose files lie in the lock folder
// (environment variable FIREBIRD_LOCK; without it the machine-wide
// /tmp/firebird, which ordinary users cannot write). Mode and lock folder
// belong to the engine's configuration root (environment variable
// FIREBIRD), so the program uses a root of its own in the user's private
// folder (see privatefolder.h):
//   <private>/firebird       links to the system's messages and plugins,
//                            a copy of the character set module, and a
//                            firebird.conf that sets the mode
//   <private>/firebird-lock  the engine's lock files
// The root is made under a unique name and put in place in one step; an
// existing root is used only when it is exactly what would be made.

#include <QString>

namespace nvx {

// The system's Firebird root (messages, plugins); empty when it is missing.
QString SystemFirebirdRoot();

struct SharedEngine {
    QString root; // the root in use; empty when the engine keeps its default
    QString lockFolder; // the engine's lock folder, with root
    QString message; // German: why the usual place was passed over, or why sharing is off
};

// Makes the root and points FIREBIRD and FIREBIRD_LOCK at it. Must run
// before the first use of the database client. Nothing happens when
// FIREBIRD is set already (a root chosen on purpose) or the system's root
// is missing. When the private folder cannot take the root a fresh folder
// of this process is used, and message says so.
SharedEngine UseSharedEmbeddedEngine();

// Writes the message, if any, to the standard error output.
void ReportSharedEngineProblem(const SharedEngine& engine);

} // namespace nvx
