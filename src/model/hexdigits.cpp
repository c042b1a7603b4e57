#include "model/hexdigits.h"
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blw {

namespace {

// Both digits of a byte as two UTF-16 characters in one 32-bit word, in
// the machine's byte order.
const std::array<quint32, 256> kDigitPairs = [] {
    std::array<quint32, 256> t{};
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
        const char16_t pair[2] = {char16_t(digits[b >> 4]), char16_t(digits[b & 15])};
        std::memcpy(&t[size_t(b)], pair, sizeof pair);
    }
    return t;
}();

// The value of a digit; 0x100 for any other character below 256.
const std::array<quint16, 256> kDigitValues = [] {
    std::array<quint16, 256> t{};
    t.fill(0x100);
    for (int i = 0; i < 10; ++i)
        t[size_t('0' + i)] = quint16(i);
    for (int i = 0; i < 6; ++i)
        t[size_t('A' + i)] = t[size_t('a' + i)] = quint16(10 + i);
    return t;
}();

inline unsigned digitValue(char16_t c)
{
    return c < 256 ? kDigitValues[c] : 0x100u;
}

#if defined(__SSE2__)
// Sixteen nibbles as the characters of their digits.
inline __m128i asDigits(__m128i nibbles)
{
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
    return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')), letters);
}
#endif

} // namespace

char16_t* WriteHexDigits(const uchar* in, qsizetype count, char16_t* out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i high = asDigits(_mm_and_si128(_mm_srli_epi16(bytes, 4), low4));
        const __m128i low = asDigits(_mm_and_si128(bytes, low4));
        const __m128i first = _mm_unpacklo_epi8(high, low); // digits of bytes 0..7
        const __m128i second = _mm_unpackhi_epi8(high, low);
        auto* w = reinterpret_cast<__m128i*>(out + 2 * i);
        _mm_storeu_si128(w, _mm_unpacklo_epi8(first, zero));
        _mm_storeu_si128(w + 1, _mm_unpackhi_epi8(first, zero));
        _mm_storeu_si128(w + 2, _mm_unpacklo_epi8(second, zero));
        _mm_storeu_si128(w + 3, _mm_unpackhi_epi8(second, zero));
    }
#endif
    for (; i < count; ++i)
        std::memcpy(out + 2 * i, &kDigitPairs[in[i]], sizeof(quint32));
    return out + 2 * count;
}

#if defined(__SSE2__)
namespace {

// Eight pairs of digits from in into out; false, with nothing written, when
// any of the sixteen characters is no digit.
inline bool readSixteen(const char16_t* in, char* out)
{
    const auto* r = reinterpret_cast<const __m128i*>(in);
    // The characters as bytes: any beyond Latin-1 becomes 0 or 255,
    // neither of them a digit.
    const __m128i c = _mm_packus_epi16(_mm_loadu_si128(r), _mm_loadu_si128(r + 1));
    const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                          _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
    const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
    const __m128i isLetter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                           _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
    if (_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)) != 0xFFFF)
        return false;
    const __m128i values = _mm_or_si128(_mm_and_si128(_mm_sub_epi8(c, _mm_set1_epi8('0')), isDigit),
                                        _mm_and_si128(_mm_sub_epi8(lower, _mm_set1_epi8('a' - 10)), isLetter));
    // Each 16-bit lane holds a pair, the high digit in its low byte.
    const __m128i bytes = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4),
                                       _mm_srli_epi16(values, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(bytes, bytes));
    return true;
}

} // namespace
#endif

qsizetype ReadHexDigits(const char16_t*& p, const char16_t* end, char* out, int& lineBreaks)
{
    const char16_t* q = p;
    char* w = out;
    for (;;) {
#if defined(__SSE2__)
        while (end - q >= 16 && readSixteen(q, w)) {
            q += 16;
            w += 8;
        }
#endif
        // What is left of the digits before a line break or the end.
        while (end - q >= 2) {
            const unsigned high = digitValue(q[0]);
            const unsigned low = digitValue(q[1]);
            if ((high | low) & 0x100)
                break;
            *w++ = char(high << 4 | low);
            q += 2;
        }
        if (q >= end || *q > u' ')
            break;
        do {
            if (*q == u'\n' || (*q == u'\r' && (end - q < 2 || q[1] != u'\n')))
                ++lineBreaks;
            ++q;
        } while (q < end && *q <= u' ');
    }
    p = q;
    return w - out;
}

} // namespace blw
