/*
 * Turns PDF pages into form pages. Each chosen page is rendered by Poppler as a 96 dpi JPEG
 * background with its size in whole mm, and its text fields and check boxes can become text marks.
 * AddPdfPages opens the file; when fields are wanted, it reads the widgets with qpdf. If any page
 * has widgets, it reopens the document from the widget-free copy so that filled values stay out of
 * the picture. All pages are rendered before the form is touched. Then the pages are appended, and
 * MarksFromWidgets fills them, sharing one TFieldNamer across all pages.
 */
#include "pdfform.h"

#include "formimport/boxmarks.h"
#include "support/exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <poppler/qt6/poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace blw {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

QString ShortName(const QString& fileName)
{
    return QFileInfo(fileName).fileName();
}

void SetRenderHints(Poppler::Document& doc)
{
    doc.setRenderHint(Poppler::Document::Antialiasing);
    doc.setRenderHint(Poppler::Document::TextAntialiasing);
}

// The rendered background with its page size in whole mm.
struct TPdfPage {
    TPicture Picture;
    int Width = 0;
    int Height = 0;
};

TPdfPage RenderPage(Poppler::Document& doc, int index, int quality)
{
    // Straight into the picture: no file on the way.
    TPdfPage page;
    // The resolution is fixed at 96 dpi; quality only affects the JPEG compression. For example,
    // an A4 page of 595 × 842 pt becomes 209.9 → 210 by 297.0 → 297 mm.
    page.Picture = TPicture::FromJpeg(RenderPdfPageAsJpeg(doc, index, 96, quality));
    const QSizeF points = doc.page(index)->pageSizeF();
    page.Width = int(std::lround(points.width() * kMmPerPoint));
    page.Height = int(std::lround(points.height() * kMmPerPoint));
    return page;
}

// The face of the standard fonts that default appearances name.
QString FaceOf(const QString& pdfFont, const QString& fallback)
{
    // Matches by lowercase prefix, so "Helv" and "HelveticaBold" both give Arial. An unknown
    // resource name keeps the import font's face.
    const QString f = pdfFont.toLower();
    if (f.startsWith(QLatin1String("helv")) || f.startsWith(QLatin1String("arial")))
        return QStringLiteral("Arial");
    if (f.startsWith(QLatin1String("cour")))
        return QStringLiteral("Courier New");
    if (f.startsWith(QLatin1String("tiro")) || f.startsWith(QLatin1String("times")))
        return QStringLiteral("Times New Roman");
    return fallback;
}

QString Millimetres(double mm)
{
    // Uses one decimal with the user's locale separator, as in "4,7".
    return QLocale().toString(mm, 'f', 1);
}

} // namespace

std::unique_ptr<Poppler::Document> OpenPdfDocument(const QString& fileName)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(fileName);
    // Checks run in order: loadable, not locked, at least one page. Only a document that passes
    // all three gets render hints, and the caller owns it.
    if (!doc)
        throw nvx::Exception(
            QStringLiteral("Die Datei %1 ist keine PDF-Datei oder sie ist beschädigt.").arg(ShortName(fileName)));
    if (doc->isLocked())
        throw nvx::Exception(
            QStringLiteral("Die PDF-Datei %1 ist durch ein Kennwort geschützt und kann nicht geöffnet werden.")
                .arg(ShortName(fileName)));
    if (doc->numPages() < 1)
        throw nvx::Exception(QStringLiteral("Die PDF-Datei %1 enthält keine Seite.").arg(ShortName(fileName)));
    SetRenderHints(*doc);
    return doc;
}

QSize PdfPagePixels(const QSizeF& pagePoints, double dpi)
{
    auto side = [dpi](double points) {
        // Rounds each side up to whole pixels; the 1e-6 keeps an exact result such as 612 pt at 96
        // dpi = 816 from becoming 817. Sizes are capped at 1e9 points so the product stays finite.
        // A zero, negative or NaN side, a side above kMaxPictureSide, or an area above MaxPixels
        // gives an empty size. For example, A4 gives 794 × 1123.
        return points > 0 ? std::ceil(std::min(points, 1e9) * dpi / 72.0 - 1e-6) : 0.0;
    };
    const double w = side(pagePoints.width()), h = side(pagePoints.height());
    if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide || w * h > double(TPicture::MaxPixels()))
        return {};
    return QSize(int(w), int(h));
}

QByteArray RenderPdfPageAsJpeg(Poppler::Document& doc, int index, double dpi, int quality)
{
    std::unique_ptr<Poppler::Page> page = doc.page(index);
    if (!page)
        throw nvx::Exception(QStringLiteral("Die Seite %1 der PDF-Datei fehlt.").arg(index + 1));
    // Refused before anything is drawn: a page too large for a picture would
    // take gigabytes and could never be shown.
    const QSizeF pt = page->pageSizeF();
    if (PdfPagePixels(pt, dpi).isEmpty())
        throw nvx::Exception(
            QStringLiteral("Die Seite %1 der PDF-Datei ist zu groß für ein Hintergrundbild: %2 x %3 cm ergeben bei "
                           "%4 dpi mehr als %5 Millionen Bildpunkte.")
                .arg(index + 1)
                .arg(QLocale().toString(pt.width() * 2.54 / 72.0, 'f', 1),
                     QLocale().toString(pt.height() * 2.54 / 72.0, 'f', 1))
                .arg(dpi)
                .arg(TPicture::MaxPixels() / 1000000));
    // RGB32 gives the JPEG writer a plain colour format. A null render and a failed write both
    // throw with the writer's error text.
    const QImage image = page->renderToImage(dpi, dpi).convertToFormat(QImage::Format_RGB32);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (image.isNull() || !writer.write(image))
        throw nvx::Exception(
            QStringLiteral("Die Seite konnte nicht als Bild gespeichert werden: %1").arg(writer.errorString()));
    return jpeg;
}

QStringList MarksFromWidgets(TFormularPage& page, const TPdfPageWidgets& widgets, const TFontDesc& font,
                             TFieldNamer& namer)
{
    QStringList warnings;
    for (const TPdfWidget& w : widgets) {
        TTextmark& mark = *page.Textmarks(page.AddTextmark());
        mark.Name = namer.NameFor(w.Name);
        mark.Font = font;
        mark.Font.Name = FaceOf(w.FontName, font.Name);
        // An explicit size counts; automatic size fits the box (and a comb's boxes).
        const double pitch = w.Comb ? w.Rect.width() / w.MaxLength : 0;
        // An explicit /DA size is rounded and kept within 1..200 pt. Otherwise the height and, for
        // a comb, the pitch decide: a 50 mm comb with /MaxLen 10 has a 5 mm pitch.
        const int points = w.FontSize > 0 ? std::clamp(int(std::lround(w.FontSize)), 1, 200)
                                          : FittingFontSize(w.Rect.height(), pitch);
        mark.Font.SetSize(points);
        if (w.Kind == TPdfFieldKind::CheckBox) {
            // One character, "X" when filled in, in the box's middle.
            mark.Alignment = taCenter;
            mark.Left = AnchorInside(w.Rect, taCenter);
            mark.Top = TopInside(w.Rect, points);
            mark.CharCount = 1;
            continue;
        }
        if (w.Comb) {
            const double off = PlaceInComb(mark, w.Rect, w.MaxLength);
            // Warns from 1 mm of drift upward. For example, a 47 mm row of 10 reports 4,7 mm
            // combs, 5 mm spacing and 2,7 mm drift.
            if (off >= 1.0)
                warnings << QStringLiteral(
                                "Das Feld \"%1\" hat Kästchen von %2 mm; in ganzen Millimetern sind es %3 mm, "
                                "das letzte Zeichen steht darum %4 mm neben seinem Kästchen.")
                                .arg(mark.Name, Millimetres(pitch))
                                .arg(mark.CharSpacing)
                                .arg(Millimetres(off));
            continue;
        }
        mark.Alignment = w.Quadding == 1 ? taCenter : w.Quadding == 2 ? taRightJustify : taLeftJustify;
        mark.Left = AnchorInside(w.Rect, mark.Alignment);
        // A multi-line field's text starts at its top; the mark holds one line.
        mark.Top = w.Multiline
            ? TopInside(QRectF(w.Rect.topLeft(), QSizeF(w.Rect.width(), LineHeightMM(points) + 1)), points)
            : TopInside(w.Rect, points);
        // A /MaxLen sets the count within the mark's limits; without one, the width sets it.
        mark.CharCount = w.MaxLength > 0 ? std::clamp(w.MaxLength, TTextmark::kMinCharCount, TTextmark::kMaxCharCount)
                                         : CharsInWidth(w.Rect.width(), points);
    }
    return warnings;
}

int AddPdfPages(TFormular& formular, const QString& pdfFile, const QList<int>& pages, int quality,
                TPdfFieldImport* fields)
{
    std::unique_ptr<Poppler::Document> doc = OpenPdfDocument(pdfFile);
    std::vector<TPdfPageWidgets> widgets;
    // The bytes are read separately, because qpdf works on memory while Poppler has already loaded
    // the file.
    if (fields) {
        QFile file(pdfFile);
        if (!file.open(QIODevice::ReadOnly))
            throw nvx::Exception(QStringLiteral("Die PDF-Datei %1 kann nicht gelesen werden: %2")
                                     .arg(ShortName(pdfFile), file.errorString()));
        const QByteArray bytes = file.readAll();
        widgets = ReadPdfWidgets(bytes);
        // The fields' appearances would show the values the PDF holds.
        if (std::any_of(widgets.begin(), widgets.end(), [](const TPdfPageWidgets& w) { return !w.empty(); })) {
            doc = Poppler::Document::loadFromData(WithoutWidgets(bytes));
            if (!doc || doc->isLocked())
                throw nvx::Exception(
                    QStringLiteral("Die Seiten der PDF-Datei %1 können nicht ohne ihre Felder gezeigt werden.")
                        .arg(ShortName(pdfFile)));
            SetRenderHints(*doc);
        }
    }
    // Everything is rendered first, so that a failure leaves the form as it was.
    std::vector<TPdfPage> rendered;
    for (int number : pages) {
        // Page numbers start at 1. An out-of-range number throws before the form is changed.
        if (number < 1 || number > doc->numPages())
            throw nvx::Exception(QStringLiteral("Die Seite %1 der PDF-Datei fehlt.").arg(number));
        rendered.push_back(RenderPage(*doc, number - 1, quality));
    }
    TFieldNamer namer(formular);
    // The form's page count before adding is returned as the index of the first new page.
    const int first = formular.PageCount();
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        TPdfPage& r = rendered[i];
        TFormularPage* page = formular.Pages(formular.AddPage());
        // Named after the count after AddPage, so the name is the new page's 1-based position.
        page->Name = QStringLiteral("Seite %1").arg(formular.PageCount());
        page->Picture = std::move(r.Picture);
        page->Width = r.Width;
        page->Height = r.Height;
        page->Orientation = r.Width > r.Height ? poLandscape : poPortrait;
        const int number = pages[int(i)];
        // Widgets are looked up by the page's number in the source file, not by its position in
        // pages. MarkCount counts widgets, since each of them got a mark.
        if (fields && std::size_t(number) <= widgets.size()) {
            fields->Warnings << MarksFromWidgets(*page, widgets[number - 1], fields->Font, namer);
            fields->MarkCount += int(widgets[number - 1].size());
        }
    }
    return first;
}

int AddPdfForm(TFormular& formular, const QString& pdfFile, int quality, TPdfFieldImport* fields)
{
    QList<int> pages;
    // The document is opened here only to count its pages; AddPdfPages opens it again.
    for (int i = 1, count = OpenPdfDocument(pdfFile)->numPages(); i <= count; ++i)
        pages << i;
    return AddPdfPages(formular, pdfFile, pages, quality, fields);
}

} // namespace blw
