/*
 * Maps colours and Windows character sets to and from their identifiers, and converts between
 * point sizes and stored negative pixel heights with rounding integer arithmetic. The lookups scan
 * fixed tables in order: a value gives the identifier of its first entry or an empty string, and
 * an identifier, compared without regard to case, gives its value or nullopt when unknown.
 */
#include "model/fontdesc.h"
#include <cstdlib>
#include <iterator>

namespace blw {

namespace {

struct ColorName {
    TColor value;
    const char* ident;
};

// A colour not listed here, such as any plain colour other than the named ones, has no identifier,
// and ColorToIdent gives an empty string for it.
const ColorName kColors[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

struct CharsetName {
    TFontCharset value;
    const char* ident;
};

// A character set number not listed here gets an empty identifier, and an unknown name reads as
// nullopt.
const CharsetName kCharsets[] = {
    {ANSI_CHARSET, "ANSI_CHARSET"},
    {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
    {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
    {MAC_CHARSET, "MAC_CHARSET"},
    {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
    {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
    {JOHAB_CHARSET, "JOHAB_CHARSET"},
    {GB2312_CHARSET, "GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
    {GREEK_CHARSET, "GREEK_CHARSET"},
    {TURKISH_CHARSET, "TURKISH_CHARSET"},
    {HEBREW_CHARSET, "HEBREW_CHARSET"},
    {ARABIC_CHARSET, "ARABIC_CHARSET"},
    {BALTIC_CHARSET, "BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
    {THAI_CHARSET, "THAI_CHARSET"},
    {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
    {OEM_CHARSET, "OEM_CHARSET"},
};

} // namespace

QString ColorToIdent(TColor color)
{
    for (const ColorName& c : kColors)
        if (c.value == color)
            return QString::fromLatin1(c.ident);
    return {};
}

std::optional<TColor> IdentToColor(const QString& ident)
{
    for (const ColorName& c : kColors)
        if (ident.compare(QLatin1StringView(c.ident), Qt::CaseInsensitive) == 0)
            return c.value;
    return std::nullopt;
}

QString CharsetToIdent(TFontCharset charset)
{
    for (const CharsetName& c : kCharsets)
        if (c.value == charset)
            return QString::fromLatin1(c.ident);
    return {};
}

std::optional<TFontCharset> IdentToCharset(const QString& ident)
{
    for (const CharsetName& c : kCharsets)
        if (ident.compare(QLatin1StringView(c.ident), Qt::CaseInsensitive) == 0)
            return c.value;
    return std::nullopt;
}

// Rounds the exact quotient to the nearest integer by working on magnitudes and restoring the sign
// at the end.
int MulDiv(int a, int b, int c)
{
    // A zero divisor gives -1 instead of dividing by zero.
    if (c == 0)
        return -1;
    // The product is taken in 64 bits, so it cannot overflow for any two int factors.
    const qint64 p = qint64(a) * b;
    const qint64 ap = std::llabs(p);
    const qint64 ac = std::llabs(qint64(c));
    // (2|p| + |c|) / (2|c|) is |p|/|c| + 1/2 rounded down, which rounds halves up: 5/2 gives 12/4
    // = 3, and 792/96 = 8.25 gives 1680/192 = 8.
    const qint64 q = (2 * ap + ac) / (2 * ac);
    // The result is negative when exactly one of the product and the divisor is negative.
    return int(((p < 0) != (c < 0)) ? -q : q);
}

int TFontDesc::Size(int pixelsPerInch) const
{
    // Height is negative for a character height, so the negation gives positive points: -11 at 96
    // ppi is MulDiv(-11, 72, 96) = -8, so 8 pt.
    return -MulDiv(Height, 72, pixelsPerInch);
}

void TFontDesc::SetSize(int points, int pixelsPerInch)
{
    // 12 pt at 96 ppi is MulDiv(12, 96, 72) = 16, stored as -16; Size then gives 12 back.
    Height = -MulDiv(points, pixelsPerInch, 72);
}

} // namespace blw
