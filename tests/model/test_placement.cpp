// Where a mark's text lies, on paper and on screen: the positions the
// printed PDF and the page view are read back at.
#include "model/placement.h"
#include <gtest/gtest.h>
#include <cmath>
#include <initializer_list>

using namespace blw;

namespace {

struct PlacementCase {
    const char* label;
    TAlignment alignment;
    int left; // mm
    int charSpacing; // mm, 0 for proportional text
    int charCount;
    const char* text;
    double measured; // what the text measures in its font, in the unit
    double spanLeft; // expected, in the unit
    double spanRight;
};

// The case's mark, at 40 mm from the top, on a page of form.
const TTextmark& markOf(TFormular& form, const PlacementCase& c)
{
    if (form.PageCount() == 0)
        form.AddPage();
    TFormularPage* page = form.Pages(0);
    TTextmark* m = page->Textmarks(page->AddTextmark());
    m->Left = c.left;
    m->Top = 40;
    m->Alignment = c.alignment;
    m->CharSpacing = c.charSpacing;
    m->CharCount = c.charCount;
    return *m;
}

// Checks the span of every case's mark; T is the unit toUnits gives.
template <typename T, typename ToUnits>
void expectSpans(std::initializer_list<PlacementCase> cases, ToUnits toUnits)
{
    TFormular form;
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.label);
        const TTextmark& mark = markOf(form, c);
        const TMarkSpan<T> span = MarkSpan(mark, T(c.measured), QString::fromUtf8(c.text).size(), toUnits);
        EXPECT_EQ(span.Left, T(c.spanLeft));
        EXPECT_EQ(span.Right, T(c.spanRight));
        EXPECT_EQ(span.Top, toUnits(40));
    }
}

} // namespace

// In millimetres, as the printed page is read back: a left-aligned value
// starts at its mark, a right-aligned one ends there, a centred one is
// centred on it; comb fields span their boxes whatever the glyphs measure.
TEST(Placement, SpansOnPaper)
{
    expectSpans<double>(
        {
            {"left", taLeftJustify, 20, 0, 1, "Erika Mustermann", 37.5, 20, 57.5},
            {"right", taRightJustify, 195, 0, 1, "1.234.567,80", 25.25, 169.75, 195},
            {"centre", taCenter, 105, 0, 1, "Musterstadt", 37.5, 86.25, 123.75},
            {"comb left", taLeftJustify, 20, 5, 10, "12345678", 999, 20, 70},
            {"comb right", taRightJustify, 150, 5, 10, "DE89370400", 999, 100, 150},
            {"comb centre", taCenter, 100, 5, 6, "53111", 999, 85, 115},
            {"comb of one box per character", taLeftJustify, 30, 5, 1, "AB12", 999, 30, 50},
        },
        [](int mm) { return double(mm); });
}

// In whole pixels at 96 pixels per inch and 100 %, as the page view draws:
// the pitch is rounded once and then multiplied (ten boxes of 5 mm are 190
// pixels, not 189), and a centred text of odd width loses its odd pixel.
TEST(Placement, SpansOnScreen)
{
    expectSpans<int>(
        {
            {"left", taLeftJustify, 20, 0, 1, "####", 45, 76, 121},
            {"right", taRightJustify, 100, 0, 3, "###", 45, 333, 378},
            {"centre of odd width", taCenter, 100, 0, 4, "####", 45, 356, 400},
            {"comb", taLeftJustify, 20, 5, 10, "ab", 30, 76, 266},
            {"comb right", taRightJustify, 100, 5, 10, "##########", 30, 188, 378},
            {"comb of one box per character", taLeftJustify, 20, 5, 1, "abc", 30, 76, 133},
        },
        [](int mm) { return int(std::lround(mm * 96 / 25.4)); });
}

// Comb text fills its boxes from the side of its alignment: "123" in eight
// right-aligned boxes stands in the last three, on paper and on screen. A
// text longer than its boxes runs past them away from the anchor.
TEST(Placement, CombTextFillsItsBoxesFromItsSide)
{
    struct Case {
        const char* label;
        TAlignment alignment;
        int charCount;
        const char* text;
        int firstBox;
    };
    const Case cases[] = {
        {"left", taLeftJustify, 8, "123", 0},
        {"right", taRightJustify, 8, "123", 5},
        {"centre, odd box free on the right", taCenter, 8, "123", 2},
        {"centre, even", taCenter, 6, "12", 2},
        {"right, every box", taRightJustify, 10, "DE89370400", 0},
        {"right, too long", taRightJustify, 5, "1234567", -2},
        {"left, too long", taLeftJustify, 5, "1234567", 0},
        {"centre, too long on both sides", taCenter, 5, "1234567", -1},
        {"centre, one too many", taCenter, 6, "1234567", -1},
        {"one box per character", taRightJustify, 1, "abc", 0},
        {"empty", taRightJustify, 4, "", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const qsizetype length = QString::fromUtf8(c.text).size();
        EXPECT_EQ(FirstBox(c.alignment, c.charCount, length), c.firstBox);
    }

    // Eight right-aligned boxes of 5 mm ending at 150 mm: "123" from 135 mm.
    TFormular form;
    const PlacementCase right{"", taRightJustify, 150, 5, 8, "123", 0, 110, 150};
    const TTextmark& mark = markOf(form, right);
    const TMarkSpan<double> boxes = MarkSpan(mark, 0.0, 3, [](int mm) { return double(mm); });
    const TMarkSpan<double> text = PitchedTextSpan(boxes, 5.0, mark.Alignment, mark.CharCount, 3);
    EXPECT_EQ(text, (TMarkSpan<double>{135, 150, 40}));
}
