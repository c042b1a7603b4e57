// The printer calibration: printing moves everything by the offset stored
// for the printer in use, the PDF export never; the test page puts its cross
// at 20 mm / 20 mm moved by the offset it is printed with.
#include "reporttestutil.h"
#include "report/preview/frxtestpage.h"
#include "scriptedresponder.h"
#include "support/printeroffset.h"
#include "testenv.h"
#include "report/preview/frxprint.h"
#include <QFile>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace blw;

namespace {

constexpr double kTolerance = 0.3; // mm

class PrinterOffsets : public ::testing::Test {
protected:
    void TearDown() override { nvx::WritePrinterOffsets({}); }

    // Prints through the print dialog into a PDF file; the offset is stored
    // for the printer the dialog ends with, as the calibration dialog would.
    QString printWithOffset(TfrxReport& report, nvx::TPrinterOffset offset)
    {
        const QString file = testenv::root() + "/versetzt.pdf";
        QFile::remove(file);
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            q.printer->setOutputFileName(file);
            nvx::WritePrinterOffsets({{q.printer->printerName(), offset}, {"Anderer Drucker", {-50, -50}}});
            return nvx::DialogAnswer{1, {}, {}};
        });
        EXPECT_TRUE(PrintReport(report));
        return file;
    }
};

std::optional<TfrxValue> Values(const QString& name)
{
    if (name.compare("Betrag", Qt::CaseInsensitive) == 0)
        return TfrxValue("12,50");
    return std::nullopt;
}

} // namespace

TEST_F(PrinterOffsets, PrintingMovesValuesByTheOffsetAndTheExportDoesNot)
{
    for (const nvx::TPrinterOffset offset :
         {nvx::TPrinterOffset{0, 0}, nvx::TPrinterOffset{15, -8}, nvx::TPrinterOffset{-20, 35}}) {
        SCOPED_TRACE(testing::Message() << offset.X << "/" << offset.Y);
        TfrxReport report;
        report.OnGetValue = Values;
        TfrxReportPage* first = rt::AddPaper(report, 210, 297, poPortrait);
        rt::AddMark(first, "Links", "Links", 20, 30);
        rt::AddMark(first, "Betrag", "[Betrag]", 190, 45, taRightJustify);
        rt::AddMark(rt::AddPaper(report, 297, 210, poLandscape), "Zweite", "Zweite", 100, 50);

        const auto printed = rt::ReadPdf(printWithOffset(report, offset));
        ASSERT_EQ(printed.size(), 2u);
        const double dx = offset.X / 10.0, dy = offset.Y / 10.0;
        const QRectF links = rt::FindText(printed[0], "Links");
        EXPECT_NEAR(links.left(), 20 + dx, kTolerance);
        EXPECT_NEAR(links.top(), 30 + dy, kTolerance);
        const QRectF betrag = rt::FindText(printed[0], "12,50");
        EXPECT_NEAR(betrag.right(), 190 + dx, kTolerance);
        EXPECT_NEAR(betrag.top(), 45 + dy, kTolerance);
        // The offset holds for every page, not only the first.
        const QRectF zweite = rt::FindText(printed[1], "Zweite");
        EXPECT_NEAR(zweite.left(), 100 + dx, kTolerance);
        EXPECT_NEAR(zweite.top(), 50 + dy, kTolerance);

        // The offset is still stored: the export keeps the marks' places.
        const QString exported = testenv::root() + "/export.pdf";
        for (const bool paperOnly : {false, true}) {
            report.ExportToPDF(exported, paperOnly);
            const auto pages = rt::ReadPdf(exported);
            ASSERT_EQ(pages.size(), 2u);
            EXPECT_NEAR(rt::FindText(pages[0], "Links").left(), 20, kTolerance);
            EXPECT_NEAR(rt::FindText(pages[0], "Links").top(), 30, kTolerance);
            EXPECT_NEAR(rt::FindText(pages[1], "Zweite").top(), 50, kTolerance);
        }
    }
}

TEST_F(PrinterOffsets, StoredPerPrinterWithinTheLimit)
{
    nvx::WritePrinterOffsets({{"Laser", {12, -3}}, {"Tinte 2/3", {0, 7}}, {"Null", {0, 0}}});
    EXPECT_EQ(nvx::ReadPrinterOffset("Laser"), (nvx::TPrinterOffset{12, -3}));
    EXPECT_EQ(nvx::ReadPrinterOffset("Tinte 2/3"), (nvx::TPrinterOffset{0, 7}));
    EXPECT_EQ(nvx::ReadPrinterOffset("laser"), (nvx::TPrinterOffset{})); // printer names are exact
    EXPECT_EQ(nvx::ReadPrinterOffsets().size(), 2); // a zero offset is not stored
    nvx::WritePrinterOffsets({{"Laser", {5000, -5000}}});
    EXPECT_EQ(nvx::ReadPrinterOffset("Laser"), (nvx::TPrinterOffset{200, -200}));
    EXPECT_EQ(nvx::ReadPrinterOffsets().size(), 1);
}

// The cross of the test page: a vertical and a horizontal line crossing at
// 20 mm / 20 mm plus the offset; found as dark pixels of the rendered page.
TEST_F(PrinterOffsets, TestPageCrossLiesAtTwentyMillimetresPlusTheOffset)
{
    for (const nvx::TPrinterOffset offset : {nvx::TPrinterOffset{0, 0}, nvx::TPrinterOffset{-15, 25}}) {
        SCOPED_TRACE(testing::Message() << offset.X << "/" << offset.Y);
        const QString file = testenv::root() + "/testseite.pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(file);
        PrintCalibrationPage(printer, "Laser", offset);

        const auto pages = rt::ReadPdf(file);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].sizeMm.width(), 210, kTolerance);
        EXPECT_NEAR(pages[0].sizeMm.height(), 297, kTolerance);
        EXPECT_TRUE(rt::PageText(pages[0]).contains("Laser"));

        const double dpi = 254; // 10 pixels per millimetre
        const QImage img = rt::RenderPdfPage(file, 0, dpi).convertToFormat(QImage::Format_RGB32);
        auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
        // Along a row 5 mm below the centre only the vertical line is dark
        // (the circle has a radius of 3 mm); likewise for a column.
        const double cx = 20 + offset.X / 10.0, cy = 20 + offset.Y / 10.0;
        auto centreOfDark = [&](bool row, int fixed, int from, int to) {
            double sum = 0;
            int n = 0;
            for (int v = from; v < to; ++v)
                if (row ? dark(v, fixed) : dark(fixed, v)) {
                    sum += v;
                    ++n;
                }
            return n ? (sum / n + 0.5) / 10.0 : -1.0;
        };
        EXPECT_NEAR(centreOfDark(true, int((cy + 5) * 10), int((cx - 8) * 10), int((cx + 8) * 10)), cx, 0.2);
        EXPECT_NEAR(centreOfDark(false, int((cx + 5) * 10), int((cy - 8) * 10), int((cy + 8) * 10)), cy, 0.2);
    }
}
