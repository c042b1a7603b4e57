#pragma once
// Sharing an embedded database file between the program's processes (the
// program, blattwerk-export, a second user session): in its default mode
// (Super) the embedded Firebird engine locks a database file for its own
// process alone; in SuperClassic mode processes share the file through the
// engine's lock manager. The mode is a setting of the engine's
// configuration root, so the program uses a root of its own: the system's
// messages, plugins and character sets, and a firebird.conf that sets the
// mode.

#include <QString>

namespace nvx {

// The system's Firebird root (messages, plugins); empty when it is missing.
QString SystemFirebirdRoot();

// Makes the root (below the user's runtime folder) and points the
// environment variable FIREBIRD at it. Must run before the first use of
// the database client. Nothing happens when FIREBIRD is set already (a
// root chosen on purpose) or the system's root is missing. Returns the
// root in use, empty when the engine keeps its default.
QString UseSharedEmbeddedEngine();

} // namespace nvx
