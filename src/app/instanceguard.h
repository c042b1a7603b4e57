#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLockFile;
class QLocalServer;
class QLocalSocket;

// One running instance per lock name: a lock file and a local socket of
// that name in the user's private folder (support/privatefolder.h). A second start asks the first,
// through the socket, to raise its main window, and ends.
class TInstanceGuard : public QObject {
    Q_OBJECT
public:
    // The lock name: the executable's file name without its folder, cut at
    // its first ".", the first character unchanged, the rest in lower case.
    static QString LockName(const QString& executablePath);

    explicit TInstanceGuard(const QString& lockName);
    ~TInstanceGuard() override;

    // Takes the lock; false when another running instance holds it. A lock
    // left by a crashed instance is taken over. Works before the application
    // object exists.
    bool acquire();
    // Second instance: asks the first to raise its main window; returns
    // whether the request was delivered (waits at most timeoutMs).
    bool askFirstToRaise(int timeoutMs = 1000);
    // First instance, once the application object exists: serve requests of
    // later starts. Every line received (without its line end) goes to
    // dispatch, one line at a time, from the event loop: never from inside
    // the socket's own handler, so a dispatch may run a modal window while
    // the sender disconnects.
    void listen(std::function<void(const QString& line)> dispatch);
    // The same with "raise" going to onRaise and every other line to onMessage.
    void listen(std::function<void()> onRaise, std::function<void(const QString&)> onMessage = {});

    QString lockFilePath() const;
    QString socketPath() const;

private:
    void readLines(QLocalSocket* socket, bool toTheEnd);

    QString m_name;
    std::function<void(const QString&)> m_dispatch;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
