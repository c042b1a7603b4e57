/*
 * Finds picture resources by name in registered folders and in the built-in resource root, and
 * turns them into glyph strips and QIcons. A glyph strip is one to four equally wide images side
 * by side, with its bottom-left pixel giving the transparent colour. LoadGlyph builds a two-image
 * strip (normal, disabled) from a single picture, and GlyphIcon cuts a strip back into icon modes.
 * PngIcon keeps the alpha channel instead. The module folder list is shared state that every
 * lookup reads.
 */
#include "glyphs.h"
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

// The resources are compiled into this static library; make sure they are
// registered even when the linker would otherwise leave their initialiser out.
static void initGlyphResources()
{
    // Static local initialisation makes the registration run once, even when several threads make
    // the first call at the same time.
    static const bool done = [] {
        Q_INIT_RESOURCE(glyphs);
        return true;
    }();
    (void)done;
}

namespace nvx {

namespace {

QStringList& resourceModules()
{
    // Searched in the order added, before the built-in ":" root.
    static QStringList modules;
    return modules;
}

QString kindFolder(TResourceKind kind)
{
    return kind == TResourceKind::Png ? QStringLiteral("PNG") : QStringLiteral("BITMAP");
}

QImage loadPicture(const QString& path)
{
    QImage img(path);
    if (img.isNull())
        return img;
    // Glyphs are plain bitmaps; a PNG keeps its transparency.
    return img.hasAlphaChannel() ? img.convertToFormat(QImage::Format_ARGB32)
                                 : img.convertToFormat(QImage::Format_RGB32);
}

QPixmap transparentPart(const QImage& glyph, int part, int count, QRgb transparent)
{
    // Integer division: a 65-pixel strip with two glyphs gives 32-pixel slices and drops the last
    // column.
    const int w = glyph.width() / count;
    QImage img = glyph.copy(part * w, 0, w, glyph.height()).convertToFormat(QImage::Format_ARGB32);
    // Only RGB is compared, so the alpha byte set by the conversion does not hide a match;
    // matching pixels become fully transparent.
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF))
                line[x] = 0;
    }
    return QPixmap::fromImage(img);
}

} // namespace

void AddResourceModule(const QString& folder)
{
    // Duplicates are ignored, so a folder keeps its first position in the search order.
    if (!resourceModules().contains(folder))
        resourceModules().append(folder);
}

void RemoveResourceModule(const QString& folder)
{
    resourceModules().removeAll(folder);
}

QString FindPictureResource(const QString& name, TResourceKind kind, int size)
{
    initGlyphResources();
    if (name.isEmpty())
        return {};
    // Names are looked up upper-case and without extension: "save" at size 32 tries SAVE_32,
    // SAVE_24 and SAVE in turn.
    const QString upper = name.toUpper();
    QStringList candidates;
    if (size >= 32)
        candidates << upper + "_32";
    if (size >= 24)
        candidates << upper + "_24";
    candidates << upper;
    QStringList roots = resourceModules();
    roots << QStringLiteral(":");
    // Candidates form the outer loop, so a larger size in the built-in resources beats the plain
    // name in an added folder.
    for (const QString& candidate : candidates)
        for (const QString& root : roots) {
            const QString path = root + '/' + kindFolder(kind) + '/' + candidate;
            if (QFileInfo::exists(path))
                return path;
        }
    return {};
}

int LightenChannel(int c, int amount)
{
    // Blends toward white by amount/255: with amount 100, 0 becomes 100, 128 becomes 178 and 255
    // stays 255.
    return std::clamp(amount + c - amount * c / 255, 0, 255);
}

QImage DisabledGlyph(const QImage& picture)
{
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // The bottom-left pixel is the transparent colour. Pixels equal to it are left untouched, so
    // the disabled image keeps the same transparency.
    const QRgb transparent = out.pixel(0, out.height() - 1);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (line[x] == transparent)
                continue;
            const int r = LightenChannel(qRed(line[x]), 100);
            const int g = LightenChannel(qGreen(line[x]), 100);
            const int b = LightenChannel(qBlue(line[x]), 100);
            // A plain average of the lightened channels, not a weighted grey.
            const int grey = (r + g + b) / 3;
            line[x] = qRgb(grey, grey, grey);
        }
    }
    return out;
}

int GlyphCount(const QImage& bitmap)
{
    if (bitmap.isNull() || bitmap.height() == 0)
        return 1;
    // The width/height ratio, rounded: 64×16 gives 4, 40×16 gives 3 because 2.5 rounds up, and
    // 20×16 gives 1.
    const int count = (2 * bitmap.width() + bitmap.height()) / (2 * bitmap.height());
    return std::clamp(count, 1, 4);
}

bool LoadGlyph(QImage& bitmap, const QString& name, int size)
{
    const QString bmpPath = FindPictureResource(name, TResourceKind::Bitmap, size);
    const QString pngPath = FindPictureResource(name, TResourceKind::Png, size);
    const QImage bmp = bmpPath.isEmpty() ? QImage() : loadPicture(bmpPath);
    const QImage png = pngPath.isEmpty() ? QImage() : loadPicture(pngPath);
    QImage picture;
    // When both kinds exist, the one with the larger area wins; on a tie the PNG is used.
    if (!bmp.isNull() && !png.isNull())
        picture = qint64(bmp.width()) * bmp.height() > qint64(png.width()) * png.height() ? bmp : png;
    else
        picture = bmp.isNull() ? png : bmp;
    if (picture.isNull())
        return false;
    // A picture that already holds several glyphs is used unchanged.
    if (GlyphCount(picture) != 1) {
        bitmap = picture;
        return true;
    }
    // Flattened onto magenta, so transparent areas, including the bottom-left pixel, get a solid
    // colour that DisabledGlyph and GlyphIcon treat as transparent.
    if (picture.hasAlphaChannel()) {
        // A PNG on the transparent colour, so that it works like a bitmap.
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(QColor(255, 0, 255));
        QPainter p(&flat);
        p.drawImage(0, 0, picture);
        p.end();
        picture = flat;
    }
    // Normal and disabled side by side; for a square picture GlyphCount of the result is 2.
    QImage strip(picture.width() * 2, picture.height(), QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    p.drawImage(0, 0, picture);
    p.drawImage(picture.width(), 0, DisabledGlyph(picture));
    p.end();
    bitmap = strip;
    return true;
}

QIcon GlyphIcon(const QImage& glyph, int numGlyphs)
{
    QIcon icon;
    if (glyph.isNull())
        return icon;
    const int count = std::clamp(numGlyphs, 1, 4);
    // The colour is taken from the bottom-left corner of the first glyph and applied to every
    // slice.
    const QRgb transparent = glyph.pixel(0, glyph.height() - 1);
    icon.addPixmap(transparentPart(glyph, 0, count, transparent), QIcon::Normal);
    // Slice 2 is not used; slice 3 becomes the Active mode.
    if (count >= 2)
        icon.addPixmap(transparentPart(glyph, 1, count, transparent), QIcon::Disabled);
    if (count >= 4)
        icon.addPixmap(transparentPart(glyph, 3, count, transparent), QIcon::Active);
    return icon;
}

QIcon PngIcon(const QImage& png, bool blendWhenDisabled, bool greyWhenDisabled)
{
    QIcon icon;
    if (png.isNull())
        return icon;
    const QImage normal = png.convertToFormat(QImage::Format_ARGB32);
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    QImage disabled = normal;
    for (int y = 0; y < disabled.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(disabled.scanLine(y));
        for (int x = 0; x < disabled.width(); ++x) {
            QRgb px = line[x];
            int a = qAlpha(px);
            // qGray weighs the channels; the grey keeps the original alpha, which may then be
            // halved.
            if (greyWhenDisabled) {
                const int grey = qGray(px);
                px = qRgba(grey, grey, grey, a);
            }
            // Halving the alpha fades the disabled image; with both flags false, the disabled
            // pixmap equals the normal one.
            if (blendWhenDisabled)
                a /= 2;
            line[x] = qRgba(qRed(px), qGreen(px), qBlue(px), a);
        }
    }
    icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}

} // namespace nvx
