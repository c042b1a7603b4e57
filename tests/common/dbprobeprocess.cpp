/*
 * Runs a probe program as a child process and talks to it over its standard input and output: one
 * command line goes out, and one answer line comes back, which may be preceded by a line "ms N"
 * giving its time. The process runs as the tests' own user or, through setpriv, under a given user
 * and group id. post and answer split send into two steps so that several probes can work at once.
 * UserEnvironment builds a probe's environment from nothing rather than from the tests' own.
 */
#include "dbprobeprocess.h"

#include <csignal>

DbProbe::DbProbe(const QString& exe, const QString& database, const QProcessEnvironment& env, int uid)
{
    m_process.setProcessEnvironment(env);
    if (uid >= 0) {
        const QString id = QString::number(uid);
        // setpriv sets the real and effective user and group ids to uid and clears the
        // supplementary groups before it runs exe with database.
        m_process.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                         QStringLiteral("--clear-groups"), exe, database});
    } else {
        m_process.start(exe, {database});
    }
    m_process.waitForStarted(10000);
}

DbProbe::~DbProbe()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        // Closing standard input gives the probe end of input; if it has not ended within 10
        // seconds, it is killed.
        if (!m_process.waitForFinished(10000))
            kill();
    }
}

QString DbProbe::readLine(int timeoutMs)
{
    // Each wait has its own timeout, so a partial line can take longer than timeoutMs; a wait that
    // times out yields "keine Antwort" instead of an answer.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(timeoutMs))
            return QStringLiteral("keine Antwort");
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QString DbProbe::send(const QString& command, int timeoutMs)
{
    post(command);
    return answer(timeoutMs);
}

void DbProbe::post(const QString& command)
{
    m_process.write((command + u'\n').toUtf8());
    m_process.waitForBytesWritten(10000);
}

QString DbProbe::answer(int timeoutMs)
{
    const QString ms = readLine(timeoutMs);
    // The lines "ms 12" then "ok 3" give lastMs 12 and the answer "ok 3"; a first line "ok" gives
    // lastMs -1 and the answer "ok".
    m_ms = ms.startsWith(QLatin1String("ms ")) ? ms.mid(3).toLongLong() : -1;
    return m_ms >= 0 ? readLine(timeoutMs) : ms;
}

void DbProbe::kill()
{
    // SIGKILL goes straight to the pid, so the probe gets no chance to clean up.
    if (m_process.processId() > 0)
        ::kill(pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished(10000);
}

QString DbProbe::errors()
{
    return QString::fromLocal8Bit(m_process.readAllStandardError());
}

QProcessEnvironment UserEnvironment(const QString& home, const QString& runtime, const QString& tmp)
{
    // The environment starts empty, so no variable of the tests' environment reaches the probe
    // unless it is set here.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    if (!runtime.isEmpty())
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return env;
}
