#pragma once
// The program holds the database password in its memory for its whole run.

namespace nvx {

// Keeps the process's memory to itself: no core dump is written when it
// crashes (whatever the system's core pattern, also a crash reporter's
// pipe), and other processes of the same user can neither attach a
// debugger nor read its memory or environment through /proc. The process
// itself keeps its /proc/self. Programs it starts are not affected.
// Returns false when the system refused.
bool ProtectProcessMemory();

} // namespace nvx
