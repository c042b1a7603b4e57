#include "data/fb/fbevents.h"
#include "data/fb/fbinternal.h"

#include <atomic>
#include <mutex>

namespace fb {

using namespace detail;

namespace {

constexpr unsigned char kEpbVersion1 = 1;
constexpr int kMaxNames = 15;

} // namespace

namespace detail {

// Called by the client, from a thread of its own, when a watched event was
// posted (and once soon after the request, with the counts as they stand;
// and with no counts when the request is cancelled before it fired or the
// connection breaks). The client holds a reference while it may call.
class EventCallback final : public Firebird::IEventCallbackImpl<EventCallback, Status> {
public:
    explicit EventCallback(std::weak_ptr<EventWatch::Impl> watch) : m_watch(std::move(watch)) { }

    void addRef() override { ++m_refs; }
    int release() override
    {
        if (--m_refs == 0) {
            delete this;
            return 0;
        }
        return 1;
    }
    void eventCallbackFunction(unsigned length, const unsigned char* events) override;

private:
    std::atomic<int> m_refs{1};
    std::weak_ptr<EventWatch::Impl> m_watch;
};

} // namespace detail

struct EventWatch::Impl {
    std::mutex mutex;
    EventWatch* owner = nullptr; // nullptr once cancelled
    Database* db = nullptr;
    QStringList names;
    QByteArray block; // the counts known so far
    std::function<void(const QStringList&)> onPosted;
    Firebird::IEvents* events = nullptr;
    detail::EventCallback* callback = nullptr;
};

void detail::EventCallback::eventCallbackFunction(unsigned length, const unsigned char* events)
{
    const std::shared_ptr<EventWatch::Impl> watch = m_watch.lock();
    if (!watch || !events || length == 0)
        return;
    const QByteArray counts(reinterpret_cast<const char*>(events), int(length));
    // The owner is cleared under the lock before it goes; the queued call
    // is dropped by Qt when the owner is destroyed before it runs.
    const std::lock_guard lock(watch->mutex);
    if (EventWatch* owner = watch->owner)
        QMetaObject::invokeMethod(
            owner, [owner, counts] { owner->delivered(counts); }, Qt::QueuedConnection);
}

bool Answers(Database& db) noexcept
{
    if (!db.isConnected())
        return false;
    Status* st = status();
    db.handle()->ping(st);
    return !(st->getState() & Firebird::IStatus::STATE_ERRORS);
}

QByteArray EventBlock(const QStringList& names)
{
    QByteArray block(1, char(kEpbVersion1));
    for (const QString& name : names) {
        const QByteArray bytes = name.toLatin1();
        if (bytes.isEmpty() || bytes.size() > 255)
            raiseUsage(QStringLiteral("Der Ereignisname \"%1\" ist ungültig.").arg(name));
        block += char(bytes.size());
        block += bytes;
        block += QByteArray(4, '\0');
    }
    return block;
}

std::vector<quint32> EventCounts(const QByteArray& block)
{
    std::vector<quint32> counts;
    if (block.isEmpty() || quint8(block[0]) != kEpbVersion1)
        return {};
    for (qsizetype at = 1; at < block.size();) {
        const qsizetype length = quint8(block[at]);
        if (at + 1 + length + 4 > block.size())
            return {};
        at += 1 + length;
        quint32 count = 0;
        for (int b = 3; b >= 0; --b)
            count = (count << 8) | quint8(block[at + b]);
        counts.push_back(count);
        at += 4;
    }
    return counts;
}

EventWatch::EventWatch(Database& db, const QStringList& names, std::function<void(const QStringList&)> onPosted)
    : d(std::make_shared<Impl>())
{
    if (names.isEmpty() || names.size() > kMaxNames)
        raiseUsage(QStringLiteral("Es können 1 bis %1 Ereignisse beobachtet werden.").arg(kMaxNames));
    if (!db.isConnected())
        raiseUsage(QStringLiteral("Die Datenbank ist nicht verbunden."));
    d->owner = this;
    d->db = &db;
    d->names = names;
    d->block = EventBlock(names);
    d->onPosted = std::move(onPosted);
    d->callback = new detail::EventCallback(d);
    db.d->watches.append(this);
    try {
        queue();
    } catch (...) {
        cancel();
        db.d->watches.removeAll(this);
        d->callback->release();
        throw;
    }
}

EventWatch::~EventWatch()
{
    cancel();
    if (d->db)
        d->db->d->watches.removeAll(this);
    d->callback->release();
}

void EventWatch::forgetDatabase() noexcept
{
    cancel();
    d->db = nullptr;
}

bool EventWatch::isActive() const
{
    return d->events != nullptr;
}

void EventWatch::queue()
{
    Status* st = status();
    d->events = d->db->handle()->queEvents(st, d->callback, unsigned(d->block.size()),
                                           reinterpret_cast<const unsigned char*>(d->block.constData()));
    if (st->getState() & Firebird::IStatus::STATE_ERRORS) {
        d->events = nullptr;
        raise(st);
    }
}

void EventWatch::cancel() noexcept
{
    {
        const std::lock_guard lock(d->mutex);
        d->owner = nullptr;
    }
    if (!d->events)
        return;
    // A successful cancel lets go of the events object as well.
    Status* st = status();
    d->events->cancel(st);
    if (st->getState() & Firebird::IStatus::STATE_ERRORS)
        d->events->release();
    d->events = nullptr;
}

void EventWatch::delivered(const QByteArray& counts)
{
    if (!d->events || !d->db || !d->db->isConnected())
        return;
    const std::vector<quint32> before = EventCounts(d->block);
    const std::vector<quint32> now = EventCounts(counts);
    QStringList posted;
    if (now.size() == before.size() && now.size() == size_t(d->names.size())) {
        // The first answer tells the counts as they stand: a name posted
        // before the watch began (or just after) is told once more rather
        // than a change being missed.
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != before[i])
                posted << d->names[qsizetype(i)];
        d->block = counts;
    }
    // The request has fired: it goes, and a new one waits for what comes
    // next (from the counts now known, so nothing posted meanwhile is lost).
    d->events->release();
    d->events = nullptr;
    try {
        queue();
    } catch (const std::exception&) {
        // The connection is gone; the watch ends with it.
    }
    if (!posted.isEmpty() && d->onPosted)
        d->onPosted(posted);
}

} // namespace fb
