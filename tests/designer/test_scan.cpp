// Scanning with SANE's own test scanner: the device is listed, a scan at
// 75 dpi lands as a JPEG in the picture box; without the library the
// message; cancelling leaves the dialog as it was.
#include "designer/scan.h"
#include "designer/frmseite.h"
#include "designertestutil.h"
#include "scriptedresponder.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/widgets/nvxedit.h"
#include "testenv.h"
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A config folder whose dll.conf names only the "test" backend, so SANE lists its built-in test
// scanner. SetUpTestSuite runs once, before any test in the suite.
class Scanning : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString conf = testenv::makeDir("sane");
        QFile f(conf + "/dll.conf");
        f.open(QIODevice::WriteOnly);
        f.write("test\n");
        f.close();
        // The variable must be set before any test loads the library, because SANE reads
        // SANE_CONFIG_DIR when it starts.
        qputenv("SANE_CONFIG_DIR", conf.toLocal8Bit());
    }
    // setLibraryName is static, so the missing-library test's setting would otherwise persist into
    // later tests.
    void TearDown() override { TSaneConnection::setLibraryName(QStringLiteral("libsane.so.1")); }
};

// Chooses the first test device in the source selection.
nvx::DialogAnswer chooseTestDevice(const nvx::DialogRequest& q)
{
    auto* src = qobject_cast<TfrmScanSource*>(q.dialog);
    EXPECT_NE(src, nullptr);
    if (!src)
        return designertest::answerOf(0);
    // MatchContains allows the entry text to carry more than the device name. Exactly one match is
    // expected.
    const auto found = src->lbxDevices->findItems(QStringLiteral("test:0"), Qt::MatchContains);
    EXPECT_EQ(found.size(), 1);
    if (found.isEmpty())
        return designertest::answerOf(0);
    src->lbxDevices->setCurrentItem(found.first());
    EXPECT_EQ(src->DeviceName(), "test:0");
    src->btnOk->click();
    return designertest::answerOf(src->result());
}

} // namespace

TEST_F(Scanning, ScanAtSeventyFiveDpiLandsAsJpeg)
{
    ScriptedResponder r;
    TfrmSeite d;
    d.setJpegQuality(60);
    r.answerWith(chooseTestDevice);
    QSize area;
    r.answerWith([&](const nvx::DialogRequest& q) {
        auto* scan = qobject_cast<TfrmScan*>(q.dialog);
        EXPECT_NE(scan, nullptr);
        if (!scan)
            return designertest::answerOf(0);
        // Resolutions are stored as item data, so findData looks up the numeric 75.
        const int at = scan->cobxResolution->findData(75);
        EXPECT_GE(at, 0);
        scan->cobxResolution->setCurrentIndex(at);
        EXPECT_GE(scan->cobxMode->findText("Farbe"), 0);
        EXPECT_GE(scan->cobxMode->findText("Graustufen"), 0);
        // A scan area of 50 x 80 mm from the top left corner.
        scan->edtLeft->setValue(0);
        scan->edtTop->setValue(0);
        // The edits are in millimetres: 50.8 mm = 2 in and 81.28 mm = 3.2 in. At 75 dpi that is
        // 150 × 240 pixels.
        scan->edtRight->setValue(50.8);
        scan->edtBottom->setValue(81.28);
        scan->btnScan->click();
        return designertest::answerOf(scan->result());
    });
    d.btnScannerClick();
    // Both queued answers, source and scan, must have been used.
    EXPECT_EQ(r.pending(), 0u);
    ASSERT_EQ(d.img->Picture().kind(), blw::TPicture::pkJpeg);
    const QImage img = d.img->Picture().Image();
    // 2 x 3.2 inches at 75 dpi
    EXPECT_NEAR(img.width(), 150, 1);
    EXPECT_NEAR(img.height(), 240, 1);
    // The label shows height before width.
    EXPECT_EQ(d.lblSize->text(), QStringLiteral("Größe: %1 x %2").arg(img.height()).arg(img.width()));
}

TEST_F(Scanning, CancelAtEitherStepLeavesTheDialog)
{
    // true cancels in the source selection. false chooses the device, then cancels in the scan
    // dialog.
    for (bool atSource : {true, false}) {
        SCOPED_TRACE(atSource);
        ScriptedResponder r;
        TfrmSeite d;
        if (atSource) {
            r.answerWith([](const nvx::DialogRequest& q) {
                auto* src = qobject_cast<TfrmScanSource*>(q.dialog);
                EXPECT_NE(src, nullptr);
                EXPECT_GE(src->lbxDevices->count(), 1);
                src->btnAbbrechen->click();
                return designertest::answerOf(src->result());
            });
        } else {
            r.answerWith(chooseTestDevice);
            r.answerWith([](const nvx::DialogRequest& q) {
                auto* scan = qobject_cast<TfrmScan*>(q.dialog);
                scan->btnAbbrechen->click();
                return designertest::answerOf(scan->result());
            });
        }
        d.btnScannerClick();
        EXPECT_EQ(r.pending(), 0u);
        EXPECT_TRUE(d.img->Picture().IsEmpty());
        // With no picture the label ends after "Größe: ".
        EXPECT_EQ(d.lblSize->text(), "Größe: ");
    }
}

TEST_F(Scanning, WithoutTheLibraryTheMessage)
{
    // A library name that cannot be loaded forces the message path. TearDown resets it.
    TSaneConnection::setLibraryName(QStringLiteral("libsane-fehlt.so.1"));
    ScriptedResponder r;
    TfrmSeite d;
    r.answer(nvx::mrOk);
    d.btnScannerClick();
    ASSERT_EQ(r.asked().size(), 1u);
    EXPECT_EQ(r.last().text, "Twain is not installed.");
    EXPECT_EQ(r.last().type, nvx::TMsgDlgType::mtCustom);
    EXPECT_TRUE(d.img->Picture().IsEmpty());
}
