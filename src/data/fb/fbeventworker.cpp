#include "data/fb/fbeventworker.h"
#include "data/fb/fbevents.h"
#include "data/fb/fbinternal.h"
#include "support/processend.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace fb {

namespace {

// How long the end of a watch may wait for a worker that is not stuck in a
// call opening a connection: the cancel and the detach are a round trip
// each; a server that stopped answering meanwhile is left to the worker.
constexpr int kEndWaitMs = 2000;
// An embedded database's file must be free when the watch has ended (a
// restore replaces it, a creation moves it into place): always waited for.
constexpr int kEmbeddedEndWaitMs = 30000;

// How long a count of the workers' attachments waits for a worker that is
// attaching: its attachment may already show on the server.
constexpr int kAttachingWaitMs = 10000;

// The workers' attachments by database name, and those still being made.
// Never destroyed: a worker may still hang in the client while the process
// ends.
struct WorkerAttachments {
    int attaching = 0;
    int attached = 0;
};
std::mutex& g_attachedMutex = *new std::mutex;
std::condition_variable& g_attachedChanged = *new std::condition_variable;
QHash<QString, WorkerAttachments>& attachedWorkers()
{
    static auto* counts = new QHash<QString, WorkerAttachments>;
    return *counts;
}

// Counts one worker's attachment while it lives: from before the attach
// call on as being made, from Attached() on as held.
class AttachedMark {
public:
    explicit AttachedMark(QString name) : m_name(std::move(name))
    {
        const std::lock_guard lock(g_attachedMutex);
        ++attachedWorkers()[m_name].attaching;
    }
    void Attached()
    {
        {
            const std::lock_guard lock(g_attachedMutex);
            WorkerAttachments& counts = attachedWorkers()[m_name];
            --counts.attaching;
            ++counts.attached;
            m_attached = true;
        }
        g_attachedChanged.notify_all();
    }
    ~AttachedMark()
    {
        {
            const std::lock_guard lock(g_attachedMutex);
            WorkerAttachments& counts = attachedWorkers()[m_name];
            --(m_attached ? counts.attached : counts.attaching);
            if (counts.attaching <= 0 && counts.attached <= 0)
                attachedWorkers().remove(m_name);
        }
        g_attachedChanged.notify_all();
    }
    AttachedMark(const AttachedMark&) = delete;
    AttachedMark& operator=(const AttachedMark&) = delete;

private:
    QString m_name;
    bool m_attached = false;
};

// Threads whose watch ended without waiting for them (stuck opening the
// event connection): each is deleted once it has finished, when the next
// watch starts or the application ends. Never destroyed itself: a thread
// may still hang in the client while the process ends.
std::mutex& g_leftMutex = *new std::mutex;
std::vector<QThread*>& leftThreads()
{
    static auto* threads = new std::vector<QThread*>;
    return *threads;
}

void deleteFinishedLeftThreads()
{
    const std::lock_guard lock(g_leftMutex);
    std::erase_if(leftThreads(), [](QThread* thread) {
        if (!thread->wait(QDeadlineTimer(0)))
            return false;
        delete thread;
        return true;
    });
}

bool leftThreadRunning()
{
    const std::lock_guard lock(g_leftMutex);
    return std::any_of(leftThreads().begin(), leftThreads().end(),
                       [](const QThread* thread) { return !thread->isFinished(); });
}

void leaveThread(QThread* thread)
{
    static const bool sweptAtTheEnd = [] {
        qAddPostRoutine(deleteFinishedLeftThreads);
        // A thread still hanging in the client when the process ends must
        // not see the client's and Qt's static objects go.
        nvx::AddQuickEndCheck(leftThreadRunning);
        return true;
    }();
    (void)sweptAtTheEnd;
    const std::lock_guard lock(g_leftMutex);
    leftThreads().push_back(thread);
}

} // namespace

int EventWorker::AttachmentsTo(const QString& databaseName)
{
    std::unique_lock lock(g_attachedMutex);
    // A worker still attaching has its attachment on the server before the
    // call returns: counted only once it is known either way.
    g_attachedChanged.wait_for(lock, std::chrono::milliseconds(kAttachingWaitMs),
                               [&] { return attachedWorkers().value(databaseName).attaching <= 0; });
    return attachedWorkers().value(databaseName).attached;
}

struct EventWorker::Shared {
    std::mutex mutex;
    EventWorker* owner = nullptr; // nullptr once the watch has ended
    std::atomic<bool> inConnectingCall{true};

    bool ended()
    {
        const std::lock_guard lock(mutex);
        return owner == nullptr;
    }
    // Runs call on the owner's thread, if the watch has not ended then (a
    // call queued before the end is dropped there; Qt drops it when the
    // owner is gone).
    template <class Call>
    void tell(Call call)
    {
        const std::lock_guard lock(mutex);
        if (EventWorker* o = owner)
            QMetaObject::invokeMethod(
                o,
                [o, call] {
                    if (o->m_state != State::Ended)
                        call(o);
                },
                Qt::QueuedConnection);
    }
    void settled(State state)
    {
        inConnectingCall = false;
        tell([state](EventWorker* o) { o->settle(state); });
    }
};

namespace {

class WorkerThread final : public QThread {
public:
    WorkerThread(std::shared_ptr<EventWorker::Shared> shared, QString databaseName, ConnectParams params,
                 QStringList names)
        : m_shared(std::move(shared)), m_name(std::move(databaseName)), m_params(std::move(params)),
          m_names(std::move(names)), m_attached(std::make_unique<AttachedMark>(m_name))
    {
        setObjectName(QStringLiteral("Ereignisse"));
    }

protected:
    void run() override
    {
        Database db;
        std::unique_ptr<EventWatch> watch;
        bool watching = false;
        try {
            db.attach(m_name, m_params);
            m_attached->Attached();
            if (!m_shared->ended()) {
                const std::shared_ptr<EventWorker::Shared> shared = m_shared;
                // Made in this thread: the client's calls reach it here,
                // and the next request is queued from here.
                watch = std::make_unique<EventWatch>(db, m_names, [shared](const QStringList& posted) {
                    shared->tell([posted](EventWorker* o) { emit o->posted(posted); });
                });
                watching = true;
            }
        } catch (const std::exception&) {
            // Refused: the attachment, the names, or the server's event
            // connection (which may drop the attachment with it).
        }
        m_params = {};
        m_shared->settled(watching ? EventWorker::State::Watching : EventWorker::State::Failed);
        if (watching && !m_shared->ended())
            exec();
        watch.reset();
        db.detach();
        m_attached.reset();
    }

private:
    std::shared_ptr<EventWorker::Shared> m_shared;
    QString m_name;
    ConnectParams m_params;
    QStringList m_names;
    // Counted from before the thread runs: its attachment may show on the
    // server before the thread is seen to attach.
    std::unique_ptr<AttachedMark> m_attached;
};

} // namespace

EventWorker::EventWorker(Database& db, const QStringList& names, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_embedded(detail::IsEmbeddedFile(db.databaseName()))
{
    if (!db.isConnected())
        detail::raiseUsage(QStringLiteral("Die Datenbank ist nicht verbunden."));
    m_shared->owner = this;
    m_db = &db;
    db.d->workers.append(this);
    deleteFinishedLeftThreads();
    m_thread = new WorkerThread(m_shared, db.databaseName(), db.params(), names);
    m_thread->start();
}

EventWorker::~EventWorker()
{
    end();
    if (m_db)
        m_db->d->workers.removeAll(this);
}

void EventWorker::forgetDatabase() noexcept
{
    end();
    m_db = nullptr;
}

void EventWorker::settle(State state)
{
    m_state = state;
    emit stateChanged(state);
}

void EventWorker::end() noexcept
{
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
    }
    m_state = State::Ended;
    if (!m_thread)
        return;
    m_thread->quit();
    bool finished = false;
    if (m_embedded)
        finished = m_thread->wait(QDeadlineTimer(kEmbeddedEndWaitMs));
    else if (!m_shared->inConnectingCall)
        finished = m_thread->wait(QDeadlineTimer(kEndWaitMs));
    if (finished)
        delete m_thread;
    else
        leaveThread(m_thread);
    m_thread = nullptr;
}

} // namespace fb
