// Stands in for a character set module that another user planted: when a
// process loads it, it leaves a mark at the path in BLW_PLANTED_MARK.
#include <cstdio>
#include <cstdlib>

namespace {
__attribute__((constructor)) void leaveMark()
{
    if (const char* mark = std::getenv("BLW_PLANTED_MARK")) {
        if (std::FILE* f = std::fopen(mark, "w"))
            std::fclose(f);
    }
}
} // namespace
