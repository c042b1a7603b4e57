#include "win1252.h"
#include "exception.h"
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nvx {

namespace {

// 0x80..0x9F; the five undefined bytes map to the control character of the
// same number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The character of every byte.
constexpr std::array<char16_t, 256> kToUnicode = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t(b);
    return t;
}();

// The byte of every character of 0x80..0x9F that is not its own byte,
// sorted by character, for a binary search.
struct HighByte {
    char16_t unicode;
    unsigned char byte;
};
constexpr auto kHighSorted = [] {
    std::array<HighByte, 32> t{};
    for (int i = 0; i < 32; ++i)
        t[i] = {kHigh[i], static_cast<unsigned char>(0x80 + i)};
    std::sort(t.begin(), t.end(), [](const HighByte& a, const HighByte& b) { return a.unicode < b.unicode; });
    return t;
}();

constexpr bool isOwnByte(char16_t u)
{
    return u < 0x80 || (u >= 0xA0 && u <= 0xFF);
}

// Converts the units from i on while they come eight at a time, each its
// own byte (below 0x80 or 0xA0..0xFF); returns where it stopped.
qsizetype ownBytesByEights(const char16_t* in, char* out, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF00));
    const __m128i c1Mask = _mm_set1_epi16(short(0xFFE0));
    const __m128i c1 = _mm_set1_epi16(0x0080);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // A unit above 0xFF, or one of 0x80..0x9F, ends the run.
        const __m128i wide = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
        const __m128i control = _mm_cmpeq_epi16(_mm_and_si128(v, c1Mask), c1);
        if (_mm_movemask_epi8(_mm_andnot_si128(control, wide)) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
#else
    Q_UNUSED(in);
    Q_UNUSED(out);
    Q_UNUSED(n);
#endif
    return i;
}

[[noreturn]] void refuse(const QString& text, qsizetype i)
{
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
    const QString shown = pair ? text.mid(i, 2) : QString(text[i]);
    const char32_t code = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    throw EConvertError(QStringLiteral("Das Zeichen \"%1\" (U+%2) kann nicht gespeichert werden, "
                                       "weil der Zeichensatz Windows-1252 es nicht enthält.")
                            .arg(shown)
                            .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0')));
}

} // namespace

QChar Win1252Char(unsigned char byte)
{
    return QChar(kToUnicode[byte]);
}

int Win1252Byte(QChar c)
{
    const char16_t u = c.unicode();
    if (isOwnByte(u))
        return u;
    const auto* it = std::lower_bound(kHighSorted.begin(), kHighSorted.end(), u,
                                      [](const HighByte& h, char16_t v) { return h.unicode < v; });
    return it != kHighSorted.end() && it->unicode == u ? it->byte : -1;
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
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char* p = out.data();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype i = 0;
    while (i < n) {
        // Latin-1 is the same byte: nearly every character of a stored
        // copy's text (converted at every save), taken eight at a time.
        i = ownBytesByEights(in, p, i, n);
        if (i == n)
            break;
        const char16_t u = in[i];
        const int b = isOwnByte(u) ? u : Win1252Byte(QChar(u));
        if (b < 0)
            refuse(text, i);
        p[i++] = char(b);
    }
    return out;
}

QString FromWin1252(const char* bytes, qsizetype length)
{
    QString out(length, Qt::Uninitialized);
    char16_t* p = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < length; ++i)
        p[i] = kToUnicode[static_cast<unsigned char>(bytes[i])];
    return out;
}

QString FromWin1252(const QByteArray& bytes)
{
    return FromWin1252(bytes.constData(), bytes.size());
}

} // namespace nvx
