#include "instanceguard.h"
#include "support/privatefolder.h"
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

namespace {

// Only the user's own folder: a lock or socket that another user could
// plant would stop or answer our start.
QString privateFolder()
{
    return nvx::UserPrivateFolder().path;
}

} // namespace

QString TInstanceGuard::LockName(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const int dot = name.indexOf('.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

TInstanceGuard::TInstanceGuard(const QString& lockName) : m_name(lockName) { }

TInstanceGuard::~TInstanceGuard()
{
    if (m_server)
        m_server->close();
}

QString TInstanceGuard::lockFilePath() const
{
    const QString dir = privateFolder();
    return dir.isEmpty() ? QString() : dir + '/' + m_name + ".lock";
}

QString TInstanceGuard::socketPath() const
{
    const QString dir = privateFolder();
    return dir.isEmpty() ? QString() : dir + '/' + m_name + ".socket";
}

bool TInstanceGuard::acquire()
{
    // Without a private folder there is no safe place for the lock: the
    // start goes on.
    if (lockFilePath().isEmpty())
        return true;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // The lock is held for the whole run: never stale by age, only when its
    // process is gone.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    if (m_lock->error() == QLockFile::LockFailedError) {
        m_lock.reset();
        return false;
    }
    // The lock file cannot be written at all: let the start go on.
    return true;
}

bool TInstanceGuard::askFirstToRaise(int timeoutMs)
{
    if (socketPath().isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("raise\n");
    const bool ok = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return ok;
}

void TInstanceGuard::listen(std::function<void()> onRaise, std::function<void(const QString&)> onMessage)
{
    listen([onRaise = std::move(onRaise), onMessage = std::move(onMessage)](const QString& line) {
        if (line == QLatin1String("raise")) {
            if (onRaise)
                onRaise();
        } else if (onMessage) {
            onMessage(line);
        }
    });
}

void TInstanceGuard::listen(std::function<void(const QString& line)> dispatch)
{
    m_dispatch = std::move(dispatch);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (socketPath().isEmpty())
        return;
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath()))
        return;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            const QPointer<QLocalSocket> socket(s);
            connect(s, &QLocalSocket::readyRead, this, [this, socket] { readLines(socket, false); });
            connect(s, &QLocalSocket::disconnected, this, [this, socket] {
                readLines(socket, true);
                if (socket)
                    socket->deleteLater();
            });
        }
    });
}

// Takes every complete line out of the socket (at its end also a last line
// without line end) and queues each for dispatch. Nothing here runs a nested
// event loop, so the socket cannot go away while it is read.
void TInstanceGuard::readLines(QLocalSocket* socket, bool toTheEnd)
{
    if (!socket)
        return;
    QStringList lines;
    while (socket->canReadLine())
        lines << QString::fromUtf8(socket->readLine()).trimmed();
    if (toTheEnd && socket->bytesAvailable() > 0)
        lines << QString::fromUtf8(socket->readAll()).trimmed();
    for (const QString& line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        QMetaObject::invokeMethod(
            this,
            [this, line] {
                if (m_dispatch)
                    m_dispatch(line);
            },
            Qt::QueuedConnection);
    }
}
