#pragma once
// Drives blw_dbprobe (tests/helpers/dbprobe.cpp), a process that holds an
// embedded database, optionally as another user (only when the tests run as
// root).
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

class DbProbe {
public:
    // env: the probe's whole environment; uid < 0: the tests' own user.
    DbProbe(const QString& exe, const QString& database, const QProcessEnvironment& env, int uid = -1);
    ~DbProbe();
    DbProbe(const DbProbe&) = delete;
    DbProbe& operator=(const DbProbe&) = delete;

    // Sends one command and returns its answer ("ok", "ok 3", "fehler: ...");
    // lastMs() tells how long the probe took for it.
    QString send(const QString& command, int timeoutMs = 60000);
    // The same in two steps, so that several probes can be asked at once.
    void post(const QString& command);
    QString answer(int timeoutMs = 60000);
    qint64 lastMs() const { return m_ms; }
    // Ends it at once, as a crash would.
    void kill();
    // What it wrote to the standard error output so far.
    QString errors();
    qint64 pid() const { return m_process.processId(); }

private:
    QString readLine(int timeoutMs);

    QProcess m_process;
    qint64 m_ms = -1;
};

// An environment for a probe or program of the given home: HOME, XDG
// folders below it and the given runtime folder (none when empty), TMPDIR,
// PATH; no FIREBIRD or FIREBIRD_LOCK.
QProcessEnvironment UserEnvironment(const QString& home, const QString& runtime,
                                    const QString& tmp = QStringLiteral("/tmp"));
