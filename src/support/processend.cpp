/*
 * Collects checks in a mutex-guarded list and asks them at the end of main. When one reports a
 * blocked thread, output is flushed and the process leaves through _Exit, skipping static
 * destructors.
 */
#include "support/processend.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace nvx {

namespace {

// Never destroyed: asked after static objects may have gone.
std::mutex& checksMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<std::function<bool()>>& checks()
{
    static auto* list = new std::vector<std::function<bool()>>;
    return *list;
}

} // namespace

void AddQuickEndCheck(std::function<bool()> check)
{
    const std::lock_guard lock(checksMutex());
    checks().push_back(std::move(check));
}

int EndProcess(int rc)
{
    bool quick = false;
    {
        const std::lock_guard lock(checksMutex());
        // Once a check says yes, the || asks no further checks.
        for (const std::function<bool()>& check : checks())
            quick = quick || check();
    }
    if (quick) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}

} // namespace nvx
