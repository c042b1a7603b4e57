#pragma once
#include "frxvalue.h"
#include <QString>

namespace blw {

// The classic number picture:
//   0      a digit that is always printed
//   #      a digit that is printed only when significant
//   .      the place of the decimal separator (the first one counts)
//   ,      thousands grouping (anywhere before the decimal point)
//   E+0 E-0 e+0 e-0   scientific notation with at least as many exponent
//          digits as zeros follow
//   '..' ".."   literal text; any other character is printed as it stands
// Up to three sections separated by ";": positive;negative;zero. A negative
// value printed by the first section gets a leading "-"; a value that rounds
// to zero takes the zero section when there is one. Rounding is half away
// from zero on the value's 15 significant digits (the digits FloatToStr
// shows). An empty picture gives FloatToStr. The separators in the output
// are those of the format settings.
QString FormatFloat(const QString& picture, double value);

// A printf-style template with one value, as the classic Format function
// reads it: "%" ["-"] [width] ["." precision] type, where type is d or u
// (integer, precision = minimum digits), x (hexadecimal), f (fixed, default
// precision 2), n (fixed with thousands separators), m (currency), e
// (scientific), g (general) or s (text); "%%" prints "%". Numbers use the
// separators of the format settings. A template without a placeholder comes
// back unchanged. Throws nvx::EConvertError when the value does not fit the
// placeholder or the template is malformed.
QString FormatTemplate(const QString& templ, const TfrxValue& value);

} // namespace blw
