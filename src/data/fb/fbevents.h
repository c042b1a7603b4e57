#pragma once
// Events the database posts (POST_EVENT in triggers and procedures), heard
// through the client's event interface: no polling, the client is called
// when a watched event was posted and committed, by this or any other
// attachment to the database.

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace fb {

class Database;
namespace detail {
class EventCallback;
}

// Watches up to 15 event names on an attachment while it lives. onPosted is
// called in the thread that made the watch (which must run an event loop),
// with the names posted since the last call; the watch then waits for the
// next. The first call comes soon after the start, with the names posted
// before it (the client tells the counts as they stand): a post just after
// the start may be told in it, so it is never missed. The watch ends when
// it is destroyed or the database detaches, whichever comes first.
class EventWatch : public QObject {
    Q_OBJECT
public:
    // Throws EFbClientError when the database is not connected or refuses
    // the names.
    EventWatch(Database& db, const QStringList& names, std::function<void(const QStringList& posted)> onPosted);
    ~EventWatch() override;

    // Stops watching. Never throws.
    void cancel() noexcept;
    bool isActive() const;
    // The database object is gone (the access layer calls this).
    void forgetDatabase() noexcept;

    struct Impl; // private to the access layer

private:
    friend class detail::EventCallback;
    void delivered(const QByteArray& counts);
    void queue();

    std::shared_ptr<Impl> d;
};

// Whether db's attachment still answers (a round trip to the engine); false
// when it is not connected. A Firebird 3 server that cannot open its event
// port for a watch drops the attachment along with the refusal.
bool Answers(Database& db) noexcept;

// The event parameter block for names, every count 0 (as isc_event_block
// builds it: version 1, then per name its length, its bytes and a count of
// four bytes, low byte first). Names longer than 255 bytes are refused.
QByteArray EventBlock(const QStringList& names);
// The counts of such a block, in the order of its names; empty when the
// block is malformed.
std::vector<quint32> EventCounts(const QByteArray& block);

} // namespace fb
