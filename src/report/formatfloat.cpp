/*
 * Turns numbers into text in two ways: FormatFloat by a picture of up to three sections separated
 * by ";" (positive, negative, zero) with "0", "#", ".", "," and exponent placeholders, and
 * FormatTemplate by a printf-like template for one value. Both round on Decimal, the number's 15
 * significant digits as a digit string, in decimal and half away from zero, so 2.5 to 0 decimals
 * gives 3. Separators come from nvx::formatSettings(). A picture that cannot be used falls back to
 * nvx::FloatToStr; a template that does not fit its value throws nvx::EConvertError.
 */
#include "formatfloat.h"
#include "support/exception.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace blw {

namespace {

// A non-negative decimal number 0.d1d2d3... x 10^point; digits has neither
// leading nor trailing zeros, and is empty for zero.
struct Decimal {
    QString digits;
    // For example 123.45 is digits "12345" with point 3, and 0.05 is "5" with point -1.
    int point = 0;

    bool isZero() const { return digits.isEmpty(); }

    // The 15 significant digits that FloatToStr shows.
    static Decimal of(double v)
    {
        Decimal d;
        v = std::fabs(v);
        if (v == 0)
            return d;
        const QString s = QString::number(v, 'e', 14); // d.dddddddddddddde+XX
        const int e = s.indexOf('e');
        d.digits = s.left(1) + s.mid(2, e - 2);
        // The exponent counts from d.dddd and point from 0.dddd, hence the 1: e+02 gives point 3.
        d.point = s.mid(e + 1).toInt() + 1;
        d.trim();
        return d;
    }

    void trim()
    {
        int n = digits.size();
        while (n > 0 && digits[n - 1] == '0')
            --n;
        digits.truncate(n);
        int lead = 0;
        while (lead < digits.size() && digits[lead] == '0')
            ++lead;
        if (lead) {
            digits.remove(0, lead);
            point -= lead;
        }
        if (digits.isEmpty())
            point = 0;
    }

    // Keeps the first keep digits, rounding half away from zero.
    void roundDigits(int keep)
    {
        if (keep >= digits.size())
            return;
        // The first digit lies beyond the rounding place, so the number rounds to zero: 0.04 kept
        // to 0 decimals has keep -1.
        if (keep < 0) {
            digits.clear();
            point = 0;
            return;
        }
        // Only the magnitude is held, so rounding a dropped digit of 5 or more up is half away
        // from zero; with keep 0 the first digit alone decides: 0.6 to 0 decimals becomes "1" with
        // point 1.
        const bool up = digits[keep] >= '5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            // Carry through nines: "9995" kept to 3 digits becomes "000" and then gets "1" in
            // front with point one higher, so 999.5 rounds to 1000; trim then drops the zeros.
            while (i >= 0 && digits[i] == '9') {
                digits[i] = '0';
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                digits.prepend('1');
                ++point;
            }
        }
        trim();
    }

    // Keeping point + decimals digits stops at the wanted decimal place: 123.456 to 2 decimals
    // keeps 5 digits, "12346".
    void roundDecimals(int decimals) { roundDigits(point + decimals); }

    // The digits before the decimal point, without leading zeros ("" for
    // numbers below 1).
    QString integerDigits() const
    {
        if (point <= 0)
            return {};
        QString s = digits.left(point);
        while (s.size() < point)
            s += '0';
        return s;
    }

    // count digits after the decimal point.
    QString fractionDigits(int count) const
    {
        QString s;
        s.reserve(count);
        for (int i = 0; i < count; ++i) {
            const int k = point + i;
            // Places before the first digit or after the last are zeros: 0.05 with count 2 gives
            // "05".
            s += (k >= 0 && k < digits.size()) ? digits[k] : QChar('0');
        }
        return s;
    }
};

QString groupThousands(const QString& digits, QChar sep)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        const int rest = n - i - 1;
        if (rest > 0 && rest % 3 == 0)
            out += sep;
    }
    return out;
}

// One section of a number picture.
struct Section {
    enum Kind { IntDigit, FracDigit, Point, Literal, Exponent };
    struct Token {
        Kind kind;
        QString text; // Literal: the text; Exponent: "E+" etc.
        int expDigits = 0;
    };
    std::vector<Token> tokens;
    bool thousands = false;
    bool scientific = false;
    int nInt = 0;
    int nFrac = 0;
    int minInt = 0; // integer digits always printed
    int minFrac = 0; // fraction digits always printed
    bool hasPlaceholder() const { return nInt + nFrac > 0; }

    static Section parse(const QString& s)
    {
        Section sec;
        bool afterPoint = false;
        int firstZero = -1;
        auto literal = [&sec](const QString& t) {
            if (!sec.tokens.empty() && sec.tokens.back().kind == Literal)
                sec.tokens.back().text += t;
            else
                sec.tokens.push_back({Literal, t});
        };
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            // Quoted text is literal up to the same quote; without a closing quote it takes the
            // rest of the section.
            if (c == '"' || c == '\'') {
                const int end = s.indexOf(c, i + 1);
                literal(s.mid(i + 1, (end < 0 ? s.size() : end) - i - 1));
                i = end < 0 ? s.size() : end;
            } else if ((c == '0' || c == '#') && !sec.scientific) {
                if (afterPoint) {
                    sec.tokens.push_back({FracDigit, {}});
                    ++sec.nFrac;
                    // minFrac ends at the last "0": "0.0#" prints one decimal at least and two at
                    // most.
                    if (c == '0')
                        sec.minFrac = sec.nFrac;
                } else {
                    if (c == '0' && firstZero < 0)
                        firstZero = sec.nInt;
                    sec.tokens.push_back({IntDigit, {}});
                    ++sec.nInt;
                }
            } else if (c == '.' && !sec.scientific) {
                if (!afterPoint) {
                    afterPoint = true;
                    sec.tokens.push_back({Point, {}});
                }
            } else if (c == ',' && !sec.scientific) {
                // A "," anywhere before the point only turns on grouping; it prints nothing
                // itself, and after the point it is dropped.
                if (!afterPoint)
                    sec.thousands = true;
            } else if ((c == 'E' || c == 'e') && !sec.scientific && i + 1 < s.size()
                       && (s[i + 1] == '+' || s[i + 1] == '-') && (sec.nInt + sec.nFrac) > 0) {
                // An "E" or "e" is an exponent only with a sign after it and a digit placeholder
                // before it; otherwise it is literal text.
                sec.scientific = true;
                Token t{Exponent, s.mid(i, 2)};
                i += 2;
                // Up to four "0" after the sign give the exponent's least number of digits.
                while (i < s.size() && s[i] == '0' && t.expDigits < 4) {
                    ++t.expDigits;
                    ++i;
                }
                --i;
                sec.tokens.push_back(t);
            } else {
                literal(QString(c));
            }
        }
        // For "#,##0" nInt is 4 and the first "0" is the fourth placeholder, so minInt is 1; with
        // no "0" it is 0.
        sec.minInt = firstZero < 0 ? 0 : sec.nInt - firstZero;
        return sec;
    }

    // Prints a non-negative number; zero tells whether it printed as zero.
    QString format(double value, bool& zero) const
    {
        const nvx::FormatSettings& fs = nvx::formatSettings();
        Decimal d = Decimal::of(value);
        int exponent = 0;
        if (scientific) {
            // Round to as many significant digits as there are placeholders, then move the point
            // behind the integer placeholders and keep the shift as exponent: "0.00E+00" with
            // 1234.5 keeps "123" at point 4, giving point 1, exponent 3 and "1.23E+03".
            d.roundDigits(std::max(1, nInt + nFrac));
            if (!d.isZero()) {
                exponent = d.point - nInt;
                d.point = nInt;
            }
        } else {
            d.roundDecimals(nFrac);
        }
        // zero is checked after rounding: 0.004 with "0.00" counts as zero.
        zero = d.isZero();

        QString intDigits = d.integerDigits();
        // Scientific notation always shows a digit before the point, also
        // for zero: "#.###E-0" prints 0 as "0E0".
        const int minDigits = scientific && nInt > 0 ? std::max(minInt, 1) : minInt;
        while (intDigits.size() < minDigits)
            intDigits.prepend('0');
        const int len = intDigits.size();
        QString frac = d.fractionDigits(nFrac);
        int fracLen = nFrac;
        // Optional "#" decimals lose trailing zeros down to minFrac: "0.0#" prints 1.50 as "1.5".
        while (fracLen > minFrac && frac[fracLen - 1] == '0')
            --fracLen;

        QString out;
        auto emitDigit = [&](int i) {
            out += intDigits[i];
            const int rest = len - i - 1;
            if (thousands && rest > 0 && rest % 3 == 0)
                out += fs.ThousandSeparator;
        };
        int intIndex = 0;
        int fracIndex = 0;
        for (const Token& t : tokens) {
            switch (t.kind) {
            case IntDigit: {
                const int k = intIndex++;
                // The first integer placeholder also prints the digits the placeholders have no
                // room for: "0" with 12345 prints all five.
                if (k == 0)
                    for (int i = 0; i < len - nInt; ++i)
                        emitDigit(i);
                const int fromRight = nInt - k;
                // Placeholders take digits from the right; one left of all digits prints nothing,
                // so "##0" with 7 prints only in its last place.
                if (fromRight <= len)
                    emitDigit(len - fromRight);
                break;
            }
            case Point:
                // With no integer placeholder the integer digits stand at the point: ".00" prints
                // 12.5 as "12.50".
                if (nInt == 0)
                    for (int i = 0; i < len; ++i)
                        emitDigit(i);
                if (fracLen > 0)
                    out += fs.DecimalSeparator;
                break;
            case FracDigit:
                if (fracIndex < fracLen)
                    out += frac[fracIndex];
                ++fracIndex;
                break;
            case Literal:
                out += t.text;
                break;
            case Exponent: {
                out += t.text[0];
                // The picture's case of E is kept; a minus always shows, a plus only for "E+";
                // expDigits pads with zeros.
                if (exponent < 0)
                    out += '-';
                else if (t.text[1] == '+')
                    out += '+';
                out += QStringLiteral("%1").arg(std::abs(exponent), t.expDigits, 10, QChar('0'));
                break;
            }
            }
        }
        return out;
    }
};

QStringList splitSections(const QString& picture)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (const QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

} // namespace

QString FormatFloat(const QString& picture, double value)
{
    if (picture.isEmpty() || !std::isfinite(value))
        return nvx::FloatToStr(value);
    const QStringList sections = splitSections(picture);
    auto usable = [&](int i) { return i < sections.size() && !sections[i].isEmpty(); };

    int index = 0;
    // Negative values take the second section and zero the third when those are present and not
    // empty; otherwise the first.
    if (value < 0 && usable(1))
        index = 1;
    if (value == 0 && usable(2))
        index = 2;
    if (!usable(index))
        return nvx::FloatToStr(value);

    Section sec = Section::parse(sections[index]);
    // Numbers of 10^18 and above in fixed notation print as FloatToStr does.
    if (!sec.scientific && Decimal::of(value).point > 18)
        return nvx::FloatToStr(value);
    bool zero = false;
    QString out = sec.format(std::fabs(value), zero);
    // A non-zero value that rounds to zero prints by the zero section: with "0.0;;'none'" 0.01
    // gives "none".
    if (zero && value != 0 && usable(2) && index != 2) {
        sec = Section::parse(sections[2]);
        return sec.format(0, zero);
    }
    // The minus comes only with the first section, since a negative section writes its own signs;
    // a value that printed as zero, or a section without placeholders, gets none.
    if (value < 0 && index == 0 && !zero && sec.hasPlaceholder())
        out.prepend('-');
    return out;
}

// ---------------------------------------------------------------------------
// printf-style templates

namespace {

[[noreturn]] void badTemplate(const QString& templ)
{
    throw nvx::EConvertError(QStringLiteral("Das Format \"%1\" ist ungültig oder passt nicht zum Wert.").arg(templ));
}

QString fixed(double value, int decimals, bool thousands)
{
    const nvx::FormatSettings& fs = nvx::formatSettings();
    Decimal d = Decimal::of(value);
    d.roundDecimals(decimals);
    QString intDigits = d.integerDigits();
    if (intDigits.isEmpty())
        intDigits = QStringLiteral("0");
    QString out = thousands ? groupThousands(intDigits, fs.ThousandSeparator) : intDigits;
    if (decimals > 0)
        out += fs.DecimalSeparator + d.fractionDigits(decimals);
    // No "-0.00": a minus only when something non-zero remains after rounding.
    if (value < 0 && !d.isZero())
        out.prepend('-');
    return out;
}

// Scientific: one digit, the decimal separator, precision - 1 digits, "E",
// sign and at least minExp exponent digits.
QString scientific(double value, int precision, int minExp)
{
    const nvx::FormatSettings& fs = nvx::formatSettings();
    precision = std::clamp(precision, 1, 18);
    Decimal d = Decimal::of(value);
    d.roundDigits(precision);
    // The point moves behind the first digit and the shift becomes the exponent: 1234.5 at
    // precision 3 with minExp 3 gives "1.23E+003".
    const int exponent = d.isZero() ? 0 : d.point - 1;
    d.point = 1;
    QString out = d.isZero() ? QStringLiteral("0") : d.digits.left(1);
    if (precision > 1)
        out += fs.DecimalSeparator + d.fractionDigits(precision - 1);
    out += QStringLiteral("E%1%2").arg(exponent < 0 ? '-' : '+').arg(std::abs(exponent), minExp, 10, QChar('0'));
    if (value < 0 && !d.isZero())
        out.prepend('-');
    return out;
}

// General: the shortest of fixed and scientific notation with precision
// significant digits, trailing zeros removed.
QString general(double value, int precision)
{
    const nvx::FormatSettings& fs = nvx::formatSettings();
    precision = std::clamp(precision, 1, 18);
    Decimal d = Decimal::of(value);
    d.roundDigits(precision);
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    // Scientific when the integer part needs more digits than precision or the value lies below
    // 0.0001: 1234567 at precision 3 gives "1.23E+06", 0.00001 gives "1E-05".
    if (d.point > precision || d.point < -3) {
        const int exponent = d.point - 1;
        out = d.digits.left(1);
        if (d.digits.size() > 1)
            out += fs.DecimalSeparator + d.digits.mid(1);
        out += QStringLiteral("E%1%2").arg(exponent < 0 ? '-' : '+').arg(std::abs(exponent), 2, 10, QChar('0'));
    } else {
        QString intDigits = d.integerDigits();
        out = intDigits.isEmpty() ? QStringLiteral("0") : intDigits;
        const int fracCount = std::max(0, int(d.digits.size()) - d.point);
        if (fracCount > 0)
            out += fs.DecimalSeparator + d.fractionDigits(fracCount);
    }
    if (value < 0)
        out.prepend('-');
    return out;
}

qint64 integerOf(const TfrxValue& value, const QString& templ)
{
    const auto n = value.toNumeric();
    if (!n)
        badTemplate(templ);
    if (n->type() == TfrxValue::vtInteger)
        return n->asInteger();
    // Other numbers are rounded by std::nearbyint in the current rounding mode and must fit in
    // qint64; NaN fails the range test too.
    const double d = std::nearbyint(*n->toNumber());
    if (!(std::fabs(d) < 9.2e18))
        badTemplate(templ);
    return qint64(d);
}

double floatOf(const TfrxValue& value, const QString& templ)
{
    const auto n = value.toNumber();
    if (!n || value.type() == TfrxValue::vtBoolean)
        badTemplate(templ);
    return *n;
}

} // namespace

QString FormatTemplate(const QString& templ, const TfrxValue& value)
{
    QString out;
    bool used = false;
    const int n = templ.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = templ[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < n && templ[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        int k = i + 1;
        auto readNumber = [&]() -> int {
            int v = -1;
            while (k < n && templ[k].isDigit()) {
                v = std::max(v, 0) * 10 + templ[k].digitValue();
                if (v > 1000)
                    badTemplate(templ);
                ++k;
            }
            return v;
        };
        // an argument index "0:" names the one value
        int save = k;
        // Only index 0 is allowed, and it lets the one value be used again, so "%0:s %0:s" prints
        // it twice; without a colon the digits are read again as the width.
        const int index = readNumber();
        if (k < n && templ[k] == ':') {
            if (index != 0)
                badTemplate(templ);
            ++k;
            used = false;
        } else {
            k = save;
        }
        bool leftAlign = false;
        if (k < n && templ[k] == '-') {
            leftAlign = true;
            ++k;
        }
        const int width = readNumber();
        int precision = -1;
        if (k < n && templ[k] == '.') {
            ++k;
            precision = std::max(0, readNumber());
        }
        // A specifier needs a type character, and one without "0:" may not follow a used one: "%d
        // %d" throws.
        if (k >= n || used)
            badTemplate(templ);
        const QChar type = templ[k].toLower();
        used = true;
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            const qint64 v = integerOf(value, templ);
            if (type == 'u' && v < 0)
                badTemplate(templ);
            // -(v + 1) + 1 gives the magnitude of the smallest qint64 as well, which -v cannot
            // hold.
            text = QString::number(v < 0 ? -(v + 1) + 1ull : quint64(v));
            // Precision pads the digits, not the sign: "%.4d" with -7 gives "-0007".
            while (precision > 0 && text.size() < precision)
                text.prepend('0');
            if (v < 0)
                text.prepend('-');
            break;
        }
        case 'x': {
            const qint64 v = integerOf(value, templ);
            // A negative value prints as its 64-bit two's complement: -1 gives "FFFFFFFFFFFFFFFF".
            text = QString::number(quint64(v), 16).toUpper();
            while (precision > 0 && text.size() < precision)
                text.prepend('0');
            break;
        }
        case 'f':
            text = fixed(floatOf(value, templ), precision < 0 ? 2 : std::min(precision, 18), false);
            break;
        case 'n':
            text = fixed(floatOf(value, templ), precision < 0 ? 2 : std::min(precision, 18), true);
            break;
        case 'm': {
            const double v = floatOf(value, templ);
            text = fixed(std::fabs(v), precision < 0 ? 2 : std::min(precision, 18), true) + QStringLiteral(" €");
            // The minus only when a digit other than 0 shows: -0.001 gives "0.00 €".
            if (v < 0 && text.contains(QRegularExpression("[1-9]")))
                text.prepend('-');
            break;
        }
        case 'e':
            // 15 significant digits by default, and at least three exponent digits.
            text = scientific(floatOf(value, templ), precision < 0 ? 15 : precision, 3);
            break;
        case 'g':
            text = general(floatOf(value, templ), precision < 0 ? 15 : precision);
            break;
        case 's':
            text = value.toString();
            if (precision >= 0)
                text.truncate(precision);
            break;
        default:
            badTemplate(templ);
        }
        // Width pads with blanks, on the left unless "-" was given; a longer text is not cut.
        if (width > text.size())
            text = leftAlign ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
        i = k;
    }
    return out;
}

} // namespace blw
