// Taking a PDF page as a picture, on PDFs written here: pages shown in the
// background, the first selected page exported at 96 dpi with the quality
// given, no file left behind without "Ok", refusals of what is no PDF.
#include "designer/frmpdfimport.h"
#include "designer/pdfpages.h"
#include "designertestutil.h"
#include "model/formular.h"
#include "scriptedresponder.h"
#include "support/exception.h"
#include "support/widgets/nvxbitbtn.h"
#include "testenv.h"
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace designertest;

namespace {

// Each test gets its own directory and a freshly written four-page PDF. Files that tempFiles()
// lists are removed from the temporary folder first, so later checks that nothing was left behind
// see only what this test wrote.
class PdfImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter is raised before use, so every test writes into a directory of its own
        // (pdf1, pdf2, …) and cannot find a file that an earlier test left there.
        dir = testenv::makeDir(QStringLiteral("pdf%1").arg(++counter));
        fourPages = dir + "/vier.pdf";
        // Each page has its own colour, so an exported picture can be traced to its page by one
        // pixel. The DLE page on position 3 gives the strip a page whose proportions differ from
        // A4.
        writePdf(fourPages,
                 {{QPageSize::A4, Qt::red},
                  {QPageSize::A4, Qt::green},
                  {QPageSize::DLE, Qt::blue},
                  {QPageSize::A4, Qt::yellow}});
        // tempFiles() yields bare names, so each one is joined to QDir::tempPath() before it is
        // removed.
        for (const QString& f : tempFiles())
            QFile::remove(QDir::tempPath() + "/" + f);
    }

    QString dir, fourPages;
    // The counter is static inline, so every fixture instance in the process shares it.
    static inline int counter = 0;
};

// Samples the horizontal middle at one third of the height plus seven pixels.
QColor centre(const QImage& img)
{
    return img.pixelColor(img.width() / 2, img.height() / 3 + 7);
}

// Each channel may differ by less than 40 of 255, which allows for JPEG colour drift. Green
// (0,255,0) and yellow (255,255,0) still differ by 255 in red and fail.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST_F(PdfImport, ShowsEveryPageAndRendersThemInTheBackground)
{
    TfrmPdfImport dlg;
    EXPECT_EQ(dlg.windowTitle(), "Pdf-Seite laden");
    EXPECT_EQ(dlg.size(), QSize(641, 284));
    dlg.LoadPdf(fourPages);
    EXPECT_EQ(dlg.PageCount(), 4);
    ASSERT_EQ(dlg.lvPages->count(), 4);
    EXPECT_EQ(dlg.lvPages->item(1)->text(), "Seite 2");
    // Thumbnails are rendered in the background, so the icons are read only after all four pages
    // have arrived.
    EXPECT_TRUE(waitFor([&] { return dlg.RenderedCount() == 4; }));
    // A long envelope page gives a narrower picture than an A4 page of the same height.
    const QSize a4 = dlg.lvPages->item(0)->icon().availableSizes().value(0);
    // value(0) gives an empty QSize when the icon has no size yet. The test expects thumbnails of
    // one common height, so only the width shows the page's proportions.
    const QSize dle = dlg.lvPages->item(2)->icon().availableSizes().value(0);
    EXPECT_EQ(a4.height(), dle.height());
    EXPECT_GT(a4.width(), dle.width());
    // Nothing is selected after loading. Page numbers passed to IsPageSelected count from 1.
    for (int p = 1; p <= 4; ++p)
        EXPECT_FALSE(dlg.IsPageSelected(p));
}

TEST_F(PdfImport, ClickSelectsAPage)
{
    TfrmPdfImport dlg;
    dlg.LoadPdf(fourPages);
    dlg.show();
    QListWidgetItem* item = dlg.lvPages->item(1);
    // Without scrollToItem, an item outside the viewport could give a rectangle that the click
    // misses.
    dlg.lvPages->scrollToItem(item);
    const QRect r = dlg.lvPages->visualItemRect(item);
    QTest::mouseClick(dlg.lvPages->viewport(), Qt::LeftButton, {}, r.center());
    // Item index 1 is page 2, because list indexes count from 0 and page numbers from 1.
    EXPECT_TRUE(dlg.IsPageSelected(2));
    EXPECT_FALSE(dlg.IsPageSelected(1));
}

TEST_F(PdfImport, OkExportsTheFirstSelectedPageAtNinetySixDpi)
{
    TfrmPdfImport dlg;
    dlg.LoadPdf(fourPages);
    // Page 4 is selected before page 2, yet green page 2 is expected. The lowest selected page
    // number wins, not the order of selection.
    dlg.SelectPage(4);
    dlg.SelectPage(2);
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const QFileInfo fi(dlg.FileName());
    EXPECT_TRUE(fi.exists());
    // Both sides go through QFileInfo, so a relative or unnormalised temp path still compares
    // equal.
    EXPECT_EQ(fi.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(fi.fileName().startsWith('~'));
    EXPECT_EQ(fi.suffix(), "jpg");
    const QImage img(dlg.FileName(), "JPG");
    ASSERT_FALSE(img.isNull());
    // Page 2 (index 1): green, A4 at 96 pixels per inch.
    EXPECT_NEAR(img.width(), 794, 1);
    // A4 at 96 dpi: 210 mm / 25.4 × 96 = 793.7 and 297 mm gives 1122.5. The tolerance of one pixel
    // covers rounding either way.
    EXPECT_NEAR(img.height(), 1123, 1);
    EXPECT_TRUE(near(centre(img), Qt::green)) << centre(img).name().toStdString();
    QFile::remove(dlg.FileName());
}

TEST_F(PdfImport, QualityReachesTheFile)
{
    // The same page is exported twice, differing only in JPEG quality, so any change in file size
    // comes from the quality setting.
    qint64 sizes[2];
    const int qualities[2] = {20, 95};
    for (int k = 0; k < 2; ++k) {
        TfrmPdfImport dlg;
        dlg.setJpegQuality(qualities[k]);
        dlg.LoadPdf(fourPages);
        dlg.SelectPage(1);
        dlg.btnOkClick();
        sizes[k] = QFileInfo(dlg.FileName()).size();
        QFile::remove(dlg.FileName());
    }
    EXPECT_GT(sizes[0], 0);
    // The file at quality 95 must be more than twice the size of the one at 20, which shows the
    // setting reaches the encoder.
    EXPECT_GT(sizes[1], 2 * sizes[0]);
}

TEST_F(PdfImport, NoPageSelectedStaysOpenAndCancelLeavesNoFile)
{
    // The responder stands in for the user. The queued mrOk answers the "Keine Seite ausgewählt"
    // box.
    ScriptedResponder r;
    {
        TfrmPdfImport dlg;
        dlg.LoadPdf(fourPages);
        dlg.show();
        r.answer(nvx::mrOk);
        // The test clicks the button instead of calling btnOkClick, so the refusal goes through
        // the button's own handler. The handler shows a message instead of letting an exception
        // escape.
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        ASSERT_EQ(r.asked().size(), 1u);
        EXPECT_EQ(r.last().text, "Keine Seite ausgewählt");
        EXPECT_EQ(r.last().type, nvx::TMsgDlgType::mtCustom);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.FileName().isEmpty());
        // A page is selected before cancelling, so the empty file name shows that Cancel exports
        // nothing even with a selection.
        dlg.SelectPage(3);
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_TRUE(dlg.FileName().isEmpty());
    }
    // This check runs after the dialog is destroyed at the end of the inner scope.
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(PdfImport, WhatIsNoReadablePdfIsRefused)
{
    const QString text = dir + "/brief.pdf";
    // Plain text under a .pdf name, so the extension alone must not pass as a PDF.
    QFile f(text);
    f.open(QIODevice::WriteOnly);
    f.write("Sehr geehrte Damen und Herren,\n");
    f.close();
    const QString locked = dir + "/geheim.pdf";
    writeLockedPdf(locked);
    struct Case {
        QString file;
        const char* message;
    };
    // A missing file gets the same message as a damaged one. Only the password case has its own
    // text.
    const Case cases[] = {
        {text, "Die Datei brief.pdf ist keine PDF-Datei oder sie ist beschädigt."},
        {locked, "Die PDF-Datei geheim.pdf ist durch ein Kennwort geschützt und kann nicht geöffnet werden."},
        {dir + "/fehlt.pdf", "Die Datei fehlt.pdf ist keine PDF-Datei oder sie ist beschädigt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TfrmPdfImport dlg;
        // LoadPdf reports failure by throwing nvx::Exception. ADD_FAILURE records a missing throw
        // without ending the loop over the cases.
        try {
            dlg.LoadPdf(c.file);
            ADD_FAILURE() << "no message";
        } catch (const nvx::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(PdfImport, ClosingWhileRenderingIsSafe)
{
    // Sixty default-constructed pages, so rendering cannot finish before the dialog is destroyed.
    std::vector<PdfPage> many(60);
    const QString big = dir + "/lang.pdf";
    writePdf(big, many);
    // Each dialog is destroyed while rendering is still running, as RenderedCount below 60 shows.
    // The test passes if all three rounds end without a crash.
    for (int k = 0; k < 3; ++k) {
        TfrmPdfImport dlg;
        dlg.LoadPdf(big);
        EXPECT_EQ(dlg.PageCount(), 60);
        EXPECT_LT(dlg.RenderedCount(), 60);
    }
}

// "Ok" writes its picture into a file of the user's own, readable by no
// one else, and leaves nothing else in the temporary folder.
TEST_F(PdfImport, OkLeavesOnlyItsOwnPictureInTheTemporaryFolder)
{
    // The counter is not raised here, so the folder takes the number SetUp gave this test and
    // stays unique.
    const QString tmp = testenv::makeDir(QStringLiteral("tmp%1").arg(counter));
    // The variable is set for this scope. QDir::tempPath() reads TMPDIR on Unix, so the export
    // lands in a folder whose whole content can be listed.
    const testenv::EnvOverride tmpdir("TMPDIR", tmp);
    TfrmPdfImport dlg;
    dlg.LoadPdf(fourPages);
    dlg.SelectPage(3);
    dlg.btnOkClick();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    // Hidden entries are included, so a leftover dot-file would also fail the comparison.
    const QStringList files = QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_EQ(files, QStringList{QFileInfo(dlg.FileName()).fileName()});
    struct stat st { };
    // lstat does not follow links, so a symbolic link in place of the file fails S_ISREG.
    ASSERT_EQ(lstat(QFile::encodeName(dlg.FileName()).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // 0600: only the owner may read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(QImage(dlg.FileName(), "JPG").isNull());
    QFile::remove(dlg.FileName());
}

namespace {

// Pages of 200 inches by one point, 200 by 200 inches, and one point by
// 200 inches.
const std::vector<QSizeF> kCraftedPages = {{14400, 1}, {14400, 14400}, {1, 14400}};

// The pictures of the strip stay within 340 x 170 pixels, whatever the
// page's proportions; a page too large for a picture is refused with a
// message before anything is drawn, the long narrow one is taken.
void TakeCraftedPages(const QString& pdf)
{
    TfrmPdfImport dlg;
    dlg.LoadPdf(pdf);
    ASSERT_EQ(dlg.PageCount(), 3);
    // ASSERT inside this void helper ends only the helper. The calling test still reports the
    // failure.
    ASSERT_TRUE(waitFor([&] { return dlg.RenderedCount() == 3; }));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QSize thumb = dlg.lvPages->item(i)->icon().availableSizes().value(0);
        EXPECT_GE(thumb.width(), 1);
        EXPECT_LE(thumb.width(), 340);
        EXPECT_GE(thumb.height(), 1);
        EXPECT_LE(thumb.height(), 170);
        // The list item's own size hint is also bounded, not only its icon.
        EXPECT_LE(dlg.lvPages->item(i)->sizeHint().width(), 400);
    }
    // The square page fills the limit in both directions: 170 is the smaller of the two limits, so
    // a square becomes 170 × 170.
    EXPECT_EQ(dlg.lvPages->item(1)->icon().availableSizes().value(0), QSize(170, 170));

    // Page 2 is 14400 pt = 200 in = 508 cm a side, which is 19200 × 19200 pixels at 96 dpi. The
    // page is refused before any rendering.
    dlg.SelectPage(2);
    try {
        dlg.btnOkClick();
        ADD_FAILURE() << "the page was taken";
    } catch (const nvx::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "Die Seite 2 der PDF-Datei ist zu groß für ein Hintergrundbild: 508,0 x 508,0 cm ergeben bei 96 dpi")))
            << e.message().toStdString();
    }
    // The refused page leaves the dialog unaccepted, with no file name and no file in the
    // temporary folder.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.FileName().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());

    // SelectPage with false deselects. Page 1 is 200 in wide, giving 19200 pixels, and 1 pt high,
    // which is 1/72 inch and comes to one row.
    dlg.SelectPage(2, false);
    dlg.SelectPage(1);
    dlg.btnOkClick();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const QImage long_(dlg.FileName(), "JPG");
    EXPECT_EQ(long_.size(), QSize(19200, 1));
    QFile::remove(dlg.FileName());

    blw::TFormular form;
    // Page 2 of {1, 2} is too large and the form stays empty, so page 1 is not added either.
    // AddPdfPages adds nothing on failure.
    EXPECT_THROW(AddPdfPages(form, pdf, {1, 2}, 80), nvx::Exception);
    EXPECT_EQ(form.PageCount(), 0);
    AddPdfPages(form, pdf, {3}, 80);
    ASSERT_EQ(form.PageCount(), 1);
    // Page 3 is the narrow tall one, so width and height swap against page 1's picture.
    EXPECT_EQ(form.Pages(0)->Picture.Image().size(), QSize(1, 19200));
}

} // namespace

// Crafted pages of a few hundred bytes take neither gigabytes for their
// pictures in the strip nor for a picture of the whole page. The work runs
// in a child process of its own, which reports its peak resident memory.
TEST_F(PdfImport, CraftedPageSizesStayWithinMemory)
{
    const QString pdf = dir + "/riesig.pdf";
    writeSizedPdf(pdf, kCraftedPages);
    // The file stays under 1000 bytes, so any large memory use comes from the page sizes it
    // declares, not from its content.
    EXPECT_LT(QFileInfo(pdf).size(), 1000);
    // In the child process, set by the variable below, the work runs here and the peak is printed.
    // On Linux, ru_maxrss is given in kilobytes.
    if (qEnvironmentVariableIsSet("BLW_CRAFTED_PDF_CHILD")) {
        TakeCraftedPages(pdf);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak-kb=%ld\n", usage.ru_maxrss);
        return;
    }
    // The same test binary is rerun with only this test, because ru_maxrss is the peak of the
    // whole process and earlier tests in this run could already have raised it.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BLW_CRAFTED_PDF_CHILD", "1");
    child.setProcessEnvironment(env);
    // Merged channels let one readAll return the gtest summary and the printed peak together.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PdfImport.CraftedPageSizesStayWithinMemory"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The summary line shows that the filter matched and the test really ran, not that zero tests
    // passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
    const QRegularExpressionMatch m = QRegularExpression("peak-kb=(\\d+)").match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    // The limit is 300 MiB, written in KiB to match ru_maxrss.
    EXPECT_LT(m.captured(1).toLongLong(), 300 * 1024) << "peak resident memory in KiB";
}
