/*
 * Test helpers for running a callback in a forked child as uid/gid 65534, for folders under the
 * temporary home, for scoped environment variables and for a private Xvfb server. asOtherUser
 * reads the child's exit code as its answer: 0 is false, 1 is true, and anything higher or a death
 * by signal gives nullopt. EnvOverride saves a variable's state when it is built and puts it back
 * when it is destroyed. XServer starts Xvfb in its constructor and knows its display only once the
 * server has printed the number.
 */
#include "testenv.h"
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

std::optional<bool> asOtherUser(const std::function<bool()>& act)
{
    const pid_t child = fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        // Groups are dropped first and the gid before the uid, because after setuid to 65534 the
        // process may no longer change either; exit code 3 marks this failure apart from act's 0
        // and 1.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        // _exit skips the atexit handlers and static destructors the child copied from the parent
        // process.
        _exit(act() ? 1 : 0);
    }
    int status = 0;
    // Exit code 3 from a failed drop, any other code above 1, or an abnormal end all give nullopt.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

QString root()
{
    return QDir::homePath();
}

QString makeDir(const QString& name)
{
    QDir d(root());
    d.mkpath(name);
    return d.filePath(name);
}

// qgetenv gives an empty QByteArray both when the variable is unset and when it is empty, so m_had
// keeps the two apart for the destructor.
EnvOverride::EnvOverride(const char* name) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
{
    qunsetenv(name);
}

// Delegating first records the old state and clears the variable, and only then sets the new
// value.
EnvOverride::EnvOverride(const char* name, const QString& value) : EnvOverride(name)
{
    qputenv(name, value.toLocal8Bit());
}

EnvOverride::~EnvOverride()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

bool XServer::Available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

XServer::XServer() : m_server(std::make_unique<QProcess>())
{
    if (!Available())
        return;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server picks a free display number and writes it to standard output.
    m_server->start(xvfb,
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1024x768x24")});
    // Waits at most 10 s for the display number; a first line "5\n" gives ":5". Without it
    // m_display stays empty and running() is false.
    if (m_server->waitForReadyRead(10000))
        m_display = QStringLiteral(":") + QString::fromLatin1(m_server->readLine()).trimmed();
}

XServer::~XServer()
{
    kill();
}

bool XServer::running() const
{
    return m_server->state() == QProcess::Running && !m_display.isEmpty();
}

void XServer::kill()
{
    // Returns at once when Xvfb never started or was already killed, so the destructor can call
    // kill() again.
    if (m_server->state() == QProcess::NotRunning)
        return;
    m_server->kill();
    m_server->waitForFinished();
}

} // namespace testenv
