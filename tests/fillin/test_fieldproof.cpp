// The field proof ("Probedruck der Felder"): each mark's frame, as wide as
// the designer draws it, in thin lines with its name beside it, on blank
// paper of the page's size, written to PDF and read back with Poppler.
#include "fillin/fieldproof.h"
#include "report/frxrender.h"
#include "reporttestutil.h"
#include <gtest/gtest.h>

using namespace blw;

namespace {

constexpr double kTolerance = 0.3; // mm

QString writeProof(const std::vector<TfrxPreparedPage>& pages)
{
    const QString file = testenv::root() + "/probedruck.pdf";
    TfrxPdfFile(file).Write(QStringLiteral("Probedruck der Felder"), pages, TfrxTarget::Paper);
    return file;
}

double mmOf(double units)
{
    return units / fr1mm;
}

} // namespace

TEST(FieldProof, FramesAsWideAsDesignedWithTheirNamesOnBlankPaper)
{
    TFormular form;
    TFormularPage* page = rt::AddFormPage(form);
    page->Picture = rt::SolidPicture(Qt::red);
    page->PrintBackPicture = true;
    // An input field of ten characters, left-aligned.
    TTextmark* name = rt::AddField(page, "Name", 20, 40);
    name->CharCount = 10;
    // Eight comb boxes of 5 mm, right-aligned: they end at Left.
    TTextmark* plz = rt::AddField(page, "PLZ", 190, 80, taRightJustify);
    plz->CharCount = 8;
    plz->CharSpacing = 5;
    // A fixed text, centred on Left: as wide as its text.
    TTextmark* datum = rt::AddField(page, "Datum", 105, 120, taCenter);
    datum->FixedText = true;
    datum->Text = "Ort und Datum";
    // At the paper's top edge the name goes below the frame.
    rt::AddField(page, "Oben", 30, 0)->CharCount = 4;
    rt::AddFormPage(form, 297, 210, poLandscape);

    const std::vector<TfrxPreparedPage> pages = FieldProofPages(form);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_TRUE(pages[0].Background.IsEmpty());
    EXPECT_EQ(pages[1].PaperWidth, 297);
    EXPECT_EQ(pages[1].Orientation, poLandscape);
    EXPECT_TRUE(pages[1].Frames.empty());

    const QString file = writeProof(pages);
    const auto pdf = rt::ReadPdf(file);
    ASSERT_EQ(pdf.size(), 2u);
    EXPECT_NEAR(pdf[1].sizeMm.width(), 297, kTolerance);
    const QImage image = rt::RenderPdfPage(file, 0, 254).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(rt::RedShare(image), 0); // no background, though it is printable

    const QFont font = ReportFont(rt::TestFont());
    const double hashes = mmOf(MeasureText(font, "##########").width());
    const double text = mmOf(MeasureText(font, "Ort und Datum").width());
    const double height = mmOf(MeasureText(font, "#").height());
    struct Frame {
        const char* name;
        double left, right, top;
    };
    for (const Frame& f : {Frame{"Name", 20, 20 + hashes, 40}, Frame{"PLZ", 150, 190, 80},
                           Frame{"Datum", 105 - text / 2, 105 + text / 2, 120}}) {
        SCOPED_TRACE(f.name);
        // The frame's sides, crossed halfway down; thin lines only.
        const auto sides = rt::DarkRunsMm(image, true, f.top + height / 2, f.left - 3, f.right + 3);
        ASSERT_EQ(sides.size(), 2u);
        EXPECT_NEAR(sides[0].centreMm, f.left, kTolerance);
        EXPECT_NEAR(sides[1].centreMm, f.right, kTolerance);
        EXPECT_LE(sides[0].widthMm, 0.3);
        const auto edges = rt::DarkRunsMm(image, false, (f.left + f.right) / 2, f.top - 1, f.top + height + 1);
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_NEAR(edges[0].centreMm, f.top, kTolerance);
        EXPECT_NEAR(edges[1].centreMm, f.top + height, kTolerance);
        // The name stands just above the frame, from its left edge.
        const QRectF label = rt::FindText(pdf[0], f.name);
        ASSERT_FALSE(label.isNull());
        EXPECT_NEAR(label.left(), f.left, 0.5);
        EXPECT_LE(label.bottom(), f.top + 0.1);
        EXPECT_GT(label.top(), f.top - 4);
    }
    const QRectF oben = rt::FindText(pdf[0], "Oben");
    ASSERT_FALSE(oben.isNull());
    EXPECT_GE(oben.top(), height - 0.1);
    // Names only: no "#", no fixed text.
    EXPECT_FALSE(rt::PageText(pdf[0]).contains("#"));
    EXPECT_FALSE(rt::PageText(pdf[0]).contains("Ort und"));
}

TEST(FieldProof, APageWithoutSizeIsRefusedByName)
{
    TFormular form;
    rt::AddFormPage(form, 0, 297)->Name = "Leer";
    try {
        FieldProofPages(form);
        FAIL() << "keine Ausnahme";
    } catch (const EfrxError& e) {
        EXPECT_TRUE(e.message().contains("\"Leer\"")) << e.message().toStdString();
    }
}
