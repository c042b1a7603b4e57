// The printer calibration dialog: the user enters where the two crosses of
// the test page landed; the dialog derives how the printer moves and
// stretches and stores what makes up for it, per printer, on "Übernehmen"
// only; the test page goes out with the calibration as it stands, and what
// is measured on it then builds on that calibration.
#include "app/frmdruckerausgleich.h"
#include "report/preview/frxtestpage.h"
#include "scriptedresponder.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/printeroffset.h"
#include "testenv.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>
#include <poppler/qt6/poppler-qt6.h>

namespace {

using blw::kTestCross1Mm;
using blw::kTestCross2Mm;

// A printer that moves and stretches its output on each axis.
struct TPrinter {
    nvx::TPrinterAxis Across, Down;
    QPointF Landed(QPointF sent) const { return {Across.Landed(sent.x()), Down.Landed(sent.y())}; }
};

class Druckerausgleich : public ::testing::Test {
protected:
    void SetUp() override
    {
        nvx::WritePrinterCalibrations({{"Tinte", {0.4, 0.6}}, {"Alter Drucker", {-0.3, 0, 1.01, 1}}});
    }
    void TearDown() override { nvx::WritePrinterCalibrations({}); }

    static void type(QDoubleSpinBox* edit, double value)
    {
        edit->selectAll();
        QTest::keyClicks(edit, QLocale(QLocale::German).toString(value, 'f', 1));
        edit->interpretText();
    }

    // Types where the crosses of a test page printed with calibration
    // landed on printer, to a tenth of a millimetre as a ruler tells.
    static void measure(TfrmDruckerausgleich& dlg, const TPrinter& printer, const nvx::TPrinterCalibration& printedWith)
    {
        const QPointF one = printer.Landed(printedWith.Sent(kTestCross1Mm));
        const QPointF two = printer.Landed(printedWith.Sent(kTestCross2Mm));
        type(dlg.edtKreuz1Links, one.x());
        type(dlg.edtKreuz1Oben, one.y());
        type(dlg.edtKreuz2Links, two.x());
        type(dlg.edtKreuz2Oben, two.y());
    }

    // Where a position of the page lands on printer with the calibration.
    static QPointF landed(const TPrinter& printer, const nvx::TPrinterCalibration& c, QPointF mm)
    {
        return printer.Landed(c.Sent(mm));
    }
};

} // namespace

TEST_F(Druckerausgleich, MeasuredCrossesGiveOffsetAndScalePerPrinterStoredOnConfirmOnly)
{
    const TPrinter laser{{1, 0.98}, {-0.5, 1.01}};
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Übernehmen" : "Abbrechen");
        TfrmDruckerausgleich dlg(nullptr, {"Laser", "Tinte"});
        EXPECT_EQ(dlg.windowTitle(), "Druckerausgleich");
        ASSERT_EQ(dlg.cobxDrucker->count(), 2);
        dlg.cobxDrucker->setCurrentIndex(0);
        // Nothing measured yet: the crosses where they belong.
        EXPECT_EQ(dlg.edtKreuz1Links->value(), 20);
        EXPECT_EQ(dlg.edtKreuz2Oben->value(), 270);
        EXPECT_EQ(dlg.lblErgebnis->text(), "Der Drucker druckt ohne Ausgleich genau.");
        measure(dlg, laser, {});
        EXPECT_EQ(dlg.lblErgebnis->text(),
                  "Ohne Ausgleich druckt der Drucker waagerecht um 1,0 mm verschoben, "
                  "Maßstab 0,9800, senkrecht um -0,5 mm verschoben, Maßstab 1,0100.");
        dlg.cobxDrucker->setCurrentIndex(1);
        EXPECT_EQ(dlg.edtKreuz1Links->value(), 20); // "Tinte": its stored calibration, nothing measured
        EXPECT_EQ(dlg.lblErgebnis->text(),
                  "Ohne Ausgleich druckt der Drucker waagerecht um -0,4 mm verschoben, "
                  "Maßstab 1,0000, senkrecht um -0,6 mm verschoben, Maßstab 1,0000.");
        dlg.cobxDrucker->setCurrentIndex(0);
        EXPECT_NEAR(dlg.edtKreuz2Links->value(), 167.6, 1e-9); // kept while switching

        (confirm ? dlg.btnUbernehmen : dlg.btnAbbrechen)->click();
        const auto stored = nvx::ReadPrinterCalibrations();
        if (confirm) {
            // Printed at 190 / 250 mm, a value lands there on the laser.
            const nvx::TPrinterCalibration c = stored.value("Laser");
            for (const QPointF p : {QPointF(190, 250), QPointF(10, 15)}) {
                EXPECT_NEAR(landed(laser, c, p).x(), p.x(), 0.1);
                EXPECT_NEAR(landed(laser, c, p).y(), p.y(), 0.1);
            }
            EXPECT_EQ(stored.value("Tinte"), (nvx::TPrinterCalibration{0.4, 0.6}));
            EXPECT_EQ(stored.value("Alter Drucker"), (nvx::TPrinterCalibration{-0.3, 0, 1.01, 1})); // not offered
        } else {
            EXPECT_EQ(stored.size(), 2);
            EXPECT_FALSE(stored.contains("Laser"));
        }
    }
}

// The test page goes out with the calibration as it stands; the crosses of
// that page are then the ones measured, so a second round makes up for
// what the first left over (here: the printer changed in between).
TEST_F(Druckerausgleich, TestPageGoesOutCalibratedAndTheNextMeasureBuildsOnIt)
{
    TfrmDruckerausgleich dlg(nullptr, {"Tinte"});
    const nvx::TPrinterCalibration stored{0.4, 0.6};
    const TPrinter before{{-1.5, 1.02}, {0.8, 0.99}};
    measure(dlg, before, stored);
    const QString file = testenv::root() + "/testseite.pdf";
    QFile::remove(file);
    ScriptedResponder responder;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::Print);
        q.printer->setOutputFileName(file);
        return nvx::DialogAnswer{1, {}, {}};
    });
    dlg.btnTestseite->click();
    auto doc = Poppler::Document::load(file);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->numPages(), 1);
    const QString text = doc->page(0)->text(QRectF());
    EXPECT_TRUE(text.contains("Drucker: Tinte")) << text.toStdString();
    EXPECT_TRUE(text.contains("Ausgleich waagerecht: 1,5 mm, Maßstab 0,9804")) << text.toStdString();
    // The new page's crosses are to be measured now.
    EXPECT_EQ(dlg.edtKreuz1Links->value(), 20);
    EXPECT_EQ(dlg.edtKreuz2Links->value(), 170);
    const nvx::TPrinterCalibration first = dlg.Calibrations().value("Tinte");

    const TPrinter after{{-1.0, 1.015}, {1.2, 0.985}};
    measure(dlg, after, first);
    const nvx::TPrinterCalibration second = dlg.Calibrations().value("Tinte");
    for (const QPointF p : {QPointF(190, 250), QPointF(10, 15)}) {
        EXPECT_NEAR(landed(after, second, p).x(), p.x(), 0.1);
        EXPECT_NEAR(landed(after, second, p).y(), p.y(), 0.1);
    }

    // "Zurücksetzen": no calibration, until measured anew.
    dlg.btnZuruecksetzen->click();
    EXPECT_EQ(dlg.Calibrations().value("Tinte"), (nvx::TPrinterCalibration{}));

    // Cancelling the print dialog prints nothing.
    QFile::remove(file);
    responder.answer(0);
    dlg.btnTestseite->click();
    EXPECT_FALSE(QFile::exists(file));
}

// Measures that cannot be true (the printer would be stretched by half) are
// said so, and neither printed with nor stored.
TEST_F(Druckerausgleich, ImpossibleMeasuresAreRefused)
{
    TfrmDruckerausgleich dlg(nullptr, {"Laser", "Tinte"});
    dlg.cobxDrucker->setCurrentText("Laser");
    measure(dlg, TPrinter{{0, 0.5}, {0, 1}}, {});
    EXPECT_TRUE(dlg.lblErgebnis->text().startsWith("Diese Messwerte können nicht stimmen"));
    dlg.cobxDrucker->setCurrentText("Tinte");

    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    dlg.btnUbernehmen->click();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_TRUE(responder.asked()[0].text.startsWith("Die Messwerte für den Drucker „Laser“ können nicht stimmen"));
    EXPECT_EQ(dlg.cobxDrucker->currentText(), "Laser"); // shown to be mended
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(nvx::ReadPrinterCalibrations().size(), 2);
    EXPECT_FALSE(nvx::ReadPrinterCalibrations().contains("Laser"));

    responder.answer(nvx::mrOk);
    dlg.btnTestseite->click(); // refused before the print dialog
    ASSERT_EQ(responder.asked().size(), 2u);
    EXPECT_NE(responder.asked()[1].kind, nvx::DialogRequest::Print);
}

TEST_F(Druckerausgleich, WithoutPrintersNothingCanBeEntered)
{
    TfrmDruckerausgleich dlg(nullptr, {});
    EXPECT_FALSE(dlg.cobxDrucker->isEnabled());
    EXPECT_FALSE(dlg.edtKreuz1Links->isEnabled());
    EXPECT_FALSE(dlg.btnTestseite->isEnabled());
    EXPECT_EQ(dlg.lblHinweis->text(), "Es ist kein Drucker eingerichtet.");
    dlg.btnUbernehmen->click();
    EXPECT_EQ(nvx::ReadPrinterCalibrations().size(), 2); // the stored calibrations stay
}
