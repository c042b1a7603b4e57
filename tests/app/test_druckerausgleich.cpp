// The printer calibration dialog: offsets per printer kept while the user
// switches printers, stored on "Übernehmen" only, and the test page printed
// with the offset as entered.
#include "app/frmdruckerausgleich.h"
#include "scriptedresponder.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/printeroffset.h"
#include "testenv.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <poppler/qt6/poppler-qt6.h>

namespace {

class Druckerausgleich : public ::testing::Test {
protected:
    void SetUp() override { nvx::WritePrinterOffsets({{"Tinte", {4, 6}}, {"Alter Drucker", {-3, 0}}}); }
    void TearDown() override { nvx::WritePrinterOffsets({}); }

    static void type(QSpinBox* edit, int value)
    {
        edit->selectAll();
        QTest::keyClicks(edit, QString::number(value));
        edit->interpretText();
    }
};

} // namespace

TEST_F(Druckerausgleich, OffsetsPerPrinterAreStoredOnConfirmOnly)
{
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "Übernehmen" : "Abbrechen");
        TfrmDruckerausgleich dlg(nullptr, {"Laser", "Tinte"});
        EXPECT_EQ(dlg.windowTitle(), "Druckerausgleich");
        ASSERT_EQ(dlg.cobxDrucker->count(), 2);
        dlg.cobxDrucker->setCurrentIndex(0);
        EXPECT_EQ(dlg.edtHorizontal->value(), 0);
        type(dlg.edtHorizontal, 15);
        type(dlg.edtVertikal, -8);
        dlg.cobxDrucker->setCurrentIndex(1);
        EXPECT_EQ(dlg.edtHorizontal->value(), 4); // the stored offset of "Tinte"
        EXPECT_EQ(dlg.edtVertikal->value(), 6);
        type(dlg.edtVertikal, 0);
        dlg.cobxDrucker->setCurrentIndex(0);
        EXPECT_EQ(dlg.edtHorizontal->value(), 15); // kept while switching
        // Nothing beyond 20 mm each way.
        EXPECT_EQ(dlg.edtVertikal->maximum(), 200);
        EXPECT_EQ(dlg.edtVertikal->minimum(), -200);

        (confirm ? dlg.btnUbernehmen : dlg.btnAbbrechen)->click();
        const auto stored = nvx::ReadPrinterOffsets();
        if (confirm) {
            EXPECT_EQ(stored.value("Laser"), (nvx::TPrinterOffset{15, -8}));
            EXPECT_EQ(stored.value("Tinte"), (nvx::TPrinterOffset{4, 0}));
            EXPECT_EQ(stored.value("Alter Drucker"), (nvx::TPrinterOffset{-3, 0})); // not offered, kept
        } else {
            EXPECT_EQ(stored.size(), 2);
            EXPECT_EQ(stored.value("Tinte"), (nvx::TPrinterOffset{4, 6}));
        }
    }
}

TEST_F(Druckerausgleich, TestPageGoesThroughThePrintDialogWithTheEnteredOffset)
{
    TfrmDruckerausgleich dlg(nullptr, {"Tinte"});
    type(dlg.edtHorizontal, -12);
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
    EXPECT_TRUE(text.contains("Ausgleich waagerecht: -1,2 mm")) << text.toStdString();

    // Cancelling the print dialog prints nothing.
    QFile::remove(file);
    responder.answer(0);
    dlg.btnTestseite->click();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(Druckerausgleich, WithoutPrintersNothingCanBeEntered)
{
    TfrmDruckerausgleich dlg(nullptr, {});
    EXPECT_FALSE(dlg.cobxDrucker->isEnabled());
    EXPECT_FALSE(dlg.btnTestseite->isEnabled());
    EXPECT_EQ(dlg.lblHinweis->text(), "Es ist kein Drucker eingerichtet.");
    dlg.btnUbernehmen->click();
    EXPECT_EQ(nvx::ReadPrinterOffsets().size(), 2); // the stored offsets stay
}
