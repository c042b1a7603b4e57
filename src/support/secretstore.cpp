/*
 * Turns QtKeychain's asynchronous jobs into blocking calls. Each public method builds a job for
 * the program's service name; run sets the key, starts the job and waits in a local event loop,
 * and statusOf maps the job's error to a Status.
 */
#include "secretstore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace nvx {

namespace {

const QString kService = QStringLiteral("NVX-Software Blattwerk");

TSecretStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return TSecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return TSecretStore::Status::NotFound;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return TSecretStore::Status::Refused;
    default:
        // No backend, no session bus, no service answering on it.
        return TSecretStore::Status::Unreachable;
    }
}

// Runs the job and waits for its answer.
TSecretStore::Status run(QKeychain::Job& job, const QString& key)
{
    // Job signals need an application object; without one the store counts as unreachable.
    if (!QCoreApplication::instance())
        return TSecretStore::Status::Unreachable;
    // The job lives on the caller's stack and must not delete itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    // A job may finish inside start(); the flag keeps the loop from waiting for a signal already
    // sent.
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return statusOf(job.error());
}

} // namespace

TSecretStore::Status TSecretStore::Read(const QString& key, QString& value)
{
    QKeychain::ReadPasswordJob job(kService);
    const Status status = run(job, key);
    if (status == Status::Ok)
        value = job.textData();
    return status;
}

TSecretStore::Status TSecretStore::Write(const QString& key, const QString& value)
{
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(value);
    return run(job, key);
}

TSecretStore::Status TSecretStore::Remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(kService);
    return run(job, key);
}

} // namespace nvx
