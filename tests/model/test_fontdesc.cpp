// The font description: sizes, identifiers, conversion to and from QFont.
#include "model/fontconversion.h"
#include "model/fontdesc.h"
#include <gtest/gtest.h>

using namespace blw;

TEST(FontDesc, SizeAndHeight)
{
    // Height is a negative pixel height; Size rounds -Height * 72 / ppi: 13 px at 96 ppi is 9.75,
    // so 10; 25 px at 144 ppi is 12.5, so 13; a positive Height gives a negative size.
    struct Case {
        int height;
        int ppi;
        int points;
    } cases[] = {{-16, 96, 12}, {-13, 96, 10}, {-11, 96, 8}, {-12, 72, 12}, {-25, 144, 13}, {16, 96, -12}};
    for (const Case& c : cases) {
        TFontDesc f;
        f.Height = c.height;
        EXPECT_EQ(f.Size(c.ppi), c.points) << c.height << "@" << c.ppi;
    }
    TFontDesc f;
    // SetSize goes back at 96 ppi unless told otherwise: 8 pt is 10.67 px, so -11; 10 pt at 120
    // ppi is 16.67, so -17.
    f.SetSize(12);
    EXPECT_EQ(f.Height, -16);
    f.SetSize(8);
    EXPECT_EQ(f.Height, -11);
    f.SetSize(10, 120);
    EXPECT_EQ(f.Height, -17);
    // MulDiv rounds halves away from zero and gives -1 for a zero divisor.
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(FontDesc, IdentifiersBothWays)
{
    for (TColor c : {clBlack, clMedGray, clWindowText, clNone, clDefault, cl3DLight, clMenuBar}) {
        const QString ident = ColorToIdent(c);
        ASSERT_FALSE(ident.isEmpty());
        EXPECT_EQ(IdentToColor(ident), c);
        // Identifiers read back in any letter case.
        EXPECT_EQ(IdentToColor(ident.toUpper()), c);
    }
    // A colour without a name has no identifier, and an unknown identifier gives no colour.
    EXPECT_EQ(ColorToIdent(0x010203), QString());
    EXPECT_EQ(IdentToColor("clPink"), std::nullopt);
    for (TFontCharset c : {ANSI_CHARSET, DEFAULT_CHARSET, MAC_CHARSET, OEM_CHARSET, EASTEUROPE_CHARSET}) {
        const QString ident = CharsetToIdent(c);
        ASSERT_FALSE(ident.isEmpty());
        EXPECT_EQ(IdentToCharset(ident.toLower()), c);
    }
    EXPECT_EQ(CharsetToIdent(3), QString());
}

TEST(FontDesc, ToAndFromQFont)
{
    TFontDesc d;
    d.Name = "Arial";
    d.Height = -16;
    d.Style = fsBold | fsUnderline;
    d.Pitch = fpFixed;
    d.Charset = EASTEUROPE_CHARSET;
    d.Color = clRed;
    const QFont f = ToQFont(d, 96);
    EXPECT_EQ(f.family(), "Arial");
    EXPECT_DOUBLE_EQ(f.pointSizeF(), 12.0);
    EXPECT_TRUE(f.bold());
    EXPECT_FALSE(f.italic());
    EXPECT_TRUE(f.underline());
    EXPECT_FALSE(f.strikeOut());
    EXPECT_TRUE(f.fixedPitch());
    // Doubling the ppi halves the points, 12 to 6.
    EXPECT_DOUBLE_EQ(ToQFont(d, 192).pointSizeF(), 6.0);

    // What QFont does not carry comes from the base.
    const TFontDesc back = FromQFont(f, 96, d);
    EXPECT_EQ(back, d);

    QFont other("Courier New");
    other.setPointSizeF(9.75);
    other.setItalic(true);
    const TFontDesc o = FromQFont(other, 96);
    // 9.75 pt at 96 ppi is exactly 13 px.
    EXPECT_EQ(o.Height, -13);
    EXPECT_EQ(o.Style, TFontStyles(fsItalic));
    EXPECT_EQ(o.Charset, DEFAULT_CHARSET);
    EXPECT_EQ(o.Color, clWindowText);
}

TEST(FontDesc, Colours)
{
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    // TColor keeps red in the low byte: 0x00336699 is red 0x99, green 0x66, blue 0x33.
    EXPECT_EQ(ToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(ToQColor(clWindowText), QColor(Qt::black));
    EXPECT_EQ(ToQColor(clWindow), QColor(Qt::white));
    EXPECT_EQ(ToQColor(clNone), QColor(Qt::black));
    EXPECT_EQ(ToQColor(0xFF0000FF), QColor(Qt::black)); // no such system colour
    EXPECT_EQ(FromQColor(QColor(0x99, 0x66, 0x33)), TColor(0x00336699));
}
