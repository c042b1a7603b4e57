// The caption label: its edges and bevels as painted, the text area, the
// shared width of a label group, and focusing its control on a click.
#include "support/widgets/nvxlabel.h"
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using nvx::TNVXLabel;

namespace {

// Four distinct colours, so each probe shows which role painted a pixel: Dark for shadow, Light
// for highlight, the border colour, and Window for the face.
const QRgb kShadow = qRgb(200, 0, 0);
const QRgb kHighlight = qRgb(0, 200, 0);
const QRgb kBorder = qRgb(0, 0, 200);
const QRgb kFace = qRgb(255, 255, 255);

// A 40 x 20 label without text in distinct colours, painted into an image.
QImage paint(TNVXLabel::TBevel bevel, TNVXLabel::TBevelStyle style, TNVXLabel::TBorderStyle border)
{
    // Without text only edges and face are painted; grab() renders the widget, and the conversion
    // to RGB32 lets pixels be compared with qRgb values.
    TNVXLabel label;
    QPalette pal = label.palette();
    pal.setColor(QPalette::Dark, QColor(kShadow));
    pal.setColor(QPalette::Light, QColor(kHighlight));
    pal.setColor(QPalette::Window, QColor(kFace));
    label.setPalette(pal);
    label.setBorderColor(QColor(kBorder));
    label.setBevel(bevel);
    label.setBevelstyle(style);
    label.setBorderStyle(border);
    label.resize(40, 20);
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(NVXLabel, EdgesAsPainted)
{
    using L = TNVXLabel;
    // One pixel and the colour expected there.
    struct Probe {
        int x, y;
        QRgb colour;
    };
    struct Case {
        const char* name;
        L::TBevel bevel;
        L::TBevelStyle style;
        L::TBorderStyle border;
        std::vector<Probe> probes;
    };
    const int W = 40, H = 20;
    // Lowered puts shadow top and left and highlight bottom and right, raised the reverse; with a
    // border, a lowered bevel lies outside the border line and a raised one inside it; a frame
    // draws a shadow and a highlight rectangle offset by one pixel, leaving the last column as
    // face.
    const Case cases[] = {
        {"lowered box",
         L::bvLowered,
         L::bsBox,
         L::bsNone,
         {{0, 5, kShadow}, {5, 0, kShadow}, {W - 1, 5, kHighlight}, {5, H - 1, kHighlight}, {1, 1, kFace}}},
        {"raised box",
         L::bvRaised,
         L::bsBox,
         L::bsNone,
         {{0, 5, kHighlight}, {5, 0, kHighlight}, {W - 1, 5, kShadow}, {5, H - 1, kShadow}}},
        {"lowered box with border",
         L::bvLowered,
         L::bsBox,
         L::bsSingle,
         {{0, 5, kShadow},
          {1, 5, kBorder},
          {5, 1, kBorder},
          {W - 2, 5, kBorder},
          {W - 1, 5, kHighlight},
          {5, H - 1, kHighlight},
          {2, 2, kFace}}},
        {"raised box with border",
         L::bvRaised,
         L::bsBox,
         L::bsSingle,
         {{0, 5, kBorder},
          {5, 0, kBorder},
          {W - 1, 5, kBorder},
          {1, 5, kHighlight},
          {W - 2, 5, kShadow},
          {5, H - 2, kShadow},
          {2, 2, kFace}}},
        {"frame",
         L::bvLowered,
         L::bsFrame,
         L::bsNone,
         {{0, 5, kShadow}, {1, 5, kHighlight}, {W - 3, 5, kShadow}, {W - 2, 5, kHighlight}, {W - 1, 5, kFace}}},
        {"top line",
         L::bvLowered,
         L::bsTopLine,
         L::bsNone,
         {{5, 0, kShadow}, {5, 1, kHighlight}, {5, H - 1, kFace}, {0, 5, kFace}}},
        {"bottom line",
         L::bvLowered,
         L::bsBottomLine,
         L::bsNone,
         {{5, H - 2, kShadow}, {5, H - 1, kHighlight}, {5, 0, kFace}}},
        {"left line", L::bvRaised, L::bsLeftLine, L::bsNone, {{0, 5, kHighlight}, {1, 5, kShadow}, {W - 1, 5, kFace}}},
        {"right line",
         L::bvLowered,
         L::bsRightLine,
         L::bsNone,
         {{W - 2, 5, kShadow}, {W - 1, 5, kHighlight}, {0, 5, kFace}}},
        {"plain border",
         L::bvNone,
         L::bsBox,
         L::bsSingle,
         {{0, 5, kBorder}, {W - 1, 5, kBorder}, {5, H - 1, kBorder}, {1, 1, kFace}}},
        {"nothing", L::bvNone, L::bsBox, L::bsNone, {{0, 0, kFace}, {W - 1, H - 1, kFace}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage img = paint(c.bevel, c.style, c.border);
        ASSERT_EQ(img.size(), QSize(W, H));
        // Colours are compared by their #rrggbb names so failures print readable values.
        for (const Probe& p : c.probes)
            EXPECT_EQ(QColor(img.pixel(p.x, p.y)).name(), QColor(p.colour).name()) << "at " << p.x << "," << p.y;
    }
}

TEST(NVXLabel, TextAreaLessEdgeAndStartOffset)
{
    using L = TNVXLabel;
    struct Case {
        L::TBevel bevel;
        L::TBevelStyle style;
        L::TBorderStyle border;
        Qt::Alignment align;
        QRect expected; // within a 100 x 21 label, StartLeft 2
    };
    // The text area loses each edge's width, and on the aligned side also the start offset of 2: a
    // lowered box gives 1 + 2 = 3 on the left and 99 - 1 = 98 on the right, a border adds one more
    // pixel on every side, right alignment moves the offset to the right (99 - 2 - 2 = 95), and
    // centred text gets no offset.
    const Case cases[] = {
        {L::bvLowered, L::bsBox, L::bsNone, Qt::AlignLeft, QRect(QPoint(3, 1), QPoint(98, 19))},
        {L::bvLowered, L::bsBox, L::bsSingle, Qt::AlignLeft, QRect(QPoint(4, 2), QPoint(97, 18))},
        {L::bvRaised, L::bsFrame, L::bsNone, Qt::AlignRight, QRect(QPoint(2, 2), QPoint(95, 18))},
        {L::bvLowered, L::bsTopLine, L::bsNone, Qt::AlignLeft, QRect(QPoint(2, 2), QPoint(99, 20))},
        {L::bvLowered, L::bsLeftLine, L::bsNone, Qt::AlignHCenter, QRect(QPoint(2, 0), QPoint(99, 20))},
        {L::bvNone, L::bsBox, L::bsSingle, Qt::AlignLeft, QRect(QPoint(3, 1), QPoint(98, 19))},
        {L::bvNone, L::bsBox, L::bsNone, Qt::AlignLeft, QRect(QPoint(2, 0), QPoint(99, 20))},
    };
    for (const Case& c : cases) {
        TNVXLabel label;
        label.resize(100, 21);
        label.setBevel(c.bevel);
        label.setBevelstyle(c.style);
        label.setBorderStyle(c.border);
        label.setAlignment(c.align | Qt::AlignTop);
        EXPECT_EQ(label.TextRect(), c.expected) << int(c.bevel) << "/" << int(c.style) << "/" << int(c.border);
    }
}

TEST(NVXLabel, GroupSharesWidestTextPlusTwenty)
{
    // Labels that share a group index all take the width of the group's widest text plus 20 and
    // keep their height; a label outside the group keeps its own width.
    QWidget parent;
    auto* a = new TNVXLabel(&parent);
    auto* b = new TNVXLabel(&parent);
    auto* c = new TNVXLabel(&parent);
    auto* other = new TNVXLabel(&parent);
    other->resize(33, 21);
    for (TNVXLabel* l : {a, b, c})
        l->resize(10, 21);
    a->setText("Kurz");
    b->setText("Eine viel längere Bezeichnung");
    c->setText("Mittellang");
    other->setText("Eine noch sehr viel längere Bezeichnung");
    for (TNVXLabel* l : {a, b, c})
        l->setGroupIndex(1);

    // The width is measured after the group has formed, since joining the group already resizes
    // every member.
    const int widest = b->TextWidth() + 20;
    EXPECT_GT(b->TextWidth(), a->TextWidth());
    for (TNVXLabel* l : {a, b, c}) {
        EXPECT_EQ(l->width(), widest);
        EXPECT_EQ(l->height(), 21);
    }
    EXPECT_EQ(other->width(), 33); // not in the group

    // The widest text gets shorter: the group shrinks to the next widest.
    b->setText("K");
    const int next = c->TextWidth() + 20;
    for (TNVXLabel* l : {a, b, c})
        EXPECT_EQ(l->width(), next);

    // A longer text grows the whole group.
    a->setText("Jetzt ist diese hier die allerlängste von allen");
    for (TNVXLabel* l : {a, b, c})
        EXPECT_EQ(l->width(), a->TextWidth() + 20);
}

TEST(NVXLabel, ClickFocusesItsControl)
{
    // A click on the label moves the focus to its buddy; with the buddy disabled the focus stays
    // where it was.
    QWidget parent;
    auto* label = new TNVXLabel("&Bezeichnung", &parent);
    auto* edit = new QLineEdit(&parent);
    auto* other = new QLineEdit(&parent);
    label->setBuddy(edit);
    label->setGeometry(0, 0, 100, 21);
    edit->setGeometry(100, 0, 100, 21);
    other->setGeometry(0, 30, 100, 21);
    parent.show();
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    other->setFocus();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(edit->hasFocus());

    edit->setEnabled(false);
    other->setFocus();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(other->hasFocus());
}
