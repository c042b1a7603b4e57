#pragma once
#include "model/fontdesc.h"
#include <QColor>
#include <QFont>

namespace blw {

// A font description as a QFont for a device of the given resolution. The
// point size is -Height * 72 / pixelsPerInch (fractions kept); a positive
// height (cell height) is taken as the same number of pixels. Character
// set and escapement have no counterpart in QFont and are left out.
QFont ToQFont(const TFontDesc& font, double pixelsPerInch);

// The description of a QFont at the given resolution. Character set,
// colour and escapement, which QFont does not carry, are taken from base.
TFontDesc FromQFont(const QFont& font, double pixelsPerInch, const TFontDesc& base = TFontDesc());

// A stored colour as a QColor. System colours take the classic Windows
// defaults (window text black, window white, ...), so that print and screen
// do not depend on the desktop theme; clNone and clDefault give black.
QColor ToQColor(TColor color);
// An opaque QColor as a plain colour (0x00BBGGRR).
TColor FromQColor(const QColor& color);

} // namespace blw
