#include "terminationsignals.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

namespace nvx {

namespace {

// The signal handler only writes a byte here; the event loop reads it.
int g_wakeFds[2] = {-1, -1};
std::atomic<bool> g_requested{false};

std::map<int, std::function<void()>>& handlers()
{
    static std::map<int, std::function<void()>> all;
    return all;
}

void onSignal(int)
{
    RequestTermination();
}

void endEveryLoop()
{
    char buffer[64];
    while (::read(g_wakeFds[0], buffer, sizeof buffer) > 0) {
    }
    if (!g_requested.exchange(true)) {
        // A copy: a handler may remove itself or others.
        const auto pending = handlers();
        for (const auto& [id, handler] : pending)
            if (handlers().count(id))
                handler();
    }
    // Ends the main loop and every nested one (a modal window returns as
    // cancelled); loops started afterwards end at once.
    QCoreApplication::exit(0);
}

} // namespace

void RequestTermination()
{
    const int savedErrno = errno;
    if (g_wakeFds[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(g_wakeFds[1], &byte, 1);
    }
    errno = savedErrno;
}

int AddTerminationHandler(std::function<void()> handler)
{
    static int last = 0;
    handlers().emplace(++last, std::move(handler));
    return last;
}

void RemoveTerminationHandler(int id)
{
    handlers().erase(id);
}

bool TerminationRequested()
{
    return g_requested;
}

void InstallTerminationSignals()
{
    if (g_wakeFds[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_wakeFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { endEveryLoop(); });

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace nvx
