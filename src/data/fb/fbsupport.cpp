// Status handling, error conversion, text decoding, named parameters, the
// engine on signals.

#include "data/fb/fbinternal.h"

#include "support/win1252.h"

#include <array>
#include <clocale>
#include <cstring>
#include <ibase.h>
#include <langinfo.h>

namespace fb::detail {

namespace {

// The client and the engine convert database file names between UTF-8 and
// the character set of the C library's locale. File names on this system are
// UTF-8 whatever the locale (Qt writes them so): without a UTF-8 locale (LANG
// unset, C, or a language whose locale is not installed) a path such as
// "/home/łódź/..." could neither be created nor opened.
Firebird::IMaster* masterWithUtf8FileNames()
{
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    return Firebird::fb_get_master_interface();
}

} // namespace

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = masterWithUtf8FileNames();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

namespace {
struct StatusHolder {
    Firebird::IStatus* raw = master()->getStatus();
    Status wrapper{raw};
    ~StatusHolder() { raw->dispose(); }
};
} // namespace

Status* status()
{
    thread_local StatusHolder holder;
    holder.wrapper.init();
    return &holder.wrapper;
}

QString decode(const char* bytes, int length)
{
    return nvx::FromWin1252(bytes, length);
}

namespace {
QString formatVector(const ISC_STATUS* vector)
{
    // formatStatus wants an IStatus; fill a scratch one with the vector.
    Firebird::IStatus* scratch = master()->getStatus();
    scratch->setErrors(vector);
    std::vector<char> buf(4096);
    const unsigned n = util()->formatStatus(buf.data(), static_cast<unsigned>(buf.size()), scratch);
    scratch->dispose();
    QString text = decode(buf.data(), static_cast<int>(std::min<size_t>(n, buf.size())));
    int end = text.size();
    while (end > 0 && (text[end - 1] == u'\n' || text[end - 1] == u'\r' || text[end - 1] == u'\0'))
        --end;
    text.truncate(end);
    return text;
}
} // namespace

namespace {
EFbClientError errorOfVector(const ISC_STATUS* vector)
{
    const int sqlCode = static_cast<int>(isc_sqlcode(vector));
    const std::intptr_t engineCode = (vector[0] == isc_arg_gds) ? vector[1] : 0;
    std::vector<std::intptr_t> codes;
    int osError = 0;
    for (const ISC_STATUS* p = vector; *p != isc_arg_end;) {
        const ISC_STATUS tag = *p++;
        if (tag == isc_arg_gds)
            codes.push_back(*p);
        else if (tag == isc_arg_unix && osError == 0)
            osError = static_cast<int>(*p);
        // A counted string takes two slots, every other argument one.
        p += (tag == isc_arg_cstring) ? 2 : 1;
    }
    return EFbClientError(sqlCode, engineCode, formatVector(vector), std::move(codes), osError);
}
} // namespace

void raiseVector(const ISC_STATUS* vector)
{
    throw errorOfVector(vector);
}

void raise(Status* st)
{
    throw errorOf(st);
}

EFbClientError errorOf(Status* st)
{
    // Copy the vector: formatting may reuse this thread's status object.
    std::vector<ISC_STATUS> copy;
    const ISC_STATUS* v = st->getErrors();
    for (const ISC_STATUS* p = v;;) {
        const ISC_STATUS tag = *p++;
        copy.push_back(tag);
        if (tag == isc_arg_end)
            break;
        if (tag == isc_arg_cstring) {
            copy.push_back(*p++);
            copy.push_back(*p++);
        } else {
            copy.push_back(*p++);
        }
    }
    return errorOfVector(copy.data());
}

void raiseUsage(const QString& message)
{
    throw EFbClientError(0, 0, message);
}

} // namespace fb::detail

namespace fb {

namespace {
bool isNameChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$';
}
} // namespace

ParsedSql RewriteNamedParams(const QString& sql)
{
    ParsedSql r;
    r.sql.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    auto copyUntil = [&](int end) {
        r.sql.append(QStringView(sql).mid(i, end - i));
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            // A quoted text; a doubled quote inside stays part of it.
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            if (j > n)
                j = n;
            copyUntil(j);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i + 2);
            copyUntil(j < 0 ? n : j + 1);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int j = sql.indexOf(QStringLiteral("*/"), i + 2);
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == u':' && i + 1 < n && isNameChar(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            int idx = -1;
            for (int k = 0; k < r.names.size(); ++k) {
                if (r.names[k].compare(name, Qt::CaseInsensitive) == 0) {
                    idx = k;
                    break;
                }
            }
            if (idx < 0) {
                idx = static_cast<int>(r.names.size());
                r.names.append(name);
            }
            r.positions.append(idx);
            r.sql.append(u'?');
            i = j;
        } else if (c == u'?') {
            r.positions.append(static_cast<int>(r.names.size()));
            r.names.append(QString());
            r.sql.append(u'?');
            ++i;
        } else {
            r.sql.append(c);
            ++i;
        }
    }
    return r;
}

QString QuotedLiteral(const QString& text)
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

} // namespace fb

namespace fb {

namespace {

int refuseSignalShutdown(const int reason, const int, void*)
{
    // Non-zero refuses the shutdown.
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

void KeepEngineOnSignals()
{
    ISC_STATUS_ARRAY status = {};
    fb_shutdown_callback(status, refuseSignalShutdown, fb_shut_confirmation, nullptr);
}

} // namespace fb
