// The printer calibration: printing moves and scales everything by the
// calibration stored for the printer in use, on the paper's axes, the PDF
// export never; the test page puts its two crosses where the calibration it
// is printed with sends them; settings of earlier versions (offsets only)
// keep working.
#include "reporttestutil.h"
#include "report/preview/frxtestpage.h"
#include "scriptedresponder.h"
#include "support/printeroffset.h"
#include "support/settingsstore.h"
#include "testenv.h"
#include "report/preview/frxprint.h"
#include <QFile>
#include <QPrinter>
#include <QSettings>
#include <gtest/gtest.h>

using namespace blw;

namespace {

constexpr double kTolerance = 0.3; // mm

class PrinterOffsets : public ::testing::Test {
protected:
    void TearDown() override { nvx::WritePrinterCalibrations({}); }

    // Prints through the print dialog into a PDF file; the calibration is
    // stored for the printer the dialog ends with, as the calibration
    // dialog would.
    QString printCalibrated(TfrxReport& report, const nvx::TPrinterCalibration& calibration)
    {
        const QString file = testenv::root() + "/versetzt.pdf";
        QFile::remove(file);
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            q.printer->setOutputFileName(file);
            nvx::WritePrinterCalibrations(
                {{q.printer->printerName(), calibration}, {"Anderer Drucker", {-5, -5, 1.1, 0.9}}});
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

TEST_F(PrinterOffsets, PrintingMovesAndScalesValuesAndTheExportDoesNot)
{
    for (const nvx::TPrinterCalibration c :
         {nvx::TPrinterCalibration{}, nvx::TPrinterCalibration{1.5, -0.8}, nvx::TPrinterCalibration{-2, 3.5},
          nvx::TPrinterCalibration{-1.0 / 0.98, 0.5, 1 / 0.98, 0.99}}) {
        SCOPED_TRACE(testing::Message() << c.OffsetX << "/" << c.OffsetY << " " << c.ScaleX << "/" << c.ScaleY);
        TfrxReport report;
        report.OnGetValue = Values;
        TfrxReportPage* first = rt::AddPaper(report, 210, 297, poPortrait);
        rt::AddMark(first, "Links", "Links", 20, 30);
        rt::AddMark(first, "Betrag", "[Betrag]", 190, 45, taRightJustify);
        rt::AddMark(first, "Unten", "Unten", 100, 270);
        rt::AddMark(rt::AddPaper(report, 297, 210, poLandscape), "Zweite", "Zweite", 100, 50);

        const auto printed = rt::ReadPdf(printCalibrated(report, c));
        ASSERT_EQ(printed.size(), 2u);
        const auto expectAt = [&](const rt::PdfPage& page, const QString& text, QPointF mm, bool right = false) {
            SCOPED_TRACE(text.toStdString());
            const QRectF box = rt::FindText(page, text);
            ASSERT_FALSE(box.isNull());
            const QPointF sent = c.Sent(mm);
            EXPECT_NEAR(right ? box.right() : box.left(), sent.x(), kTolerance);
            EXPECT_NEAR(box.top(), sent.y(), kTolerance);
        };
        expectAt(printed[0], "Links", {20, 30});
        expectAt(printed[0], "12,50", {190, 45}, true);
        expectAt(printed[0], "Unten", {100, 270});
        // The calibration holds for every page, not only the first.
        expectAt(printed[1], "Zweite", {100, 50});

        // The calibration is still stored: the export keeps the marks' places.
        const QString exported = testenv::root() + "/export.pdf";
        for (const bool paperOnly : {false, true}) {
            report.ExportToPDF(exported, paperOnly);
            const auto pages = rt::ReadPdf(exported);
            ASSERT_EQ(pages.size(), 2u);
            EXPECT_NEAR(rt::FindText(pages[0], "Links").left(), 20, kTolerance);
            EXPECT_NEAR(rt::FindText(pages[0], "Links").top(), 30, kTolerance);
            EXPECT_NEAR(rt::FindText(pages[0], "12,50").right(), 190, kTolerance);
            EXPECT_NEAR(rt::FindText(pages[0], "Unten").top(), 270, kTolerance);
            EXPECT_NEAR(rt::FindText(pages[1], "Zweite").top(), 50, kTolerance);
        }
    }
}

// A printer that moves its output by `Shift` and stretches it by `Stretch`
// on an axis is known from two marks, and the calibration made from it puts
// every position back where it belongs.
TEST_F(PrinterOffsets, CalibrationMakesUpForAPrinterThatMovesAndStretches)
{
    struct Case {
        nvx::TPrinterAxis across, down;
    };
    for (const Case& k : {Case{{0, 1}, {0, 1}}, Case{{1, 0.98}, {-0.5, 1.01}}, Case{{-3, 1.02}, {2.5, 0.97}}}) {
        SCOPED_TRACE(testing::Message() << k.across.Shift << "/" << k.across.Stretch);
        const auto across = nvx::TPrinterAxis::FromMarks(20, k.across.Landed(20), 170, k.across.Landed(170));
        const auto down = nvx::TPrinterAxis::FromMarks(20, k.down.Landed(20), 270, k.down.Landed(270));
        ASSERT_TRUE(across && down);
        EXPECT_NEAR(across->Shift, k.across.Shift, 1e-9);
        EXPECT_NEAR(across->Stretch, k.across.Stretch, 1e-9);
        const nvx::TPrinterCalibration c = nvx::TPrinterCalibration::MakingUpFor(*across, *down);
        EXPECT_TRUE(c.IsWithinLimits());
        for (const QPointF p : {QPointF(0, 0), QPointF(190, 45), QPointF(20, 290)}) {
            const QPointF sent = c.Sent(p);
            EXPECT_NEAR(k.across.Landed(sent.x()), p.x(), 1e-9);
            EXPECT_NEAR(k.down.Landed(sent.y()), p.y(), 1e-9);
        }
    }
    // Two marks sent at one place tell nothing.
    EXPECT_FALSE(nvx::TPrinterAxis::FromMarks(20, 21, 20, 25));
}

TEST_F(PrinterOffsets, StoredPerPrinterWithinTheLimits)
{
    nvx::WritePrinterCalibrations({{"Laser", {1.2, -0.3}}, {"Tinte 2/3", {0, 0.7, 1 / 0.98, 1.015}}, {"Null", {}}});
    EXPECT_EQ(nvx::ReadPrinterCalibration("Laser"), (nvx::TPrinterCalibration{1.2, -0.3}));
    const nvx::TPrinterCalibration tinte = nvx::ReadPrinterCalibration("Tinte 2/3");
    EXPECT_DOUBLE_EQ(tinte.OffsetY, 0.7);
    EXPECT_DOUBLE_EQ(tinte.ScaleX, 1 / 0.98);
    EXPECT_DOUBLE_EQ(tinte.ScaleY, 1.015);
    EXPECT_EQ(nvx::ReadPrinterCalibration("laser"), (nvx::TPrinterCalibration{})); // printer names are exact
    EXPECT_EQ(nvx::ReadPrinterCalibrations().size(), 2); // no calibration is not stored
    nvx::WritePrinterCalibrations({{"Laser", {500, -500, 3, 0.1}}});
    EXPECT_EQ(nvx::ReadPrinterCalibration("Laser"), (nvx::TPrinterCalibration{20, -20, 1.25, 0.8}));
    EXPECT_EQ(nvx::ReadPrinterCalibrations().size(), 1);
}

// Settings written by earlier versions hold offsets in tenths of a
// millimetre and no scale: they keep moving by as much, at scale 1, and
// values that are no numbers are no calibration.
TEST_F(PrinterOffsets, OffsetsOfEarlierVersionsKeepWorking)
{
    {
        nvx::TSettingsStore store(nvx::TSettingsStore::ReadWrite);
        ASSERT_TRUE(store.isOpen());
        {
            QSettings settings(store.fileName(), QSettings::IniFormat);
            settings.beginWriteArray("PrinterOffsets");
            settings.setArrayIndex(0);
            settings.setValue("Printer", "Alter Laser");
            settings.setValue("X", 15);
            settings.setValue("Y", -8);
            settings.setArrayIndex(1);
            settings.setValue("Printer", "Kaputt");
            settings.setValue("X", "abc");
            settings.setValue("Y", "nan");
            settings.setValue("ScaleX", "x");
            settings.endArray();
            settings.sync();
        }
        store.flush();
    }
    EXPECT_EQ(nvx::ReadPrinterCalibration("Alter Laser"), (nvx::TPrinterCalibration{1.5, -0.8, 1, 1}));
    EXPECT_EQ(nvx::ReadPrinterCalibration("Kaputt"), (nvx::TPrinterCalibration{}));
}

// The crosses of the test page, found as dark pixels of the rendered page:
// 20/20 mm and 170/270 mm, sent where the calibration sends them.
TEST_F(PrinterOffsets, TestPageCrossesLieWhereTheCalibrationSendsThem)
{
    EXPECT_EQ(kTestCross2Mm - kTestCross1Mm, QPointF(150, 250));
    for (const nvx::TPrinterCalibration c : {nvx::TPrinterCalibration{}, nvx::TPrinterCalibration{-1.5, 2.5},
                                             nvx::TPrinterCalibration{1, -2, 0.98, 1.02}}) {
        SCOPED_TRACE(testing::Message() << c.OffsetX << "/" << c.OffsetY << " " << c.ScaleX << "/" << c.ScaleY);
        const QString file = testenv::root() + "/testseite.pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(file);
        PrintCalibrationPage(printer, "Laser", c);

        const auto pages = rt::ReadPdf(file);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_NEAR(pages[0].sizeMm.width(), 210, kTolerance);
        EXPECT_NEAR(pages[0].sizeMm.height(), 297, kTolerance);
        EXPECT_TRUE(rt::PageText(pages[0]).contains("Laser"));

        for (const QPointF cross : {kTestCross1Mm, kTestCross2Mm}) {
            const QPointF found = rt::CrossCentreMm(file, 0, cross);
            EXPECT_NEAR(found.x(), c.Sent(cross).x(), 0.2);
            EXPECT_NEAR(found.y(), c.Sent(cross).y(), 0.2);
        }
    }
}
