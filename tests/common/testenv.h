#pragma once
#include "qtprint.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

// Every test process runs in a temporary HOME with XDG folders of its own,
// made by the test main before the application object exists.
namespace testenv {
// The temporary folder of this test process (HOME).
QString root();
// A new empty folder below root().
QString makeDir(const QString& name);

// Sets an environment variable for the scope, or without a value removes it;
// the old state comes back at the end.
class EnvOverride {
public:
    explicit EnvOverride(const char* name);
    EnvOverride(const char* name, const QString& value);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

// Runs act in a child process as the unprivileged user 65534 (the caller
// must be root) and returns what it answered; nullopt when the child could
// not become that user or did not end normally. act may use plain system
// calls only: the child is a copy of a threaded process.
std::optional<bool> asOtherUser(const std::function<bool()>& act);

// A private X server (Xvfb, 1024 x 768) for the tests that need a real
// display; it is not running when Xvfb is not installed or did not start.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Whether Xvfb is installed at all.
    static bool Available();
    bool running() const;
    // ":N", for DISPLAY.
    QString display() const { return m_display; }
    // Ends the server at once (the end of a desktop session).
    void kill();

private:
    std::unique_ptr<QProcess> m_server;
    QString m_display;
};
} // namespace testenv
