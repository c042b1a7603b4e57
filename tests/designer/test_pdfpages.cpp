// "Seiten aus PDF...": every chosen page of a PDF becomes a form page with
// the page's picture and its size in whole millimetres, on a PDF of three
// page sizes written here.
#include "designer/frmpdfimport.h"
#include "designer/pdfpages.h"
#include "designertestutil.h"
#include "fillablepdf.h"
#include "model/formular.h"
#include "scriptedresponder.h"
#include "testenv.h"
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

using namespace designertest;
using namespace blw;

namespace {

// Describes one page of the generated PDF: its paper size, orientation and fill colour.
struct Sheet {
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
    QColor colour;
};

// A4 portrait in red, A4 landscape in green, A5 portrait in blue.
QString ThreePages()
{
    const QString file = testenv::makeDir("seiten") + "/drei.pdf";
    const std::vector<Sheet> sheets = {{QPageSize::A4, QPageLayout::Portrait, Qt::red},
                                       {QPageSize::A4, QPageLayout::Landscape, Qt::green},
                                       {QPageSize::A5, QPageLayout::Portrait, Qt::blue}};
    QPdfWriter writer(file);
    // At 72 dpi one device unit is one point, so fullRectPoints() can be used directly as painter
    // coordinates.
    writer.setResolution(72);
    auto layout = [](const Sheet& s) { return QPageLayout(QPageSize(s.size), s.orientation, QMarginsF(0, 0, 0, 0)); };
    // The first layout must be set before the QPainter begins. Later layouts are set before
    // newPage() so the new page takes them.
    writer.setPageLayout(layout(sheets[0]));
    QPainter p(&writer);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layout(sheets[i]));
            writer.newPage();
        }
        // Each page is filled edge to edge, so any inner pixel names the page by its colour.
        p.fillRect(QRect(QPoint(0, 0), layout(sheets[i]).fullRectPoints().size()), sheets[i].colour);
    }
    return file;
}

QColor Centre(const TPicture& picture)
{
    const QImage img = picture.Image();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

} // namespace

TEST(PdfPages, EveryPageWithItsSizeOrientationAndPicture)
{
    const QString pdf = ThreePages();
    TFormular form;
    form.Pages(form.AddPage())->Name = "Seite 1";
    // The form already has one page and the call returns 1. In the other tests an empty form gives
    // 0 and a cancel gives -1, which fits the index of the first page added.
    ASSERT_EQ(AddPdfPages(form, pdf, {1, 2, 3}, 80), 1);
    ASSERT_EQ(form.PageCount(), 4);

    struct Expected {
        const char* name;
        int width, height;
        TPrinterOrientation orientation;
        QColor colour;
        QSize pixels; // at 96 pixels per inch
    };
    // Names continue after the existing "Seite 1". The A5 picture is 148 mm / 25.4 × 96 = 559.4,
    // so 559 pixels wide.
    const Expected expected[] = {
        {"Seite 2", 210, 297, poPortrait, Qt::red, {794, 1123}},
        {"Seite 3", 297, 210, poLandscape, Qt::green, {1123, 794}},
        {"Seite 4", 148, 210, poPortrait, Qt::blue, {559, 794}},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        const TFormularPage* page = form.Pages(i + 1);
        EXPECT_EQ(page->Name, expected[i].name);
        EXPECT_EQ(page->Width, expected[i].width);
        EXPECT_EQ(page->Height, expected[i].height);
        EXPECT_EQ(page->Orientation, expected[i].orientation);
        // Every page added from the PDF prints its background picture.
        EXPECT_TRUE(page->PrintBackPicture);
        EXPECT_EQ(page->Picture.kind(), TPicture::pkJpeg);
        EXPECT_NEAR(page->Picture.Image().width(), expected[i].pixels.width(), 1);
        EXPECT_NEAR(page->Picture.Image().height(), expected[i].pixels.height(), 1);
        const QColor c = Centre(page->Picture);
        EXPECT_NEAR(c.red(), expected[i].colour.red(), 40);
        EXPECT_NEAR(c.green(), expected[i].colour.green(), 40);
        EXPECT_NEAR(c.blue(), expected[i].colour.blue(), 40);
    }
    // The stored definition keeps them.
    TFormular again;
    // The text round trip must keep the added pages and the landscape orientation of page 3.
    again.LoadFromText(form.SaveToText());
    EXPECT_EQ(again.PageCount(), 4);
    EXPECT_EQ(again.Pages(2)->Orientation, poLandscape);
}

TEST(PdfPages, QualityOrderAndRefusals)
{
    const QString pdf = ThreePages();
    TFormular low, high;
    // Pages are added in the order given, so A5 page 3 comes before A4 page 1.
    AddPdfPages(low, pdf, {3, 1}, 10);
    AddPdfPages(high, pdf, {3, 1}, 95);
    ASSERT_EQ(low.PageCount(), 2);
    EXPECT_EQ(low.Pages(0)->Width, 148);
    EXPECT_EQ(low.Pages(1)->Width, 210);
    // At quality 10 the A4 page's JPEG must hold fewer bytes than at 95.
    EXPECT_LT(low.Pages(1)->Picture.Data().size(), high.Pages(1)->Picture.Data().size());

    TFormular form;
    // The PDF has no page 4. The call throws and even valid page 1 is not added.
    EXPECT_THROW(AddPdfPages(form, pdf, {1, 4}, 80), nvx::Exception);
    EXPECT_EQ(form.PageCount(), 0) << "a failure adds nothing";
    EXPECT_THROW(AddPdfPages(form, testenv::root() + "/fehlt.pdf", {1}, 80), nvx::Exception);
    EXPECT_TRUE(tempFiles().isEmpty());
}

// Through the page choice: every page is chosen at first; what the user
// leaves out is not added.
TEST(PdfPages, ChosenPagesThroughTheWindow)
{
    const QString pdf = ThreePages();
    TFormular form;
    ScriptedResponder responder;
    responder.answerFile(pdf);
    // Handles the page choice. When the request is not the import dialog, it answers 0 so the test
    // fails without dereferencing null.
    responder.answerWith([](const nvx::DialogRequest& q) {
        auto* dlg = qobject_cast<TfrmPdfImport*>(q.dialog);
        EXPECT_NE(dlg, nullptr);
        if (!dlg)
            return answerOf(0);
        EXPECT_EQ(dlg->windowTitle(), "Seiten aus PDF");
        // In this window every page starts selected, unlike the single-picture import, where none
        // is.
        EXPECT_TRUE(dlg->IsPageSelected(1) && dlg->IsPageSelected(2) && dlg->IsPageSelected(3));
        dlg->SelectPage(2, false);
        dlg->btnOkClick();
        return answerOf(dlg->result());
    });
    // Pages 1 and 3 are added to an empty form, so the first new index is 0. A4 portrait gives
    // height 297, A5 gives width 148.
    EXPECT_EQ(ChooseAndAddPdfPages(nullptr, form, 80, TFontDesc{}), 0);
    ASSERT_EQ(form.PageCount(), 2);
    EXPECT_EQ(form.Pages(0)->Height, 297);
    EXPECT_EQ(form.Pages(1)->Width, 148);
    EXPECT_TRUE(tempFiles().isEmpty());

    // An empty file name acts as a cancelled file dialog. The call returns -1 and the form keeps
    // its two pages.
    responder.answerFile(QString());
    EXPECT_EQ(ChooseAndAddPdfPages(nullptr, form, 80, TFontDesc{}), -1);
    EXPECT_EQ(form.PageCount(), 2);
}

// The fields of the chosen pages come along as marks in the designer's
// font; a comb whose boxes are not whole millimetres is said.
TEST(PdfPages, FieldsOfTheChosenPagesBecomeMarks)
{
    // Boxes of 1/6 inch.
    const QString pdf = fillablepdf::WriteTo(fillablepdf::NameAndComb("Steuernummer", 13, 12),
                                             testenv::makeDir("seitenfelder") + "/felder.pdf");

    TFormular form;
    form.Pages(form.AddPage())->Name = "Seite 1";
    TFontDesc font;
    font.Name = "Liberation Serif";
    ScriptedResponder responder;
    responder.answerFile(pdf);
    responder.answerWith([](const nvx::DialogRequest& q) {
        auto* dlg = qobject_cast<TfrmPdfImport*>(q.dialog);
        if (!dlg)
            return answerOf(0);
        dlg->SelectPage(1, false);
        dlg->btnOkClick();
        return answerOf(dlg->result());
    });
    // The third queued answer is for the message about the comb's pitch.
    responder.answer(nvx::mrOk); // the comb's pitch
    ASSERT_EQ(ChooseAndAddPdfPages(nullptr, form, 80, font), 1);
    ASSERT_EQ(form.PageCount(), 2);
    ASSERT_EQ(form.Pages(1)->TextmarkCount(), 1);
    const TTextmark& mark = *form.Pages(1)->Textmarks(0);
    EXPECT_EQ(mark.Name, "Steuernummer");
    EXPECT_EQ(mark.CharCount, 13);
    // A box of 1/6 inch is 4.23 mm, not a whole millimetre, and the mark holds a spacing of 4.
    EXPECT_EQ(mark.CharSpacing, 4);
    EXPECT_EQ(mark.Font.Name, "Liberation Serif"); // no face named by the field
    // The three requests are the file dialog, the page choice and the pitch message, which must
    // name the field.
    ASSERT_EQ(responder.asked().size(), 3u);
    EXPECT_TRUE(responder.asked().at(2).text.contains("Steuernummer")) << responder.asked().at(2).text.toStdString();
}
