/*
 * Converts engine values between types: toString prints a value without a format, and toNumber,
 * toNumeric and toDateTime read a value as a number or a date-time, empty when it does not read as
 * one. StrToDateTimeValue parses a date, a date with a time, or a time alone, and toDateTime uses
 * it for strings.
 */
#include "frxvalue.h"
#include <cmath>

namespace blw {

TfrxValue TfrxValue::FromDateTime(nvx::TDateTime v)
{
    TfrxValue r;
    r.m_v = DateTime{v};
    return r;
}

TfrxValue::Type TfrxValue::type() const
{
    // The cast holds only while Type lists its values in the same order as the alternatives of the
    // variant m_v.
    return Type(m_v.index());
}

bool TfrxValue::isNumeric() const
{
    const Type t = type();
    return t == vtInteger || t == vtFloat || t == vtDateTime;
}

QString TfrxValue::toString() const
{
    switch (type()) {
    case vtNull:
        return {};
    case vtInteger:
        return QString::number(asInteger());
    case vtFloat:
        return nvx::FloatToStr(asFloat());
    case vtDateTime: {
        const nvx::TDateTime v = asDateTime();
        // a result beyond the calendar prints as the number it is
        if (!nvx::IsValidDateTime(v))
            return nvx::FloatToStr(v);
        const QDateTime dt = nvx::FromDateTime(v);
        // A value with no day part that is not zero, e.g. 0.5, prints as the time of day alone;
        // exactly 0 prints as a full date-time.
        if (std::trunc(v) == 0 && v != 0)
            return nvx::TimeToStr(dt.time());
        return nvx::DateTimeToStr(dt);
    }
    case vtString:
        return asString();
    case vtBoolean:
        return asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return {};
}

std::optional<double> TfrxValue::toNumber() const
{
    switch (type()) {
    case vtInteger:
        return double(asInteger());
    case vtFloat:
        return asFloat();
    case vtDateTime:
        return asDateTime();
    case vtBoolean:
        return asBoolean() ? -1.0 : 0.0;
    case vtString:
        return nvx::TryStrToFloat(asString());
    case vtNull:
        break;
    }
    return std::nullopt;
}

std::optional<TfrxValue> TfrxValue::toNumeric() const
{
    switch (type()) {
    case vtInteger:
    case vtFloat:
    case vtDateTime:
        return *this;
    case vtBoolean:
        return TfrxValue(qint64(asBoolean() ? -1 : 0));
    case vtString: {
        const auto d = nvx::TryStrToFloat(asString());
        if (!d)
            return std::nullopt;
        // A text that reads as a float and, with thousand separators removed, also as an integer
        // stays an integer, e.g. "42"; a text beginning with "$" stays a float.
        QString digits = asString().trimmed();
        digits.remove(nvx::formatSettings().ThousandSeparator);
        if (const auto i = nvx::TryStrToInt(digits); i && !digits.startsWith('$'))
            return TfrxValue(*i);
        return TfrxValue(*d);
    }
    case vtNull:
        break;
    }
    return std::nullopt;
}

std::optional<nvx::TDateTime> TfrxValue::toDateTime() const
{
    switch (type()) {
    case vtInteger:
        return double(asInteger());
    case vtFloat:
        return asFloat();
    case vtDateTime:
        return asDateTime();
    case vtString:
        return StrToDateTimeValue(asString());
    case vtNull:
    case vtBoolean:
        break;
    }
    return std::nullopt;
}

std::optional<nvx::TDateTime> StrToDateTimeValue(const QString& text)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    const int blank = s.indexOf(' ');
    const QString datePart = blank < 0 ? s : s.left(blank);
    if (const auto d = nvx::TryStrToDate(datePart)) {
        nvx::TDateTime v = nvx::ToDateTime(*d);
        if (blank >= 0) {
            const auto t = nvx::TryStrToTime(s.mid(blank + 1));
            if (!t)
                return std::nullopt;
            // A time is its share of a day: 12:30 is 45000000 ms, and 45000000 / 86400000 ≈
            // 0.520833.
            const double frac = t->msecsSinceStartOfDay() / 86400000.0;
            // Before 30.12.1899 the day count is negative and the time is subtracted, so day -1 at
            // 06:00 gives -1.25.
            v = v >= 0 ? v + frac : v - frac;
        }
        return v;
    }
    if (blank < 0) {
        if (const auto t = nvx::TryStrToTime(s))
            return t->msecsSinceStartOfDay() / 86400000.0;
    }
    return std::nullopt;
}

} // namespace blw
