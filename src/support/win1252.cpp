#include "win1252.h"
#include "exception.h"
#include <array>

namespace nvx {

namespace {

// 0x80..0x9F; the five undefined bytes map to the control character of the
// same number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QChar Win1252Char(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHigh[byte - 0x80]);
    return QChar(char16_t(byte));
}

int Win1252Byte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < int(kHigh.size()); ++i)
        if (kHigh[i] == u)
            return 0x80 + i;
    return -1;
}

bool IsWin1252(const QString& text, QChar* offending)
{
    for (QChar c : text)
        if (Win1252Byte(c) < 0) {
            if (offending)
                *offending = c;
            return false;
        }
    return true;
}

QByteArray ToWin1252(const QString& text)
{
    QByteArray out;
    out.resize(text.size());
    char* p = out.data();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Latin-1 is the same byte: inline, as it is nearly every character
        // of a stored copy's text (converted at every save).
        const char16_t u = in[i];
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            p[i] = char(u);
            continue;
        }
        const int b = Win1252Byte(text[i]);
        if (b < 0) {
            QString shown = text[i];
            if (text[i].isHighSurrogate() && i + 1 < text.size())
                shown += text[i + 1];
            throw EConvertError(QStringLiteral("Das Zeichen \"%1\" (U+%2) kann nicht gespeichert werden, "
                                               "weil der Zeichensatz Windows-1252 es nicht enthält.")
                                    .arg(shown)
                                    .arg(QString::number(text[i].isHighSurrogate() && i + 1 < text.size()
                                                             ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                                             : text[i].unicode(),
                                                         16)
                                             .toUpper()
                                             .rightJustified(4, '0')));
        }
        p[i] = char(b);
    }
    return out;
}

QString FromWin1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        p[i] = Win1252Char(static_cast<unsigned char>(bytes[i]));
    return out;
}

} // namespace nvx
