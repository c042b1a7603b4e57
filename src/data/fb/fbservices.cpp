// Service manager: the server's version text.

#include "data/fb/fbinternal.h"

#include "support/win1252.h"

using namespace fb::detail;

namespace fb {

QString ServerVersion(const QString& server, const QString& user, const QString& password)
{
    // Checked like a connection's texts; sent, like them, as UTF-8 (the
    // client reads them by the system's locale otherwise).
    nvx::ToWin1252(user);
    nvx::ToWin1252(password);
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    const QByteArray name = server.isEmpty() ? QByteArray("service_mgr") : (server + QStringLiteral(":service_mgr")).toUtf8();

    Status* st = status();
    Firebird::IXpbBuilder* spb = util()->getXpbBuilder(st, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
    check(st);
    struct Dispose {
        Firebird::IXpbBuilder* b;
        ~Dispose() { b->dispose(); }
    } guard{spb};
    spb->insertTag(st, isc_spb_utf8_filename);
    if (!userBytes.isEmpty())
        spb->insertString(st, isc_spb_user_name, userBytes.constData());
    if (!passwordBytes.isEmpty())
        spb->insertString(st, isc_spb_password, passwordBytes.constData());
    check(st);

    Firebird::IProvider* prov = master()->getDispatcher();
    Firebird::IService* svc = prov->attachServiceManager(st, name.constData(), spb->getBufferLength(st), spb->getBuffer(st));
    prov->release();
    check(st);

    const unsigned char items[] = {isc_info_svc_server_version};
    unsigned char buf[1024] = {};
    svc->query(st, 0, nullptr, sizeof items, items, sizeof buf, buf);
    if (st->getState() & Firebird::IStatus::STATE_ERRORS) {
        const EFbClientError error = errorOf(st);
        Status* st2 = status();
        svc->detach(st2);
        if (st2->getState() & Firebird::IStatus::STATE_ERRORS)
            svc->release();
        throw error;
    }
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
    svc->detach(st);
    if (st->getState() & Firebird::IStatus::STATE_ERRORS)
        svc->release();
    return version;
}

} // namespace fb
