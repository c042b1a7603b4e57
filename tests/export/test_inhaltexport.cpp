// A stored copy written to PDF and read back with Poppler: values at their
// marks as text, the two kinds of background, and the faults a user meets
// (a copy deleted meanwhile, a file that cannot be written).
#include "export/inhaltexport.h"
#include "exporttestutil.h"
#include "report/frxsaveaspdf.h"

using namespace blw;

namespace {

constexpr double kTolerance = 0.3; // mm

// The share of red in a small square of the rendered page, away from the
// values.
double RedAt(const QString& pdf, int page, QPointF mm)
{
    const double dpi = 36;
    const QImage img = rt::RenderPdfPage(pdf, page, dpi);
    const QPoint px = (mm * dpi / 25.4).toPoint();
    return rt::RedShare(img.copy(QRect(px, QSize(10, 10))));
}

} // namespace

TEST(InhaltExport, ValuesAtTheirMarksAsTextOnEveryPage)
{
    exporttest::ExportDb db;
    const int id = db.AddCopy("Erika", {{"Name", "Erika Mustermann"}, {"Betrag", "1.234,50"}, {"Ort", "Köln"}});
    const QString pdf = testenv::root() + "/erika.pdf";

    const TInhaltExport copy(id);
    EXPECT_EQ(copy.Name(), "Erika");
    TfrxReport report;
    copy.Prepare(report);
    EXPECT_TRUE(HasUnprintedBackground(report));
    copy.ExportToPdf(pdf, false);

    const auto pages = rt::ReadPdf(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].sizeMm.width(), 210, kTolerance);
    EXPECT_NEAR(pages[0].sizeMm.height(), 297, kTolerance);
    EXPECT_NEAR(pages[1].sizeMm.width(), 210, kTolerance);
    EXPECT_NEAR(pages[1].sizeMm.height(), 148, kTolerance);

    const QRectF name = rt::FindText(pages[0], "Erika Mustermann");
    ASSERT_FALSE(name.isNull()) << rt::PageText(pages[0]).toStdString();
    EXPECT_NEAR(name.left(), 20, kTolerance);
    EXPECT_NEAR(name.top(), 30, kTolerance);
    const QRectF betrag = rt::FindText(pages[0], "1.234,50");
    ASSERT_FALSE(betrag.isNull());
    EXPECT_NEAR(betrag.right(), 190, kTolerance);
    EXPECT_NEAR(betrag.top(), 50, kTolerance);
    const QRectF ort = rt::FindText(pages[1], "Köln");
    ASSERT_FALSE(ort.isNull()) << rt::PageText(pages[1]).toStdString();
    EXPECT_NEAR(ort.center().x(), 105, kTolerance);
    EXPECT_NEAR(ort.top(), 40, kTolerance);
    const QRectF gruss = rt::FindText(pages[1], "Grüße aus Köln");
    ASSERT_FALSE(gruss.isNull()) << rt::PageText(pages[1]).toStdString();
    EXPECT_NEAR(gruss.left(), 20, kTolerance);

    auto doc = rt::LoadPdf(pdf);
    EXPECT_EQ(doc->info("Title"), "Erika");
}

// As in the preview every background is there; as on paper the one that
// is not printed is gone and the printed one stays.
TEST(InhaltExport, PaperDropsTheBackgroundThatIsNotPrinted)
{
    exporttest::ExportDb db;
    const int id = db.AddCopy("Erika", {{"Name", "Erika"}});
    const QString screen = testenv::root() + "/screen.pdf";
    const QString paper = testenv::root() + "/paper.pdf";
    const TInhaltExport copy(id);
    copy.ExportToPdf(screen, false);
    copy.ExportToPdf(paper, true);

    EXPECT_GT(RedAt(screen, 0, {100, 150}), 0.9);
    EXPECT_LT(RedAt(paper, 0, {100, 150}), 0.01);
    const QImage back = rt::RenderPdfPage(paper, 1, 36);
    const QRgb blue = back.pixel(back.width() / 2, back.height() * 3 / 4);
    EXPECT_GT(qBlue(blue), 200);
    EXPECT_LT(qRed(blue), 80);
    EXPECT_EQ(rt::FindText(rt::ReadPdf(paper)[0], "Erika").isNull(), false);
}

TEST(InhaltExport, FaultsNameWhatFailed)
{
    exporttest::ExportDb db;
    const int id = db.AddCopy("Erika", {{"Name", "Erika"}});
    EXPECT_THROW(TInhaltExport(id + 1000), EBLWRecordNotFound);

    const TInhaltExport copy(id);
    const QString missingFolder = testenv::root() + "/gibt-es-nicht/a.pdf";
    try {
        copy.ExportToPdf(missingFolder, false);
        ADD_FAILURE() << "no error";
    } catch (const EExportOutput& e) {
        EXPECT_EQ(e.message(), QString("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(missingFolder));
    }

    // A folder of that name cannot be replaced by the file.
    const QString folder = testenv::makeDir("ordner.pdf");
    EXPECT_THROW(copy.ExportToPdf(folder, false), EExportOutput);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
