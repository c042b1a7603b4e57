/*
 * A label that paints its own background, edges and text instead of leaving them to QLabel. The
 * border style, bevel and bevel style pick the edge that paintEvent draws, and edgeWidth gives the
 * thickness of each side of that edge. TextRect takes those widths and the StartLeft offset off
 * the widget rectangle, and paintEvent then places the text vertically inside it. Changes to the
 * text, font, word wrap, autosize or group call AdjustBounds. It either joins the width
 * negotiation of the labels with the same GroupIndex under one parent, through announceWidth, or
 * fits an auto-sized label to its text; setters that change only the look just call update().
 */
#include "nvxlabel.h"
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <climits>

namespace nvx {

namespace {

// A 3D edge: left and top in the first colour, right and bottom in the
// second; r holds the inclusive pixel coordinates of the edge.
void frame3D(QPainter& p, const QRect& r, const QColor& first, const QColor& second)
{
    p.setPen(first);
    // The corners (right, top) and (left, bottom) are touched by lines of both colours; the
    // second-colour lines come last, so those two corner pixels end up in the second colour.
    p.drawLine(r.left(), r.bottom(), r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.setPen(second);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
}

// An outline whose right and bottom coordinates are exclusive.
void outline(QPainter& p, int left, int top, int right, int bottom, const QColor& c)
{
    // Worked example: outline(p, 0, 0, 50, 30, c) builds QRect(0, 0, 49, 29), which draws columns
    // 0..49 and rows 0..29, the last ones of a 50 x 30 widget.
    p.setPen(c);
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen outlines x .. x + width inclusive.
    p.drawRect(QRect(left, top, right - 1 - left, bottom - 1 - top));
}

} // namespace

TNVXLabel::TNVXLabel(QWidget* parent) : QLabel(parent)
{
    // The default alignment; TextRect and paintEvent read it to decide where StartLeft and
    // StartTop are applied.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Delegates so that the alignment is set before the caption, and the caption goes through this
// class's setText so the bounds are adjusted.
TNVXLabel::TNVXLabel(const QString& caption, QWidget* parent) : TNVXLabel(parent)
{
    setText(caption);
}

void TNVXLabel::setText(const QString& text)
{
    QLabel::setText(text);
    // Runs after the text is stored, because TextWidth and the autosize measurement read text().
    AdjustBounds();
}

void TNVXLabel::setBorderStyle(TBorderStyle s)
{
    m_borderStyle = s;
    update();
}

QColor TNVXLabel::BorderColor() const
{
    // A default-constructed (invalid) colour means that none was set, so the border follows the
    // palette's Dark colour.
    return m_borderColor.isValid() ? m_borderColor : palette().color(QPalette::Dark);
}

void TNVXLabel::setBorderColor(const QColor& c)
{
    m_borderColor = c;
    update();
}

void TNVXLabel::setBevel(TBevel b)
{
    m_bevel = b;
    update();
}

void TNVXLabel::setBevelstyle(TBevelStyle s)
{
    m_bevelStyle = s;
    update();
}

void TNVXLabel::setStartTop(int v)
{
    m_startTop = v;
    update();
}

void TNVXLabel::setStartLeft(int v)
{
    m_startLeft = v;
    update();
}

void TNVXLabel::setAutosize(bool on)
{
    m_autosize = on;
    AdjustBounds();
}

void TNVXLabel::setTransparent(bool on)
{
    m_transparent = on;
    update();
}

void TNVXLabel::setGroupIndex(int index)
{
    m_groupIndex = index;
    // Zeroing both widths makes the next AdjustBounds announce this label's width to its new
    // group, since any wanted width of 20 or more exceeds 0.
    m_groupWidth = 0;
    m_announced = 0;
    AdjustBounds();
}

void TNVXLabel::setWordWrap(bool on)
{
    QLabel::setWordWrap(on);
    AdjustBounds();
}

// Gives the thickness paintEvent draws on one side. For example, a lowered or raised box with a
// single border gives 2 on every side (outline plus 3D frame), a box without a border gives 1, and
// a top line gives 2 at the top and 0 elsewhere.
int TNVXLabel::edgeWidth(Qt::Edge side) const
{
    const bool border = m_borderStyle == bsSingle;
    if (m_bevel == bvNone)
        return border ? 1 : 0;
    switch (m_bevelStyle) {
    case bsBox:
        return border ? 2 : 1;
    case bsFrame:
        return 2;
    case bsTopLine:
        return side == Qt::TopEdge ? 2 : 0;
    case bsBottomLine:
        return side == Qt::BottomEdge ? 2 : 0;
    case bsLeftLine:
        return side == Qt::LeftEdge ? 2 : 0;
    case bsRightLine:
        return side == Qt::RightEdge ? 2 : 0;
    }
    // Reached only for a bevel style value outside the enum.
    return 0;
}

int TNVXLabel::textFlags() const
{
    // The same flags are used to measure and to draw, so sizes and painting agree;
    // TextShowMnemonic hides the "&" and underlines the access key.
    int flags = Qt::TextShowMnemonic | Qt::TextExpandTabs;
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    return flags;
}

QRect TNVXLabel::TextRect() const
{
    // Worked example: a 100 x 30 label with a box bevel and no border has edges of 1, giving
    // (1,1)-(98,28). Left alignment then moves the left side to 3 with StartLeft 2, right
    // alignment moves the right side to 96, and centred text keeps both.
    QRect r = rect().adjusted(edgeWidth(Qt::LeftEdge), edgeWidth(Qt::TopEdge), -edgeWidth(Qt::RightEdge),
                              -edgeWidth(Qt::BottomEdge));
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignRight)
        r.setRight(r.right() - m_startLeft);
    else if (!(h & Qt::AlignHCenter))
        r.setLeft(r.left() + m_startLeft);
    return r;
}

int TNVXLabel::TextWidth() const
{
    const QFontMetrics fm(font());
    if (wordWrap())
        return fm.boundingRect(QRect(0, 0, std::max(1, width()), INT_MAX), textFlags(), text()).width();
    return fm.size(textFlags(), text()).width();
}

void TNVXLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width(), h = height();
    // When transparent, no background fill is done and only the edge and the text are painted.
    if (!m_transparent)
        p.fillRect(rect(), palette().color(backgroundRole()));

    const QColor shadow = palette().color(QPalette::Dark);
    const QColor highlight = palette().color(QPalette::Light);
    // Raised puts the light colour on the left and top; lowered swaps the colours.
    const QColor first = m_bevel == bvRaised ? highlight : shadow;
    const QColor second = m_bevel == bvRaised ? shadow : highlight;
    const bool border = m_borderStyle == bsSingle;

    if (m_bevel == bvNone) {
        if (border)
            outline(p, 0, 0, w, h, BorderColor());
    } else {
        switch (m_bevelStyle) {
        case bsBox:
            if (!border) {
                frame3D(p, QRect(QPoint(0, 0), QPoint(w - 1, h - 1)), first, second);
            } else if (m_bevel == bvLowered) {
                outline(p, 1, 1, w - 1, h - 1, BorderColor());
                frame3D(p, QRect(QPoint(0, 0), QPoint(w - 1, h - 1)), first, second);
            } else {
                outline(p, 0, 0, w, h, BorderColor());
                frame3D(p, QRect(QPoint(1, 1), QPoint(w - 2, h - 2)), first, second);
            }
            break;
        case bsFrame:
            // Two outlines offset by one pixel: the second colour shifted down and right, then the
            // first colour drawn over it.
            outline(p, 1, 1, w - 1, h - 1, second);
            outline(p, 0, 0, w - 2, h - 2, first);
            break;
        case bsTopLine:
            // Each line style draws a pair of 1-pixel lines, the first colour on the upper or left
            // one.
            p.setPen(first);
            p.drawLine(0, 0, w - 1, 0);
            p.setPen(second);
            p.drawLine(0, 1, w - 1, 1);
            break;
        case bsBottomLine:
            p.setPen(first);
            p.drawLine(0, h - 2, w - 1, h - 2);
            p.setPen(second);
            p.drawLine(0, h - 1, w - 1, h - 1);
            break;
        case bsLeftLine:
            p.setPen(first);
            p.drawLine(0, 0, 0, h - 1);
            p.setPen(second);
            p.drawLine(1, 0, 1, h - 1);
            break;
        case bsRightLine:
            p.setPen(first);
            p.drawLine(w - 2, 0, w - 2, h - 1);
            p.setPen(second);
            p.drawLine(w - 1, 0, w - 1, h - 1);
            break;
        }
    }

    QRect r = TextRect();
    const QFontMetrics fm(font());
    // Measured in the width the text is drawn in, so a wrapped caption gets the height of its
    // wrapped lines.
    const int textHeight = fm.boundingRect(QRect(0, 0, std::max(1, r.width()), INT_MAX), textFlags(), text()).height();
    const Qt::Alignment v = alignment() & Qt::AlignVertical_Mask;
    // Worked example: with r from 1 to 28, StartTop 2 and a text height of 13, bottom alignment
    // sets the top to 28 + 1 - 2 - 13 = 14, so the text ends StartTop above the edge. Centring
    // ignores StartTop, and top alignment adds it.
    if (v & Qt::AlignBottom)
        r.setTop(r.bottom() + 1 - m_startTop - textHeight);
    else if (v & Qt::AlignVCenter)
        r.setTop(r.top() + (r.height() - textHeight) / 2);
    else
        r.setTop(r.top() + m_startTop);
    // After setTop, this makes the rectangle exactly one text block high; the minimum of 1 keeps
    // it non-empty for an empty caption.
    r.setHeight(std::max(textHeight, 1));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    p.setFont(font());
    // Only the horizontal alignment is passed, because the vertical position is already fixed by
    // r.
    p.drawText(r, int(alignment() & Qt::AlignHorizontal_Mask) | textFlags(), text());
}

void TNVXLabel::mousePressEvent(QMouseEvent* event)
{
    QWidget* target = buddy();
    // A click moves focus to the buddy only when it can take focus; the base handler still gets
    // the press.
    if (target && target->isEnabled() && target->isVisible() && target->focusPolicy() != Qt::NoFocus)
        target->setFocus(Qt::MouseFocusReason);
    QLabel::mousePressEvent(event);
}

void TNVXLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A new font changes the text's size, so the bounds are recomputed after the base class has
    // handled the change.
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

void TNVXLabel::AdjustBounds()
{
    // A group label needs a parent to find its siblings, and its grouping takes precedence over
    // Autosize; only the width changes, never the height.
    if (m_groupIndex != 0 && parentWidget()) {
        const int wanted = TextWidth() + 20;
        // A label announces when its text needs more than the group width, or when it needs less
        // than it last announced. Example: B's text shrinks from a need of 100 to 60; it announces
        // 60, sibling A (needing 70) then announces 70, and the group settles at 70.
        if (wanted > m_groupWidth || wanted < m_announced) {
            m_announced = wanted;
            announceWidth(wanted);
            return;
        }
        resize(m_groupWidth, height());
        return;
    }
    if (m_autosize) {
        const QFontMetrics fm(font());
        const QSize textSize = fm.size(textFlags(), text());
        // The text size plus the edge on both sides and the start offset once. Example: text 60 x
        // 13 with a box bevel and no border gives 60 + 1 + 1 + 2 = 64 by 13 + 1 + 1 + 2 = 17.
        resize(textSize.width() + edgeWidth(Qt::LeftEdge) + edgeWidth(Qt::RightEdge) + m_startLeft,
               textSize.height() + edgeWidth(Qt::TopEdge) + edgeWidth(Qt::BottomEdge) + m_startTop);
    }
}

// Every label of the group takes the announced width as the group width and
// adjusts; a label whose text needs more announces its own width in turn,
// so the group ends with the widest text + 20.
void TNVXLabel::announceWidth(int width)
{
    // Direct children of one parent only, so groups do not cross parents; this label is among
    // them.
    const auto siblings = parentWidget()->findChildren<TNVXLabel*>(Qt::FindDirectChildrenOnly);
    for (TNVXLabel* label : siblings)
        if (label->m_groupIndex == m_groupIndex)
            label->m_groupWidth = width;
    // All widths are set before any label adjusts, so a member that announces more during this
    // pass overrides the width for every member. Example: A (needs 70) announces first, then B
    // (needs 100) re-announces, and both end at 100.
    for (TNVXLabel* label : siblings)
        if (label->m_groupIndex == m_groupIndex)
            label->AdjustBounds();
}

} // namespace nvx
