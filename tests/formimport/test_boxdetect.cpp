// Boxes and comb rows found on pictures drawn here as a scanner would give
// them (resolution, skew, noise, JPEG), with the marks they give; skew
// found and straightened; printed matter that is no box proposes nothing.
#include "formimport/boxdetect.h"
#include "formimport/picturepage.h"
#include "model/formular.h"
#include "boxscore.h"
#include "scanpicture.h"
#include "testenv.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace blw;
using scanpicture::Box;
using scanpicture::Page;
using scanpicture::Scan;

namespace {

std::vector<TFoundBox> StraightenAndFind(const QImage& picture, const Page& page, double* skew = nullptr)
{
    const double angle = EstimateSkew(picture);
    if (skew)
        *skew = angle;
    return FindBoxes(Straighten(picture, angle), QSizeF(page.WidthMM, page.HeightMM));
}

} // namespace

struct ScanCase {
    int Dpi;
    int Quality;
    double Skew;
    double Noise;
    quint32 Seed;
};

class ScannedForm : public ::testing::TestWithParam<ScanCase> { };

TEST_P(ScannedForm, BoxesAndCombsAreFoundWithTheirMarks)
{
    const ScanCase& c = GetParam();
    const Page page = scanpicture::UsualForm(c.Seed);
    const QImage picture = scanpicture::Draw(page, {c.Dpi, c.Skew, c.Quality, c.Noise, c.Seed});
    double skew = 0;
    const std::vector<TFoundBox> found = StraightenAndFind(picture, page, &skew);
    EXPECT_NEAR(skew, c.Skew, 0.1);
    const boxscore::Score s = boxscore::Compare(page, found);
    EXPECT_GE(s.Recall(), 0.95) << s.Right << " of " << s.Boxes << " boxes";
    EXPECT_GE(s.Precision(), 0.95) << s.Found - s.Right << " false of " << s.Found;
}

INSTANTIATE_TEST_SUITE_P(BoxDetect, ScannedForm,
                         ::testing::Values(ScanCase{300, 90, 0, 0, 1}, ScanCase{300, 70, 0.7, 0.02, 2},
                                           ScanCase{300, 80, -1.0, 0.03, 3}, ScanCase{200, 85, 0.4, 0.02, 4},
                                           ScanCase{200, 70, -0.8, 0.02, 5}, ScanCase{150, 90, 0.2, 0.01, 6},
                                           ScanCase{150, 75, -0.5, 0.02, 7}, ScanCase{150, 70, 1.0, 0.02, 8}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(BoxDetect, SkewUpToTwoDegreesIsFoundAndStraightened)
{
    Page page = scanpicture::UsualForm(11);
    for (const double skew : {-2.0, -1.3, -0.1, 0.0, 0.25, 0.9, 2.0}) {
        const QImage picture = scanpicture::Draw(page, {200, skew, 85, 0.01, 11});
        const double found = EstimateSkew(picture);
        EXPECT_NEAR(found, skew, 0.1) << skew;
        // Straightened, the picture lies straight.
        EXPECT_NEAR(EstimateSkew(Straighten(picture, found)), 0, 0.1) << skew;
    }
    const QImage straight = Straighten(scanpicture::Draw(page, {150, 0, 0, 0, 1}), 1.5);
    EXPECT_EQ(straight.dotsPerMeterX(), 5906);
    // Corners turned in from outside the picture are white paper.
    EXPECT_EQ(straight.pixel(0, 0), qRgb(255, 255, 255));
    // A grey picture (from a grey JPEG file) stays grey and is turned as well.
    const QImage grey = scanpicture::Draw(page, {150, 1.2, 0, 0, 1}).convertToFormat(QImage::Format_Grayscale8);
    const QImage greyStraight = Straighten(grey, EstimateSkew(grey));
    EXPECT_EQ(greyStraight.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(greyStraight.size(), grey.size());
    EXPECT_NEAR(EstimateSkew(greyStraight), 0, 0.1);
    EXPECT_EQ(greyStraight.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(BoxDetect, PrintedMatterThatIsNoBoxGivesNothing)
{
    // Frame, heading, labels with "0 O D n", rules: no box at all.
    Page page;
    page.Boxes.clear();
    const QImage picture = scanpicture::Draw(page, {300, 0, 80, 0.02, 1});
    for (const TFoundBox& b : FindBoxes(picture, {210, 297}))
        ADD_FAILURE() << "a box at " << b.Rect.left() << ", " << b.Rect.top() << ", " << b.Rect.width() << " x "
                      << b.Rect.height() << " mm";
    EXPECT_TRUE(FindBoxes(QImage(), {210, 297}).empty());
    EXPECT_EQ(EstimateSkew(QImage()), 0);
}

TEST(BoxDetect, AFrameAroundBoxesIsNoBoxAndWideTableCellsAreNoComb)
{
    Page page;
    page.Labels = false;
    // A frame holding two boxes: only the boxes.
    page.Boxes = {{QRectF(20, 40, 170, 40), 1}, {QRectF(30, 50, 60, 8), 1}, {QRectF(100, 50, 60, 8), 1}};
    const std::vector<TFoundBox> framed = FindBoxes(scanpicture::Draw(page, {200, 0, 0, 0, 1}), {210, 297});
    ASSERT_EQ(framed.size(), 2u);
    EXPECT_EQ(framed[0].Cells, 1);
    EXPECT_EQ(framed[1].Cells, 1);
    // A row of adjacent cells twice as wide as high or wider: a table, each
    // cell a box of its own.
    page.Boxes = {{QRectF(20, 100, 60, 8), 3}};
    const std::vector<TFoundBox> table = FindBoxes(scanpicture::Draw(page, {200, 0, 0, 0, 1}), {210, 297});
    ASSERT_EQ(table.size(), 3u);
    for (const TFoundBox& b : table)
        EXPECT_EQ(b.Cells, 1);
}

// Comb rows as tax forms print them for digits, each beside or against
// other boxes, one with hairlines between its boxes, one with heavy lines,
// and the marks they must give: one comb of exactly its boxes, in whole mm
// where a user would place it by hand; the ordinary boxes beside them stay
// single.
namespace {

struct TaxFormRow {
    Box Printed;
    int Left, Top; // the mark, mm
};

const std::vector<TaxFormRow>& TaxFormRows()
{
    static const std::vector<TaxFormRow> rows = {
        {{QRectF(20, 50.5, 60, 8), 10}, 21, 52},
        {{QRectF(20, 75, 25, 7), 5}, 21, 76},
        {{QRectF(55, 75, 90, 7), 1}, 56, 76}, // a wide box beside the comb
        {{QRectF(20, 95, 25, 7), 5}, 21, 96},
        {{QRectF(45, 95, 90, 7), 1}, 46, 96}, // one sharing the comb's last line
        {{QRectF(20, 115.5, 60, 8), 10, 0.4, 0.1}, 21, 117}, // hairlines between the boxes
        {{QRectF(20, 135.5, 60, 8), 10, 0.5}, 21, 137}, // lines of 0.5 mm
    };
    return rows;
}

Page TaxForm()
{
    Page page;
    for (const TaxFormRow& r : TaxFormRows())
        page.Boxes.push_back(r.Printed);
    return page;
}

void ExpectMarkOf(const TaxFormRow& r, const TTextmark& mark)
{
    EXPECT_EQ(mark.Left, r.Left);
    EXPECT_EQ(mark.Top, r.Top);
    if (r.Printed.Cells > 1) {
        EXPECT_EQ(mark.CharCount, r.Printed.Cells);
        EXPECT_EQ(mark.CharSpacing, int(r.Printed.Pitch()));
    } else {
        EXPECT_EQ(mark.CharSpacing, 0);
    }
}

} // namespace

// The tax form scanned at the usual resolutions, straight and askew, and
// as a PDF page shown at 96 dpi.
struct CombScan {
    int Dpi;
    double Skew;
};

class CombRows : public ::testing::TestWithParam<CombScan> { };

TEST_P(CombRows, EveryBoxOfARowIsACell)
{
    const Page page = TaxForm();
    const CombScan& c = GetParam();
    const std::vector<TFoundBox> found = StraightenAndFind(scanpicture::Draw(page, {c.Dpi, c.Skew, 85, 0.01, 5}), page);

    TFormular form;
    TFormularPage& p = *form.Pages(form.AddPage());
    for (const TaxFormRow& r : TaxFormRows()) {
        const QRectF& printed = r.Printed.Rect;
        SCOPED_TRACE(::testing::Message()
                     << r.Printed.Cells << " boxes at " << printed.left() << ", " << printed.top());
        const TFoundBox* box = BoxAt(found, printed.center());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Cells, r.Printed.Cells);
        EXPECT_NEAR(box->Rect.left(), printed.left(), 0.5);
        EXPECT_NEAR(box->Rect.right(), printed.right(), 0.5);
        EXPECT_NEAR(box->Rect.top(), printed.top(), 0.5);
        EXPECT_NEAR(box->Rect.bottom(), printed.bottom(), 0.5);
        TTextmark& mark = *p.Textmarks(p.AddTextmark());
        PlaceInFoundBox(mark, *box);
        ExpectMarkOf(r, mark);
    }
    EXPECT_EQ(found.size(), TaxFormRows().size());
}

INSTANTIATE_TEST_SUITE_P(BoxDetect, CombRows,
                         ::testing::Values(CombScan{300, 0}, CombScan{150, 0}, CombScan{300, 0.5}, CombScan{150, 0.5},
                                           CombScan{200, -0.5}, CombScan{96, 0}),
                         [](const auto& info) {
                             return std::to_string(info.param.Dpi) + "dpi_" + std::to_string(info.index);
                         });

// The whole road of a scanned file: read, straightened, its boxes become
// the page's marks in reading order, in the font given.
TEST(BoxDetect, AScannedTaxFormBecomesAPageWithItsCombFields)
{
    const QString file = testenv::makeDir("scan") + "/steuer.jpg";
    ASSERT_TRUE(scanpicture::Draw(TaxForm(), {300, 0.5, 85, 0.01, 9}).save(file, "JPEG", 90));
    TFormular form;
    TFontDesc font;
    font.Name = QStringLiteral("Liberation Mono");
    const int index = AddPicturePage(form, file, 80, &font);
    const TFormularPage& page = *form.Pages(index);
    EXPECT_EQ(page.Width, 210);
    EXPECT_EQ(page.Height, 297);
    ASSERT_EQ(page.TextmarkCount(), int(TaxFormRows().size()));
    QSet<QString> names;
    for (int i = 0; i < page.TextmarkCount(); ++i) {
        const TTextmark& mark = *page.Textmarks(i);
        SCOPED_TRACE(::testing::Message() << "mark " << i);
        ExpectMarkOf(TaxFormRows()[size_t(i)], mark);
        EXPECT_EQ(mark.Font.Name, font.Name);
        names.insert(mark.Name.toCaseFolded());
    }
    EXPECT_EQ(names.size(), page.TextmarkCount());
}

TEST(BoxDetect, MarksInFoundBoxes)
{
    TFormular form;
    TFormularPage& p = *form.Pages(form.AddPage());
    struct Case {
        TFoundBox Box;
        int Left, Top, CharCount, CharSpacing, Points;
    } cases[] = {
        {{QRectF(20.2, 40.2, 59.6, 7.6), 1}, 21, 42, 23, 0, 12},
        {{QRectF(20, 60, 50, 7), 10}, 21, 61, 10, 5, 12},
        {{QRectF(20, 80, 16, 5), 4}, 21, 80, 4, 4, 12},
        {{QRectF(20, 90, 3.6, 3.6), 1}, 21, 90, 1, 0, 8},
    };
    for (const Case& c : cases) {
        TTextmark& m = *p.Textmarks(p.AddTextmark());
        PlaceInFoundBox(m, c.Box);
        EXPECT_EQ(m.Alignment, taLeftJustify);
        EXPECT_EQ(m.Left, c.Left) << c.Box.Rect.top();
        EXPECT_EQ(m.Top, c.Top) << c.Box.Rect.top();
        EXPECT_EQ(m.CharCount, c.CharCount) << c.Box.Rect.top();
        EXPECT_EQ(m.CharSpacing, c.CharSpacing) << c.Box.Rect.top();
        EXPECT_EQ(m.Font.Size(), c.Points) << c.Box.Rect.top();
    }
    const std::vector<TFoundBox> boxes = {cases[0].Box, cases[1].Box};
    EXPECT_EQ(BoxAt(boxes, {30, 44}), &boxes[0]);
    EXPECT_EQ(BoxAt(boxes, {69, 66}), &boxes[1]);
    EXPECT_EQ(BoxAt(boxes, {10, 44}), nullptr);
}
