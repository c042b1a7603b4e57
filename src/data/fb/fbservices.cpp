// Service manager: the server's version text, backup and restore (what
// gbak does, run by the engine itself).

#include "data/fb/fbinternal.h"

#include <algorithm>

#include "support/win1252.h"

using namespace fb::detail;

namespace fb {

namespace {

// An XPB builder that is disposed of with the scope.
struct Builder {
    Firebird::IXpbBuilder* b;
    explicit Builder(unsigned kind)
    {
        Status* st = status();
        b = util()->getXpbBuilder(st, kind, nullptr, 0);
        check(st);
    }
    ~Builder() { b->dispose(); }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    Firebird::IXpbBuilder* operator->() const { return b; }
};

// One attachment to a service manager: that of a server ("host",
// "host/port"), or with an empty server the local one of the embedded
// engine. File names travel as UTF-8.
class ServiceAttachment {
public:
    ServiceAttachment(const QString& server, const QString& user, const QString& password)
    {
        // Checked like a connection's texts; sent, like them, as UTF-8 (the
        // client reads them by the system's locale otherwise).
        nvx::ToWin1252(user);
        nvx::ToWin1252(password);
        const QByteArray userBytes = user.toUtf8();
        const QByteArray passwordBytes = password.toUtf8();
        const QByteArray name = server.isEmpty() ? QByteArray("service_mgr")
                                                 : (server + QStringLiteral(":service_mgr")).toUtf8();

        Status* st = status();
        Builder spb(Firebird::IXpbBuilder::SPB_ATTACH);
        spb->insertTag(st, isc_spb_utf8_filename);
        if (!userBytes.isEmpty())
            spb->insertString(st, isc_spb_user_name, userBytes.constData());
        if (!passwordBytes.isEmpty())
            spb->insertString(st, isc_spb_password, passwordBytes.constData());
        check(st);

        Firebird::IProvider* prov = master()->getDispatcher();
        m_svc = prov->attachServiceManager(st, name.constData(), spb->getBufferLength(st), spb->getBuffer(st));
        prov->release();
        check(st);
    }
    ~ServiceAttachment()
    {
        Status* st = status();
        m_svc->detach(st);
        if (st->getState() & Firebird::IStatus::STATE_ERRORS)
            m_svc->release();
    }
    ServiceAttachment(const ServiceAttachment&) = delete;
    ServiceAttachment& operator=(const ServiceAttachment&) = delete;

    // Asks for items; the answer lands in buf.
    void query(const std::vector<unsigned char>& send, const std::vector<unsigned char>& items, unsigned char* buf,
               unsigned size)
    {
        Status* st = status();
        m_svc->query(st, unsigned(send.size()), send.empty() ? nullptr : send.data(), unsigned(items.size()),
                     items.data(), size, buf);
        check(st);
    }

    void start(const Builder& spb)
    {
        Status* st = status();
        const unsigned length = spb->getBufferLength(st);
        const unsigned char* buffer = spb->getBuffer(st);
        check(st);
        m_svc->start(st, length, buffer);
        check(st);
    }

    // Reads the output of the started service line by line until it ends,
    // passing each on and about every second an empty one (so that the
    // caller can keep a window painted). Returns whether a line held done:
    // the embedded engine's utilities do not report every failure to the
    // caller (a backup file that ends early only ends the output early),
    // so only their closing line tells success.
    bool readLines(const ServiceOutput& output, const QString& done)
    {
        bool finished = false;
        const std::vector<unsigned char> send = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0, isc_info_end};
        // isc_info_svc_stdin: a restore whose backup file ends too early
        // asks for the next volume; there is none.
        const std::vector<unsigned char> items = {isc_info_svc_line, isc_info_svc_stdin};
        // The length of a service answer must fit in 16 bits.
        std::vector<unsigned char> buf(32 * 1024);
        for (;;) {
            std::fill(buf.begin(), buf.end(), 0);
            query(send, items, buf.data(), unsigned(buf.size()));
            // An empty line is the end, unless the answer says that the
            // time ran out or no data is there yet.
            bool emptyLine = false;
            bool waiting = false;
            for (std::size_t p = 0; p < buf.size() && buf[p] != isc_info_end;) {
                const unsigned char item = buf[p++];
                if (item == isc_info_svc_timeout || item == isc_info_data_not_ready) {
                    waiting = true;
                    continue;
                }
                if (item == isc_info_svc_stdin) {
                    if (p + 4 > buf.size())
                        break;
                    const unsigned wanted = buf[p] | (buf[p + 1] << 8) | (buf[p + 2] << 16)
                        | (unsigned(buf[p + 3]) << 24);
                    p += 4;
                    if (wanted > 0)
                        throw EFbClientError(0, 0, QStringLiteral("Die Datensicherung ist unvollständig."));
                    continue;
                }
                if (item == isc_info_truncated)
                    throw EFbClientError(0, 0, QStringLiteral("Die Ausgabe des Dienstes passt nicht in den Puffer."));
                if (item != isc_info_svc_line || p + 2 > buf.size())
                    break;
                const unsigned len = buf[p] | (buf[p + 1] << 8);
                p += 2;
                if (p + len > buf.size())
                    break;
                if (len == 0)
                    emptyLine = true;
                else {
                    const QString line = QString::fromUtf8(reinterpret_cast<const char*>(buf.data() + p), int(len));
                    finished = finished || line.contains(done);
                    if (output)
                        output(line);
                }
                p += len;
            }
            if (emptyLine && !waiting)
                return finished;
            if (emptyLine && output)
                output(QString());
        }
    }

private:
    Firebird::IService* m_svc = nullptr;
};

} // namespace

QString ServerVersion(const QString& server, const QString& user, const QString& password)
{
    ServiceAttachment svc(server, user, password);
    unsigned char buf[1024] = {};
    svc.query({}, {isc_info_svc_server_version}, buf, sizeof buf);
    QString version;
    for (size_t p = 0; p + 3 <= sizeof buf && buf[p] != isc_info_end;) {
        const unsigned char item = buf[p++];
        const unsigned len = buf[p] | (buf[p + 1] << 8);
        p += 2;
        if (p + len > sizeof buf)
            break;
        if (item == isc_info_svc_server_version)
            version = decode(reinterpret_cast<const char*>(buf + p), static_cast<int>(len));
        p += len;
    }
    return version;
}

namespace {

// Starts a utility of the service manager with verbose output (its
// parameters set by params), passes the output on and throws failure
// unless the utility's closing line done came.
void runUtility(const ServiceTarget& target, unsigned char action,
                const std::function<void(Firebird::IXpbBuilder*, Status*)>& params, const QString& done,
                const QString& failure, const ServiceOutput& output)
{
    ServiceAttachment svc(target.server, target.user, target.password);
    Status* st = status();
    Builder spb(Firebird::IXpbBuilder::SPB_START);
    spb->insertTag(st, action);
    params(spb.b, st);
    spb->insertTag(st, isc_spb_verbose);
    check(st);
    svc.start(spb);
    if (!svc.readLines(output, done))
        throw EFbClientError(0, 0, failure);
}

} // namespace

void BackupDatabase(const ServiceTarget& target, const QString& database, const QString& backupFile,
                    const ServiceOutput& output)
{
    runUtility(
        target, isc_action_svc_backup,
        [&](Firebird::IXpbBuilder* spb, Status* st) {
            spb->insertString(st, isc_spb_dbname, database.toUtf8().constData());
            spb->insertString(st, isc_spb_bkp_file, backupFile.toUtf8().constData());
        },
        QStringLiteral("closing file, committing, and finishing"),
        QStringLiteral("Die Datensicherung wurde nicht vollständig geschrieben."), output);
}

void RestoreDatabase(const ServiceTarget& target, const QString& backupFile, const QString& database,
                     const ServiceOutput& output)
{
    runUtility(
        target, isc_action_svc_restore,
        [&](Firebird::IXpbBuilder* spb, Status* st) {
            spb->insertString(st, isc_spb_bkp_file, backupFile.toUtf8().constData());
            spb->insertString(st, isc_spb_dbname, database.toUtf8().constData());
            // Never over an existing database.
            spb->insertInt(st, isc_spb_options, isc_spb_res_create);
        },
        QStringLiteral("finishing, closing, and going home"),
        QStringLiteral("Die Datensicherung ist unvollständig oder beschädigt."), output);
}

} // namespace fb
