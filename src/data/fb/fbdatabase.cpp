// Attachment to one database: attach, create, detach, database information.

#include "data/fb/fbevents.h"
#include "data/fb/fbeventworker.h"
#include "data/fb/fbinternal.h"

#include "support/win1252.h"

using namespace fb::detail;

namespace fb {

Database::Database() : d(std::make_unique<Impl>()) { }

// Detaches first, so statements are unprepared and transactions rolled back while the attachment
// still exists; then the back pointers of every transaction, statement, watch and worker are
// cleared, so none of them reaches this object after it is gone.
Database::~Database()
{
    detach();
    for (Transaction* tr : std::as_const(d->transactions))
        tr->d->db = nullptr;
    for (Statement* st : std::as_const(d->statements))
        st->d->db = nullptr;
    for (EventWatch* w : std::as_const(d->watches))
        w->forgetDatabase();
    for (EventWorker* w : std::as_const(d->workers))
        w->forgetDatabase();
}

QString Database::databaseName() const
{
    return d->name;
}
void Database::setDatabaseName(const QString& name)
{
    d->name = name;
}
const ConnectParams& Database::params() const
{
    return d->params;
}
void Database::setParams(const ConnectParams& params)
{
    d->params = params;
}
int Database::dialect() const
{
    return d->params.dialect;
}
bool Database::isConnected() const
{
    return d->att != nullptr;
}
Firebird::IAttachment* Database::handle() const
{
    return d->att;
}
Firebird::IMaster* Database::master()
{
    return detail::master();
}
Transaction* Database::defaultTransaction() const
{
    return d->defaultTransaction;
}
void Database::setDefaultTransaction(Transaction* tr)
{
    d->defaultTransaction = tr;
}

void Database::attach(const QString& name, const ConnectParams& params)
{
    d->name = name;
    d->params = params;
    attach();
}

void Database::attach()
{
    // Attaching twice is refused before anything is sent, so an open attachment is never
    // overwritten and leaked.
    if (d->att)
        raiseUsage(QStringLiteral("Die Datenbankverbindung ist bereits geöffnet."));
    // User, password and character set are checked before anything is sent.
    // With isc_dpb_utf8_filename every text of the parameter list is UTF-8
    // (a Windows-1252 umlaut would be refused as a malformed string).
    CheckCredentials(d->params.user, d->params.password);
    const QByteArray user = d->params.user.toUtf8();
    const QByteArray password = d->params.password.toUtf8();
    const QByteArray charset = d->params.charset.toLatin1();
    // The file system takes UTF-8 names.
    const QByteArray path = d->name.toUtf8();

    Status* st = status();
    Firebird::IXpbBuilder* dpb = util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
    check(st);
    // Disposes of the builder on every exit, including the exceptions that check() throws.
    struct Dispose {
        Firebird::IXpbBuilder* b;
        ~Dispose() { b->dispose(); }
    } guard{dpb};
    // Added first, so the client reads the path and every string below as UTF-8.
    dpb->insertInt(st, isc_dpb_utf8_filename, 0);
    if (!user.isEmpty())
        dpb->insertString(st, isc_dpb_user_name, user.constData());
    if (!password.isEmpty())
        dpb->insertString(st, isc_dpb_password, password.constData());
    if (!charset.isEmpty())
        dpb->insertString(st, isc_dpb_lc_ctype, charset.constData());
    dpb->insertInt(st, isc_dpb_sql_dialect, d->params.dialect);
    check(st);

    // The file is marked before the attach call, so a clash with another user or engine setup is
    // reported before the engine opens it.
    if (IsEmbeddedFile(d->name))
        d->fileGuard.claim(d->name);
    Firebird::IProvider* prov = master()->getDispatcher();
    Firebird::IAttachment* att = prov->attachDatabase(st, path.constData(), dpb->getBufferLength(st),
                                                      dpb->getBuffer(st));
    // The dispatcher is released right after the call, whether it succeeded or not.
    prov->release();
    // A refused attach gives the file mark back, so a later attempt does not find it still held.
    if (st->getState() & Firebird::IStatus::STATE_ERRORS)
        d->fileGuard.release();
    check(st);
    d->att = att;
}

// The user name goes through the Windows-1252 conversion that executeImmediate also uses, and the
// result is not used. The password is only tested, so the error text cannot carry it.
void CheckCredentials(const QString& user, const QString& password)
{
    nvx::ToWin1252(user);
    // The message names the field, never a character of the password.
    if (!nvx::IsWin1252(password))
        throw nvx::EConvertError(QStringLiteral("Das Kennwort enthält ein Zeichen, das nicht gespeichert werden kann, "
                                                "weil der Zeichensatz Windows-1252 es nicht enthält."));
}

void Database::executeCreateDatabase(const QString& statement, int dialect)
{
    if (d->att)
        raiseUsage(QStringLiteral("Die Datenbankverbindung ist bereits geöffnet."));
    // The client takes the statement's file name, like every text of it, as
    // UTF-8, the encoding of file names on this system: a path may hold any
    // character. User and password are checked by the callers.
    const QByteArray text = statement.toUtf8();
    Status* st = status();
    FB_BOOLEAN isCreate = FB_FALSE;
    // isCreate is not read afterwards; a null attachment with no error is what marks a statement
    // that creates nothing.
    Firebird::IAttachment* att = util()->executeCreateDatabase(st, static_cast<unsigned>(text.size()), text.constData(),
                                                               static_cast<unsigned>(dialect), &isCreate);
    check(st);
    if (!att)
        raiseUsage(QStringLiteral(
            "Die Anweisung ist keine CREATE DATABASE-Anweisung.")); // never echoed: it holds the password
    d->att = att;
}

// dq doubles embedded double quotes and wraps the text in them: a"b becomes "a""b". Dialect 1 gets
// the user and password that way, and other dialects get QuotedLiteral. The character set goes in
// unquoted.
void Database::create(const QString& name, const ConnectParams& params)
{
    auto dq = [](const QString& s) {
        QString q = s;
        q.replace(u'"', QStringLiteral("\"\""));
        return u'"' + q + u'"';
    };
    CheckCredentials(params.user, params.password);
    QString sql = QStringLiteral("CREATE DATABASE ") + QuotedLiteral(name);
    if (!params.user.isEmpty())
        sql += QStringLiteral(" USER ") + (params.dialect == 1 ? dq(params.user) : QuotedLiteral(params.user));
    if (!params.password.isEmpty())
        sql += QStringLiteral(" PASSWORD ")
            + (params.dialect == 1 ? dq(params.password) : QuotedLiteral(params.password));
    if (!params.charset.isEmpty())
        sql += QStringLiteral(" DEFAULT CHARACTER SET ") + params.charset;
    executeCreateDatabase(sql, params.dialect);
    // Name and parameters are stored only after the database exists, so a failed create leaves the
    // previous ones in place.
    d->name = name;
    d->params = params;
    // The file is marked after creation; if another user or engine setup holds it, the new
    // attachment is detached and the error is passed on.
    if (IsEmbeddedFile(name)) {
        try {
            d->fileGuard.claim(name);
        } catch (...) {
            detach();
            throw;
        }
    }
}

// Does nothing when not attached. The order matters: watches and workers stop, statements are
// unprepared and transactions rolled back, all before the attachment goes. The file mark is
// released last, after the engine has let go of the file.
void Database::detach() noexcept
{
    if (!d->att)
        return;
    for (EventWatch* w : std::as_const(d->watches))
        w->cancel();
    for (EventWorker* w : std::as_const(d->workers))
        w->end();
    for (Statement* s : d->statements)
        s->unprepare();
    for (Transaction* tr : d->transactions)
        tr->rollbackQuietly();
    Status* st = status();
    d->att->detach(st);
    // A successful detach also releases the interface; only after an error is it released by hand.
    if (st->getState() & Firebird::IStatus::STATE_ERRORS)
        d->att->release();
    d->att = nullptr;
    d->fileGuard.release();
}

void Database::executeImmediate(Transaction& tr, const QString& sql)
{
    if (!d->att)
        raiseUsage(QStringLiteral("Die Datenbank ist nicht verbunden."));
    if (!tr.inTransaction())
        raiseUsage(QStringLiteral("Die Transaktion ist nicht aktiv."));
    // Statement text is sent as Windows-1252, unlike the UTF-8 used for the attach parameters,
    // with the dialect taken from the connection parameters.
    const QByteArray text = nvx::ToWin1252(sql);
    Status* st = status();
    d->att->execute(st, tr.d->tra, static_cast<unsigned>(text.size()), text.constData(),
                    static_cast<unsigned>(d->params.dialect), nullptr, nullptr, nullptr, nullptr);
    check(st);
}

QStringList Database::attachedUserNames()
{
    const QStringList names = infoUserNames();
    // The information item sees the attachments of the engine it asks.
    // Where several processes each run an embedded engine on the shared
    // file (SuperClassic) that is the own one only; the monitoring tables
    // see them all (for the administrator and the owner).
    const QStringList monitored = monitoredUserNames();
    // The longer list wins. For example, if the information item sees 1 name and the monitoring
    // tables see 3, the 3 are returned. An empty monitoring result, such as one caused by missing
    // rights, falls back to the item.
    return monitored.size() > names.size() ? monitored : names;
}

// Any client error, such as a user who lacks the rights to read the monitoring tables, yields an
// empty list rather than an exception.
QStringList Database::monitoredUserNames()
{
    QStringList names;
    try {
        Transaction tr(this);
        // A read-only, read-committed transaction with nowait, so the query neither blocks nor
        // waits on locks.
        tr.setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                      QStringLiteral("nowait")});
        tr.start();
        Statement q(this, &tr);
        // System attachments are filtered out, and each name is trimmed of the column's padding.
        q.prepare(QStringLiteral("SELECT MON$USER FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"), true);
        for (q.execute(); !q.eof(); q.next())
            names.append(q.asString(0).trimmed());
        q.close();
        tr.commit();
    } catch (const EFbClientError&) {
        names.clear();
    }
    return names;
}

QStringList Database::infoUserNames()
{
    if (!d->att)
        raiseUsage(QStringLiteral("Die Datenbank ist nicht verbunden."));
    // The answer is parsed as clusters: an item byte, a two-byte little-endian length, then the
    // data. For user names, the data is a length byte followed by the name. For example, item, 6,
    // 0, 5, A, D, M, I, N yields len 6 and n = min(5, 5) = 5.
    const unsigned char items[] = {isc_info_user_names, isc_info_end};
    std::vector<unsigned char> buf(1024);
    for (;;) {
        Status* st = status();
        d->att->getInfo(st, sizeof items, items, static_cast<unsigned>(buf.size()), buf.data());
        check(st);
        QStringList names;
        bool truncated = false;
        size_t p = 0;
        while (p < buf.size()) {
            const unsigned char item = buf[p++];
            if (item == isc_info_end)
                break;
            // Truncation restarts the query with a buffer four times larger: 1024, then 4096, then
            // 16384, and so on until it fits.
            if (item == isc_info_truncated) {
                truncated = true;
                break;
            }
            // A cluster header cut off by the buffer end stops parsing.
            if (p + 2 > buf.size())
                break;
            const unsigned len = buf[p] | (buf[p + 1] << 8);
            p += 2;
            if (item == isc_info_user_names && len >= 1 && p + len <= buf.size()) {
                // The min keeps a name byte larger than its cluster from reading past the cluster.
                const unsigned n = std::min<unsigned>(buf[p], len - 1);
                names.append(QString::fromUtf8(reinterpret_cast<const char*>(&buf[p + 1]), static_cast<int>(n)));
            }
            p += len;
        }
        if (!truncated)
            return names;
        buf.resize(buf.size() * 4);
    }
}

} // namespace fb
