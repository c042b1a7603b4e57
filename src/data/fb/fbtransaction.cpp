// Transactions with an explicit parameter list.

#include "data/fb/fbinternal.h"

using namespace fb::detail;

namespace fb {

namespace {
// Pairs a word a caller may give with the single tag byte it adds to the transaction parameter
// buffer.
struct TpbWord {
    const char* word;
    unsigned char tag;
};
// Every entry is a flag of one byte with no value; buildTpb searches it in order.
constexpr TpbWord kTpbWords[] = {
    {"consistency", isc_tpb_consistency},
    {"concurrency", isc_tpb_concurrency},
    {"read_committed", isc_tpb_read_committed},
    {"rec_version", isc_tpb_rec_version},
    {"no_rec_version", isc_tpb_no_rec_version},
    {"wait", isc_tpb_wait},
    {"nowait", isc_tpb_nowait},
    {"read", isc_tpb_read},
    {"write", isc_tpb_write},
    {"no_auto_undo", isc_tpb_no_auto_undo},
    {"autocommit", isc_tpb_autocommit},
    {"ignore_limbo", isc_tpb_ignore_limbo},
};

// Trims, lowers and drops an "isc_tpb_" prefix, so " ISC_TPB_Read " and "read" both become "read";
// buildTpb and isReadOnly compare against this form.
QString bareWord(const QString& word)
{
    QString w = word.trimmed().toLower();
    if (w.startsWith(QLatin1String("isc_tpb_")))
        w = w.mid(8);
    return w;
}

// Example: {"read", "isc_tpb_concurrency"} gives {isc_tpb_version3, isc_tpb_read,
// isc_tpb_concurrency}; blank words are skipped, duplicates are kept, and an unknown word raises a
// usage error quoting the word as given.
std::vector<unsigned char> buildTpb(const QStringList& words)
{
    std::vector<unsigned char> tpb{isc_tpb_version3};
    for (const QString& word : words) {
        const QString w = bareWord(word);
        if (w.isEmpty())
            continue;
        bool found = false;
        for (const TpbWord& t : kTpbWords) {
            if (w == QLatin1String(t.word)) {
                tpb.push_back(t.tag);
                found = true;
                break;
            }
        }
        if (!found)
            raiseUsage(QStringLiteral("Unbekannter Transaktionsparameter \"%1\".").arg(word));
    }
    return tpb;
}
} // namespace

Transaction::Transaction(Database* db) : d(std::make_unique<Impl>())
{
    setDatabase(db);
}

// The rollback's errors are swallowed because a destructor must not throw.
Transaction::~Transaction()
{
    if (inTransaction()) {
        try {
            rollback();
        } catch (...) {
        }
    }
    if (d->tra) {
        d->tra->release();
        d->tra = nullptr;
    }
    if (d->db) {
        // Unregisters from the database and unbinds its statements so that none keeps a pointer to
        // this destroyed object.
        d->db->d->transactions.removeAll(this);
        if (d->db->d->defaultTransaction == this)
            d->db->d->defaultTransaction = nullptr;
        for (Statement* s : d->db->d->statements) {
            if (s->d->tr == this) {
                s->close();
                s->d->tr = nullptr;
            }
        }
    }
}

Database* Transaction::database() const
{
    return d->db;
}

void Transaction::setDatabase(Database* db)
{
    if (db == d->db)
        return;
    // Moving an active transaction to another database is refused.
    if (inTransaction())
        raiseUsage(QStringLiteral("Die Transaktion ist aktiv."));
    if (d->db)
        d->db->d->transactions.removeAll(this);
    d->db = db;
    if (db) {
        db->d->transactions.append(this);
        // The first transaction attached to a database becomes its default.
        if (!db->d->defaultTransaction)
            db->d->defaultTransaction = this;
    }
}

QStringList Transaction::params() const
{
    return d->params;
}
void Transaction::setParams(const QStringList& words)
{
    d->params = words;
    // Clearing the cached buffer makes the next start rebuild it; the words are only checked
    // there.
    d->tpb.clear();
}

bool Transaction::isReadOnly() const
{
    // True if "read" appears anywhere in the list, even alongside "write".
    for (const QString& w : d->params) {
        if (bareWord(w) == QLatin1String("read"))
            return true;
    }
    return false;
}

// Open cursors of this transaction end with it.
void Transaction::closeCursors() noexcept
{
    if (!d->db)
        return;
    for (Statement* s : d->db->d->statements) {
        if (s->transaction() == this)
            s->close();
    }
}

bool Transaction::inTransaction() const
{
    return d->tra != nullptr;
}
Firebird::ITransaction* Transaction::handle() const
{
    return d->tra;
}

// Checks run before the buffer is built, so an unknown word surfaces only on a connected, inactive
// transaction.
void Transaction::start()
{
    if (d->tra)
        raiseUsage(QStringLiteral("Die Transaktion ist bereits aktiv."));
    if (!d->db || !d->db->isConnected())
        raiseUsage(QStringLiteral("Die Datenbank ist nicht verbunden."));
    // A record saved in a loop starts a transaction per row: the words are
    // read once.
    if (d->tpb.empty())
        d->tpb = buildTpb(d->params);
    Status* st = status();
    Firebird::ITransaction* tra = d->db->handle()->startTransaction(st, static_cast<unsigned>(d->tpb.size()),
                                                                    d->tpb.data());
    check(st);
    // The handle is stored only after check has passed.
    d->tra = tra;
}

void Transaction::commit()
{
    if (!d->tra)
        raiseUsage(QStringLiteral("Die Transaktion ist nicht aktiv."));
    // Cursors are closed first because they end with the transaction.
    closeCursors();
    Status* st = status();
    d->tra->commit(st);
    check(st);
    d->tra = nullptr; // commit released the handle
}

void Transaction::rollbackQuietly() noexcept
{
    // Does nothing when inactive, so it may be called unconditionally.
    if (!inTransaction())
        return;
    try {
        rollback();
    } catch (...) {
        // The connection may be lost; the handle is gone either way.
    }
}

void Transaction::rollback()
{
    if (!d->tra)
        raiseUsage(QStringLiteral("Die Transaktion ist nicht aktiv."));
    closeCursors();
    Status* st = status();
    d->tra->rollback(st);
    if (st->getState() & Firebird::IStatus::STATE_ERRORS) {
        // The transaction is gone on the server side (lost connection):
        // drop our handle so that the next start begins afresh.
        d->tra->release();
        d->tra = nullptr;
        raise(st);
    }
    // On success the rollback has consumed the handle.
    d->tra = nullptr;
}

// Unlike commit, open cursors are not closed and the handle stays valid for further work.
void Transaction::commitRetaining()
{
    if (!d->tra)
        raiseUsage(QStringLiteral("Die Transaktion ist nicht aktiv."));
    Status* st = status();
    d->tra->commitRetaining(st);
    check(st);
}

void Transaction::rollbackRetaining()
{
    if (!d->tra)
        raiseUsage(QStringLiteral("Die Transaktion ist nicht aktiv."));
    Status* st = status();
    d->tra->rollbackRetaining(st);
    check(st);
}

} // namespace fb
