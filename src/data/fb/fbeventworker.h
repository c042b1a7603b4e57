#pragma once
// Events watched on an attachment of their own, made and queued on a thread
// of their own, so that the caller never waits for them. A Firebird 3
// client opens a second network connection to the server for events; where
// a firewall silently drops it, the client blocks in that call until the
// network gives up (minutes). Only the worker waits then: opening, using
// and closing the caller's own connection go on.

#include "data/fb/fb.h"

#include <QObject>
#include <QStringList>
#include <memory>

class QThread;

namespace fb {

class EventWorker : public QObject {
    Q_OBJECT
public:
    enum class State {
        Starting, // attaching and asking for the events
        Watching,
        Failed, // the attachment or the watch was refused; nothing is heard
        Ended, // by end() or the database's detach
    };
    Q_ENUM(State)

    // Attaches to the database db is connected to, with db's user and
    // password (kept by the worker only until its attachment is made), and
    // watches names there. posted() is emitted in this object's thread.
    // The watch ends when this object goes or db detaches, whichever comes
    // first. Throws EFbClientError when db is not connected.
    EventWorker(Database& db, const QStringList& names, QObject* parent = nullptr);
    ~EventWorker() override;

    // Nothing is heard any more. The worker is waited for only where it
    // cannot hang on the network: an embedded database (whose file must be
    // free when this returns), or a worker that is not inside a call that
    // opens a connection and ends within a moment. A worker stuck in the
    // client ends by itself when the call returns, detaching then; its
    // attachment goes with the process at the latest. Never throws.
    void end() noexcept;
    // The database object is gone (the access layer calls this).
    void forgetDatabase() noexcept;

    State state() const { return m_state; }

    // The attachments this process's workers hold to databaseName now, also
    // those of watches that ended while their worker hangs in the client:
    // they are no other user of the database. Waits (up to 10 s) for a
    // worker that is attaching, whose attachment the server may show already.
    static int AttachmentsTo(const QString& databaseName);

signals:
    void posted(const QStringList& names);
    void stateChanged(fb::EventWorker::State state);

public:
    struct Shared; // between this object and its worker

private:
    void settle(State state);

    std::shared_ptr<Shared> m_shared;
    Database* m_db = nullptr;
    QThread* m_thread = nullptr; // until the watch ends
    bool m_embedded = false;
    State m_state = State::Starting;
};

} // namespace fb
