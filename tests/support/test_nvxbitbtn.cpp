// Stock buttons and the glyph loader: captions and glyph resources of the
// stock types, the disabled copy, glyph sizes, PNG against bitmap.
#include "support/glyphs.h"
#include "support/widgets/nvxbitbtn.h"
#include "testenv.h"
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace nvx;

namespace {

// Builds a w x h RGB32 image filled with one colour, so every pixel reads back as exactly c and
// can be compared with a plain qRgb value.
QImage solid(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A folder that serves as a loaded resource module for one test.
class ResourceModule {
public:
    // Creates the folder through testenv::makeDir, adds BITMAP and PNG subfolders, then registers
    // it with AddResourceModule; the destructor removes it again, so a test's pictures are found
    // only while this object lives.
    ResourceModule() : m_dir(testenv::makeDir("module"))
    {
        QDir().mkpath(m_dir + "/BITMAP");
        QDir().mkpath(m_dir + "/PNG");
        AddResourceModule(m_dir);
    }
    ~ResourceModule() { RemoveResourceModule(m_dir); }
    // Each picture is saved under its bare name in the subfolder of its format; an ASSERT inside a
    // void member returns only from this helper, so a failed save ends the write but lets the test
    // go on.
    void bitmap(const QString& name, const QImage& img) { ASSERT_TRUE(img.save(m_dir + "/BITMAP/" + name, "BMP")); }
    void png(const QString& name, const QImage& img) { ASSERT_TRUE(img.save(m_dir + "/PNG/" + name, "PNG")); }

private:
    // Path of the module folder, used both to build picture paths and to unregister the module in
    // the destructor.
    QString m_dir;
};

} // namespace

TEST(StockButtonTypes, CaptionsAndSharedGlyphResources)
{
    // Pairs a button type with its default caption (the ampersand marks the mnemonic letter) and
    // its glyph resource; several types share one resource, e.g. btnSchliessen uses BTNBEENDEN and
    // btnStarten uses BTNUEBERNEHMEN.
    struct Case {
        TButtonType type;
        const char* caption;
        const char* resource;
    };
    const Case cases[] = {
        {TButtonType::btnCustom, "", ""},
        {TButtonType::btnUebernehmen, "&Übernehmen", "BTNUEBERNEHMEN"},
        {TButtonType::btnAbbrechen, "&Abbrechen", "BTNABBRECHEN"},
        {TButtonType::btnBeenden, "&Beenden", "BTNBEENDEN"},
        {TButtonType::btnSchliessen, "&Schließen", "BTNBEENDEN"},
        {TButtonType::btnDrucken, "&Drucken", "BTNDRUCKEN"},
        {TButtonType::btnListedrucken, "&Liste drucken", "BTNDRUCKEN"},
        {TButtonType::btnVerbuchen, "&Verbuchen", "BTNBEARBEITEN"},
        {TButtonType::btnStarten, "&Starten", "BTNUEBERNEHMEN"},
        {TButtonType::btnAktuallisieren, "&Aktualisieren", "BTNAKTUALISIEREN"},
        {TButtonType::btnHelfen, "&Hilfe", "BTNHILFE"},
        {TButtonType::btnLetzer, "&Letzter Datensatz", "BTNLETZTER"},
        {TButtonType::btnNaechster, "&Nächster Datensatz", "BTNNAECHSTER"},
        {TButtonType::btnOeffnen, "&Öffnen", "BTNOEFFNEN"},
        {TButtonType::btnEinfuegen, "&Einfügen", "BTNEINFUEGEN"},
        {TButtonType::btnEMail, "&Email", "BTNEMAIL"},
        {TButtonType::btnOben, "&Oben", "BTNTOP"},
        {TButtonType::btnHoch, "&Hoch", "BTNUP"},
        {TButtonType::btnRunter, "&Runter", "BTNDOWN"},
        {TButtonType::btnUnten, "&Unten", "BTNBOTTOM"},
    };
    // The free functions and a button set to the same type must agree; btnCustom expects both
    // caption and resource to be empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resource);
        EXPECT_EQ(ButtonTypeCaption(c.type), QString::fromUtf8(c.caption));
        EXPECT_EQ(ButtonTypeResource(c.type), QString::fromUtf8(c.resource));
        TNVXBitBtn btn;
        btn.setButtonType(c.type);
        EXPECT_EQ(btn.GlyphResourceName(), QString::fromUtf8(c.resource));
    }
}

TEST(StockButtonTypes, EveryStockTypeFindsItsGlyph)
{
    // Walks the enum as integers, so every value from btnAbbrechen to btnUnten inclusive must name
    // a resource that loads at size 16.
    for (int t = int(TButtonType::btnAbbrechen); t <= int(TButtonType::btnUnten); ++t) {
        const QString name = ButtonTypeResource(TButtonType(t));
        SCOPED_TRACE(name.toStdString());
        QImage glyph;
        ASSERT_TRUE(LoadGlyph(glyph, name, 16));
        EXPECT_EQ(glyph.height(), 16);
        // Two glyphs means the normal picture and its disabled copy side by side.
        EXPECT_EQ(GlyphCount(glyph), 2);
    }
}

TEST(StockButton, UebernehmenLoadsSixteenPixelGlyphWithGreyDisabledCopy)
{
    TNVXBitBtn btn;
    btn.resize(100, 25);
    // A 100 x 25 button falls in the 16 size class, so the strip is 32 x 16 with the picture in
    // columns 0 to 15 and the disabled copy in 16 to 31; a bitmap glyph leaves PngImage null while
    // the icon is still set.
    btn.setButtonType(TButtonType::btnUebernehmen);
    EXPECT_EQ(btn.LoadedGlyphSize(), 16);
    EXPECT_EQ(btn.NumGlyphs(), 2);
    const QImage& strip = btn.Glyph();
    ASSERT_EQ(strip.size(), QSize(32, 16));
    EXPECT_TRUE(btn.PngImage().isNull());
    EXPECT_FALSE(btn.icon().isNull());

    // The right half is the left half lightened by 100 and made grey; the
    // transparent colour (bottom-left pixel) stays.
    const QRgb transparent = strip.pixel(0, 15);
    EXPECT_EQ(transparent, qRgb(255, 0, 255));
    int coloured = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb src = strip.pixel(x, y), dis = strip.pixel(16 + x, y);
            if (src == transparent) {
                EXPECT_EQ(dis, transparent);
                continue;
            }
            // Recomputes the disabled pixel: each channel lightened by 100, then the three
            // averaged with integer division, e.g. (10, 20, 30) gives 107, 113, 119 and so 113.
            const int grey = (LightenChannel(qRed(src), 100) + LightenChannel(qGreen(src), 100)
                              + LightenChannel(qBlue(src), 100))
                / 3;
            EXPECT_EQ(dis, qRgb(grey, grey, grey)) << x << "," << y;
            // Counts pixels whose red and green differ, so a source that is already grey cannot
            // pass the comparison above trivially.
            coloured += qRed(src) != qGreen(src);
        }
    EXPECT_GT(coloured, 10); // the picture itself is not grey
}

TEST(StockButton, CaptionRules)
{
    TNVXBitBtn btn;
    // The caption is stored before the type is set; a stock type does not replace it while
    // DefaultCaption is off.
    btn.setCaption("Weg");
    btn.setButtonType(TButtonType::btnAbbrechen);
    EXPECT_EQ(btn.text(), "Weg"); // the stored caption stays

    btn.setDefaultCaption(true);
    EXPECT_EQ(btn.text(), "&Abbrechen");
    btn.setCaption("Anders"); // ignored while the default caption rules
    EXPECT_EQ(btn.text(), "&Abbrechen");
    // Caption() still returns the earlier caption, so the ignored call did not update the stored
    // one either.
    EXPECT_EQ(btn.Caption(), "Weg");

    // Without button text the shown text is empty but the icon stays; turning text back on shows
    // the default caption again because DefaultCaption is still on.
    btn.setButtonText(false);
    EXPECT_EQ(btn.text(), "");
    EXPECT_FALSE(btn.icon().isNull()); // picture only
    btn.setButtonText(true);
    EXPECT_EQ(btn.text(), "&Abbrechen");

    btn.setDefaultCaption(false);
    EXPECT_EQ(btn.text(), "Weg");
}

TEST(StockButton, GlyphResourceNameOnlyForCustomButtons)
{
    TNVXBitBtn btn;
    btn.setButtonType(TButtonType::btnSchliessen);
    // For a stock type the setter has no effect: the name keeps following the type's resource.
    btn.setGlyphResourceName("BTNDRUCKEN");
    EXPECT_EQ(btn.GlyphResourceName(), "BTNBEENDEN");

    TNVXBitBtn custom;
    custom.setGlyphResourceName("BTNDRUCKEN");
    EXPECT_EQ(custom.GlyphResourceName(), "BTNDRUCKEN");
    EXPECT_EQ(custom.NumGlyphs(), 2);
    // An unknown name leaves the glyph null and NumGlyphs at 1, not at the previous 2.
    custom.setGlyphResourceName("GIBTESNICHT");
    EXPECT_TRUE(custom.Glyph().isNull());
    EXPECT_EQ(custom.NumGlyphs(), 1);
}

TEST(StockButton, GlyphSizeFollowsButtonSize)
{
    struct Case {
        int w, h;
        TButtonType type;
        int size; // size class chosen
        int height; // height of the picture loaded
    };
    // In every case the smaller of width and height matches the class: 25 and 32 give 16, 33 and
    // 40 give 24, 41 and 50 give 32.
    const Case cases[] = {
        {100, 25, TButtonType::btnUebernehmen, 16, 16},
        {32, 32, TButtonType::btnUebernehmen, 16, 16},
        {33, 33, TButtonType::btnUebernehmen, 24, 24},
        {40, 60, TButtonType::btnUebernehmen, 24, 24},
        {41, 41, TButtonType::btnUebernehmen, 32, 32},
        {50, 50, TButtonType::btnUebernehmen, 32, 32}, // the _32 variant exists
        {50, 50, TButtonType::btnLoeschen, 32, 16}, // no _32 or _24 variant: the plain one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        TNVXBitBtn btn;
        btn.resize(c.w, c.h);
        btn.setButtonType(c.type);
        EXPECT_EQ(btn.LoadedGlyphSize(), c.size);
        EXPECT_EQ(btn.Glyph().height(), c.height);
        EXPECT_EQ(btn.NumGlyphs(), 2);
    }
}

TEST(GlyphLoader, GlyphCountRoundsHalvesUpAndClamps)
{
    struct Case {
        int w, h, count;
    };
    // The count is width divided by height, rounded with halves up and kept within 1 to 4: 23/16
    // gives 1, 24/16 = 1.5 gives 2, 40/16 = 2.5 gives 3, 96/16 = 6 is held at 4, and a null image
    // gives 1.
    const Case cases[] = {{0, 0, 1},   {16, 16, 1}, {8, 16, 1},  {23, 16, 1}, {24, 16, 2},
                          {32, 16, 2}, {40, 16, 3}, {64, 16, 4}, {96, 16, 4}};
    for (const Case& c : cases) {
        // A width of 0 tests a null QImage instead of a 0 x 0 fill.
        const QImage img = c.w ? solid(c.w, c.h, Qt::white) : QImage();
        EXPECT_EQ(GlyphCount(img), c.count) << c.w << "x" << c.h;
    }
}

TEST(GlyphLoader, DisabledCopyLightensThenGreys)
{
    // The expected values fit 100 + c - c * 100 / 255 in integers: 0 becomes 100 and 255 stays
    // 255.
    EXPECT_EQ(LightenChannel(0, 100), 100);
    EXPECT_EQ(LightenChannel(255, 100), 255);
    EXPECT_EQ(LightenChannel(128, 100), 178); // 100 + 128 - 12800/255 (50)

    QImage pic = solid(2, 2, QColor(10, 20, 30));
    // The transparent colour is the bottom-left pixel, here (0, 1) of the 2 x 2 picture.
    pic.setPixel(0, 1, qRgb(0, 128, 0)); // bottom-left: the transparent colour
    pic.setPixel(1, 0, qRgb(0, 128, 0)); // the same colour elsewhere stays too
    const QImage dis = DisabledGlyph(pic);
    EXPECT_EQ(dis.pixel(0, 1), qRgb(0, 128, 0));
    EXPECT_EQ(dis.pixel(1, 0), qRgb(0, 128, 0));
    // 107, 113, 119 -> 113
    EXPECT_EQ(dis.pixel(0, 0), qRgb(113, 113, 113));
}

TEST(GlyphLoader, MissingResourceLeavesBitmapAlone)
{
    // On failure the loader must return false and leave the passed image exactly as it was.
    QImage bitmap = solid(5, 5, Qt::red);
    EXPECT_FALSE(LoadGlyph(bitmap, "GIBTESNICHT", 16));
    EXPECT_EQ(bitmap.size(), QSize(5, 5));
    EXPECT_EQ(bitmap.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(GlyphLoader, LargerOfPngAndBitmapWinsAndStripsStayUnchanged)
{
    ResourceModule module;
    // BIGBMP has the larger bitmap, BIGPNG the larger PNG, EQUAL the same size in both, and STRIP
    // exists only as a 64 x 16 bitmap.
    module.bitmap("BIGBMP", solid(20, 20, Qt::blue));
    module.png("BIGBMP", solid(16, 16, Qt::green));
    module.bitmap("BIGPNG", solid(16, 16, Qt::blue));
    module.png("BIGPNG", solid(18, 18, Qt::green));
    module.bitmap("EQUAL", solid(16, 16, Qt::blue));
    module.png("EQUAL", solid(16, 16, Qt::green));
    module.bitmap("STRIP", solid(64, 16, Qt::yellow));

    QImage g;
    ASSERT_TRUE(LoadGlyph(g, "bigbmp", 16)); // names are found whatever their case
    // A single 20 x 20 picture comes back as 40 x 20 because the loader appends the disabled copy;
    // likewise 18 x 18 becomes 36 x 18, while STRIP, already four glyphs wide, keeps its size, and
    // EQUAL shows that a tie goes to the PNG.
    EXPECT_EQ(g.size(), QSize(40, 20));
    EXPECT_EQ(g.pixel(1, 1), qRgb(0, 0, 255));
    ASSERT_TRUE(LoadGlyph(g, "BIGPNG", 16));
    EXPECT_EQ(g.size(), QSize(36, 18));
    EXPECT_EQ(g.pixel(1, 1), qRgb(0, 255, 0));
    ASSERT_TRUE(LoadGlyph(g, "EQUAL", 16));
    EXPECT_EQ(g.pixel(1, 1), qRgb(0, 255, 0));
    ASSERT_TRUE(LoadGlyph(g, "STRIP", 16));
    EXPECT_EQ(g.size(), QSize(64, 16));
    EXPECT_EQ(GlyphCount(g), 4);

    // A module's picture comes before the program's own of the same name.
    module.bitmap("BTNDRUCKEN", solid(16, 16, Qt::cyan));
    ASSERT_TRUE(LoadGlyph(g, "BTNDRUCKEN", 16));
    EXPECT_EQ(g.pixel(1, 1), qRgb(0, 255, 255));
}

TEST(StockButton, PngResourceIsPaintedAsPng)
{
    ResourceModule module;
    // The picture exists only in the PNG folder; the button keeps it as PngImage and leaves Glyph
    // null, and switching to a bitmap resource clears PngImage and loads a two-glyph strip.
    module.png("EIGENES", solid(16, 16, Qt::green));
    TNVXBitBtn btn;
    btn.setGlyphResourceName("EIGENES");
    EXPECT_FALSE(btn.PngImage().isNull());
    EXPECT_TRUE(btn.Glyph().isNull());
    EXPECT_FALSE(btn.icon().isNull());
    btn.setGlyphResourceName("BTNDRUCKEN");
    EXPECT_TRUE(btn.PngImage().isNull());
    EXPECT_EQ(btn.NumGlyphs(), 2);
}
