#pragma once
// A server reached as through a firewall, without touching the machine's
// firewall: the client connects to a relay on 127.0.0.2 that passes the
// bytes on to the private server on 127.0.0.1. A Firebird client opens its
// event connection to the address of its main connection (the relay's)
// with the port the server names, so what listens on 127.0.0.2 at that
// port decides what becomes of it: a silent port drops the client's
// connection requests as a firewall does, and the client waits until the
// network gives up.

#include <QtGlobal>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fbtest {

inline sockaddr_in socketAddress(const char* address, quint16 port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

// A listening socket on address:port (port 0: one the system picks).
inline int listeningSocket(const char* address, quint16 port, int backlog)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = socketAddress(address, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        const std::string why = std::string("listen on ") + address + ": " + std::strerror(errno);
        ::close(fd);
        throw std::runtime_error(why);
    }
    return fd;
}

inline quint16 portOf(int fd)
{
    sockaddr_in a = {};
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

// Whether a connection to address:port is made within ms.
inline bool connects(const char* address, quint16 port, int ms)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_in a = socketAddress(address, port);
    bool made = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    if (!made && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        made = ::poll(&p, 1, ms) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::close(fd);
    return made;
}

// A port that takes no connection and refuses none: its backlog of one is
// filled by a connection never accepted, so the system drops every further
// connection request without an answer.
class SilentPort {
public:
    explicit SilentPort(const char* address, quint16 port = 0) : m_listen(listeningSocket(address, port, 0))
    {
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = socketAddress(address, portOf(m_listen));
        if (::connect(m_filler, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("the backlog of the silent port could not be filled");
    }
    ~SilentPort()
    {
        ::close(m_filler);
        ::close(m_listen);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    quint16 port() const { return portOf(m_listen); }

private:
    int m_listen;
    int m_filler = -1;
};

// Passes every connection to address:port on to 127.0.0.1:target, bytes
// unchanged in both directions, on a thread of its own (the program under
// test may block its own thread in a connect). The server's replies on
// connections made after DelayRepliesOfNewConnections reach the client that
// much later, as over a slow line.
class TcpRelay {
public:
    TcpRelay(const char* address, quint16 port, quint16 target)
        : m_listen(listeningSocket(address, port, 16)), m_target(target)
    {
        if (::pipe2(m_wake, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        m_thread = std::thread([this] { loop(); });
    }
    ~TcpRelay()
    {
        const char stop = 0;
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
        for (const auto& [fd, peer] : m_peers)
            ::close(fd);
        for (const Delayed& end : m_delayed)
            if (end.bytes.empty())
                ::close(end.to);
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;
    quint16 port() const { return portOf(m_listen); }
    void DelayRepliesOfNewConnections(int ms) { m_replyDelayMs = ms; }

private:
    using Clock = std::chrono::steady_clock;
    // Bytes on their way to a client; none: the server closed the connection.
    struct Delayed {
        Clock::time_point due;
        int to;
        std::string bytes;
    };

    void loop()
    {
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const auto& [fd, peer] : m_peers)
                fds.push_back({fd, POLLIN, 0});
            int timeout = -1;
            if (!m_delayed.empty()) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_delayed.front().due - Clock::now());
                timeout = int(std::max<long long>(0, wait.count()));
            }
            if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
                return;
            if (fds[0].revents)
                return;
            if (fds[1].revents & POLLIN)
                accept();
            for (std::size_t i = 2; i < fds.size(); ++i)
                if (fds[i].revents && m_peers.count(fds[i].fd))
                    pass(fds[i].fd);
            passDueReplies();
        }
    }
    void accept()
    {
        const int in = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (in < 0)
            return;
        const int out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in a = socketAddress("127.0.0.1", m_target);
        if (::connect(out, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
            ::close(in);
            ::close(out);
            return;
        }
        m_peers[in] = out;
        m_peers[out] = in;
        if (const int delay = m_replyDelayMs; delay > 0)
            m_replyDelay[out] = std::chrono::milliseconds(delay);
    }
    void pass(int from)
    {
        char buffer[65536];
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        const int to = m_peers[from];
        if (const auto delay = m_replyDelay.find(from); delay != m_replyDelay.end()) {
            m_delayed.push_back(
                {Clock::now() + delay->second, to, std::string(buffer, std::size_t(std::max<ssize_t>(n, 0)))});
            if (n <= 0) {
                // The client learns of the end after the replies before it.
                m_peers.erase(from);
                m_peers.erase(to);
                m_replyDelay.erase(from);
                ::close(from);
            }
            return;
        }
        if (!send(to, buffer, n))
            closePair(from, to);
    }
    static bool send(int to, const char* bytes, ssize_t n)
    {
        bool ok = n > 0;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::send(to, bytes + done, std::size_t(n - done), MSG_NOSIGNAL);
            ok = w > 0;
            done += ok ? w : 0;
        }
        return ok;
    }
    void passDueReplies()
    {
        while (!m_delayed.empty() && m_delayed.front().due <= Clock::now()) {
            const Delayed reply = std::move(m_delayed.front());
            m_delayed.erase(m_delayed.begin());
            if (!send(reply.to, reply.bytes.data(), ssize_t(reply.bytes.size()))) {
                const auto peer = m_peers.find(reply.to);
                closePair(reply.to, peer != m_peers.end() ? peer->second : -1);
            }
        }
    }
    void closePair(int a, int b)
    {
        for (const int fd : {a, b}) {
            if (fd < 0)
                continue;
            m_peers.erase(fd);
            m_replyDelay.erase(fd);
            std::erase_if(m_delayed, [fd](const Delayed& d) { return d.to == fd; });
            ::close(fd);
        }
    }

    int m_listen;
    quint16 m_target;
    int m_wake[2] = {-1, -1};
    std::map<int, int> m_peers;
    std::map<int, Clock::duration> m_replyDelay; // by the server's side
    std::vector<Delayed> m_delayed; // in the order they are due
    std::atomic<int> m_replyDelayMs{0};
    std::thread m_thread;
};

} // namespace fbtest
