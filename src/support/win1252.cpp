#include "win1252.h"
#include "exception.h"
#include <array>
#include <bit>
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

constexpr bool isOwnByte(char16_t u)
{
    return u < 0x80 || (u >= 0xA0 && u <= 0xFF);
}

// The bytes 0x80..0x9F of the characters that are not their own byte: the
// 27 characters lie in three short ranges, each with a table by character
// (0: no byte); the five undefined bytes are their own characters.
struct OtherBytes {
    static constexpr char16_t kLatinFrom = 0x0152, kLatinTo = 0x0192; // from Œ to ƒ
    static constexpr char16_t kAccentFrom = 0x02C6, kAccentTo = 0x02DC; // from ˆ to ˜
    static constexpr char16_t kPunctFrom = 0x2013, kPunctTo = 0x2122; // from – to ™
    std::array<unsigned char, kLatinTo - kLatinFrom + 1> latin{};
    std::array<unsigned char, kAccentTo - kAccentFrom + 1> accent{};
    std::array<unsigned char, kPunctTo - kPunctFrom + 1> punct{};
    std::array<unsigned char, 32> undefined{}; // by byte - 0x80

    // -1 when the character has no byte here.
    constexpr int byteOf(char16_t u) const
    {
        unsigned char b = 0;
        if (u >= kPunctFrom && u <= kPunctTo)
            b = punct[u - kPunctFrom];
        else if (u >= kLatinFrom && u <= kLatinTo)
            b = latin[u - kLatinFrom];
        else if (u >= kAccentFrom && u <= kAccentTo)
            b = accent[u - kAccentFrom];
        else if (u >= 0x80 && u <= 0x9F)
            b = undefined[u - 0x80];
        return b ? b : -1;
    }
};

constexpr OtherBytes kOtherBytes = [] {
    OtherBytes t;
    for (int i = 0; i < 32; ++i) {
        const char16_t u = kHigh[i];
        const auto b = static_cast<unsigned char>(0x80 + i);
        if (u >= OtherBytes::kPunctFrom && u <= OtherBytes::kPunctTo)
            t.punct[u - OtherBytes::kPunctFrom] = b;
        else if (u >= OtherBytes::kLatinFrom && u <= OtherBytes::kLatinTo)
            t.latin[u - OtherBytes::kLatinFrom] = b;
        else if (u >= OtherBytes::kAccentFrom && u <= OtherBytes::kAccentTo)
            t.accent[u - OtherBytes::kAccentFrom] = b;
        else
            t.undefined[i] = b; // checked below: its own character
    }
    return t;
}();

// Each of the 32 bytes is found again from its character.
static_assert([] {
    for (int i = 0; i < 32; ++i)
        if (kOtherBytes.byteOf(kHigh[i]) != 0x80 + i)
            return false;
    return true;
}());

// The byte of a character, -1 when Windows-1252 has none.
inline int byteOf(char16_t u)
{
    return isOwnByte(u) ? u : kOtherBytes.byteOf(u);
}

// Converts the units from i on, eight at a time: the units that are their
// own byte (below 0x80 or 0xA0..0xFF) in one step, the others of the block
// one by one. Returns where it stopped: at a unit without a byte, or where
// fewer than eight units are left.
qsizetype byEights(const char16_t* in, char* out, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF00));
    const __m128i c1Mask = _mm_set1_epi16(short(0xFFE0));
    const __m128i c1 = _mm_set1_epi16(0x0080);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // A unit above 0xFF, or one of 0x80..0x9F, is not its own byte.
        const __m128i wide = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
        const __m128i control = _mm_cmpeq_epi16(_mm_and_si128(v, c1Mask), c1);
        const unsigned own = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(control, wide)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
        // The others (two mask bits per unit) get their bytes one by one.
        for (unsigned others = ~own & 0xFFFFu; others != 0;) {
            const int k = std::countr_zero(others) / 2;
            const int b = kOtherBytes.byteOf(in[i + k]);
            if (b < 0)
                return i + k;
            out[i + k] = char(b);
            others &= ~(3u << (2 * k));
        }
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
    return byteOf(c.unicode());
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
        i = byEights(in, p, i, n);
        if (i == n)
            break;
        const int b = byteOf(in[i]);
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
