#include "model/fontconversion.h"
#include <cmath>

namespace blw {

namespace {

// The classic Windows defaults of the system colours, by index.
const QRgb kSystemColors[] = {
    qRgb(0xC8, 0xC8, 0xC8), // scroll bar
    qRgb(0x00, 0x00, 0x00), // background
    qRgb(0x99, 0xB4, 0xD1), // active caption
    qRgb(0xBF, 0xCD, 0xDB), // inactive caption
    qRgb(0xF0, 0xF0, 0xF0), // menu
    qRgb(0xFF, 0xFF, 0xFF), // window
    qRgb(0x64, 0x64, 0x64), // window frame
    qRgb(0x00, 0x00, 0x00), // menu text
    qRgb(0x00, 0x00, 0x00), // window text
    qRgb(0x00, 0x00, 0x00), // caption text
    qRgb(0xB4, 0xB4, 0xB4), // active border
    qRgb(0xF4, 0xF7, 0xFC), // inactive border
    qRgb(0xAB, 0xAB, 0xAB), // application work space
    qRgb(0x33, 0x99, 0xFF), // highlight
    qRgb(0xFF, 0xFF, 0xFF), // highlight text
    qRgb(0xF0, 0xF0, 0xF0), // button face
    qRgb(0xA0, 0xA0, 0xA0), // button shadow
    qRgb(0x6D, 0x6D, 0x6D), // grey text
    qRgb(0x00, 0x00, 0x00), // button text
    qRgb(0x43, 0x4E, 0x54), // inactive caption text
    qRgb(0xFF, 0xFF, 0xFF), // button highlight
    qRgb(0x69, 0x69, 0x69), // 3D dark shadow
    qRgb(0xE3, 0xE3, 0xE3), // 3D light
    qRgb(0x00, 0x00, 0x00), // info text
    qRgb(0xFF, 0xFF, 0xE1), // info background
    qRgb(0x00, 0x00, 0x00), // (unused index 25)
    qRgb(0x00, 0x66, 0xCC), // hot light
    qRgb(0xB9, 0xD1, 0xEA), // gradient active caption
    qRgb(0xD7, 0xE4, 0xF2), // gradient inactive caption
    qRgb(0x33, 0x99, 0xFF), // menu highlight
    qRgb(0xF0, 0xF0, 0xF0), // menu bar
};

} // namespace

QFont ToQFont(const TFontDesc& font, double pixelsPerInch)
{
    QFont f(font.Name);
    if (font.Height != 0 && pixelsPerInch > 0)
        f.setPointSizeF(std::abs(font.Height) * 72.0 / pixelsPerInch);
    f.setBold(font.Style.testFlag(fsBold));
    f.setItalic(font.Style.testFlag(fsItalic));
    f.setUnderline(font.Style.testFlag(fsUnderline));
    f.setStrikeOut(font.Style.testFlag(fsStrikeOut));
    if (font.Pitch == fpFixed) {
        f.setFixedPitch(true);
        f.setStyleHint(QFont::TypeWriter);
    } else if (font.Pitch == fpVariable) {
        f.setFixedPitch(false);
    }
    return f;
}

TFontDesc FromQFont(const QFont& font, double pixelsPerInch, const TFontDesc& base)
{
    TFontDesc d = base;
    d.Name = font.family();
    if (font.pointSizeF() > 0)
        d.Height = -int(std::lround(font.pointSizeF() * pixelsPerInch / 72.0));
    else if (font.pixelSize() > 0)
        d.Height = -font.pixelSize();
    TFontStyles style;
    if (font.bold())
        style |= fsBold;
    if (font.italic())
        style |= fsItalic;
    if (font.underline())
        style |= fsUnderline;
    if (font.strikeOut())
        style |= fsStrikeOut;
    d.Style = style;
    if (font.fixedPitch())
        d.Pitch = fpFixed;
    else if (d.Pitch == fpFixed)
        d.Pitch = fpDefault;
    return d;
}

QColor ToQColor(TColor color)
{
    if ((color & 0xFF000000u) == 0xFF000000u) {
        const quint32 index = color & 0x00FFFFFFu;
        if (index < std::size(kSystemColors))
            return QColor(kSystemColors[index]);
        return QColor(Qt::black);
    }
    if (color & 0xFF000000u) // clNone, clDefault and other special values
        return QColor(Qt::black);
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor FromQColor(const QColor& color)
{
    const QColor c = color.toRgb();
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

} // namespace blw
