#pragma once
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

namespace nvx {

// The program's picture resources: bitmaps (":/BITMAP/<NAME>") and PNG
// pictures (":/PNG/<NAME>"), named in upper case as in the resource table
// of the stock buttons. Loaded resource modules are further folders with the
// same layout (<folder>/BITMAP/<NAME>, <folder>/PNG/<NAME>) searched before
// the program's own resources.
enum class TResourceKind { Bitmap, Png };

void AddResourceModule(const QString& folder);
void RemoveResourceModule(const QString& folder);

// Finds a picture resource: candidates NAME_32 (size >= 32), NAME_24
// (size >= 24), then NAME; the first one present wins. Returns the path to
// load, or an empty string.
QString FindPictureResource(const QString& name, TResourceKind kind, int size);

// Loads the glyph NAME at size 16, 24 or 32 into bitmap: of a PNG and a
// bitmap resource the larger picture wins (the PNG on a tie). A single
// picture becomes a strip twice as wide: the picture and its disabled copy,
// on fuchsia. Returns false and leaves bitmap alone when nothing is found.
bool LoadGlyph(QImage& bitmap, const QString& name, int size = 16);

// The number of pictures side by side: width / height to the nearest whole
// number (halves upwards), held within 1 to 4; 1 for an empty bitmap.
int GlyphCount(const QImage& bitmap);

// The disabled copy of a single picture: the colour of the bottom-left
// pixel stays (it is the transparent colour), every other pixel is lightened
// by 100 and then made grey.
QImage DisabledGlyph(const QImage& picture);
// One channel lightened by amount: amount + c - amount*c/255, held in 0..255.
int LightenChannel(int c, int amount);

// The icon of a glyph strip of numGlyphs pictures (normal, disabled,
// pressed, hot); the bottom-left pixel's colour is transparent.
QIcon GlyphIcon(const QImage& glyph, int numGlyphs);

// A PNG picture as loaded, for buttons that paint it themselves; the
// disabled look blends and/or greys it.
QIcon PngIcon(const QImage& png, bool blendWhenDisabled, bool greyWhenDisabled);

} // namespace nvx
