// Printing and PDF export, read back with Poppler: every text at its
// millimetre position, paper sizes and orientations, the background on
// paper only when printable; in exported files the pictures as they are
// (read back with qpdf).
#include "pdfimages.h"
#include "reporttestutil.h"
#include "report/preview/frxpreview.h"
#include "report/frxrender.h"
#include "report/jpeginfo.h"
#include "scriptedresponder.h"
#include "testenv.h"
#include "report/preview/frxprint.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageRanges>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace blw;

namespace {

using rt::IsRed;
using rt::PrintToPdf;
using rt::RedShare;
using rt::SolidPicture;
constexpr double kTolerance = 0.3; // mm

std::optional<TfrxValue> Values(const QString& name)
{
    if (name.compare("Betrag", Qt::CaseInsensitive) == 0)
        return TfrxValue("1.234.567,89 EUR");
    if (name.compare("Ort", Qt::CaseInsensitive) == 0)
        return TfrxValue("Musterstadt an der Weinstraße");
    return std::nullopt;
}

struct Paper {
    const char* label;
    int width;
    int height;
    TPrinterOrientation orientation;
};

class PrintedPositions : public ::testing::TestWithParam<Paper> { };

} // namespace

// A left-aligned value begins at its mark and its top lies at the mark's
// top; a right-aligned value (longer than the name it was measured for)
// ends at its mark; a centred one is centred on it.
TEST_P(PrintedPositions, ValuesLandAtTheirMillimetres)
{
    const Paper paper = GetParam();
    TfrxReport report;
    report.OnGetValue = Values;
    TfrxReportPage* page = rt::AddPaper(report, paper.width, paper.height, paper.orientation);
    const int right = paper.width - 20;
    const int centre = paper.width / 2;
    rt::AddMark(page, "Links", "Links", 20, 30, taLeftJustify);
    rt::AddMark(page, "Betrag", "[Betrag]", right, 45, taRightJustify);
    rt::AddMark(page, "Ort", "[Ort]", centre, 60, taCenter, rt::TestFont(9));
    EXPECT_NEAR(page->Memos(0)->Top, 113.3859, 1e-9);
    EXPECT_NEAR(page->Memos(0)->Left, 75.5906, 1e-9);

    const auto pages = rt::ReadPdf(PrintToPdf(report));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].sizeMm.width(), paper.width, kTolerance);
    EXPECT_NEAR(pages[0].sizeMm.height(), paper.height, kTolerance);

    const QRectF links = rt::FindText(pages[0], "Links");
    ASSERT_FALSE(links.isNull()) << rt::PageText(pages[0]).toStdString();
    EXPECT_NEAR(links.left(), 20, kTolerance);
    EXPECT_NEAR(links.top(), 30, kTolerance);

    const QRectF betrag = rt::FindText(pages[0], "1.234.567,89 EUR");
    ASSERT_FALSE(betrag.isNull()) << rt::PageText(pages[0]).toStdString();
    EXPECT_NEAR(betrag.right(), right, kTolerance);
    EXPECT_NEAR(betrag.top(), 45, kTolerance);

    const QRectF ort = rt::FindText(pages[0], "Musterstadt an der Weinstraße");
    ASSERT_FALSE(ort.isNull()) << rt::PageText(pages[0]).toStdString();
    EXPECT_NEAR(ort.center().x(), centre, kTolerance);
    EXPECT_NEAR(ort.top(), 60, kTolerance);
    EXPECT_GT(ort.width(), 40); // really the long value, not the name
}

INSTANTIATE_TEST_SUITE_P(Papers, PrintedPositions,
                         ::testing::Values(Paper{"A4_portrait", 210, 297, poPortrait},
                                           Paper{"A4_landscape", 297, 210, poLandscape},
                                           Paper{"user_landscape", 180, 95, poLandscape},
                                           Paper{"user_portrait", 105, 250, poPortrait}),
                         [](const auto& info) { return std::string(info.param.label); });

// Every page goes on paper of its own size and orientation.
TEST(PrintedPages, EachPageKeepsItsOwnPaper)
{
    TfrxReport report;
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "P1", "Eins", 10, 10);
    rt::AddMark(rt::AddPaper(report, 297, 210, poLandscape), "P2", "Zwei", 250, 180);
    rt::AddMark(rt::AddPaper(report, 148, 105, poLandscape), "P3", "Drei", 120, 90);
    const auto pages = rt::ReadPdf(PrintToPdf(report));
    ASSERT_EQ(pages.size(), 3u);
    const QSizeF sizes[] = {{210, 297}, {297, 210}, {148, 105}};
    const QPointF marks[] = {{10, 10}, {250, 180}, {120, 90}};
    const char* texts[] = {"Eins", "Zwei", "Drei"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pages[i].sizeMm.width(), sizes[i].width(), kTolerance);
        EXPECT_NEAR(pages[i].sizeMm.height(), sizes[i].height(), kTolerance);
        const QRectF box = rt::FindText(pages[i], texts[i]);
        ASSERT_FALSE(box.isNull());
        EXPECT_NEAR(box.left(), marks[i].x(), kTolerance);
        EXPECT_NEAR(box.top(), marks[i].y(), kTolerance);
    }
}

// The page range chosen in the print dialog is honoured; cancelling the
// dialog prints nothing.
TEST(PrintedPages, PrintDialogRangeAndCancel)
{
    TfrxReport report;
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "P1", "Eins", 10, 10);
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "P2", "Zwei", 10, 10);

    const QString file = testenv::root() + "/range.pdf";
    {
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            q.printer->setOutputFileName(file);
            q.printer->setPrintRange(QPrinter::PageRange);
            q.printer->setFromTo(2, 2);
            return nvx::DialogAnswer{1, {}, {}};
        });
        ASSERT_TRUE(PrintReport(report));
    }
    const auto pages = rt::ReadPdf(file);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(rt::PageText(pages[0]), "Zwei");

    const QString cancelled = testenv::root() + "/cancelled.pdf";
    ScriptedResponder responder;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        q.printer->setOutputFileName(cancelled);
        return nvx::DialogAnswer{0, {}, {}};
    });
    EXPECT_FALSE(PrintReport(report));
    EXPECT_FALSE(QFile::exists(cancelled));
}

// The print dialog offers the pages 1 to the page count; a range that holds
// none of them prints nothing and says so, one that holds some prints those.
TEST(PrintedPages, RangeOutsideThePagesSaysSo)
{
    TfrxReport report;
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "P1", "Eins", 10, 10);
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "P2", "Zwei", 10, 10);
    struct Case {
        QPageRanges ranges;
        const char* printed; // nullptr: nothing
    };
    QPageRanges outside;
    outside.addRange(5, 7);
    QPageRanges partly;
    partly.addPage(2);
    partly.addPage(4);
    const Case cases[] = {{outside, nullptr}, {partly, "Zwei"}};
    for (const Case& c : cases) {
        const QString file = testenv::root() + "/outside.pdf";
        QFile::remove(file);
        ScriptedResponder responder;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            EXPECT_EQ(q.pageCount, 2);
            q.printer->setOutputFileName(file);
            q.printer->setPrintRange(QPrinter::PageRange);
            q.printer->setPageRanges(c.ranges);
            return nvx::DialogAnswer{1, {}, {}};
        });
        if (!c.printed)
            responder.answer(nvx::mrOk);
        EXPECT_EQ(PrintReport(report), c.printed != nullptr);
        if (!c.printed) {
            ASSERT_EQ(responder.asked().size(), 2u);
            EXPECT_EQ(responder.asked()[1].text,
                      "Die Seiten 5-7 gibt es nicht: der Ausdruck hat die Seiten 1 bis 2. Es wurde nichts gedruckt.");
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        const auto pages = rt::ReadPdf(file);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(rt::PageText(pages[0]), c.printed);
    }
}

// A background that is not printable is absent from the print and present
// in the preview; a printable one is stretched over the whole paper.
TEST(PrintedBackground, OnPaperOnlyWhenPrintable)
{
    for (const bool printable : {false, true}) {
        SCOPED_TRACE(printable ? "printable" : "not printable");
        TfrxReport report;
        TfrxReportPage* page = rt::AddPaper(report, 210, 297, poPortrait);
        page->BackPicture = SolidPicture(Qt::red);
        page->BackPicturePrintable = printable;
        rt::AddMark(page, "Wert", "Wert", 20, 30);

        const QString printed = PrintToPdf(report);
        const QImage paper = rt::RenderPdfPage(printed, 0, 20);
        ASSERT_FALSE(paper.isNull());
        if (printable) {
            EXPECT_GT(RedShare(paper), 0.95);
            // stretched to the very corners of the paper
            EXPECT_TRUE(IsRed(paper.pixel(1, 1)));
            EXPECT_TRUE(IsRed(paper.pixel(paper.width() - 2, paper.height() - 2)));
        } else {
            EXPECT_EQ(RedShare(paper), 0.0);
        }
        EXPECT_EQ(rt::PageText(rt::ReadPdf(printed)[0]), "Wert");

        // the preview always shows it
        TfrxPreviewForm preview(report);
        EXPECT_GT(RedShare(preview.PageImage()), 0.9);

        // a PDF export shows what the preview shows, or with printableOnly what paper gets
        const QString exported = testenv::root() + "/export.pdf";
        report.ExportToPDF(exported);
        EXPECT_GT(RedShare(rt::RenderPdfPage(exported, 0, 20)), 0.9);
        report.ExportToPDF(exported, true);
        EXPECT_EQ(RedShare(rt::RenderPdfPage(exported, 0, 20)) > 0.9, printable);
    }
}

// Every page gets its own background, whether pictures repeat or not.
TEST(PrintedBackground, EachPageShowsItsPicture)
{
    const TPicture red = SolidPicture(Qt::red, {40, 60});
    const TPicture colours[] = {red, SolidPicture(Qt::green, {40, 60}), SolidPicture(Qt::blue, {40, 60}),
                                red, SolidPicture(Qt::green, {41, 60}), SolidPicture(Qt::blue, {40, 61})};
    TfrxReport report;
    for (const TPicture& picture : colours)
        rt::AddPaper(report, 210, 297, poPortrait)->BackPicture = picture;
    const QString file = PrintToPdf(report);
    const QRgb expected[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                             qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 6; ++i) {
        const QRgb p = rt::RenderPdfPage(file, i, 10).pixel(20, 20);
        EXPECT_LT(std::abs(qRed(p) - qRed(expected[i])) + std::abs(qGreen(p) - qGreen(expected[i]))
                      + std::abs(qBlue(p) - qBlue(expected[i])),
                  60)
            << "page " << i + 1;
    }
}

// Pages sharing one picture put it into the PDF once.
TEST(PrintedBackground, SharedPictureIsStoredOnce)
{
    auto pdfSize = [](int pages, bool shared) {
        TfrxReport report;
        QImage noise(400, 560, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * x + y) % 256, (y * y + 3 * x) % 256));
        const TPicture picture = TPicture::FromImageAsJpeg(noise, 90);
        for (int i = 0; i < pages; ++i) {
            TfrxReportPage* page = rt::AddPaper(report, 210, 297, poPortrait);
            page->BackPicture = shared ? picture : TPicture::FromImageAsJpeg(noise, 90 - i);
        }
        const QString file = testenv::root() + "/shared.pdf";
        report.ExportToPDF(file);
        return QFileInfo(file).size();
    };
    const qint64 one = pdfSize(1, true);
    EXPECT_LT(pdfSize(5, true), one * 1.2);
    EXPECT_GT(pdfSize(5, false), one * 3);
}

// An export that cannot be written says so.
TEST(PdfExport, UnwritableFileFails)
{
    TfrxReport report;
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "A", "Text", 10, 10);
    const QString file = testenv::root() + "/kein/ordner/x.pdf";
    try {
        report.ExportToPDF(file);
        FAIL() << "no error";
    } catch (const EfrxError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(file));
    }
}

// A file is put in place only when complete: a write that is stopped after
// its first page leaves the older file as it was.
TEST(PdfExport, StoppedWriteKeepsTheOlderFile)
{
    TfrxReport report;
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "A", "Eins", 10, 10);
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "B", "Zwei", 10, 10);
    report.Prepare();
    const QString file = testenv::root() + "/alt.pdf";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    std::vector<int> pages;
    TfrxPdfFile pdf(file);
    EXPECT_FALSE(pdf.Write("x", report.PreparedPages(), TfrxTarget::Screen, [&](int page) {
        pages.push_back(page);
        return false;
    }));
    EXPECT_EQ(pages, std::vector<int>{0});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "alt");
}

namespace {

using rt::Encoded;
using rt::Gradient;
using rt::Noise;
using rt::PdfImage;
using rt::PdfImages;

// Pixels row after row, as a PDF image holds them.
QByteArray Rows(const QImage& image, QImage::Format format, int bytesPerPixel)
{
    const QImage converted = image.convertToFormat(format);
    QByteArray out;
    for (int y = 0; y < converted.height(); ++y)
        out.append(reinterpret_cast<const char*>(converted.constScanLine(y)),
                   qsizetype(converted.width()) * bytesPerPixel);
    return out;
}

QString Export(TfrxReport& report, const QString& name = "bilder.pdf")
{
    const QString file = testenv::root() + "/" + name;
    report.ExportToPDF(file);
    return file;
}

} // namespace

// A JPEG background goes into the file as its own bytes: a DCTDecode stream
// equal to the picture's file, once for all pages that show it, the texts
// still real text at their place; exported, and printed into a file through
// the print dialog.
class PdfPicturesJpeg : public ::testing::TestWithParam<bool> { };

TEST_P(PdfPicturesJpeg, GoesInAsItsOwnBytes)
{
    const QByteArray colour = Encoded(Gradient({300, 420}), "JPG", 85);
    const QByteArray grey = Encoded(Noise({210, 297}, true).convertToFormat(QImage::Format_Grayscale8), "JPG", 70);
    TfrxReport report;
    report.OnGetValue = Values;
    int n = 0;
    for (const QByteArray& jpeg : {colour, colour, grey}) {
        TfrxReportPage* page = rt::AddPaper(report, 210, 297, poPortrait);
        page->BackPicture = TPicture::FromJpeg(jpeg);
        rt::AddMark(page, QStringLiteral("Betrag%1").arg(++n), "[Betrag]", 150, 40, taRightJustify);
    }
    const QString file = GetParam() ? PrintToPdf(report) : Export(report);

    const auto images = PdfImages(file);
    ASSERT_EQ(images.size(), 3u);
    for (const auto& page : images)
        ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(images[0][0].filter, "/DCTDecode");
    EXPECT_EQ(images[0][0].space, "/DeviceRGB");
    EXPECT_EQ(images[0][0].width, 300);
    EXPECT_EQ(images[0][0].height, 420);
    EXPECT_TRUE(images[0][0].raw == colour);
    EXPECT_EQ(images[1][0].object, images[0][0].object);
    EXPECT_EQ(images[2][0].filter, "/DCTDecode");
    EXPECT_EQ(images[2][0].space, "/DeviceGray");
    EXPECT_TRUE(images[2][0].raw == grey);

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    const qsizetype at = pdf.indexOf(colour);
    ASSERT_GE(at, 0);
    EXPECT_LT(pdf.indexOf(colour, at + 1), 0) << "the shared picture is in the file once";
    EXPECT_LT(pdf.size(), (colour.size() + grey.size()) * 1.05 + 20000);

    const auto pages = rt::ReadPdf(file);
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& page : pages) {
        const QRectF betrag = rt::FindText(page, "1.234.567,89 EUR");
        ASSERT_FALSE(betrag.isNull()) << rt::PageText(page).toStdString();
        EXPECT_NEAR(betrag.right(), 150, kTolerance);
        EXPECT_NEAR(betrag.top(), 40, kTolerance);
    }
    // A reader shows the picture, stretched over the paper.
    const QImage shown = rt::RenderPdfPage(file, 0, 72);
    const QImage expected = Gradient({300, 420}).scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int far = 0;
    for (int y = 2; y < shown.height() - 2; y += 37)
        for (int x = 2; x < shown.width() - 2; x += 41) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            far += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 120;
        }
    EXPECT_LT(far, 10);
}

INSTANTIATE_TEST_SUITE_P(PdfPictures, PdfPicturesJpeg, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Printed" : "Exported"; });

// Any other picture is written once without loss: the pixels qpdf and
// Poppler read back are those of the picture, in grey when it is grey, its
// transparency as a soft mask.
TEST(PdfPictures, OtherPicturesAreLossless)
{
    QImage translucent = Noise({210, 297}, false).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, (translucent.pixel(x, y) & 0xFFFFFF) | (uint(x % 256) << 24));
    struct Case {
        const char* label;
        QImage image;
        const char* format;
        bool grey;
    } cases[] = {
        {"png_colour", Noise({210, 297}, false), "PNG", false},
        {"png_grey", Noise({210, 297}, true).convertToFormat(QImage::Format_Grayscale8), "PNG", true},
        {"bmp_colour", Noise({210, 297}, false, 5), "BMP", false},
        {"png_translucent", translucent, "PNG", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray bytes = Encoded(c.image, c.format);
        const QImage original = QImage::fromData(bytes);
        TfrxReport report;
        rt::AddPaper(report, 210, 297, poPortrait)->BackPicture = TPicture::FromFileData(bytes);
        const QString file = Export(report);

        const auto images = PdfImages(file);
        ASSERT_EQ(images.size(), 1u);
        ASSERT_EQ(images[0].size(), 1u);
        const PdfImage& image = images[0][0];
        EXPECT_EQ(image.filter, "/FlateDecode");
        EXPECT_EQ(image.space, c.grey ? "/DeviceGray" : "/DeviceRGB");
        EXPECT_EQ(image.width, 210);
        EXPECT_EQ(image.height, 297);
        EXPECT_TRUE(
            image.decoded
            == (c.grey ? Rows(original, QImage::Format_Grayscale8, 1) : Rows(original, QImage::Format_RGB888, 3)));
        const bool translucentCase = original.hasAlphaChannel();
        EXPECT_EQ(image.softMask.isEmpty(), !translucentCase);
        if (translucentCase) {
            EXPECT_TRUE(image.softMask == Rows(original, QImage::Format_Alpha8, 1));
        }
        // Poppler takes the very pixels out of the file.
        const QImage extracted = rt::ExtractPdfImage(file);
        ASSERT_EQ(extracted.size(), original.size());
        const QImage::Format format = c.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
        EXPECT_TRUE(Rows(extracted, format, c.grey ? 1 : 3) == Rows(original, format, c.grey ? 1 : 3));
    }
}

// A JPEG cut short is shown as on screen (its missing part grey), so it is
// decoded and written without loss; a picture that shows nothing leaves the
// page without an image, as the preview shows none.
TEST(PdfPictures, PicturesThatNeedDecodingOrShowNothing)
{
    const QByteArray jpeg = Encoded(Noise({200, 280}, false), "JPG", 90);
    struct Case {
        const char* label;
        TPicture picture;
        const char* filter; // nullptr: no image on the page
    } cases[] = {
        {"truncated_jpeg", TPicture::FromJpeg(jpeg.left(jpeg.size() / 2)), "/FlateDecode"},
        {"broken_png", TPicture::FromFileData(QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(300, 'x')), nullptr},
        {"jpeg_without_header", TPicture::FromJpeg(QByteArray("\xFF\xD8\xFF", 3) + QByteArray(100, '\0')), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TfrxReport report;
        TfrxReportPage* page = rt::AddPaper(report, 210, 297, poPortrait);
        page->BackPicture = c.picture;
        rt::AddMark(page, "Wert", "Wert", 20, 30);
        const QString file = Export(report);
        const auto images = PdfImages(file);
        ASSERT_EQ(images.size(), 1u);
        if (c.filter) {
            ASSERT_EQ(images[0].size(), 1u);
            EXPECT_EQ(images[0][0].filter, c.filter);
            EXPECT_EQ(images[0][0].width, 200);
        } else {
            EXPECT_TRUE(images[0].empty());
        }
        EXPECT_EQ(RedShare(rt::RenderPdfPage(file, 0, 20)), 0.0) << "no stand-in left";
        EXPECT_EQ(rt::PageText(rt::ReadPdf(file)[0]), "Wert");
    }
}

// What a PDF must know of a JPEG to carry it, read from its header.
TEST(PdfPictures, JpegHeaders)
{
    auto progressive = [] {
        QByteArray out;
        QBuffer buf(&out);
        buf.open(QIODevice::WriteOnly);
        QImageWriter writer(&buf, "jpeg");
        writer.setProgressiveScanWrite(true);
        EXPECT_TRUE(writer.write(Noise({64, 48}, false)));
        return out;
    }();
    const QByteArray colour = Encoded(Noise({64, 48}, false), "JPG");
    struct Case {
        const char* label;
        QByteArray file;
        bool read;
        int width, height, components;
    } cases[] = {
        {"colour", colour, true, 64, 48, 3},
        {"grey", Encoded(Noise({30, 20}, true).convertToFormat(QImage::Format_Grayscale8), "JPG"), true, 30, 20, 1},
        {"progressive", progressive, true, 64, 48, 3},
        {"empty", QByteArray(), false, 0, 0, 0},
        {"png", Encoded(Noise({8, 8}, false), "PNG"), false, 0, 0, 0},
        {"cut_in_header", colour.left(40), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TJpegInfo info;
        EXPECT_EQ(ReadJpegInfo(c.file, info), c.read);
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(info.Height, c.height);
        EXPECT_EQ(info.Components, c.components);
        EXPECT_FALSE(info.InvertedCmyk);
    }
}
