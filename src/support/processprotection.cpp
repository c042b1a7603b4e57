#include "processprotection.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace nvx {

bool ProtectProcessMemory()
{
    // Not dumpable: no core file and no ptrace or /proc/<pid>/mem access by
    // the same user. The core limit of 0 as well, for a system that dumps
    // non-dumpable processes for the administrator (suid_dumpable 2).
    const rlimit noCore{0, 0};
    const bool limited = setrlimit(RLIMIT_CORE, &noCore) == 0;
    return prctl(PR_SET_DUMPABLE, 0L, 0L, 0L, 0L) == 0 && limited;
}

} // namespace nvx
