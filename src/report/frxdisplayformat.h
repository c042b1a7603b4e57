#pragma once
#include "frxvalue.h"
#include <QString>

namespace blw {

enum TfrxFormatKind { fkText, fkNumeric, fkDateTime };

// How a text object prints the values of its expressions.
struct TfrxDisplayFormat {
    TfrxFormatKind Kind = fkText;
    QString FormatStr;

    bool operator==(const TfrxDisplayFormat&) const = default;
};

// The printed text of one value:
// - null prints as nothing; with hideZeros a number equal to 0 (also a text
//   that reads as 0 in a numeric format) prints as nothing;
// - fkText: the value's plain text;
// - fkNumeric: a format with "#" is a number picture (FormatFloat); a format
//   without "#" or "%" but with "0" is a number picture as well ("0.00");
//   any other format is a printf-style template, filled with the value as
//   an integer for d/u/x placeholders and as a floating-point number for
//   the others (a template without placeholder prints unchanged);
// - fkDateTime: the value as a date and time through the FormatDateTime
//   picture.
// A value that the format cannot take (a text that is not a number in a
// numeric format, not a date in a date format) prints as its plain text.
QString FormatDisplayValue(const TfrxDisplayFormat& format, bool hideZeros, const TfrxValue& value);

} // namespace blw
