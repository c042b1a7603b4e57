#include "frxrender.h"
#include "frxpdfpictures.h"
#include "model/placement.h"
#include "support/dialogservice.h"
#include "support/printeroffset.h"
#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <optional>

namespace blw {

bool ShowsBackground(const TfrxPreparedPage& page, TfrxTarget target)
{
    if (page.Background.IsEmpty())
        return false;
    return target == TfrxTarget::Screen ? page.BackgroundVisible : page.BackgroundPrintable;
}

QImage DecodePicture(const TPicture& picture)
{
    QImage image;
    DecodePictureInto(picture, image);
    return image;
}

bool DecodePictureInto(const TPicture& picture, QImage& image)
{
    const char* format = nullptr;
    switch (picture.kind()) {
    case TPicture::pkJpeg:
        format = "jpg";
        break;
    case TPicture::pkBitmap:
        format = "bmp";
        break;
    case TPicture::pkPng:
        format = "png";
        break;
    case TPicture::pkIcon:
        format = "ico";
        break;
    default:
        break;
    }
    const QByteArrayView view = format ? picture.FileView() : QByteArrayView();
    QByteArray file = QByteArray::fromRawData(view.constData(), view.size());
    QBuffer buffer(&file);
    if (file.isEmpty() || !buffer.open(QIODevice::ReadOnly)) {
        image = QImage();
        return false;
    }
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    if (!reader.read(&image)) {
        image = QImage();
        return false;
    }
    return true;
}

namespace {

// Text with a character pitch: each character (a surrogate pair counting as
// one) starts CharSpacing after the one before, filling the boxes from the
// side the alignment gives; what runs past the boxes is printed as well.
void drawPitchText(QPainter& p, const TfrxPreparedText& t, const QFontMetricsF& fm, const QRectF& inner, double scale)
{
    double y = inner.top();
    if (t.VAlign == vaBottom)
        y = inner.bottom() - fm.height();
    else if (t.VAlign == vaCenter)
        y = inner.top() + (inner.height() - fm.height()) / 2;
    const double step = t.CharSpacing * scale;
    QStringList chars;
    for (int i = 0; i < t.Text.size(); ++i) {
        const int n = t.Text[i].isHighSurrogate() && i + 1 < t.Text.size() ? 2 : 1;
        chars << t.Text.mid(i, n);
        i += n - 1;
    }
    const TMarkSpan<double> boxes{inner.left(), inner.right(), inner.top()};
    const double left = PitchedTextSpan(boxes, step, AlignmentOf(t.HAlign), t.CharCount, chars.size()).Left;
    for (int cell = 0; cell < chars.size(); ++cell)
        p.drawText(QPointF(left + cell * step, y + fm.ascent()), chars[cell]);
}

// The font the painter draws in, set for the texts of a page one after the
// other: texts in the font of the one before take it as it is, since
// getting a font ready for drawing costs more than drawing a short text.
struct TDrawingFont {
    QFont Source; // a text's font
    std::optional<QFontMetricsF> Metrics; // of the font set, on the device
    bool MeasuredWidths = false; // whether widths measured while preparing hold on the device
};

void drawText(QPainter& p, const TfrxPreparedText& t, double scale, TDrawingFont& current)
{
    if (t.Text.isEmpty())
        return;
    if (!current.Metrics || !(current.Source == t.Font)) {
        QFont font = t.Font;
        // Point sizes are meant at the scale of the page: a font of n points
        // is n / 72 inches of units high.
        const double dpi = p.device()->logicalDpiY();
        font.setPointSizeF(font.pointSizeF() * scale * frUnitsPerInch / dpi);
        p.setFont(font);
        current.Source = t.Font;
        current.Metrics.emplace(font, p.device());
        current.MeasuredWidths = MeasuresLike(*p.device()) && font == t.Font;
    }
    p.setPen(t.Color);

    const QRectF box(t.Bounds.left() * scale, t.Bounds.top() * scale, t.Bounds.width() * scale,
                     t.Bounds.height() * scale);
    const QRectF inner = box.adjusted(t.GapX * scale, t.GapY * scale, -t.GapX * scale, -t.GapY * scale);
    const int hflags = t.HAlign == haRight ? Qt::AlignRight : t.HAlign == haCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    const int vflags = t.VAlign == vaBottom ? Qt::AlignBottom : t.VAlign == vaCenter ? Qt::AlignVCenter : Qt::AlignTop;
    if (t.WordWrap) {
        p.drawText(inner, hflags | vflags | Qt::TextWordWrap | Qt::TextDontClip, t.Text);
        return;
    }
    if (t.CharSpacing > 0) {
        drawPitchText(p, t, *current.Metrics, inner, scale);
        return;
    }

    // One line (or the lines of a text with line breaks), placed from the
    // font's ascent so that the line's top lies at the object's top. A line
    // measured while preparing, at this device's resolution, is not shaped
    // again for its width.
    const QFontMetricsF& fm = *current.Metrics;
    const bool measured = t.Width > 0 && current.MeasuredWidths;
    const QStringList lines = TextLines(t.Text);
    const double total = fm.height() + (lines.size() - 1) * fm.lineSpacing();
    double y = inner.top();
    if (t.VAlign == vaBottom)
        y = inner.bottom() - total;
    else if (t.VAlign == vaCenter)
        y = inner.top() + (inner.height() - total) / 2;
    for (const QString& line : lines) {
        const auto width = [&] { return measured ? t.Width * scale : fm.horizontalAdvance(line); };
        double x = inner.left();
        if (t.HAlign == haRight)
            x = inner.right() - width();
        else if (t.HAlign == haCenter)
            x = inner.left() + (inner.width() - width()) / 2;
        p.drawText(QPointF(x, y + fm.ascent()), line);
        y += fm.lineSpacing();
    }
}

// Decodes each distinct background once and keeps it while later pages
// still use it, so that the same picture is one image object in a PDF and
// never more than the pictures in use are held decoded. Pictures used once
// are decoded into one reused buffer: fresh memory for every page costs
// more than the decoding itself.
class BackgroundCache {
public:
    BackgroundCache(const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& order, TfrxTarget target)
        : m_pages(pages), m_target(target)
    {
        for (const int i : order)
            if (ShowsBackground(pages[i], target))
                ++m_uses[pages[i].Background.Data()];
    }

    QImage take(int index)
    {
        const TfrxPreparedPage& page = m_pages[index];
        if (!ShowsBackground(page, m_target))
            return {};
        const QByteArray& key = page.Background.Data();
        int& uses = m_uses[key];
        if (uses == 1 && !m_images.contains(key)) {
            uses = 0;
            DecodePictureInto(page.Background, m_buffer);
            return m_buffer;
        }
        auto it = m_images.find(key);
        const QImage image = it != m_images.end() ? *it : DecodePicture(page.Background);
        if (--uses <= 0)
            m_images.remove(key);
        else
            m_images.insert(key, image);
        return image;
    }

private:
    const std::vector<TfrxPreparedPage>& m_pages;
    TfrxTarget m_target;
    QHash<QByteArray, int> m_uses;
    QHash<QByteArray, QImage> m_images;
    QImage m_buffer;
};

} // namespace

void RenderPreparedPage(QPainter& painter, const TfrxPreparedPage& page, double scale, const QImage& background)
{
    painter.save();
    if (!background.isNull()) {
        const QSizeF paper = page.PaperSizeUnits() * scale;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), paper), background);
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const TfrxPreparedFrame& f : page.Frames) {
        painter.setPen(QPen(Qt::black, f.LineWidth * scale));
        painter.drawRect(QRectF(f.Bounds.topLeft() * scale, f.Bounds.size() * scale));
    }
    TDrawingFont font;
    for (const TfrxPreparedText& t : page.Texts)
        drawText(painter, t, scale, font);
    painter.restore();
}

QImage RenderPageImage(const TfrxPreparedPage& page, double zoom, TfrxTarget target)
{
    const QSizeF size = page.PaperSizeUnits() * zoom;
    QImage img(std::max(1, int(std::ceil(size.width()))), std::max(1, int(std::ceil(size.height()))),
               QImage::Format_RGB32);
    const int dpm = int(std::lround(frUnitsPerInch * zoom / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    RenderPreparedPage(p, page, zoom, ShowsBackground(page, target) ? DecodePicture(page.Background) : QImage());
    return img;
}

namespace {

struct TStandardPaper {
    QPageSize::PageSizeId Id;
    double Width; // mm, upright
    double Height;
};

// The sizes a page is asked for by name.
constexpr TStandardPaper kStandardPapers[] = {
    {QPageSize::A3, 297, 420},         {QPageSize::A4, 210, 297},        {QPageSize::A5, 148, 210},
    {QPageSize::A6, 105, 148},         {QPageSize::B5, 176, 250},        {QPageSize::JisB5, 182, 257},
    {QPageSize::Letter, 215.9, 279.4}, {QPageSize::Legal, 215.9, 355.6},
};

} // namespace

bool IsLandscape(const TfrxPreparedPage& page)
{
    return page.PaperWidth > page.PaperHeight
        || (page.PaperWidth == page.PaperHeight && page.Orientation == poLandscape);
}

QPageSize PaperSizeOf(const TfrxPreparedPage& page)
{
    const double w = std::min(page.PaperWidth, page.PaperHeight);
    const double h = std::max(page.PaperWidth, page.PaperHeight);
    for (const TStandardPaper& paper : kStandardPapers)
        if (std::abs(paper.Width - w) <= 1 && std::abs(paper.Height - h) <= 1)
            return QPageSize(paper.Id);
    return QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}

QPageLayout PaperLayout(const TfrxPreparedPage& page)
{
    QPageLayout layout(PaperSizeOf(page), IsLandscape(page) ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

namespace {

// Asks the device for the page's paper, without margins. Upright, the
// paper is given in portrait orientation; a device that refuses a layout
// without margins (a printer may) takes size and orientation with its own.
void setPaper(QPagedPaintDevice& device, const TfrxPreparedPage& page, TfrxFeed feed)
{
    if (feed == TfrxFeed::AsThePageLies) {
        device.setPageLayout(PaperLayout(page));
        return;
    }
    QPageLayout upright = PaperLayout(page);
    upright.setOrientation(QPageLayout::Portrait);
    if (device.setPageLayout(upright))
        return;
    device.setPageSize(PaperSizeOf(page));
    device.setPageOrientation(QPageLayout::Portrait);
}

} // namespace

void PaintPages(QPagedPaintDevice& device, const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& order,
                TfrxTarget target, const nvx::TPrinterCalibration& calibration,
                const std::function<bool(int page)>& onPage, TfrxFeed feed, TfrxPdfPictures* pictures)
{
    if (order.empty())
        return;
    for (const int i : order)
        if (i < 0 || i >= int(pages.size()))
            throw EfrxError(QStringLiteral("Die Seite %1 gibt es im Bericht nicht.").arg(i + 1));
    setPaper(device, pages[order.front()], feed);
    QPainter painter;
    if (!painter.begin(&device))
        throw EfrxError(QStringLiteral("Die Ausgabe des Berichts konnte nicht begonnen werden."));
    const double scale = device.logicalDpiX() / double(frUnitsPerInch);
    painter.translate(calibration.Sent({0, 0}) * fr1mm * scale);
    painter.scale(calibration.ScaleX, calibration.ScaleY);
    // Each run through the pages (each copy) decodes its backgrounds anew,
    // so that no more than the pictures of one run are ever held.
    std::optional<BackgroundCache> backgrounds;
    for (std::size_t n = 0; n < order.size(); ++n) {
        const int i = order[n];
        if (!pictures && (n == 0 || i <= order[n - 1])) {
            const auto next = std::find_if(order.begin() + qsizetype(n) + 1, order.end(),
                                           [&, previous = i](int page) mutable {
                                               const bool restarts = page <= previous;
                                               previous = page;
                                               return restarts;
                                           });
            backgrounds.emplace(pages, std::vector<int>(order.begin() + qsizetype(n), next), target);
        }
        if (n > 0) {
            setPaper(device, pages[i], feed);
            if (!device.newPage()) {
                painter.end();
                throw EfrxError(QStringLiteral("Eine neue Seite konnte nicht begonnen werden."));
            }
        }
        QImage background;
        if (!pictures)
            background = backgrounds->take(i);
        else if (ShowsBackground(pages[i], target))
            background = pictures->StandIn(int(n), pages[i].Background);
        painter.save();
        if (feed == TfrxFeed::Upright && IsLandscape(pages[i])) {
            // A quarter turn to the left: the page's left edge at the
            // bottom of the upright paper.
            painter.translate(0, pages[i].PaperWidth * fr1mm * scale);
            painter.rotate(-90);
        }
        RenderPreparedPage(painter, pages[i], scale, background);
        painter.restore();
        if (onPage && !onPage(i))
            break;
    }
    if (!painter.end())
        throw EfrxError(QStringLiteral("Die Ausgabe des Berichts konnte nicht abgeschlossen werden."));
}

std::vector<int> PageOrder(int first, int last, int copies)
{
    std::vector<int> order;
    for (int copy = 0; copy < std::max(1, copies); ++copy)
        for (int i = first; i <= last; ++i)
            order.push_back(i);
    return order;
}

// ---------------------------------------------------------------------------
// PDF

TfrxPdfFile::TfrxPdfFile(const QString& fileName) : m_fileName(fileName), m_file(fileName)
{
    // The file is replaced by renaming it into place; where that is not
    // allowed, writing fails rather than leaving half a file.
    m_file.setDirectWriteFallback(false);
    if (fileName.isEmpty() || !m_file.open(QIODevice::WriteOnly))
        fail();
}

void TfrxPdfFile::fail()
{
    throw EfrxError(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(m_fileName));
}

namespace {

// Draws the pages listed in order into document with stand-ins for the
// backgrounds, which pictures then puts in place. False when onPage
// stopped it. Throws EfrxError when a page cannot be drawn.
bool drawPdf(QByteArray& document, TfrxPdfPictures& pictures, const QString& title,
             const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& order, TfrxTarget target,
             const nvx::TPrinterCalibration& calibration, TfrxFeed feed, const std::function<bool(int page)>& onPage)
{
    if (pages.empty() || order.empty())
        throw EfrxError(QStringLiteral("Der Bericht enthält keine Seiten."));
    bool complete = true;
    QBuffer buffer(&document);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Fine enough for exact positions.
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("NVX-Blattwerk"));
    writer.setTitle(title);
    PaintPages(
        writer, pages, order, target, calibration, [&](int page) { return complete = !onPage || onPage(page); }, feed,
        &pictures);
    return complete;
}

} // namespace

void WritePdfDocument(const std::function<QIODevice&()>& out, const QString& title,
                      const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& order, TfrxTarget target,
                      const nvx::TPrinterCalibration& calibration, TfrxFeed feed)
{
    QByteArray document;
    TfrxPdfPictures pictures;
    drawPdf(document, pictures, title, pages, order, target, calibration, feed, {});
    pictures.Place(document, out());
}

bool TfrxPdfFile::Write(const QString& title, const std::vector<TfrxPreparedPage>& pages, TfrxTarget target,
                        const std::function<bool(int page)>& onPage)
{
    return Write(title, pages, PageOrder(0, int(pages.size()) - 1), target, {}, onPage);
}

bool TfrxPdfFile::Write(const QString& title, const std::vector<TfrxPreparedPage>& pages, const std::vector<int>& order,
                        TfrxTarget target, const nvx::TPrinterCalibration& calibration,
                        const std::function<bool(int page)>& onPage)
{
    if (pages.empty())
        throw EfrxError(QStringLiteral("Der Bericht enthält keine Seiten."));
    // Qt writes the document with stand-ins for the pictures into memory;
    // the file gets it with the pictures in place.
    QByteArray document;
    TfrxPdfPictures pictures;
    bool complete = true;
    try {
        complete = drawPdf(document, pictures, title, pages, order, target, calibration, TfrxFeed::AsThePageLies,
                           onPage);
    } catch (const EfrxError&) {
        m_file.cancelWriting();
        fail();
    }
    if (!complete) {
        m_file.cancelWriting();
        return false;
    }
    try {
        pictures.Place(document, m_file);
    } catch (const EfrxError&) {
        const bool unwritable = m_file.error() != QFileDevice::NoError;
        m_file.cancelWriting();
        if (unwritable)
            fail();
        throw;
    }
    if (!m_file.commit())
        fail();
    return true;
}

void TfrxReport::ExportToPDF(const QString& fileName, bool printableOnly)
{
    if (m_prepared.empty())
        Prepare();
    TfrxPdfFile(fileName).Write(ReportName, m_prepared, printableOnly ? TfrxTarget::Paper : TfrxTarget::Screen);
}

} // namespace blw
