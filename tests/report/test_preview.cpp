// The preview window: opened modal and maximised at 100 %, page
// navigation, zoom, find, print and export to PDF.
#include "reporttestutil.h"
#include "report/preview/frxpreview.h"
#include "scriptedresponder.h"
#include "testenv.h"
#include <QDir>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace blw;

namespace {

// Three pages, "Seite eins" on the first, two hits of "Wert" on the second,
// one on the third.
void BuildReport(TfrxReport& report)
{
    // ReportName appears twice below: in the window title "Vorschau - Steuer 2024" and in the
    // proposed export file "Steuer 2024.pdf".
    report.ReportName = "Steuer 2024";
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "A", "Seite eins", 20, 20);
    // The middle page is landscape, so NavigatesPages can check that the preview draws it wider
    // than high.
    TfrxReportPage* two = rt::AddPaper(report, 297, 210, poLandscape);
    rt::AddMark(two, "B", "Wert eins", 20, 20);
    rt::AddMark(two, "C", "nichts", 20, 40);
    rt::AddMark(two, "D", "Wert zwei", 20, 60);
    // The capital "WERT" is the third page's only hit. FindsTextOnAllPages finds it by searching
    // for "wert", which shows the search ignores case.
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "E", "noch ein WERT", 20, 20);
}

} // namespace

TEST(Preview, OpensMaximisedAtHundredPercent)
{
    TfrxReport report;
    BuildReport(report);
    ScriptedResponder responder;
    bool seen = false;
    // ShowReport passes the preview to the responder as a Window request. The check runs while the
    // form is shown, and answering Rejected closes it.
    responder.answerWith([&](const nvx::DialogRequest& q) {
        seen = true;
        EXPECT_EQ(q.kind, nvx::DialogRequest::Window);
        auto* form = qobject_cast<TfrxPreviewForm*>(q.dialog);
        EXPECT_NE(form, nullptr);
        if (!form)
            return nvx::DialogAnswer{};
        EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(form->windowTitle(), "Vorschau - Steuer 2024");
        EXPECT_EQ(form->Zoom(), 1.0);
        EXPECT_EQ(form->cobxZoom->currentText(), "100%");
        EXPECT_EQ(form->CurrentPage(), 0);
        EXPECT_EQ(form->lblPageCount->text().trimmed(), "von 3");
        // 100 %: one report unit is one pixel at 96 pixels per inch
        const QImage page = form->PageImage();
        // At 96 dpi, 210 mm times fr1mm (about 3.78 units per mm, since 30 mm gives a Top of
        // 113.3859) is about 794 pixels. At 192 dpi it is twice that. The 1 pixel tolerance covers
        // rounding.
        EXPECT_NEAR(page.width(), 210 * fr1mm * form->logicalDpiX() / 96.0, 1.0);
        return nvx::DialogAnswer{QDialog::Rejected, {}, {}};
    });
    EXPECT_TRUE(ShowReport(report));
    EXPECT_TRUE(seen);
}

TEST(Preview, NavigatesPages)
{
    TfrxReport report;
    BuildReport(report);
    report.Prepare();
    TfrxPreviewForm form(report);
    form.show();
    // Navigation stops at both ends: Prior is disabled on page 0. Triggering Next on the last page
    // (below) leaves the current page at 2.
    EXPECT_FALSE(form.actPrior->isEnabled());
    form.actNext->trigger();
    EXPECT_EQ(form.CurrentPage(), 1);
    // edtPage counts pages from 1, while CurrentPage counts from 0.
    EXPECT_EQ(form.edtPage->value(), 2);
    // the landscape page is shown lying
    EXPECT_GT(form.PageImage().width(), form.PageImage().height());
    form.actLast->trigger();
    EXPECT_EQ(form.CurrentPage(), 2);
    EXPECT_FALSE(form.actNext->isEnabled());
    form.actNext->trigger();
    EXPECT_EQ(form.CurrentPage(), 2);
    form.actFirst->trigger();
    EXPECT_EQ(form.CurrentPage(), 0);
    form.edtPage->setValue(3);
    EXPECT_EQ(form.CurrentPage(), 2);
    // Key clicks reach the form only once its window is active. PageUp in the scroll area goes
    // back one page, and Home on the form goes to page 0.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.sbPages->setFocus();
    QTest::keyClick(form.sbPages, Qt::Key_PageUp);
    EXPECT_EQ(form.CurrentPage(), 1);
    QTest::keyClick(&form, Qt::Key_Home);
    EXPECT_EQ(form.CurrentPage(), 0);
}

TEST(Preview, Zooms)
{
    TfrxReport report;
    BuildReport(report);
    report.Prepare();
    TfrxPreviewForm form(report);
    form.resize(800, 600);
    form.show();
    const int width100 = form.PageImage().width();
    form.cobxZoom->setCurrentIndex(form.cobxZoom->findText("200%"));
    // Selecting the index alone is not enough: textActivated is emitted by hand, as a user's
    // choice would emit it.
    form.cobxZoom->textActivated("200%");
    EXPECT_DOUBLE_EQ(form.Zoom(), 2.0);
    EXPECT_NEAR(form.PageImage().width(), 2 * width100, 2);
    form.actZoomOut->trigger();
    // Zooming out once from 200 % ends at 1.6, and the combo box shows it as "160%".
    EXPECT_DOUBLE_EQ(form.Zoom(), 1.6);
    EXPECT_EQ(form.cobxZoom->currentText(), "160%");
    form.cobxZoom->setEditText("abc");
    // A text that is not a zoom keeps the factor at 1.6 and puts "160%" back into the combo box.
    form.cobxZoom->textActivated("abc"); // not a zoom: stays
    EXPECT_DOUBLE_EQ(form.Zoom(), 1.6);
    EXPECT_EQ(form.cobxZoom->currentText(), "160%");
    form.cobxZoom->textActivated("Seitenbreite");
    // "Seitenbreite" fits the page into the scroll area's viewport, leaving about 20 pixels spare.
    EXPECT_NEAR(form.PageImage().width(), form.sbPages->viewport()->width() - 20, 2);
    form.SetZoom(100);
    // SetZoom(100) ends at a factor of 10.0, not 100.
    EXPECT_DOUBLE_EQ(form.Zoom(), 10.0);
}

TEST(Preview, FindsTextOnAllPages)
{
    TfrxReport report;
    BuildReport(report);
    report.Prepare();
    TfrxPreviewForm form(report);
    form.show();
    form.edtFind->setText("wert");
    QTest::keyClick(form.edtFind, Qt::Key_Return);
    // Hits are indexed by page and text. "Wert eins" is text 0 on page 1. The next hit is text 2,
    // because text 1 ("nichts") does not match. After that comes page 2, and then the search wraps
    // back to the first hit.
    EXPECT_EQ(form.FoundPage(), 1);
    EXPECT_EQ(form.FoundText(), 0);
    EXPECT_EQ(form.CurrentPage(), 1);
    form.actFindNext->trigger();
    EXPECT_EQ(form.FoundText(), 2);
    form.actFindNext->trigger();
    EXPECT_EQ(form.FoundPage(), 2);
    EXPECT_EQ(form.CurrentPage(), 2);
    form.actFindNext->trigger(); // wraps around
    EXPECT_EQ(form.FoundPage(), 1);
    EXPECT_EQ(form.FoundText(), 0);

    ScriptedResponder responder;
    // A search with no hit asks the responder once, with an information message. mrOk dismisses
    // it.
    responder.answer(nvx::mrOk);
    EXPECT_FALSE(form.Find("Kürbis"));
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().text, "Der Text \"Kürbis\" wurde nicht gefunden.");
    EXPECT_EQ(responder.last().type, nvx::TMsgDlgType::mtInformation);
}

TEST(Preview, PrintsAndExports)
{
    TfrxReport report;
    BuildReport(report);
    report.Prepare();
    TfrxPreviewForm form(report);

    ScriptedResponder responder;
    const QString printed = testenv::root() + "/preview-print.pdf";
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::Print);
        // The print dialog's answer sends the output into a PDF file, so the three printed pages
        // can be read back.
        q.printer->setOutputFileName(printed);
        return nvx::DialogAnswer{1, {}, {}};
    });
    form.actPrint->trigger();
    EXPECT_EQ(rt::ReadPdf(printed).size(), 3u);

    const QString exported = testenv::root() + "/preview-export.pdf";
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::SaveFile);
        // The save dialog proposes the report name plus ".pdf" in the home directory. The answer
        // supplies the file actually written.
        EXPECT_EQ(q.proposedFile, QDir::home().filePath("Steuer 2024.pdf"));
        EXPECT_EQ(q.defaultSuffix, "pdf");
        return nvx::DialogAnswer{1, exported, {}};
    });
    form.actExport->trigger();
    const auto pages = rt::ReadPdf(exported);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(rt::PageText(pages[1]), "Wert eins nichts Wert zwei");

    // a failing export shows the error and the preview stays
    responder.answerFile(testenv::root() + "/fehlt/x.pdf").answer(nvx::mrOk);
    form.actExport->trigger();
    EXPECT_EQ(responder.last().type, nvx::TMsgDlgType::mtError);
    EXPECT_TRUE(responder.last().text.startsWith("Die Datei"));
    // The file path lies in a missing folder. pending() being 0 proves that both queued answers,
    // the file and the mrOk for the error, were used.
    EXPECT_EQ(responder.pending(), 0u);
}
