#include "formularworkspace.h"
#include "model/fontconversion.h"
#include "support/messages.h"
#include <QApplication>
#include <QChildEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

using namespace blw;

namespace {

int roundEven(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

TFormularWorkspace::TFormularWorkspace(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormularWorkspace"));
    setFocusPolicy(Qt::StrongFocus);
    // Painting covers every pixel: no background erasing, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    connect(&m_scaling, &QFutureWatcher<void>::finished, this, &TFormularWorkspace::takeScaledBackground);
    m_font.Name = QStringLiteral("Arial");
    m_font.Charset = DEFAULT_CHARSET;
    m_font.Color = clWindowText;
    m_font.SetSize(12, kFontBasePpi);
}

TFormularWorkspace::~TFormularWorkspace()
{
    // No worker outlives the surface: a scaling not yet begun is dropped,
    // one under way is waited for.
    QFuture<void> scaling = m_scaling.future();
    scaling.cancel();
    scaling.waitForFinished();
}

// --- state ------------------------------------------------------------------

void TFormularWorkspace::SetProposals(std::vector<QRectF> proposals)
{
    m_proposals = std::move(proposals);
    update();
}

QRect TFormularWorkspace::ProposalRect(int index) const
{
    const QRectF& r = m_proposals.at(size_t(index));
    const double scale = MMToPixels(1000) / 1000.0;
    return QRectF(r.topLeft() * scale, r.size() * scale).toAlignedRect();
}

int TFormularWorkspace::ProposalAt(const QPoint& pos) const
{
    for (int i = 0; i < int(m_proposals.size()); ++i)
        if (ProposalRect(i).contains(pos))
            return i;
    return -1;
}

void TFormularWorkspace::paintProposals(QPainter& p) const
{
    // Dashed and tinted: apart from the marks, which are text.
    if (m_proposals.empty())
        return;
    const QColor colour(0, 110, 200);
    QColor tint = colour;
    tint.setAlpha(40);
    p.setPen(QPen(colour, 1, Qt::DashLine));
    p.setBrush(tint);
    for (int i = 0; i < int(m_proposals.size()); ++i)
        p.drawRect(ProposalRect(i).adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);
}

void TFormularWorkspace::SetPage(TFormularPage* page)
{
    m_proposals.clear();
    m_page = page;
    m_dragging = m_dragPending = false;
    ResizeToPage();
    update();
    SelectTextmark(-1);
}

void TFormularWorkspace::SetDesignMode(bool on)
{
    m_designMode = on;
    update();
}

void TFormularWorkspace::SetEditorActive(bool on)
{
    if (m_editorActive == on)
        return;
    m_editorActive = on;
    update();
}

void TFormularWorkspace::SetFlagged(const QSet<const TTextmark*>& marks)
{
    if (m_flagged == marks)
        return;
    m_flagged = marks;
    update();
}

void TFormularWorkspace::SetZoom(int zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    ResizeToPage();
}

void TFormularWorkspace::SetPixelsPerInch(int ppi)
{
    if (ppi <= 0 || ppi == m_pixelsPerInch)
        return;
    m_pixelsPerInch = ppi;
    ResizeToPage();
}

void TFormularWorkspace::SetColor(const QColor& color)
{
    m_color = color;
    update();
}

void TFormularWorkspace::SetMaxCachedPixels(qint64 pixels)
{
    m_maxCachedPixels = pixels;
    m_background = QPixmap();
    m_layer = QPixmap();
    update();
}

void TFormularWorkspace::ResizeToPage()
{
    m_fonts.clear(); // zoom or resolution changed
    if (!m_page)
        return;
    setGeometry(10, 10, std::max(0, MMToPixels(m_page->Width)), std::max(0, MMToPixels(m_page->Height)));
    if (TFormularScrollBox* box = ScrollBox())
        box->UpdateRange();
    update();
}

TFormularScrollBox* TFormularWorkspace::ScrollBox() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* box = qobject_cast<TFormularScrollBox*>(w))
            return box;
    return nullptr;
}

void TFormularWorkspace::SelectTextmark(int index)
{
    if (index < -1 || index >= TextmarkCount())
        return;
    if (OnChangeIndex && !OnChangeIndex(index))
        return;
    m_selectedIndex = index;
    raiseSelect();
    if (index >= 0 && (m_designMode || Textmark(index)->IsInputField()) && ScrollBox())
        ScrollSelectedIntoView();
    update();
}

void TFormularWorkspace::raiseSelect()
{
    if (OnSelect)
        OnSelect(this);
}

// --- conversions --------------------------------------------------------------

double TFormularWorkspace::exactPixels(double mm) const
{
    return mm * m_pixelsPerInch / 25.4 * m_zoom / 100.0;
}

int TFormularWorkspace::MMToPixels(int mm) const
{
    return roundEven(exactPixels(mm));
}

int TFormularWorkspace::PixelsToMM(int px) const
{
    // A zoom of 0 shows everything at one point; reading a position back
    // then takes the smallest zoom that still means something.
    const int zoom = std::max(m_zoom, 1);
    return roundEven(double(px) / m_pixelsPerInch * 25.4 / zoom * 100.0);
}

int TFormularWorkspace::ScaledPointSize(const TFontDesc& font) const
{
    return roundEven(double(font.Size(kFontBasePpi)) * m_zoom / 100.0);
}

QFont TFormularWorkspace::ScaledFont(const TFontDesc& font) const
{
    // Looking a font up is costly and a page uses only a few.
    for (const auto& [desc, cached] : m_fonts)
        if (desc == font)
            return cached;
    QFont f = ToQFont(font, kFontBasePpi);
    // The scaled size in points at the surface's resolution, in whole pixels
    // as the screen draws it.
    f.setPixelSize(std::max(1, MulDiv(ScaledPointSize(font), m_pixelsPerInch, 72)));
    if (m_fonts.size() >= 32)
        m_fonts.clear();
    m_fonts.emplace_back(font, f);
    return f;
}

// --- marks --------------------------------------------------------------------

int TFormularWorkspace::TextmarkCount() const
{
    return m_page ? m_page->TextmarkCount() : 0;
}

TTextmark* TFormularWorkspace::Textmark(int index) const
{
    if (!m_page || index < 0 || index >= m_page->TextmarkCount())
        return nullptr;
    return m_page->Textmarks(index);
}

QString TFormularWorkspace::TextmarkText(const TTextmark* mark) const
{
    if (OnGetText) {
        QString text;
        OnGetText(mark->Name, text);
        return text;
    }
    return mark->DesignText();
}

QRect TFormularWorkspace::spanRect(const TMarkSpan<int>& span, int h)
{
    return QRect(QPoint(span.Left, span.Top), QPoint(span.Right - 1, span.Top + h - 1));
}

QRect TFormularWorkspace::TextmarkRect(const TTextmark* mark, const std::optional<QString>& text) const
{
    const QString t = text ? *text : TextmarkText(mark);
    const QFontMetrics fm(ScaledFont(mark->Font));
    if (mark->CharSpacing > 0)
        return spanRect(rounded(combBoxes(mark, t.size()), MMToPixels(mark->Top)), fm.height());
    const int w = fm.horizontalAdvance(t.isEmpty() ? QStringLiteral("#") : t);
    return spanRect(MarkSpan(*mark, w, t.size(), [this](int mm) { return MMToPixels(mm); }), fm.height());
}

TMarkSpan<int> TFormularWorkspace::rounded(const TMarkSpan<double>& span, int top)
{
    return {roundEven(span.Left), roundEven(span.Right), top};
}

TMarkSpan<double> TFormularWorkspace::combBoxes(const TTextmark* mark, qsizetype length) const
{
    return MarkSpan(*mark, 0.0, length, [this](int mm) { return exactPixels(mm); });
}

TMarkSpan<double> TFormularWorkspace::combTextSpan(const TTextmark* mark, qsizetype length) const
{
    return PitchedTextSpan(combBoxes(mark, length), exactPixels(mark->CharSpacing), mark->Alignment, mark->CharCount,
                           length);
}

QPoint TFormularWorkspace::AnchorOf(const TTextmark* mark) const
{
    return QPoint(MMToPixels(mark->Left), MMToPixels(mark->Top));
}

QRect TFormularWorkspace::TextmarkBox(const TTextmark* mark) const
{
    const QString text = TextmarkText(mark);
    QRect r = TextmarkRect(mark, text);
    if (mark->CharSpacing > 0) {
        const TMarkSpan<int> span = rounded(combTextSpan(mark, text.size()), r.top());
        if (span.Width() > 0)
            r = r.united(spanRect(span, r.height()));
    }
    // The fill-in window shows values and placeholders: the box is still
    // where the designer drew the field.
    if (OnGetText)
        r = r.united(TextmarkRect(mark, mark->DesignText()));
    // The frame drawn one pixel around it belongs to the box: a small box
    // (a check box, one character) would lose a good part of itself.
    return r.adjusted(-1, -1, 1, 1);
}

int TFormularWorkspace::TextmarkAt(const QPoint& pos) const
{
    for (int i = 0; i < TextmarkCount(); ++i)
        if (TextmarkBox(Textmark(i)).contains(pos))
            return i;
    return -1;
}

QPoint TFormularWorkspace::Snap(QPoint p) const
{
    if (m_raster <= 0)
        return p;
    for (int i = 0; i < TextmarkCount(); ++i) {
        const QPoint a = AnchorOf(Textmark(i));
        if (std::abs(a.y() - p.y()) < m_raster) {
            p.setY(a.y());
            break;
        }
        if (std::abs(a.x() - p.x()) < m_raster) {
            p.setX(a.x());
            break;
        }
    }
    return p;
}

void TFormularWorkspace::DeleteSelected()
{
    if (!Textmark(m_selectedIndex))
        return;
    m_page->DeleteTextmark(m_selectedIndex);
    m_selectedIndex = -1;
    SelectTextmark(-1);
}

void TFormularWorkspace::MoveSelected(bool down)
{
    const int other = m_selectedIndex + (down ? 1 : -1);
    if (!Textmark(m_selectedIndex) || !Textmark(other))
        return;
    m_page->ExchangeTextmarks(m_selectedIndex, other);
    SelectTextmark(other);
}

bool TFormularWorkspace::SelectNextInput(bool forward)
{
    const int count = TextmarkCount();
    if (forward) {
        for (int i = m_selectedIndex < 0 ? 0 : m_selectedIndex + 1; i < count; ++i)
            if (Textmark(i)->IsInputField()) {
                SelectTextmark(i);
                return true;
            }
    } else {
        for (int i = m_selectedIndex < 0 ? count - 1 : m_selectedIndex - 1; i >= 0; --i)
            if (Textmark(i)->IsInputField()) {
                SelectTextmark(i);
                return true;
            }
    }
    return false;
}

void TFormularWorkspace::BeginInsert(bool on)
{
    if (!m_page)
        throw nvx::Exception(QStringLiteral("Es ist keine Formularseite zugewiesen."));
    if (on)
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
    m_insertMode = on;
    if (!on && m_previewPos) {
        m_previewPos.reset();
        update();
    }
}

void TFormularWorkspace::ScrollSelectedIntoView()
{
    TFormularScrollBox* box = ScrollBox();
    const TTextmark* mark = Textmark(m_selectedIndex);
    if (!box || !mark)
        return;
    QWidget* viewport = box->viewport();
    const QRect r = TextmarkRect(mark);
    const QRect inBox(mapTo(viewport, r.topLeft()), r.size());
    const QRect visible = viewport->rect();

    auto scroll = [](int lo, int hi, int visLo, int visHi) {
        if (lo < visLo)
            return lo - visLo;
        if (hi > visHi)
            return std::min(hi - visHi, lo - visLo);
        return 0;
    };
    const int dx = scroll(inBox.left(), inBox.left() + inBox.width(), visible.left(), visible.left() + visible.width());
    const int dy = scroll(inBox.top(), inBox.top() + inBox.height(), visible.top(), visible.top() + visible.height());
    if (dx)
        box->SetHorzPosition(box->HorzPosition() + dx);
    if (dy)
        box->SetVertPosition(box->VertPosition() + dy);
}

// --- painting -----------------------------------------------------------------

namespace {

// The part of the image that falls on area of a surface of the given size,
// scaled as it is drawn.
void drawImagePart(QPainter& p, const QRect& area, const QImage& image, const QSize& surface)
{
    const double sx = double(image.width()) / surface.width();
    const double sy = double(image.height()) / surface.height();
    const QRectF source(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy);
    p.drawImage(QRectF(area), image, source);
}

} // namespace

void TFormularWorkspace::paintBackground(QPainter& p, const QRect& area)
{
    p.fillRect(area, m_color);
    if (!m_page || m_page->Picture.IsEmpty())
        return;
    const QImage& image = m_page->Picture.Image();
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    if (qint64(width()) * height() > m_maxCachedPixels) {
        // Very large zoom: scale only the part that is drawn.
        drawImagePart(p, area, image, size());
        return;
    }
    if (!backgroundReady()) {
        scaleBackground(image);
        drawImagePart(p, area, image, size());
        return;
    }
    p.drawPixmap(area, m_background, area);
}

bool TFormularWorkspace::backgroundReady() const
{
    return !m_background.isNull() && m_page && m_page->Picture.Data().constData() == m_backgroundData.constData()
        && size() == m_backgroundSize;
}

void TFormularWorkspace::scaleBackground(const QImage& image)
{
    const QByteArray& data = m_page->Picture.Data();
    if (data.constData() == m_scalingData.constData() && size() == m_scalingSize)
        return; // under way, or its result on the way here
    // The copy of another page or zoom is of no more use.
    m_background = QPixmap();
    m_backgroundData = QByteArray();
    m_scaling.future().cancel();
    m_scalingData = data;
    m_scalingSize = size();
    // The worker has its own reference to the decoded picture (the page may
    // let go of it or take another meanwhile) and to its slot: a request
    // given up leaves its copy to the worker, which drops it when it ends.
    m_scalingSlot = std::make_shared<QImage>();
    m_scaling.setFuture(
        QtConcurrent::run(QThreadPool::globalInstance(), [image, target = size(), slot = m_scalingSlot] {
            *slot = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }));
}

void TFormularWorkspace::takeScaledBackground()
{
    const bool canceled = m_scaling.future().isCanceled();
    const std::shared_ptr<QImage> slot = std::exchange(m_scalingSlot, nullptr);
    const QByteArray data = std::exchange(m_scalingData, QByteArray());
    const QSize target = std::exchange(m_scalingSize, QSize());
    if (canceled || !slot || slot->isNull())
        return;
    // Taken only while it is still the page's picture at this size: another
    // page or zoom asks for its own copy when it is painted.
    if (!m_page || m_page->Picture.Data().constData() != data.constData() || size() != target)
        return;
    // Moved, not copied: the pixmap takes over the copy's pixels.
    m_background = QPixmap::fromImage(std::move(*slot), Qt::NoFormatConversion);
    m_backgroundData = data;
    m_backgroundSize = target;
    update();
}

void TFormularWorkspace::paintMark(QPainter& p, int index)
{
    const TTextmark* mark = Textmark(index);
    const bool selected = index == m_selectedIndex;
    if (selected && !m_designMode && m_editorActive)
        return;
    const QString text = TextmarkText(mark);
    const QRect r = TextmarkRect(mark, text);
    const QFont font = ScaledFont(mark->Font);
    QColor textColor = ToQColor(mark->Font.Color);
    const QColor frameGrey(0x80, 0x80, 0x80);

    // The frame lies one pixel outside the text's rectangle.
    const QRect frame = r.adjusted(-1, -1, 0, 0);
    p.setBrush(Qt::NoBrush);
    if (selected && m_designMode && hasFocus()) {
        p.fillRect(r.adjusted(-1, -1, 1, 1), palette().color(QPalette::Active, QPalette::Highlight));
        p.setPen(frameGrey);
        p.drawRect(frame);
        textColor = palette().color(QPalette::Active, QPalette::HighlightedText);
    } else if (selected && m_designMode) {
        p.setPen(palette().color(QPalette::Active, QPalette::Highlight));
        p.drawRect(frame);
        p.drawRect(frame.adjusted(-1, -1, 1, 1));
    } else if (IsFlagged(mark)) {
        // a value too long, or one its format cannot take
        p.setPen(QPen(Qt::red, 2));
        p.drawRect(frame.adjusted(-1, -1, 1, 1));
    } else {
        p.setPen(frameGrey);
        p.drawRect(frame);
    }

    p.setFont(font);
    p.setPen(textColor);
    if (mark->CharSpacing <= 0) {
        int flags = Qt::TextSingleLine | Qt::AlignTop;
        flags |= mark->Alignment == taRightJustify ? Qt::AlignRight
            : mark->Alignment == taCenter          ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
        p.drawText(r, flags, text);
        return;
    }
    // Comb boxes: every character starts one pitch after the previous one,
    // filling the boxes from the side of the alignment; nothing is cut off.
    // Each starts at the pixel nearest to where the print puts it, so that
    // a long row does not drift off its boxes on paper.
    const double pitch = exactPixels(mark->CharSpacing);
    const int ascent = QFontMetrics(font).ascent();
    const double left = combTextSpan(mark, text.size()).Left;
    for (int i = 0; i < text.size(); ++i)
        p.drawText(QPoint(roundEven(left + i * pitch), r.top() + ascent), QString(text[i]));
}

QRect TFormularWorkspace::paintedRect(const TTextmark* mark) const
{
    // The frames reach two pixels out; glyphs may overhang their advance
    // (italics, accents), by far less than the font's height.
    const int room = QFontMetrics(ScaledFont(mark->Font)).height() + 3;
    // A comb text longer than its boxes runs past them.
    return TextmarkBox(mark).adjusted(-room, -room, room, room);
}

bool TFormularWorkspace::prepareLayer()
{
    const qreal ratio = devicePixelRatioF();
    // Until the stretched background is there, each paint draws only its
    // own part.
    const bool backgroundPending = m_page && !m_page->Picture.IsEmpty() && !backgroundReady();
    if (width() <= 0 || height() <= 0 || qint64(width()) * height() > m_maxCachedPixels || ratio != std::floor(ratio)
        || backgroundPending) {
        m_layer = QPixmap();
        return false;
    }
    LayerKey key;
    if (m_page) {
        key.picture = m_page->Picture.Data().constData();
        key.pictureSize = m_page->Picture.Data().size();
    }
    key.size = size();
    key.pixelRatio = ratio;
    key.zoom = m_zoom;
    key.pixelsPerInch = m_pixelsPerInch;
    key.color = m_color.rgba();
    key.direction = layoutDirection();
    key.selected = m_selectedIndex;
    const int count = TextmarkCount();
    key.marks.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The selected mark is not in the picture: it may move freely.
        const TTextmark* m = Textmark(i);
        if (i == m_selectedIndex)
            key.marks.emplace_back();
        else
            key.marks.push_back(
                {TextmarkText(m), m->Font, m->Left, m->Top, m->CharCount, m->CharSpacing, m->Alignment, IsFlagged(m)});
    }
    if (!m_layer.isNull() && key == m_layerKey)
        return true;

    m_layer = QPixmap(size() * ratio);
    m_layer.setDevicePixelRatio(ratio);
    QPainter p(&m_layer);
    p.setLayoutDirection(layoutDirection());
    paintBackground(p, rect());
    m_layerRects.assign(count, QRect());
    for (int i = 0; i < count; ++i) {
        m_layerRects[i] = paintedRect(Textmark(i));
        if (i != m_selectedIndex)
            paintMark(p, i);
    }
    m_layerKey = std::move(key);
    m_layerPicture = m_page ? m_page->Picture.Data() : QByteArray(); // keeps the address taken
    return true;
}

void TFormularWorkspace::paintEvent(QPaintEvent* event)
{
    // The platform's backing store is the off-screen image: everything is
    // drawn there and reaches the screen in one step.
    QPainter p(this);
    const QRegion region = event->region();
    if (!prepareLayer()) {
        const QRect area = event->rect();
        paintBackground(p, area);
        p.setClipRect(area);
        for (int i = 0; i < TextmarkCount(); ++i)
            paintMark(p, i);
    } else {
        // The page without the selected mark is copied; where the selected
        // mark paints, that part is drawn afresh in the page's order, so
        // that later marks still lie over it.
        const TTextmark* selected = Textmark(m_selectedIndex);
        const QRect own = selected ? paintedRect(selected) & region.boundingRect() : QRect();
        const qreal ratio = m_layer.devicePixelRatio();
        for (const QRect& r : region.subtracted(own))
            p.drawPixmap(QRectF(r), m_layer, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
        if (!own.isEmpty()) {
            p.setClipRect(own);
            paintBackground(p, own);
            for (int i = 0; i < TextmarkCount(); ++i)
                if (i == m_selectedIndex || m_layerRects[i].intersects(own))
                    paintMark(p, i);
            p.setClipping(false);
        }
    }
    paintProposals(p);
    if (m_insertMode && m_previewPos) {
        p.setFont(ScaledFont(m_font));
        p.setPen(ToQColor(m_font.Color));
        p.drawText(previewRect(*m_previewPos), Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, QStringLiteral("#"));
    }
    if (hasFocus())
        paintFocusFrame(p);
}

void TFormularWorkspace::paintFocusFrame(QPainter& p) const
{
    // A frame of the highlight colour along the page's edge: the keyboard is here.
    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

QRect TFormularWorkspace::previewRect(const QPoint& mousePos) const
{
    const QFontMetrics fm(ScaledFont(m_font));
    const QPoint anchor = Snap(mousePos);
    return spanRect(AlignedSpan(anchor.x(), fm.horizontalAdvance(QLatin1Char('#')), m_alignment, anchor.y()),
                    fm.height());
}

// --- mouse --------------------------------------------------------------------

void TFormularWorkspace::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (m_insertMode)
        return;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && OnCombEdge(pos)) {
        m_resizing = true;
        return;
    }
    const int hit = TextmarkAt(pos);
    if (hit < 0 && m_designMode && event->button() == Qt::LeftButton && OnTakeProposal) {
        if (const int proposal = ProposalAt(pos); proposal >= 0) {
            OnTakeProposal(proposal);
            return;
        }
    }
    if (hit < 0) {
        // In the designer a click on empty paper lets the mark go, so that
        // Delete never removes a mark the user no longer sees selected.
        if (m_designMode && m_selectedIndex >= 0)
            SelectTextmark(-1);
        return;
    }
    m_dragOffset = pos - AnchorOf(Textmark(hit));
    if (m_designMode) {
        m_pressPos = pos;
        m_dragPending = event->button() == Qt::LeftButton;
        if (hit != m_selectedIndex)
            SelectTextmark(hit);
        return;
    }
    if (!Textmark(hit)->IsInputField()) {
        nvx::ShowInformation(QStringLiteral("Fester Text kann nicht geändert werden."));
        return;
    }
    if (hit != m_selectedIndex)
        SelectTextmark(hit);
    if (m_selectedIndex == hit && OnTextmarkClick)
        OnTextmarkClick(hit);
}

void TFormularWorkspace::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_insertMode && m_designMode) {
        // The preview lies over everything: only its old and new places
        // need painting.
        const int room = QFontMetrics(ScaledFont(m_font)).height();
        QRegion changed(previewRect(pos).adjusted(-room, -room, room, room));
        if (m_previewPos)
            changed += previewRect(*m_previewPos).adjusted(-room, -room, room, room);
        m_previewPos = pos;
        repaint(changed);
        return;
    }
    if (m_resizing) {
        resizeCombTo(event);
        return;
    }
    if (!m_dragging && !m_dragPending) {
        if (OnCombEdge(pos))
            setCursor(Qt::SizeHorCursor);
        else if (cursor().shape() == Qt::SizeHorCursor)
            unsetCursor();
    }
    if (m_dragPending && !m_dragging && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    if (m_dragging)
        dragTo(pos);
}

void TFormularWorkspace::dragTo(const QPoint& pos)
{
    TTextmark* mark = Textmark(m_selectedIndex);
    if (!mark || !rect().contains(pos))
        return;
    const QPoint anchor = Snap(pos - m_dragOffset);
    // Only where the mark was and where it is now changes.
    QRegion changed(paintedRect(mark));
    mark->Left = PixelsToMM(anchor.x());
    mark->Top = PixelsToMM(anchor.y());
    changed += paintedRect(mark);
    repaint(changed);
}

void TFormularWorkspace::endDrag()
{
    const bool wasDragging = m_dragging;
    m_dragPending = m_dragging = false;
    if (wasDragging) {
        unsetCursor();
        raiseSelect();
    }
}

void TFormularWorkspace::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_insertMode && m_designMode) {
        placeNewMark(event->position().toPoint());
        return;
    }
    if (m_resizing) {
        m_resizing = false;
        QToolTip::hideText();
        raiseSelect();
        return;
    }
    endDrag();
}

bool TFormularWorkspace::OnCombEdge(const QPoint& pos) const
{
    const TTextmark* mark = Textmark(m_selectedIndex);
    if (!m_designMode || m_insertMode || !mark || mark->CharSpacing <= 0)
        return false;
    const QRect r = TextmarkRect(mark);
    // The free edge: the right one, or the left one of a right-aligned mark.
    const int edge = mark->Alignment == taRightJustify ? r.left() : r.left() + r.width();
    return std::abs(pos.x() - edge) <= 3 && pos.y() >= r.top() && pos.y() <= r.bottom();
}

void TFormularWorkspace::resizeCombTo(QMouseEvent* event)
{
    TTextmark* mark = Textmark(m_selectedIndex);
    if (!mark || mark->CharSpacing <= 0)
        return;
    const double pitch = std::max(1.0, exactPixels(mark->CharSpacing));
    const QRect r = TextmarkRect(mark);
    const int x = event->position().toPoint().x();
    // Whole boxes, measured from the edge that stays.
    const int width = mark->Alignment == taRightJustify ? r.left() + r.width() - x
        : mark->Alignment == taCenter                   ? 2 * (x - (r.left() + r.width() / 2))
                                                        : x - r.left();
    const int count = std::clamp(int(std::lround(width / pitch)), TTextmark::kMinCharCount, TTextmark::kMaxCharCount);
    if (count != mark->CharCount) {
        QRegion changed(paintedRect(mark));
        mark->CharCount = count;
        changed += paintedRect(mark);
        repaint(changed);
    }
    QToolTip::showText(event->globalPosition().toPoint(),
                       QStringLiteral("%1 Zeichen zu %2 mm").arg(mark->CharCount).arg(mark->CharSpacing), this);
}

void TFormularWorkspace::placeNewMark(const QPoint& pos)
{
    if (!m_page)
        return;
    const QRect r = previewRect(pos);
    TTextmark* mark = m_page->Textmarks(m_page->AddTextmark());
    mark->Top = PixelsToMM(r.top());
    const int right = r.left() + r.width();
    mark->Left = PixelsToMM(m_alignment == taRightJustify ? right
                                : m_alignment == taCenter ? (r.left() + right) / 2
                                                          : r.left());
    mark->AssignNewName();
    mark->Font = m_font;
    mark->Alignment = m_alignment;
    if (OnPlaceNewMark)
        OnPlaceNewMark(*mark, QPoint(PixelsToMM(pos.x()), PixelsToMM(pos.y())));
    unsetCursor();
    m_previewPos.reset();
    SelectTextmark(m_page->TextmarkCount() - 1);
    m_insertMode = false;
}

void TFormularWorkspace::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_previewPos) {
        m_previewPos.reset();
        update();
    }
}

// --- keyboard -----------------------------------------------------------------

bool TFormularWorkspace::event(QEvent* event)
{
    // In design mode the arrow keys belong to the surface, not to focus moves.
    if (event->type() == QEvent::ShortcutOverride && m_designMode) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Delete:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void TFormularWorkspace::keyPressEvent(QKeyEvent* event)
{
    if (m_designMode && handleDesignKey(event))
        return;
    QWidget::keyPressEvent(event);
}

bool TFormularWorkspace::handleDesignKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (m_insertMode && mods == Qt::NoModifier) {
        // Placing a new mark without the mouse: Return puts it down,
        // Escape gives up.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            placeNewMark(keyboardInsertPoint());
            return true;
        }
        if (key == Qt::Key_Escape) {
            BeginInsert(false);
            return true;
        }
    }
    if (key == Qt::Key_Escape && m_dragging) {
        endDrag();
        return true;
    }
    if (key == Qt::Key_Delete) {
        DeleteSelected();
        return true;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    TTextmark* mark = Textmark(m_selectedIndex);
    if (!mark)
        return true;
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Left:
            --mark->Left;
            break;
        case Qt::Key_Right:
            ++mark->Left;
            break;
        case Qt::Key_Up:
            --mark->Top;
            break;
        case Qt::Key_Down:
            ++mark->Top;
            break;
        }
        raiseSelect();
        update();
        return true;
    }
    if (mods == Qt::NoModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        const int count = TextmarkCount();
        const int next = key == Qt::Key_Down ? (m_selectedIndex + 1) % count : (m_selectedIndex + count - 1) % count;
        // Selecting raises OnSelect and redraws.
        SelectTextmark(next);
        return true;
    }
    return true;
}

QPoint TFormularWorkspace::keyboardInsertPoint() const
{
    // A line below the selected mark, else near the top left of the part
    // of the page in view; then the arrow keys with Ctrl move it.
    const int line = QFontMetrics(ScaledFont(m_font)).height();
    QPoint p;
    if (const TTextmark* mark = Textmark(m_selectedIndex)) {
        const QRect r = TextmarkRect(mark);
        p = QPoint(r.left(), r.bottom() + 1 + line / 2);
    } else {
        const QRect seen = visibleRegion().boundingRect();
        p = (seen.isEmpty() ? QPoint(0, 0) : seen.topLeft()) + QPoint(line, line);
    }
    return QPoint(std::clamp(p.x(), 0, std::max(0, width() - line)),
                  std::clamp(p.y(), 0, std::max(0, height() - line)));
}

void TFormularWorkspace::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TFormularWorkspace::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TFormularWorkspace::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    update();
}

// --- scroll box ---------------------------------------------------------------

TFormularScrollBox::TFormularScrollBox(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("FormularScrollBox"));
    setFrameShape(QFrame::NoFrame);
    // The keyboard goes to the surface, which shows that it has it; the
    // frameless box itself would be a stop that nobody sees.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("FormularScrollContent"));
    m_content->setAutoFillBackground(true);
    m_content->setPalette(pal);
    m_content->installEventFilter(this);
    setWidget(m_content);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(pal);
}

int TFormularScrollBox::HorzPosition() const
{
    return horizontalScrollBar()->value();
}

int TFormularScrollBox::VertPosition() const
{
    return verticalScrollBar()->value();
}

void TFormularScrollBox::SetHorzPosition(int value)
{
    horizontalScrollBar()->setValue(value);
}

void TFormularScrollBox::SetVertPosition(int value)
{
    verticalScrollBar()->setValue(value);
}

void TFormularScrollBox::UpdateRange()
{
    // The content reaches 10 pixels past its furthest child, as far as the
    // surface's margin at the top left.
    QSize extent(0, 0);
    for (QObject* o : m_content->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden())
            extent = extent.expandedTo(QSize(w->x() + w->width() + 10, w->y() + w->height() + 10));
    if (m_content->size() != extent)
        m_content->resize(extent);
}

bool TFormularScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)) {
        auto* ce = static_cast<QChildEvent*>(event);
        if (ce->child()->isWidgetType() && event->type() == QEvent::ChildAdded)
            ce->child()->installEventFilter(this);
        QMetaObject::invokeMethod(this, &TFormularScrollBox::UpdateRange, Qt::QueuedConnection);
    } else if (watched != m_content && watched->parent() == m_content
               && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show
                   || event->type() == QEvent::Hide)) {
        UpdateRange();
    }
    return QScrollArea::eventFilter(watched, event);
}

bool TFormularScrollBox::focusNextPrevChild(bool next)
{
    // Moving the focus does not scroll the child into view.
    return QWidget::focusNextPrevChild(next);
}

void TFormularScrollBox::wheelEvent(QWheelEvent* event)
{
    if (!OnMouseWheel) {
        QScrollArea::wheelEvent(event);
        return;
    }
    if (OnMouseWheel(event))
        event->accept();
    else
        event->ignore();
}
