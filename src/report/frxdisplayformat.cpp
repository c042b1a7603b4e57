/*
 * Turns one report value into its printed text. FormatDisplayValue drops nulls and hidden zeros
 * first, then dispatches on the format kind. Numeric formats go through formatNumeric to either a
 * number picture or a printf-style template. Any value the chosen format cannot take falls back to
 * the value's own text.
 */
#include "frxdisplayformat.h"
#include "formatfloat.h"
#include "support/exception.h"

namespace blw {

namespace {

// Picks the formatter by the characters in the format. "#,##0.00" and "0.00" are pictures; "%.2f"
// and "0%" (which has a "%") are templates.
QString formatNumeric(const QString& fmt, const TfrxValue& number)
{
    if (fmt.contains('#'))
        return FormatFloat(fmt, *number.toNumber());
    if (!fmt.contains('%') && fmt.contains('0'))
        return FormatFloat(fmt, *number.toNumber());
    return FormatTemplate(fmt, number);
}

} // namespace

QString FormatDisplayValue(const TfrxDisplayFormat& format, bool hideZeros, const TfrxValue& value)
{
    if (value.isNull())
        return {};
    // Catches numeric values before the kind switch. A text that only reads as 0 is caught later,
    // in the numeric branch.
    if (hideZeros && value.isNumeric() && value.toNumber() == 0.0)
        return {};

    switch (format.Kind) {
    case fkText:
        break;
    case fkNumeric: {
        const auto number = value.toNumeric();
        if (!number)
            break;
        if (hideZeros && number->toNumber() == 0.0)
            return {};
        try {
            return formatNumeric(format.FormatStr, *number);
        } catch (const nvx::EConvertError&) {
            break;
        }
    }
    case fkDateTime: {
        const auto dt = value.toDateTime();
        // Only day numbers from 1.1.0001 to 31.12.9999 are dates; any other
        // number (or NaN) prints as its plain text.
        if (!dt || !nvx::IsValidDateTime(*dt))
            break;
        return nvx::FormatDateTime(format.FormatStr, nvx::FromDateTime(*dt));
    }
    }
    return value.toString();
}

} // namespace blw
