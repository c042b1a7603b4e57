// The design surface on real widgets: conversions and rectangles, painting,
// mouse and keyboard in design mode, placing a mark, fill mode.
#include "designer/surface/formularworkspace.h"
#include "scriptedresponder.h"
#include "support/dialogservice.h"
#include <QApplication>
#include <QScreen>
#include <QScrollBar>
#include <QMouseEvent>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace blw;

namespace {

// A form with one A4 page on a shown surface inside a scroll box.
class Surface : public ::testing::Test {
protected:
    void SetUp() override
    {
        formular.AddPage();
        page = formular.Pages(0);
        box = std::make_unique<TFormularScrollBox>();
        box->resize(900, 1200);
        ws = new TFormularWorkspace(box->Content());
        ws->SetPixelsPerInch(96);
        ws->SetRaster(0);
        box->show();
        box->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    }

    // Appends a mark and returns it.
    TTextmark* add(const QString& name, int left, int top, int charCount = 1)
    {
        TTextmark* m = page->Textmarks(page->AddTextmark());
        m->Name = name;
        m->Left = left;
        m->Top = top;
        m->CharCount = charCount;
        m->Font.Name = QStringLiteral("Arial");
        m->Font.SetSize(12);
        return m;
    }

    void show() { ws->SetPage(page); }

    // A point inside the mark's rectangle.
    QPoint inside(const TTextmark* m) { return ws->TextmarkRect(m).topLeft() + QPoint(2, 2); }

    // A mouse move with the left button held (QTest moves only the cursor).
    void moveHeld(const QPoint& pos)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(pos), QPointF(ws->mapToGlobal(pos)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(ws, &e);
    }

    void drag(const QPoint& from, const QPoint& to)
    {
        QTest::mousePress(ws, Qt::LeftButton, Qt::NoModifier, from);
        // Past the drag threshold first, then to the target.
        const int threshold = QApplication::startDragDistance() + 1;
        moveHeld(from + QPoint(threshold, threshold));
        moveHeld(to);
        QTest::mouseRelease(ws, Qt::LeftButton, Qt::NoModifier, to);
    }

    TFormular formular;
    TFormularPage* page = nullptr;
    std::unique_ptr<TFormularScrollBox> box;
    TFormularWorkspace* ws = nullptr;
};

} // namespace

TEST(SurfaceConversion, MillimetresAndPixels)
{
    struct Case {
        int ppi, zoom, mm, px;
    };
    const Case cases[] = {
        {96, 100, 210, 794},  {96, 100, 297, 1123}, {96, 50, 210, 397},   {96, 50, 297, 561}, {96, 200, 210, 1587},
        {96, 200, 297, 2245}, {96, 100, 5, 19},     {120, 100, 100, 472}, {96, 0, 297, 0},    {96, 100, -1, -4},
    };
    TFormularWorkspace ws;
    for (const Case& c : cases) {
        ws.SetPixelsPerInch(c.ppi);
        ws.SetZoom(c.zoom);
        EXPECT_EQ(ws.MMToPixels(c.mm), c.px) << c.ppi << " ppi, " << c.zoom << " %, " << c.mm << " mm";
    }
    ws.SetPixelsPerInch(96);
    ws.SetZoom(100);
    EXPECT_EQ(ws.PixelsToMM(100), 26);
    EXPECT_EQ(ws.PixelsToMM(378), 100);
    ws.SetZoom(0); // a zoom typed as 0 must not divide by zero
    EXPECT_EQ(ws.MMToPixels(210), 0);
    EXPECT_GE(ws.PixelsToMM(10), 0);
}

TEST_F(Surface, SizeFollowsPageAndZoom)
{
    show();
    EXPECT_EQ(ws->geometry(), QRect(10, 10, 794, 1123));
    ws->SetZoom(200);
    EXPECT_EQ(ws->geometry(), QRect(10, 10, 1587, 2245));
    ws->SetZoom(50);
    EXPECT_EQ(ws->size(), QSize(397, 561));
    // The scroll box scrolls to the surface and its margin.
    EXPECT_EQ(box->Content()->size(), QSize(417, 581));
}

TEST_F(Surface, RectanglesOfMarks)
{
    TTextmark* comb = add("Kamm", 20, 10, 10);
    comb->CharSpacing = 5;
    TTextmark* right = add("Rechts", 100, 30, 3);
    right->Alignment = taRightJustify;
    TTextmark* centre = add("Mitte", 100, 50, 4);
    centre->Alignment = taCenter;
    show();

    // Ten places of 5 mm from 20 mm: from the pixel nearest to 20 mm (75.6)
    // to the one nearest to 70 mm (264.6), as on paper; not ten times the
    // rounded pitch (190).
    EXPECT_EQ(ws->TextmarkRect(comb).left(), 76);
    EXPECT_EQ(ws->TextmarkRect(comb).width(), 189);
    EXPECT_EQ(ws->TextmarkRect(comb, QStringLiteral("ab")).width(), 189);
    comb->CharCount = 1;
    EXPECT_EQ(ws->TextmarkRect(comb, QStringLiteral("abc")).width(), 56); // 20 to 35 mm

    const QRect r = ws->TextmarkRect(right);
    EXPECT_EQ(r.left() + r.width(), 378); // ends at 100 mm
    EXPECT_LT(r.left(), 378);
    EXPECT_EQ(r.top(), ws->MMToPixels(30));

    const QRect c = ws->TextmarkRect(centre);
    const int w = QFontMetrics(ws->ScaledFont(centre->Font)).horizontalAdvance("####");
    EXPECT_EQ(c.left(), 378 - w / 2);
    EXPECT_EQ(c.left() + c.width(), 378 + w / 2);

    // An empty text is measured as "#".
    EXPECT_EQ(ws->TextmarkRect(centre, QString()).height(), r.height());
    EXPECT_GT(ws->TextmarkRect(centre, QString()).width(), 0);
}

TEST_F(Surface, TextsOfMarks)
{
    TTextmark* input = add("Betrag", 10, 10, 3);
    TTextmark* fixed = add("Titel", 10, 20);
    fixed->FixedText = true;
    TTextmark* fixedFormula = add("F", 10, 30);
    fixedFormula->FixedText = true;
    fixedFormula->Text = "<Betrag>*2";
    show();
    EXPECT_EQ(ws->TextmarkText(input), "###");
    EXPECT_EQ(ws->TextmarkText(fixed), "Titel");
    EXPECT_EQ(ws->TextmarkText(fixedFormula), "<Betrag>*2");
    ws->OnGetText = [](const QString& name, QString& text) { text = name == "Betrag" ? "12,50" : ""; };
    EXPECT_EQ(ws->TextmarkText(input), "12,50");
    EXPECT_EQ(ws->TextmarkText(fixed), "");
}

TEST_F(Surface, DraggingSnapsToAnEarlierMarkWithinTheRaster)
{
    struct Case {
        int raster;
        int expectedTop;
    };
    for (const Case c : {Case{8, 20}, Case{0, 22}}) {
        page->ClearTextmarks();
        add("A", 100, 20);
        TTextmark* b = add("B", 20, 60);
        show();
        ws->SetDesignMode(true);
        ws->SetRaster(c.raster);
        int selects = 0;
        ws->OnSelect = [&](TFormularWorkspace*) { ++selects; };
        // Drag B so that its top lies 7 pixels below A's top.
        const QPoint from = inside(b);
        const QPoint offset = from - ws->AnchorOf(b);
        const QPoint target = QPoint(ws->MMToPixels(20), ws->MMToPixels(20) + 7) + offset;
        drag(from, target);
        EXPECT_EQ(b->Top, c.expectedTop) << "raster " << c.raster;
        EXPECT_EQ(b->Left, 20) << "raster " << c.raster;
        EXPECT_EQ(ws->SelectedIndex(), 1);
        EXPECT_FALSE(ws->Dragging());
        EXPECT_GE(selects, 2); // the selection, then the end of the drag
        ws->OnSelect = nullptr;
    }
}

TEST_F(Surface, SmallMouseMovesDoNotDrag)
{
    TTextmark* a = add("A", 30, 30);
    show();
    ws->SetDesignMode(true);
    const QPoint from = inside(a);
    QTest::mousePress(ws, Qt::LeftButton, Qt::NoModifier, from);
    moveHeld(from + QPoint(1, 1));
    QTest::mouseRelease(ws, Qt::LeftButton, Qt::NoModifier, from + QPoint(1, 1));
    EXPECT_EQ(a->Left, 30);
    EXPECT_EQ(a->Top, 30);
    EXPECT_EQ(ws->SelectedIndex(), 0);
}

TEST_F(Surface, OverlappingMarksHitTheEarlierOne)
{
    add("Unten", 30, 30, 5);
    add("Oben", 31, 30, 5); // drawn on top of the first
    show();
    ws->SetDesignMode(true);
    QTest::mouseClick(ws, Qt::LeftButton, Qt::NoModifier, ws->TextmarkRect(ws->Textmark(1)).topLeft() + QPoint(2, 2));
    EXPECT_EQ(ws->SelectedIndex(), 0);
    // A click on empty paper lets the mark go in the designer: Delete then
    // removes nothing.
    QTest::mouseClick(ws, Qt::LeftButton, Qt::NoModifier, QPoint(700, 1000));
    EXPECT_EQ(ws->SelectedIndex(), -1);
    EXPECT_TRUE(ws->hasFocus());
    QTest::keyClick(ws, Qt::Key_Delete);
    EXPECT_EQ(ws->TextmarkCount(), 2);
    // In fill mode the click leaves the selection to the window.
    ws->SetDesignMode(false);
    ws->SelectTextmark(1);
    QTest::mouseClick(ws, Qt::LeftButton, Qt::NoModifier, QPoint(700, 1000));
    EXPECT_EQ(ws->SelectedIndex(), 1);
}

TEST_F(Surface, UpAndDownWrapThroughTheMarks)
{
    add("A", 10, 10);
    add("B", 10, 20);
    add("C", 10, 30);
    show();
    ws->SetDesignMode(true);
    ws->setFocus();
    QTest::keyClick(ws, Qt::Key_Up);
    EXPECT_EQ(ws->SelectedIndex(), -1); // nothing selected: arrows do nothing
    ws->SelectTextmark(2);
    QTest::keyClick(ws, Qt::Key_Down);
    EXPECT_EQ(ws->SelectedIndex(), 0);
    QTest::keyClick(ws, Qt::Key_Up);
    EXPECT_EQ(ws->SelectedIndex(), 2);
    QTest::keyClick(ws, Qt::Key_Up);
    EXPECT_EQ(ws->SelectedIndex(), 1);
    // Left and Right without Ctrl, and Shift with an arrow, change nothing.
    QTest::keyClick(ws, Qt::Key_Left);
    QTest::keyClick(ws, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(ws->SelectedIndex(), 1);
    EXPECT_EQ(ws->Textmark(1)->Left, 10);
    EXPECT_TRUE(ws->hasFocus());
}

TEST_F(Surface, CtrlArrowsMoveByOneMillimetre)
{
    TTextmark* a = add("A", 0, 10);
    show();
    ws->SetDesignMode(true);
    ws->SetRaster(8);
    ws->setFocus();
    ws->SelectTextmark(0);
    int selects = 0;
    ws->OnSelect = [&](TFormularWorkspace*) { ++selects; };
    QTest::keyClick(ws, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(a->Left, -1); // no limits
    QTest::keyClick(ws, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(ws, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(a->Left, 1);
    QTest::keyClick(ws, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(a->Top, 9);
    QTest::keyClick(ws, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(ws, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(a->Top, 11);
    EXPECT_EQ(selects, 6);
    QTest::keyClick(ws, Qt::Key_Delete);
    EXPECT_EQ(page->TextmarkCount(), 0);
    EXPECT_EQ(ws->SelectedIndex(), -1);
}

TEST_F(Surface, PlacingANewMarkAnchorsItByTheAlignment)
{
    ws->SetDesignMode(true);
    show();
    const QPoint at(ws->MMToPixels(100), ws->MMToPixels(40));
    for (TAlignment alignment : {taLeftJustify, taRightJustify, taCenter}) {
        ws->SetAlignment(alignment);
        TFontDesc font;
        font.Name = "Courier New";
        font.SetSize(14);
        ws->SetFont(font);
        ws->BeginInsert(true);
        EXPECT_TRUE(ws->InsertMode());
        EXPECT_EQ(ws->cursor().shape(), Qt::CrossCursor);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(ws->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(ws, &move);
        EXPECT_FALSE(ws->grab().isNull()); // the preview is drawn
        QTest::mouseClick(ws, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_FALSE(ws->InsertMode());
        const int n = page->TextmarkCount();
        ASSERT_GT(n, 0);
        const TTextmark* m = page->Textmarks(n - 1);
        EXPECT_EQ(ws->SelectedIndex(), n - 1);
        EXPECT_EQ(m->Left, 100) << int(alignment);
        EXPECT_EQ(m->Top, 40);
        EXPECT_EQ(m->Alignment, alignment);
        EXPECT_EQ(m->Font, font);
        EXPECT_EQ(m->Name, QString("Feld%1").arg(n));
        EXPECT_EQ(m->CharCount, 1);
    }
}

TEST_F(Surface, InsertNeedsAPage)
{
    try {
        ws->BeginInsert(true);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Es ist keine Formularseite zugewiesen.");
    }
}

TEST_F(Surface, FillModeRefusesFixedMarks)
{
    ScriptedResponder responder;
    add("Eingabe", 10, 10);
    TTextmark* fixed = add("Titel", 10, 30);
    fixed->FixedText = true;
    TTextmark* formula = add("Summe", 10, 50);
    formula->Text = "<Eingabe>*2";
    show();
    ws->SelectTextmark(0);

    for (const TTextmark* m : {static_cast<const TTextmark*>(fixed), static_cast<const TTextmark*>(formula)}) {
        responder.answer(nvx::mrOk);
        QTest::mouseClick(ws, Qt::LeftButton, Qt::NoModifier, inside(m));
        EXPECT_EQ(responder.last().text, "Fester Text kann nicht geändert werden.");
        EXPECT_EQ(responder.last().type, nvx::TMsgDlgType::mtInformation);
        EXPECT_EQ(ws->SelectedIndex(), 0);
    }
    EXPECT_EQ(responder.asked().size(), 2u);
    // No drag in fill mode.
    drag(inside(ws->Textmark(0)), inside(ws->Textmark(0)) + QPoint(60, 60));
    EXPECT_EQ(ws->Textmark(0)->Left, 10);
}

TEST_F(Surface, ChangeIndexCanRefuse)
{
    add("A", 10, 10);
    add("B", 10, 20);
    show();
    ws->SelectTextmark(0);
    ws->OnChangeIndex = [](int index) { return index != 1; };
    QTest::mouseClick(ws, Qt::LeftButton, Qt::NoModifier, inside(ws->Textmark(1)));
    EXPECT_EQ(ws->SelectedIndex(), 0);
    ws->SelectTextmark(5); // out of range: ignored
    ws->SelectTextmark(-2);
    EXPECT_EQ(ws->SelectedIndex(), 0);
    ws->SelectTextmark(-1);
    EXPECT_EQ(ws->SelectedIndex(), -1);
}

TEST_F(Surface, SelectNextInputBothWays)
{
    add("In1", 10, 10);
    add("Fest", 10, 20)->FixedText = true;
    add("In2", 10, 30);
    add("Formel", 10, 40)->Text = "1+1";
    show();

    struct Case {
        int from;
        bool forward;
        bool found;
        int to;
    };
    const Case cases[] = {
        {-1, true, true, 0},  {0, true, true, 2},  {2, true, false, 2}, {1, true, true, 2},
        {-1, false, true, 2}, {2, false, true, 0}, {1, false, true, 0}, {0, false, false, 0},
    };
    for (const Case& c : cases) {
        ws->SetDesignMode(true); // to put the selection anywhere
        ws->SelectTextmark(c.from);
        ws->SetDesignMode(false);
        EXPECT_EQ(ws->SelectNextInput(c.forward), c.found) << c.from << (c.forward ? " forward" : " backward");
        EXPECT_EQ(ws->SelectedIndex(), c.to) << c.from << (c.forward ? " forward" : " backward");
    }
}

TEST_F(Surface, MoveSelectedKeepsTheMarkSelected)
{
    add("A", 10, 10);
    add("B", 10, 20);
    add("C", 10, 30);
    show();
    ws->SelectTextmark(2);
    ws->MoveSelected(false);
    EXPECT_EQ(ws->SelectedIndex(), 1);
    EXPECT_EQ(ws->Textmark(1)->Name, "C");
    ws->MoveSelected(true);
    EXPECT_EQ(ws->SelectedIndex(), 2);
    EXPECT_EQ(ws->Textmark(2)->Name, "C");
}

// Comb text: every character one pitch after the one before, filling the
// boxes from the side of the mark's alignment ("III" in six right-aligned
// boxes stands in the last three, as on paper), and a text longer than its
// boxes is drawn whole, past the frame.
TEST_F(Surface, PitchTextFillsTheBoxesFromItsSide)
{
    struct Case {
        const char* label;
        TAlignment alignment;
        const char* text;
        int firstBox;
    };
    const Case cases[] = {
        {"left", taLeftJustify, "IIIIII", 0},
        {"right", taRightJustify, "III", 3},
        {"centre", taCenter, "II", 2},
        {"too long", taLeftJustify, "IIIIIIII", 0},
        {"too long, right", taRightJustify, "IIIIIIII", -2},
    };
    TTextmark* comb = add("Kamm", 80, 20, 6);
    comb->CharSpacing = 7; // 26.46 pixels at 96 ppi
    comb->Font.SetSize(16);
    show();
    const double pitch = 7 * 96 / 25.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        comb->Alignment = c.alignment;
        ws->OnGetText = [&](const QString&, QString& text) { text = QString::fromLatin1(c.text); };
        ws->update();
        const QRect r = ws->TextmarkRect(comb);
        const QImage img = ws->grab().toImage();

        // The first dark column of each character, the grey frame excluded.
        std::vector<int> starts;
        bool inInk = false;
        for (int x = r.left() - 3 * 27; x < r.left() + r.width() + 3 * 27; ++x) {
            bool ink = false;
            for (int y = r.top() + 1; y < r.top() + r.height() - 1; ++y)
                if (qGray(img.pixel(x, y)) < 0x50)
                    ink = true;
            if (ink && !inInk)
                starts.push_back(x);
            inInk = ink;
        }
        ASSERT_EQ(starts.size(), qstrlen(c.text));
        // Each character starts at the pixel nearest to its place on paper,
        // so that the row does not drift off its boxes.
        const double glyphOffset = starts[0] - (r.left() + c.firstBox * pitch);
        EXPECT_GE(glyphOffset, -1);
        EXPECT_LT(glyphOffset, pitch / 2);
        for (std::size_t i = 1; i < starts.size(); ++i)
            EXPECT_NEAR(starts[i] - starts[0], i * pitch, 1) << "character " << i;
        // The frame lies one pixel outside the boxes.
        EXPECT_EQ(img.pixel(r.left() - 1, r.top() + 2), qRgb(0x80, 0x80, 0x80));
        EXPECT_EQ(img.pixel(r.left() + r.width(), r.top() + 2), qRgb(0x80, 0x80, 0x80));
    }
}

// The frame of a comb lies around the row of boxes the print fills, within
// a pixel, at any pitch and zoom: its edges are not ten or forty times a
// rounded pitch away from its anchor (6 mm is 22.7 pixels, not 23: ten
// boxes would end almost a millimetre past the row on paper).
TEST_F(Surface, CombFrameLiesAroundTheBoxesOnPaper)
{
    struct Case {
        int charCount;
        int spacing; // mm
        int zoom;
        TAlignment alignment;
        int left; // mm
    };
    const Case cases[] = {
        {10, 6, 100, taLeftJustify, 20}, {10, 5, 100, taLeftJustify, 20}, {8, 7, 100, taRightJustify, 150},
        {25, 4, 150, taCenter, 100},     {40, 3, 200, taLeftJustify, 15}, {5, 13, 50, taRightJustify, 190},
    };
    const QRgb grey = qRgb(0x80, 0x80, 0x80);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.charCount << " boxes of " << c.spacing << " mm at " << c.zoom << " %");
        page->ClearTextmarks();
        TTextmark* comb = add("Kamm", c.left, 20, c.charCount);
        comb->CharSpacing = c.spacing;
        comb->Alignment = c.alignment;
        show();
        ws->SetZoom(c.zoom);
        ws->OnGetText = [](const QString&, QString& text) { text.clear(); }; // the frame alone
        const double pixelsPerMm = 96 / 25.4 * c.zoom / 100;
        // The row on paper, as the print places it.
        const double width = double(c.charCount) * c.spacing;
        const double paperLeft = c.alignment == taRightJustify ? c.left - width
            : c.alignment == taCenter                          ? c.left - width / 2
                                                               : c.left;
        const QRect r = ws->TextmarkRect(comb);
        const QImage img = ws->grab(r.adjusted(-20, -5, 20, 5)).toImage();
        const int y = 5 + r.height() / 2;
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == grey) {
                last = x;
                if (first < 0)
                    first = x;
            }
        ASSERT_GE(first, 0);
        // The frame's lines lie on the pixels just outside the boxes.
        const int frameLeft = r.left() - 20 + first + 1, frameRight = r.left() - 20 + last;
        EXPECT_NEAR(frameLeft, paperLeft * pixelsPerMm, 1);
        EXPECT_NEAR(frameRight, (paperLeft + width) * pixelsPerMm, 1);
        ws->OnGetText = nullptr;
    }
}

TEST_F(Surface, SelectionIsFilledWithFocusAndFramedWithout)
{
    TTextmark* a = add("A", 20, 20, 4);
    show();
    ws->SetDesignMode(true);
    ws->SelectTextmark(0);
    const QColor highlight = ws->palette().color(QPalette::Active, QPalette::Highlight);
    const QRect r = ws->TextmarkRect(a);

    ws->setFocus();
    QImage img = ws->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(r.right() - 1, r.bottom() - 1)), highlight);

    box->setFocus();
    EXPECT_FALSE(ws->hasFocus());
    img = ws->grab().toImage();
    EXPECT_EQ(QColor(img.pixel(r.left() - 2, r.top() + 2)), highlight); // two pixels wide
    EXPECT_NE(QColor(img.pixel(r.right() - 1, r.bottom() - 1)), highlight);
}

TEST_F(Surface, ActiveEditorHidesTheSelectedMarkInFillMode)
{
    TTextmark* a = add("A", 20, 20, 4);
    show();
    ws->SelectTextmark(0);
    const QRect r = ws->TextmarkRect(a);
    ws->SetEditorActive(true);
    QImage img = ws->grab().toImage();
    EXPECT_EQ(img.pixel(r.left() - 1, r.top() + 2), qRgb(255, 255, 255));
    ws->SetEditorActive(false);
    img = ws->grab().toImage();
    EXPECT_EQ(img.pixel(r.left() - 1, r.top() + 2), qRgb(0x80, 0x80, 0x80));
}

TEST_F(Surface, BackgroundCoversThePage)
{
    QImage pic(50, 80, QImage::Format_RGB32);
    pic.fill(qRgb(0, 0, 200));
    page->Picture = TPicture::FromImageAsJpeg(pic, 90);
    show();
    const QImage img = ws->grab().toImage();
    for (const QPoint p : {QPoint(1, 1), QPoint(792, 1121), QPoint(400, 600)}) {
        const QColor c(img.pixel(p));
        EXPECT_GT(c.blue(), 150) << p.x() << "," << p.y();
        EXPECT_LT(c.red(), 60);
    }
}

namespace {

// The part of the surface where the marks lie.
const QRect kMarksPart(0, 0, 600, 400);

// That part as painted without anything kept between paints.
QImage paintedAfresh(TFormularWorkspace* ws, const QRect& part = kMarksPart)
{
    const qint64 kept = ws->MaxCachedPixels();
    ws->SetMaxCachedPixels(0);
    QImage img = ws->grab(part).toImage();
    ws->SetMaxCachedPixels(kept);
    return img;
}

// What the window shows of the surface's top left part, as left by the
// paints so far (partial ones included).
QImage shownOnScreen(TFormularWorkspace* ws, const QRect& part)
{
    QWidget* window = ws->window();
    const QPoint at = ws->mapTo(window, part.topLeft());
    return window->screen()->grabWindow(window->winId(), at.x(), at.y(), part.width(), part.height()).toImage();
}

} // namespace

class SurfacePainting : public Surface {
protected:
    void SetUp() override
    {
        Surface::SetUp();
        TTextmark* a = add("Links", 20, 20, 6);
        a->CharSpacing = 5;
        TTextmark* b = add("Fest", 30, 40);
        b->FixedText = true;
        b->Text = QStringLiteral("Fester Text ÄÖÜ jg");
        b->Font.Style = fsItalic;
        TTextmark* c = add("Rechts", 80, 40, 8); // over the end of "Fest"
        c->Alignment = taRightJustify;
        TTextmark* d = add("Mitte", 60, 60, 5);
        d->Alignment = taCenter;
        d->Font.SetSize(20);
        show();
        ws->SetDesignMode(true);
    }

    // Equal pixel for pixel (the first differing point otherwise).
    static ::testing::AssertionResult samePixels(const QImage& a, const QImage& b)
    {
        const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
        if (x.size() != y.size())
            return ::testing::AssertionFailure() << "sizes differ";
        for (int row = 0; row < x.height(); ++row)
            for (int col = 0; col < x.width(); ++col)
                if (x.pixel(col, row) != y.pixel(col, row))
                    return ::testing::AssertionFailure() << "first difference at " << col << "," << row;
        return ::testing::AssertionSuccess();
    }
};

TEST_F(SurfacePainting, KeptPicturesDrawWhatAFreshPaintDraws)
{
    // With and without focus, with the selection under a later mark, and
    // after marks outside the selection changed without a redraw request.
    ws->SelectTextmark(1);
    ws->setFocus();
    EXPECT_TRUE(samePixels(ws->grab(kMarksPart).toImage(), paintedAfresh(ws))) << "focused";
    box->setFocus();
    EXPECT_TRUE(samePixels(ws->grab(kMarksPart).toImage(), paintedAfresh(ws))) << "unfocused";

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"moved", [&] { page->Textmarks(3)->Top = 70; }},
        {"font", [&] { page->Textmarks(2)->Font.SetSize(16); }},
        {"text", [&] { page->Textmarks(1)->Text = QStringLiteral("Anders"); }},
        {"alignment", [&] { page->Textmarks(0)->Alignment = taRightJustify; }},
        {"pitch", [&] { page->Textmarks(0)->CharSpacing = 7; }},
        {"selection", [&] { ws->SelectTextmark(3); }},
        {"filled in", [&] { ws->OnGetText = [](const QString& name, QString& text) { text = name + "!"; }; }},
        {"zoom", [&] { ws->SetZoom(150); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_TRUE(samePixels(ws->grab(kMarksPart).toImage(), paintedAfresh(ws))) << what;
    }
}

TEST_F(SurfacePainting, DraggingRepaintsEverythingTheMarkTouched)
{
    // Drag the right-aligned mark step by step over the others, in and out
    // of the overlap: what the window shows after each partial repaint is
    // what a fresh paint of the whole surface shows.
    ws->setFocus();
    const TTextmark* c = page->Textmarks(2);
    const QPoint from = ws->TextmarkRect(c).topRight() + QPoint(-3, 2); // clear of "Fest"
    QTest::mousePress(ws, Qt::LeftButton, Qt::NoModifier, from);
    ASSERT_EQ(ws->SelectedIndex(), 2);
    QApplication::processEvents(); // painted in full once; from here on only the drag paints
    const QRect part(0, 0, 420, 320);
    const QPoint threshold(QApplication::startDragDistance() + 1, 0);
    for (const QPoint step : {threshold, QPoint(-60, -40), QPoint(-130, -75), QPoint(-200, 30), QPoint(-100, 60)}) {
        moveHeld(from + step);
        ASSERT_TRUE(ws->Dragging());
        EXPECT_TRUE(samePixels(shownOnScreen(ws, part), paintedAfresh(ws, part)))
            << "step to " << step.x() << "," << step.y();
    }
    QTest::mouseRelease(ws, Qt::LeftButton, Qt::NoModifier, from + QPoint(-100, 60));
}

TEST_F(SurfacePainting, PlacingPreviewLeavesNoTrace)
{
    ws->BeginInsert(true);
    QApplication::processEvents();
    const QRect part(0, 0, 420, 320);
    for (const QPoint p : {QPoint(100, 100), QPoint(130, 160), QPoint(200, 40)}) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(ws->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(ws, &e);
        EXPECT_TRUE(samePixels(shownOnScreen(ws, part), ws->grab(part).toImage())) << p.x() << "," << p.y();
    }
    ws->BeginInsert(false);
}

namespace {

// A scanned-looking picture of one main colour: grain, so that scaling
// fast and scaling well differ in every pixel.
TPicture grainyPicture(QRgb colour)
{
    QImage pic(620, 877, QImage::Format_RGB32);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
            const int grain = ((x * 7 + y * 13) % 11) * 5;
            pic.setPixel(x, y,
                         qRgb(qMin(255, qRed(colour) + grain), qMin(255, qGreen(colour) + grain),
                              qMin(255, qBlue(colour) + grain)));
        }
    return TPicture::FromImageAsJpeg(pic, 90);
}

// Until the workers are done and their results are in.
void settleWorkers()
{
    for (int i = 0; i < 2; ++i) {
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
    }
}

// The main colour (0 red, 1 green, 2 blue) of a point.
int mainColour(const QImage& img, const QPoint& p)
{
    const QColor c(img.pixel(p));
    return c.red() > c.green() && c.red() > c.blue() ? 0 : c.green() > c.blue() ? 1 : 2;
}

} // namespace

// A page turned to shows its own picture at once, at the zoom shown, while
// its stretched copy is made on a worker; after quick turns and zoom
// changes, whose copies come in late or not at all, the surface paints
// what the stretched copy of the shown page at the shown size holds.
TEST_F(SurfacePainting, TurnedPagesShowTheirOwnPictureAtOnceAndInFullQualityLater)
{
    formular.AddPage();
    formular.AddPage();
    const QRgb colours[] = {qRgb(180, 20, 20), qRgb(20, 180, 20), qRgb(20, 20, 180)};
    for (int i = 0; i < 3; ++i)
        formular.Pages(i)->Picture = grainyPicture(colours[i]);
    // Below the marks.
    auto below = [&] { return QRect(0, ws->height() / 2, ws->width(), ws->height() / 2); };
    auto fullQuality = [&](int shown) {
        const QImage& image = formular.Pages(shown)->Picture.Image();
        return image.scaled(ws->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).copy(below());
    };
    box->setFocus(); // no focus frame over the picture
    ws->SetPage(formular.Pages(0));
    ws->grab();
    settleWorkers();
    ASSERT_TRUE(samePixels(ws->grab(below()).toImage(), fullQuality(0)));

    struct Step {
        const char* what;
        int page; // -1: the zoom changes
        int zoom;
        bool workersEndFirst; // the stretched copy is made, its result not yet taken
    };
    const Step steps[] = {{"to page 2", 1, 0, false},     {"to page 3", 2, 0, true}, {"zoom 150", -1, 150, false},
                          {"back to page 1", 0, 0, true}, {"zoom 50", -1, 50, true}, {"to page 2 again", 1, 0, false},
                          {"zoom 100", -1, 100, false}};
    int shown = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.workersEndFirst)
            QThreadPool::globalInstance()->waitForDone();
        if (s.page >= 0) {
            shown = s.page;
            ws->SetPage(formular.Pages(shown));
        } else {
            ws->SetZoom(s.zoom);
        }
        const QImage now = ws->grab().toImage();
        ASSERT_EQ(now.size(), ws->size());
        for (const QPoint p : {QPoint(5, now.height() - 5), QPoint(now.width() / 2, now.height() * 3 / 4),
                               QPoint(now.width() - 5, now.height() - 5)})
            EXPECT_EQ(mainColour(now, p), shown) << p.x() << "," << p.y();
        if (s.workersEndFirst)
            QApplication::processEvents(); // the late copy of what was shown before comes in
    }
    settleWorkers();
    EXPECT_TRUE(samePixels(ws->grab(below()).toImage(), fullQuality(shown)));
}

// A surface closed while its background is being stretched waits for the
// worker; the worker's result finds nobody and changes nothing. Closed when
// the worker is done but its copy not yet taken, it does not wait at all.
TEST_F(Surface, ClosingWhileTheBackgroundIsStretchedWaitsForTheWorker)
{
    page->Picture = grainyPicture(qRgb(20, 20, 180));
    for (const bool workerDone : {false, true})
        for (const int zoom : {100, 300}) {
            SCOPED_TRACE(zoom + workerDone);
            auto gone = std::make_unique<TFormularWorkspace>();
            gone->SetZoom(zoom);
            gone->SetPage(page);
            gone->grab(QRect(0, 0, 50, 50));
            if (workerDone)
                QThreadPool::globalInstance()->waitForDone();
            gone.reset();
            settleWorkers();
        }
    show();
    EXPECT_EQ(mainColour(ws->grab().toImage(), QPoint(400, 600)), 2);
}

TEST_F(Surface, SelectingScrollsTheMarkIntoView)
{
    add("Oben", 10, 10);
    add("Unten", 150, 280);
    box->resize(300, 300);
    show();
    ws->SetDesignMode(true);
    QApplication::processEvents();
    for (int i : {1, 0}) {
        ws->SelectTextmark(i);
        const QRect r = ws->TextmarkRect(ws->Textmark(i));
        const QRect seen(ws->mapTo(box->viewport(), r.topLeft()), r.size());
        EXPECT_TRUE(box->viewport()->rect().contains(seen)) << i << ": " << seen.x() << "," << seen.y();
    }
    EXPECT_GT(box->VertPosition(), 0); // scrolled back only as far as needed
}

// The free edge of a selected comb mark is dragged by whole boxes: the
// right edge of a left-aligned mark, the left edge of a right-aligned one;
// never below one box. The end of the drag tells the window.
TEST_F(Surface, DraggingTheEdgeOfACombChangesItsBoxes)
{
    struct Case {
        TAlignment alignment;
        int boxes; // the mouse moves by this many pitches outwards
        int expected;
    };
    for (const Case c : {Case{taLeftJustify, 3, 7}, Case{taLeftJustify, -10, 1}, Case{taRightJustify, 2, 6}}) {
        SCOPED_TRACE(int(c.alignment) * 100 + c.boxes);
        page->ClearTextmarks();
        TTextmark* comb = add("Kamm", 100, 50, 4);
        comb->CharSpacing = 5;
        comb->Alignment = c.alignment;
        add("Andere", 20, 120);
        show();
        ws->SetDesignMode(true);
        const int pitch = ws->MMToPixels(5);
        const QRect r = ws->TextmarkRect(comb);
        const bool right = c.alignment == taRightJustify;
        const QPoint edge(right ? r.left() : r.left() + r.width(), r.center().y());
        // Only the selected mark's edge can be taken.
        EXPECT_FALSE(ws->OnCombEdge(edge));
        ws->SelectTextmark(0);
        EXPECT_TRUE(ws->OnCombEdge(edge));
        EXPECT_FALSE(ws->OnCombEdge(r.center()));
        int selects = 0;
        ws->OnSelect = [&](TFormularWorkspace*) { ++selects; };
        QTest::mousePress(ws, Qt::LeftButton, Qt::NoModifier, edge);
        const QPoint to = edge + QPoint((right ? -1 : 1) * c.boxes * pitch, 0);
        moveHeld(edge + QPoint(right ? -1 : 1, 0));
        moveHeld(to);
        EXPECT_EQ(comb->CharCount, c.expected);
        EXPECT_EQ(selects, 0);
        QTest::mouseRelease(ws, Qt::LeftButton, Qt::NoModifier, to);
        EXPECT_EQ(selects, 1);
        // The mark stayed where it was and stayed selected.
        EXPECT_EQ(comb->Left, 100);
        EXPECT_EQ(comb->Top, 50);
        EXPECT_EQ(ws->SelectedIndex(), 0);
        ws->OnSelect = nullptr;
    }
}
