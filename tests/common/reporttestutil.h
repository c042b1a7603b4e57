#pragma once
// Helpers of the report tests: building text objects the way the fill-in
// window builds them from text marks, and reading PDF output back with
// Poppler.
#include "model/formular.h"
#include "model/placement.h"
#include "report/frxreport.h"
#include "report/preview/frxprint.h"
#include "scriptedresponder.h"
#include "testenv.h"
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <gtest/gtest.h>
#include <QRectF>
#include <QString>
#include <poppler/qt6/poppler-qt6.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace rt {

constexpr double kPtToMm = 25.4 / 72.0;

inline blw::TFontDesc TestFont(int points = 12)
{
    blw::TFontDesc f;
    f.Name = QStringLiteral("DejaVu Sans");
    f.SetSize(points);
    f.Color = blw::clBlack;
    return f;
}

// A new page of a form, named "Seite N" by its place.
inline blw::TFormularPage* AddFormPage(blw::TFormular& form, int width = 210, int height = 297,
                                       blw::TPrinterOrientation orientation = blw::poPortrait)
{
    blw::TFormularPage* page = form.Pages(form.AddPage());
    page->Name = QStringLiteral("Seite %1").arg(form.PageCount());
    page->Width = width;
    page->Height = height;
    page->Orientation = orientation;
    return page;
}

// An input field of a form page, in the test font.
inline blw::TTextmark* AddField(blw::TFormularPage* page, const QString& name, int left, int top,
                                blw::TAlignment alignment = blw::taLeftJustify)
{
    blw::TTextmark* m = page->Textmarks(page->AddTextmark());
    m->Name = name;
    m->Left = left;
    m->Top = top;
    m->Alignment = alignment;
    m->Font = TestFont();
    return m;
}

// A text object for a mark at leftMm/topMm: gaps 0, one line, top aligned,
// measured size, auto-width, left edge by the alignment.
inline blw::TfrxMemoView* AddMark(blw::TfrxReportPage* page, const QString& name, const QString& text, int leftMm,
                                  int topMm, blw::TAlignment alignment = blw::taLeftJustify,
                                  const blw::TFontDesc& font = TestFont())
{
    blw::TfrxMemoView* m = page->AddMemo();
    m->SetName(name);
    m->Font = font;
    m->GapX = 0;
    m->GapY = 0;
    m->WordWrap = false;
    m->VAlign = blw::vaTop;
    m->HideZeros = false;
    m->Text = text;
    m->Left = 0;
    m->Height = m->CalcHeight();
    m->Width = m->CalcWidth();
    m->AutoWidth = true;
    const auto span = blw::AlignedSpan(leftMm * blw::fr1mm, m->Width, alignment, topMm * blw::fr1mm);
    m->Top = span.Top;
    m->Left = span.Left;
    m->HAlign = blw::HAlignOf(alignment);
    return m;
}

inline blw::TfrxReportPage* AddPaper(blw::TfrxReport& report, double widthMm, double heightMm,
                                     blw::TPrinterOrientation orientation)
{
    blw::TfrxReportPage* page = report.AddPage();
    page->SetName(QStringLiteral("Page%1").arg(report.PageCount()));
    page->SetPaperSize(blw::DMPAPER_USER);
    page->Orientation = orientation;
    page->PaperWidth = widthMm;
    page->PaperHeight = heightMm;
    return page;
}

// A word of a PDF page; its box in millimetres from the paper's top left
// corner.
struct PdfWord {
    QString text;
    QRectF mm;
};

struct PdfPage {
    QSizeF sizeMm;
    std::vector<PdfWord> words;
};

inline std::unique_ptr<Poppler::Document> LoadPdf(const QString& fileName)
{
    auto doc = Poppler::Document::load(fileName);
    if (doc)
        doc->setRenderHint(Poppler::Document::Antialiasing);
    return doc;
}

inline std::vector<PdfPage> ReadPdf(const QString& fileName)
{
    std::vector<PdfPage> pages;
    auto doc = LoadPdf(fileName);
    if (!doc)
        return pages;
    for (int i = 0; i < doc->numPages(); ++i) {
        auto page = doc->page(i);
        PdfPage p;
        p.sizeMm = page->pageSizeF() * kPtToMm;
        for (const auto& box : page->textList()) {
            const QRectF b = box->boundingBox();
            p.words.push_back({box->text(), QRectF(b.topLeft() * kPtToMm, b.size() * kPtToMm)});
        }
        pages.push_back(std::move(p));
    }
    return pages;
}

// The words of a page joined with blanks, in reading order.
inline QString PageText(const PdfPage& page)
{
    QStringList words;
    for (const PdfWord& w : page.words)
        words << w.text;
    return words.join(' ');
}

// The box of the words of one line that together spell text (words joined
// by blanks); an empty rectangle when it is not on the page.
inline QRectF FindText(const PdfPage& page, const QString& text)
{
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    for (size_t i = 0; i + parts.size() <= page.words.size(); ++i) {
        bool match = true;
        QRectF box;
        for (int k = 0; k < parts.size() && match; ++k) {
            match = page.words[i + k].text == parts[k];
            box = box.isNull() ? page.words[i + k].mm : box.united(page.words[i + k].mm);
        }
        if (match)
            return box;
    }
    return {};
}

// One character of a PDF page with its box in millimetres.
struct PdfChar {
    QChar ch;
    QRectF mm;
};

// The characters of a page, word by word in reading order, blanks left out.
inline std::vector<PdfChar> ReadPdfChars(const QString& fileName, int index)
{
    std::vector<PdfChar> chars;
    auto doc = LoadPdf(fileName);
    if (!doc || index >= doc->numPages())
        return chars;
    for (const auto& box : doc->page(index)->textList()) {
        const QString text = box->text();
        for (int i = 0; i < text.size(); ++i) {
            const QRectF b = box->charBoundingBox(i);
            chars.push_back({text[i], QRectF(b.topLeft() * kPtToMm, b.size() * kPtToMm)});
        }
    }
    return chars;
}

// Prints the report through the print dialog into a PDF file.
inline QString PrintToPdf(blw::TfrxReport& report, const QString& name = "print.pdf")
{
    const QString file = testenv::root() + "/" + name;
    QFile::remove(file);
    ScriptedResponder responder;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::Print);
        q.printer->setOutputFileName(file);
        return nvx::DialogAnswer{1, {}, {}};
    });
    EXPECT_TRUE(PrintReport(report));
    return file;
}

// A picture of one colour, as a PNG.
inline blw::TPicture SolidPicture(const QColor& color, QSize size = {21, 30})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return blw::TPicture::FromFileData(png);
}

inline bool IsRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80;
}

// Share of the pixels of img that are clearly red.
inline double RedShare(const QImage& img)
{
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    qint64 red = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            red += IsRed(rgb.pixel(x, y));
    return double(red) / (qint64(rgb.width()) * rgb.height());
}

// A page rendered by Poppler at dpi.
inline QImage RenderPdfPage(const QString& fileName, int index, double dpi)
{
    auto doc = LoadPdf(fileName);
    if (!doc || index >= doc->numPages())
        return {};
    return doc->page(index)->renderToImage(dpi, dpi);
}

// The centre of a cross of thin lines (such as those of the calibration's
// test page) within 12 mm of nearMm on a page of a PDF file, in mm from the
// paper's top left corner: the column and the row with the most dark
// pixels, where the cross's lines run. (-1, -1) when there is none.
inline QPointF CrossCentreMm(const QString& fileName, int index, QPointF nearMm)
{
    constexpr double kPixelsPerMm = 10;
    const QImage img = RenderPdfPage(fileName, index, kPixelsPerMm * 25.4).convertToFormat(QImage::Format_RGB32);
    const QRect window = QRect(int((nearMm.x() - 12) * kPixelsPerMm), int((nearMm.y() - 12) * kPixelsPerMm),
                               int(24 * kPixelsPerMm), int(24 * kPixelsPerMm))
                             .intersected(img.rect());
    std::vector<int> columns(window.width()), rows(window.height());
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x)
            if (qGray(img.pixel(window.left() + x, window.top() + y)) < 128) {
                ++columns[x];
                ++rows[y];
            }
    // The line's centre: the mean of the places counting at least half of
    // the most, weighted by their counts.
    const auto centre = [&](const std::vector<int>& counts, int origin) {
        const int most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
        double sum = 0, weight = 0;
        for (size_t i = 0; i < counts.size(); ++i)
            if (most > 0 && counts[i] * 2 >= most) {
                sum += (origin + double(i) + 0.5) * counts[i];
                weight += counts[i];
            }
        return weight > 0 ? sum / weight / kPixelsPerMm : -1.0;
    };
    return {centre(columns, window.left()), centre(rows, window.top())};
}

// The first image of a PDF file as Poppler takes it out (pdfimages), as PNG
// without any scaling; a null image when there is none.
inline QImage ExtractPdfImage(const QString& fileName)
{
    const QString prefix = testenv::root() + "/extracted";
    QProcess pdfimages;
    pdfimages.start("pdfimages", {"-png", "-f", "1", "-l", "1", fileName, prefix});
    if (!pdfimages.waitForFinished(60000) || pdfimages.exitCode() != 0)
        return {};
    return QImage(prefix + "-000.png");
}

// Where dark lines cross a line of a rendered PDF page, in mm from the
// paper's edge, with the width of each: along the row at atMm from fromMm to
// toMm (across), or along the column at atMm (down). Each run of dark
// pixels is one line.
struct DarkRun {
    double centreMm;
    double widthMm;
};
inline std::vector<DarkRun> DarkRunsMm(const QImage& page, bool across, double atMm, double fromMm, double toMm)
{
    constexpr double kPixelsPerMm = 10; // the page rendered at 254 dpi
    std::vector<DarkRun> runs;
    const int at = int(atMm * kPixelsPerMm);
    int start = -1;
    const int from = std::max(0, int(fromMm * kPixelsPerMm));
    const int to = std::min(int(toMm * kPixelsPerMm), across ? page.width() : page.height());
    for (int v = from; v <= to; ++v) {
        const bool dark = v < to && qGray(across ? page.pixel(v, at) : page.pixel(at, v)) < 160;
        if (dark && start < 0)
            start = v;
        if (!dark && start >= 0) {
            runs.push_back({(start + v) / 2.0 / kPixelsPerMm, (v - start) / kPixelsPerMm});
            start = -1;
        }
    }
    return runs;
}

} // namespace rt
