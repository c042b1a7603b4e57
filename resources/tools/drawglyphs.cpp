// Draws the program's pictures: the stock-button glyphs (16-pixel-high
// Windows bitmaps on a fuchsia background, some also at 24 and 32 pixels),
// the command and tree pictures of the main window (16 x 16 PNG with
// transparency) and the program icon in the icon theme's sizes (PNG below
// icons/hicolor/). Run by resources/tools/drawglyphs.sh; the pictures it
// writes are committed, so the build does not need this program.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

using Draw = std::function<void(QPainter&)>;

// Shared palette for the glyphs and pictures; the helpers below draw their outlines in kOutline,
// and kPaper fills the sheets that page draws by default.
const QColor kOutline(60, 60, 60);
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 100, 190);
const QColor kLightBlue(120, 170, 230);
const QColor kGreen(40, 150, 50);
const QColor kRed(200, 40, 40);
const QColor kYellow(245, 200, 60);
const QColor kFolder(235, 190, 80);
const QColor kFolderDark(190, 140, 40);
const QColor kGrey(150, 150, 150);

// Builds every stroked pen with round caps and joins, so short strokes and single drawPoint calls
// come out as round dots and polyline corners stay smooth at any scale.
QPen pen(const QColor& c, double w = 1.0)
{
    QPen p(c, w);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A sheet of paper with a folded corner inside the rectangle.
void page(QPainter& p, QRectF r, const QColor& fill = kPaper)
{
    // Outline of the sheet with the top-right corner cut off by f units, so the fill leaves that
    // corner empty for the fold drawn below.
    QPainterPath path;
    const double f = 3.5;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - f, r.top());
    path.lineTo(r.right(), r.top() + f);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(kOutline, 0.9));
    p.setBrush(fill);
    p.drawPath(path);
    // Clears the brush so the fold lines are only stroked, and callers that draw next start with
    // no fill unless they set one.
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(
        {QPointF(r.right() - f, r.top()), QPointF(r.right() - f, r.top() + f), QPointF(r.right(), r.top() + f)}));
}

// Draws count grey rules 2 units apart starting half a unit below r's top; every second rule ends
// 2 units short. Example: r.top() 4 and count 4 give rules at y 4.5, 6.5, 8.5 and 10.5.
void textLines(QPainter& p, QRectF r, int count, const QColor& c = kGrey)
{
    p.setPen(pen(c, 0.9));
    for (int i = 0; i < count; ++i) {
        const double y = r.top() + 0.5 + i * 2.0;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right() - (i % 2) * 2, y));
    }
}

// Draws a 16-unit folder: a dark tab and back, then either a white sheet with a slanted front
// (open) or a plain front panel (closed); highlight lightens both colours by 15 percent and adds a
// blue frame.
void folder(QPainter& p, bool open, bool highlight)
{
    const QColor body = highlight ? kFolder.lighter(115) : kFolder;
    const QColor dark = highlight ? kFolderDark.lighter(115) : kFolderDark;
    p.setPen(pen(dark, 0.9));
    p.setBrush(dark);
    QPainterPath tab;
    tab.moveTo(1.5, 4.5);
    tab.lineTo(1.5, 2.5);
    tab.lineTo(6, 2.5);
    tab.lineTo(7.5, 4.5);
    tab.closeSubpath();
    p.drawPath(tab);
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    // The paper and the slanted front are drawn after the back so they overlap it; the front's top
    // at y 7.5 leaves the upper part of the sheet showing.
    if (open) {
        p.setPen(pen(kOutline, 0.6));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3, 3.5, 10, 7));
        p.setPen(pen(dark, 0.9));
        p.setBrush(body);
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(4, 7.5);
        front.lineTo(15.5, 7.5);
        front.lineTo(13.5, 13.5);
        front.closeSubpath();
        p.drawPath(front);
    } else {
        p.setBrush(body);
        p.drawRect(QRectF(1.5, 6, 13, 7.5));
    }
    if (highlight) {
        p.setPen(pen(kBlue, 1.0));
        p.setBrush(Qt::NoBrush);
        // Same frame as the selected form in formPicture, so selected tree pictures share one
        // look.
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
    }
}

// Green disc of radius 3.6 at c with a white plus; callers place c near the lower right so it
// overlaps the picture under it.
void plusBadge(QPainter& p, QPointF c)
{
    p.setPen(pen(QColor(20, 110, 30), 0.8));
    p.setBrush(QColor(90, 190, 80));
    p.drawEllipse(c, 3.6, 3.6);
    p.setPen(pen(Qt::white, 1.4));
    p.drawLine(c + QPointF(-2, 0), c + QPointF(2, 0));
    p.drawLine(c + QPointF(0, -2), c + QPointF(0, 2));
}

void pencil(QPainter& p, QPointF tip, double len = 12)
{
    // save and restore keep the translate and rotate local, so the caller's transform is unchanged
    // afterwards.
    p.save();
    p.translate(tip);
    // Rotating by -45 degrees makes the local x axis point up and to the right, so the pencil
    // rises from the tip. Along that axis the cone is 0 to 3, the body 3 to len-2 and the red end
    // len-2 to len.
    p.rotate(-45);
    p.setPen(pen(kOutline, 0.8));
    p.setBrush(kYellow);
    p.drawRect(QRectF(3, -1.8, len - 5, 3.6));
    p.setBrush(QColor(230, 120, 120));
    p.drawRect(QRectF(len - 2, -1.8, 2, 3.6));
    p.setBrush(QColor(240, 220, 180));
    QPainterPath cone;
    cone.moveTo(0, 0);
    cone.lineTo(3, -1.8);
    cone.lineTo(3, 1.8);
    cone.closeSubpath();
    p.drawPath(cone);
    p.restore();
}

void magnifier(QPainter& p, QPointF c, double r)
{
    // The handle is drawn first so the lens covers its inner end. It runs along the diagonal from
    // 0.7r to 1.9r; for c (6.5, 6.5) and r 4.5 that is from (9.65, 9.65) to about (15.05, 15.05).
    p.setPen(pen(QColor(80, 60, 40), 2.2));
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.9, r * 1.9));
    p.setPen(pen(kOutline, 1.1));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(c, r, r);
}

void printer(QPainter& p)
{
    // A sheet sticking out above the printer body, then the body, then a sheet in the output slot
    // over the body's lower edge, and a green dot as the power light.
    page(p, QRectF(4.5, 1.5, 7, 6));
    p.setPen(pen(kOutline, 0.9));
    p.setBrush(QColor(190, 190, 195));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(pen(kGreen, 1.2));
    p.drawPoint(QPointF(12.5, 8.5));
}

// Two diagonal strokes across r; callers draw it twice, wide and dark, then narrow and light, to
// get an outlined cross.
void cross(QPainter& p, QRectF r, const QColor& c, double w)
{
    p.setPen(pen(c, w));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void check(QPainter& p)
{
    // The wide dark stroke under the narrow light one, both on the same points, gives the tick a
    // dark edge.
    p.setPen(pen(QColor(20, 120, 30), 3.2));
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6, 12.5), QPointF(13.5, 3.5)}));
    p.setPen(pen(QColor(90, 200, 80), 1.6));
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6, 12.5), QPointF(13.5, 3.5)}));
}

void triangle(QPainter& p, QPointF a, QPointF b, QPointF c, const QColor& fill)
{
    // The outline is the fill made darker (darker(150)), so each shape gets an edge in its own
    // hue.
    p.setPen(pen(fill.darker(150), 0.8));
    p.setBrush(fill);
    p.drawPolygon(QPolygonF({a, b, c}));
}

void bar(QPainter& p, QRectF r, const QColor& fill)
{
    p.setPen(pen(fill.darker(150), 0.8));
    p.setBrush(fill);
    p.drawRect(r);
}

// The pixel size is truncated to an int, so 8.5 would become 8. The pen is set from a plain colour
// because text only needs the colour.
void letter(QPainter& p, QRectF r, const QString& text, const QColor& c, bool bold = true, double px = 11)
{
    QFont f("DejaVu Sans");
    f.setPixelSize(int(px));
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, text);
}

// The letter box is the disc's bounding square, so the text is centred on c at the default 11
// pixels.
void disc(QPainter& p, QPointF c, double r, const QColor& fill, const QString& text)
{
    p.setPen(pen(fill.darker(140), 0.9));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    letter(p, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), text, Qt::white);
}

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& c)
{
    p.setPen(pen(c, 2.0));
    p.drawLine(from, to);
    // u is the unit direction of the shaft and n the normal to it. The head's tip lies 2 units
    // beyond to, and its base lies 2.5 units back with a half-width of 3, so the head covers the
    // round cap of the shaft.
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    p.setBrush(c);
    p.setPen(pen(c, 0.8));
    p.drawPolygon(QPolygonF({to + u * 2.0, to - u * 2.5 + n * 3.0, to - u * 2.5 - n * 3.0}));
}

void gear(QPainter& p)
{
    p.setPen(pen(QColor(70, 70, 80), 0.9));
    p.setBrush(QColor(160, 165, 175));
    QPainterPath path;
    // Sixteen steps of pi/8 around (8, 8), alternately at radius 7.2 (tooth) and 5.4 (gap). Each
    // step adds an arc-like edge from a - pi/16 to a + pi/16, and the lines between neighbouring
    // steps form the tooth flanks.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8;
        const double r = (i % 2 == 0) ? 7.2 : 5.4;
        const double a1 = a - M_PI / 16, a2 = a + M_PI / 16;
        const QPointF p1(8 + r * std::cos(a1), 8 + r * std::sin(a1));
        const QPointF p2(8 + r * std::cos(a2), 8 + r * std::sin(a2));
        if (i == 0)
            path.moveTo(p1);
        else
            path.lineTo(p1);
        path.lineTo(p2);
    }
    path.closeSubpath();
    // QPainterPath uses the odd-even fill rule by default, so this inner circle becomes a hole in
    // the gear.
    path.addEllipse(QPointF(8, 8), 2.2, 2.2);
    p.drawPath(path);
}

// Stock-button glyphs by resource name.
std::map<QString, Draw> buttonGlyphs()
{
    // A std::map keeps the names sorted, so main writes the glyphs in alphabetical order; each key
    // is lower-cased for the file name.
    std::map<QString, Draw> g;
    g["BTNUEBERNEHMEN"] = [](QPainter& p) { check(p); };
    g["BTNABBRECHEN"] = [](QPainter& p) {
        cross(p, QRectF(3.5, 3.5, 9, 9), QColor(150, 20, 20), 3.2);
        cross(p, QRectF(3.5, 3.5, 9, 9), QColor(235, 80, 70), 1.6);
    };
    g["BTNAKTUALISIEREN"] = [](QPainter& p) {
        p.setPen(pen(kGreen, 2.0));
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. The
        // two 150-degree arcs leave gaps from 0 to 30 and from 180 to 210 degrees, where the two
        // triangles sit as arrowheads.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 30 * 16, 150 * 16);
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 210 * 16, 150 * 16);
        triangle(p, QPointF(1, 6), QPointF(5.5, 6), QPointF(3, 10), kGreen);
        triangle(p, QPointF(15, 10), QPointF(10.5, 10), QPointF(13, 6), kGreen);
    };
    g["BTNANLEGEN"] = [](QPainter& p) {
        page(p, QRectF(2.5, 1.5, 9, 12));
        plusBadge(p, QPointF(11.5, 11.5));
    };
    g["BTNARCHIVIEREN"] = [](QPainter& p) {
        p.setPen(pen(QColor(120, 80, 30), 0.9));
        p.setBrush(QColor(210, 160, 90));
        p.drawRect(QRectF(1.5, 3.5, 13, 3));
        p.setBrush(QColor(190, 140, 70));
        p.drawRect(QRectF(2.5, 6.5, 11, 8));
        p.setBrush(QColor(240, 230, 200));
        p.drawRect(QRectF(6, 8.5, 4, 2));
    };
    g["BTNAUSSCHNEIDEN"] = [](QPainter& p) {
        p.setPen(pen(QColor(90, 90, 100), 1.2));
        p.drawLine(QPointF(4.5, 1.5), QPointF(10, 10));
        p.drawLine(QPointF(11.5, 1.5), QPointF(6, 10));
        p.setPen(pen(kRed, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12), 2.3, 2.3);
        p.drawEllipse(QPointF(11.5, 12), 2.3, 2.3);
    };
    g["BTNBAUMANSICHT"] = [](QPainter& p) {
        p.setPen(pen(kOutline, 0.9));
        p.drawLine(QPointF(3.5, 4), QPointF(3.5, 12.5));
        p.drawLine(QPointF(3.5, 8.5), QPointF(7, 8.5));
        p.drawLine(QPointF(3.5, 12.5), QPointF(7, 12.5));
        bar(p, QRectF(1.5, 1.5, 4, 3), kFolder);
        bar(p, QRectF(7.5, 7, 6, 3), kLightBlue);
        bar(p, QRectF(7.5, 11, 6, 3), kLightBlue);
    };
    g["BTNBEARBEITEN"] = [](QPainter& p) {
        page(p, QRectF(1.5, 1.5, 9, 12));
        textLines(p, QRectF(3, 4, 5, 8), 4);
        pencil(p, QPointF(6.5, 14), 11);
    };
    g["BTNBEENDEN"] = [](QPainter& p) {
        p.setPen(pen(QColor(80, 60, 40), 0.9));
        p.setBrush(QColor(150, 100, 60));
        p.drawRect(QRectF(3.5, 1.5, 8, 13));
        p.setBrush(QColor(70, 70, 70));
        p.drawRect(QRectF(5, 3, 5, 10));
        arrow(p, QPointF(7, 8), QPointF(13.5, 8), kRed);
    };
    g["BTNDRUCKEN"] = [](QPainter& p) { printer(p); };
    g["BTNDRUCKOPTIONEN"] = [](QPainter& p) {
        printer(p);
        p.save();
        // Translating to (8, 8) and halving the scale puts the 16-unit gear into the lower-right
        // quarter over the printer; restore returns to the full glyph scale.
        p.translate(8, 8);
        p.scale(0.5, 0.5);
        gear(p);
        p.restore();
    };
    g["BTNEINFUEGEN"] = [](QPainter& p) {
        p.setPen(pen(QColor(110, 80, 40), 0.9));
        p.setBrush(QColor(190, 140, 80));
        p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(4, 1, 5, 3));
        page(p, QRectF(6.5, 6.5, 8, 8.5));
    };
    g["BTNEMAIL"] = [](QPainter& p) {
        p.setPen(pen(kOutline, 0.9));
        p.setBrush(QColor(250, 245, 220));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
    };
    g["BTNERSTER"] = [](QPainter& p) {
        bar(p, QRectF(2.5, 3.5, 2, 9), kBlue);
        triangle(p, QPointF(13, 3), QPointF(13, 13), QPointF(5.5, 8), kBlue);
    };
    g["BTNLETZTER"] = [](QPainter& p) {
        bar(p, QRectF(11.5, 3.5, 2, 9), kBlue);
        triangle(p, QPointF(3, 3), QPointF(3, 13), QPointF(10.5, 8), kBlue);
    };
    g["BTNVORHERIGER"] = [](QPainter& p) { triangle(p, QPointF(11.5, 3), QPointF(11.5, 13), QPointF(4, 8), kBlue); };
    g["BTNNAECHSTER"] = [](QPainter& p) { triangle(p, QPointF(4.5, 3), QPointF(4.5, 13), QPointF(12, 8), kBlue); };
    g["BTNTOP"] = [](QPainter& p) {
        bar(p, QRectF(3.5, 2.5, 9, 2), kBlue);
        triangle(p, QPointF(3, 13), QPointF(13, 13), QPointF(8, 5.5), kBlue);
    };
    g["BTNUP"] = [](QPainter& p) { triangle(p, QPointF(3, 11.5), QPointF(13, 11.5), QPointF(8, 4), kBlue); };
    g["BTNDOWN"] = [](QPainter& p) { triangle(p, QPointF(3, 4.5), QPointF(13, 4.5), QPointF(8, 12), kBlue); };
    g["BTNBOTTOM"] = [](QPainter& p) {
        bar(p, QRectF(3.5, 11.5, 9, 2), kBlue);
        triangle(p, QPointF(3, 3), QPointF(13, 3), QPointF(8, 10.5), kBlue);
    };
    g["BTNEXCEL"] = [](QPainter& p) {
        page(p, QRectF(2.5, 1.5, 11, 13));
        p.setPen(pen(kGreen, 0.8));
        // Grid rules at y 5, 7.5, 10 and 12.5 (12.5 fails the test), with a column line at x 7;
        // the X is drawn over the left column.
        for (double y = 5; y <= 12; y += 2.5)
            p.drawLine(QPointF(4, y), QPointF(12, y));
        p.drawLine(QPointF(7, 4), QPointF(7, 13));
        letter(p, QRectF(0, 6, 7, 10), "X", kGreen, true, 8);
    };
    g["BTNWORD"] = [](QPainter& p) {
        page(p, QRectF(2.5, 1.5, 11, 13));
        letter(p, QRectF(2.5, 3, 11, 11), "W", kBlue, true, 9);
    };
    g["BTNEXPORTIEREN"] = [](QPainter& p) {
        page(p, QRectF(1.5, 1.5, 8, 12));
        arrow(p, QPointF(6, 9), QPointF(13, 9), kGreen);
    };
    g["BTNIMPORTIEREN"] = [](QPainter& p) {
        page(p, QRectF(6.5, 1.5, 8, 12));
        arrow(p, QPointF(1, 9), QPointF(9, 9), kBlue);
    };
    g["BTNFILTERN"] = [](QPainter& p) {
        p.setPen(pen(QColor(40, 70, 140), 0.9));
        p.setBrush(kLightBlue);
        p.drawPolygon(QPolygonF({QPointF(1.5, 2.5), QPointF(14.5, 2.5), QPointF(9.5, 8.5), QPointF(9.5, 14),
                                 QPointF(6.5, 12.5), QPointF(6.5, 8.5)}));
    };
    g["BTNHILFE"] = [](QPainter& p) { disc(p, QPointF(8, 8), 6.5, kBlue, "?"); };
    g["BTNINFORMATION"] = [](QPainter& p) { disc(p, QPointF(8, 8), 6.5, kBlue, "i"); };
    g["BTNINTERNET"] = [](QPainter& p) {
        p.setPen(pen(QColor(30, 80, 150), 0.9));
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 3, 6.5);
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
    };
    g["BTNKALENDER"] = [](QPainter& p) {
        p.setPen(pen(kOutline, 0.9));
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.setBrush(kRed);
        p.drawRect(QRectF(1.5, 2.5, 13, 3));
        p.setPen(pen(kGrey, 1.0));
        // A 4 by 3 grid of round dots, 3 units apart across and 2.5 down, below the red header.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawPoint(QPointF(3.5 + c * 3, 7.5 + r * 2.5));
    };
    g["BTNKOPIEREN"] = [](QPainter& p) {
        page(p, QRectF(1.5, 1.5, 8, 10));
        page(p, QRectF(6.5, 4.5, 8, 10));
    };
    g["BTNLOESCHEN"] = [](QPainter& p) {
        p.setPen(pen(kOutline, 0.9));
        p.setBrush(QColor(190, 195, 205));
        p.drawRect(QRectF(3.5, 4.5, 9, 10));
        p.drawRect(QRectF(2, 2.5, 12, 2));
        p.drawRect(QRectF(6, 1, 4, 1.5));
        p.setPen(pen(QColor(110, 115, 125), 0.9));
        // Three grooves on the bin at x 5.5, 8 and 10.5.
        for (double x = 5.5; x <= 10.5; x += 2.5)
            p.drawLine(QPointF(x, 6.5), QPointF(x, 12.5));
    };
    g["BTNNOTIZEN"] = [](QPainter& p) {
        p.setPen(pen(QColor(170, 140, 30), 0.9));
        p.setBrush(QColor(255, 240, 140));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        textLines(p, QRectF(4, 5, 8, 7), 4, QColor(170, 140, 30));
    };
    g["BTNOEFFNEN"] = [](QPainter& p) { folder(p, true, false); };
    g["BTNRECHNER"] = [](QPainter& p) {
        p.setPen(pen(kOutline, 0.9));
        p.setBrush(QColor(120, 125, 135));
        p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 1, 1);
        p.setBrush(QColor(200, 230, 200));
        p.drawRect(QRectF(4, 3, 8, 3));
        p.setPen(pen(Qt::white, 1.4));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawPoint(QPointF(5 + c * 3, 8 + r * 2.3));
    };
    g["BTNSCANNEN"] = [](QPainter& p) {
        p.setPen(pen(kOutline, 0.9));
        p.setBrush(QColor(180, 185, 195));
        p.drawRect(QRectF(1.5, 7.5, 13, 6));
        p.setBrush(kLightBlue);
        p.drawRect(QRectF(2.5, 6, 11, 1.5));
        page(p, QRectF(4.5, 1.5, 7, 5));
        p.setPen(pen(kGreen, 1.2));
        p.drawPoint(QPointF(12.5, 11));
    };
    g["BTNSCHRIFTART"] = [](QPainter& p) {
        letter(p, QRectF(0, 0, 16, 16), "A", QColor(40, 40, 40), true, 14);
        p.setPen(pen(kRed, 1.4));
        p.drawLine(QPointF(2, 15), QPointF(14, 15));
    };
    g["BTNSENDEN"] = [](QPainter& p) {
        p.setPen(pen(QColor(40, 80, 150), 0.9));
        p.setBrush(kLightBlue);
        p.drawPolygon(QPolygonF({QPointF(1.5, 7.5), QPointF(14.5, 1.5), QPointF(9.5, 14.5), QPointF(7.5, 9.5)}));
        p.drawLine(QPointF(7.5, 9.5), QPointF(14.5, 1.5));
    };
    // One drawing shared by the two save glyphs; the second lambda captures a copy of it and adds
    // a green arrow.
    const Draw floppy = [](QPainter& p) {
        p.setPen(pen(QColor(20, 40, 90), 0.9));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(200, 200, 205));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
    };
    g["BTNSPEICHERN"] = floppy;
    g["BTNSICHERN"] = [floppy](QPainter& p) {
        floppy(p);
        arrow(p, QPointF(12, 2), QPointF(12, 11), kGreen);
    };
    g["BTNSUCHEN"] = [](QPainter& p) { magnifier(p, QPointF(6.5, 6.5), 4.5); };
    g["BTNTEILTEXTSUCHE"] = [](QPainter& p) {
        letter(p, QRectF(0, 0, 10, 9), "ab", QColor(40, 40, 40), true, 7);
        magnifier(p, QPointF(9, 9), 3.2);
    };
    g["BTNTELEFON"] = [](QPainter& p) {
        p.setPen(pen(QColor(20, 20, 20), 0.9));
        p.setBrush(QColor(60, 60, 60));
        QPainterPath path;
        path.moveTo(2, 5);
        path.cubicTo(2, 1.5, 14, 1.5, 14, 5);
        path.lineTo(11, 6.5);
        path.lineTo(10, 4.5);
        path.cubicTo(8, 4, 8, 4, 6, 4.5);
        path.lineTo(5, 6.5);
        path.closeSubpath();
        p.drawPath(path);
        p.drawRoundedRect(QRectF(3.5, 7.5, 9, 6.5), 1.5, 1.5);
        p.setPen(pen(Qt::white, 1.0));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawPoint(QPointF(5.5 + c * 2.5, 9.5 + r * 2.5));
    };
    g["BTNVORSCHAU"] = [](QPainter& p) {
        page(p, QRectF(1.5, 1.5, 10, 13));
        textLines(p, QRectF(3, 4, 6, 9), 4);
        magnifier(p, QPointF(9, 9), 3.2);
    };
    g["BTNWERKZEUG"] = [](QPainter& p) {
        p.setPen(pen(QColor(90, 95, 105), 2.4));
        p.drawLine(QPointF(3, 13), QPointF(9.5, 6.5));
        p.setPen(pen(QColor(90, 95, 105), 0.9));
        p.setBrush(QColor(170, 175, 185));
        p.drawEllipse(QPointF(11, 5), 3.8, 3.8);
        // Clear mode erases everything under the rectangle, whatever the brush colour, cutting the
        // wrench's jaw out of the upper right of the head. The cleared pixels become transparent,
        // and toBitmap turns them fuchsia.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRect(QRectF(10, 0, 6, 4.5));
        // Back to normal painting, so anything drawn after this lambda is not erased.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    g["BTNBRENNEN"] = [](QPainter& p) {
        p.setPen(pen(QColor(110, 110, 130), 0.9));
        // The gradient runs over radius 7 from the centre, slightly beyond the 6.8 disc, so the
        // outer colour is barely reached at the rim.
        QRadialGradient gr(QPointF(8, 8), 7);
        gr.setColorAt(0, QColor(230, 230, 250));
        gr.setColorAt(0.6, QColor(190, 220, 240));
        gr.setColorAt(1, QColor(230, 200, 240));
        p.setBrush(gr);
        p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
    };
    return g;
}

// The command pictures of the main window, in the order of their numbers.
std::vector<Draw> commandPictures()
{
    // The position in this list is the number in the file name that main writes: entry 0 becomes
    // command0.png, and so on.
    return {
        [](QPainter& p) {
            folder(p, false, false);
            plusBadge(p, QPointF(12, 11.5));
        }, // 0 new group
        [](QPainter& p) {
            page(p, QRectF(2.5, 1.5, 9, 12));
            textLines(p, QRectF(4, 4, 5, 6), 3);
            plusBadge(p, QPointF(11.5, 11.5));
        }, // 1 new form
        [](QPainter& p) { pencil(p, QPointF(2, 14), 15); }, // 2 edit
        [](QPainter& p) { // 3 delete
            cross(p, QRectF(3.5, 3.5, 9, 9), QColor(150, 20, 20), 3.2);
            cross(p, QRectF(3.5, 3.5, 9, 9), QColor(235, 80, 70), 1.6);
        },
        [](QPainter& p) {
            page(p, QRectF(1.5, 1.5, 10, 13));
            textLines(p, QRectF(3, 4, 6, 9), 4, kBlue);
            pencil(p, QPointF(7, 14), 11);
        }, // 4 fill in
        [](QPainter& p) {
            page(p, QRectF(1.5, 1.5, 10, 13));
            textLines(p, QRectF(3, 4, 6, 9), 4);
            magnifier(p, QPointF(9, 9), 3.2);
        }, // 5 preview
        [](QPainter& p) { printer(p); }, // 6 print
        [](QPainter& p) { gear(p); }, // 7 settings
        [](QPainter& p) { disc(p, QPointF(8, 8), 6.5, kBlue, "i"); }, // 8 about
    };
}

// A 16-unit form sheet. selected tints the paper and adds the blue frame; filled draws blue text
// rules and a green tick, otherwise three empty grey fields 3 units apart.
void formPicture(QPainter& p, bool selected, bool filled)
{
    page(p, QRectF(2.5, 1.5, 10, 13), selected ? QColor(225, 238, 255) : kPaper);
    if (filled) {
        textLines(p, QRectF(4, 4, 6, 9), 4, kBlue);
        p.setPen(pen(kGreen, 1.2));
        p.drawPolyline(QPolygonF({QPointF(8, 12), QPointF(9.5, 13.5), QPointF(13, 9.5)}));
    } else {
        p.setPen(pen(kGrey, 0.8));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(4, 4 + i * 3, 6, 2));
    }
    if (selected) {
        p.setPen(pen(kBlue, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
    }
}

// The tree pictures: closed group, form, filled copy (each normal and
// selected), then the open group (normal and selected).
std::vector<Draw> treePictures()
{
    // Eight entries, written as tree0.png to tree7.png: even indices are normal, odd ones
    // selected.
    return {
        [](QPainter& p) { folder(p, false, false); },      [](QPainter& p) { folder(p, false, true); },
        [](QPainter& p) { formPicture(p, false, false); }, [](QPainter& p) { formPicture(p, true, false); },
        [](QPainter& p) { formPicture(p, false, true); },  [](QPainter& p) { formPicture(p, true, true); },
        [](QPainter& p) { folder(p, true, false); },       [](QPainter& p) { folder(p, true, true); },
    };
}

// The program icon on a 64-unit grid: a form sheet with filled-in boxes and
// a leaf over its lower right corner. Small sizes get fewer, bolder boxes.
void programIcon(QPainter& p, int size)
{
    // Sizes below 32 pixels (16, 22 and 24 in main) use thicker pens, fewer boxes and simpler ink,
    // because thin detail would blur at those sizes.
    const bool small = size < 32;
    // The sheet spans x 9 to 49 and y 3 to 57 on the 64-unit grid, with an 11-unit fold.
    const QRectF sheet(9, 3, 40, 54);
    const double fold = 11;
    QPainterPath paper;
    paper.moveTo(sheet.topLeft());
    paper.lineTo(sheet.right() - fold, sheet.top());
    paper.lineTo(sheet.right(), sheet.top() + fold);
    paper.lineTo(sheet.bottomRight());
    paper.lineTo(sheet.bottomLeft());
    paper.closeSubpath();
    QLinearGradient shade(sheet.topLeft(), sheet.bottomRight());
    shade.setColorAt(0, Qt::white);
    shade.setColorAt(1, QColor(225, 230, 238));
    p.setPen(pen(kOutline, small ? 3.2 : 2.2));
    p.setBrush(shade);
    p.drawPath(paper);
    // The turned-down corner is filled grey-blue over the cut-off corner of the sheet.
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    corner.closeSubpath();
    p.setBrush(QColor(200, 206, 216));
    p.drawPath(corner);

    // The boxes of the form, the upper ones filled in.
    const int boxes = small ? 3 : 4;
    // Box tops step by pitch from y 17. Large: 4 boxes at 17, 27, 37 and 47, each 6.5 high, so the
    // last ends at 53.5. Small: 3 boxes at 17, 30 and 43, each 8 high, so the last ends at 51.
    // Both stay inside the sheet's bottom at 57.
    const double pitch = small ? 13 : 10;
    for (int i = 0; i < boxes; ++i) {
        // The first box is 21 units wide and the others 30, all starting at x 14.
        const QRectF box(14, 17 + i * pitch, i == 0 ? 21 : 30, small ? 8 : 6.5);
        p.setPen(pen(kBlue, small ? 2.4 : 1.6));
        p.setBrush(QColor(230, 240, 252));
        p.drawRect(box);
        // Every box but the last gets ink; the last stays empty as the field still to fill in.
        if (i < boxes - 1) {
            p.setPen(pen(QColor(20, 50, 140), small ? 2.6 : 1.8));
            const double y = box.center().y();
            // Ink covers 75 percent of the box width on even rows and 55 percent on odd ones.
            // Example: a large row 1 box is 30 wide, so w is 16.5.
            const double w = box.width() * (i % 2 ? 0.55 : 0.75);
            if (small) {
                p.drawLine(QPointF(box.left() + 3, y), QPointF(box.left() + w, y));
            } else {
                QPainterPath ink;
                ink.moveTo(box.left() + 3, y + 1);
                // Each 4-unit step adds two quadratic curves, one up and one down, forming a
                // handwriting wave. Starting at x 17, the loop runs for x 17, 21, 25 and 29 while
                // x < 30.5, so the wave ends at 33, slightly past w.
                for (double x = box.left() + 3; x < box.left() + w; x += 4)
                    ink.quadTo(x + 1, y - 2.2, x + 2, y + 0.5), ink.quadTo(x + 3, y + 2, x + 4, y - 0.5);
                p.setBrush(Qt::NoBrush);
                p.drawPath(ink);
            }
        }
    }

    // The leaf.
    QPainterPath leaf;
    // The leaf runs from the stem at (33, 61), below the sheet, to the tip at (61, 29), right of
    // it, so it overlaps the sheet's lower right corner.
    const QPointF stem(33, 61), tip(61, 29);
    leaf.moveTo(stem);
    leaf.cubicTo(QPointF(30, 46), QPointF(44, 30), tip);
    leaf.cubicTo(QPointF(62, 44), QPointF(50, 60), stem);
    // The gradient runs roughly along the stem-to-tip axis: dark green at the stem, light green at
    // the tip.
    QLinearGradient green(QPointF(35, 60), QPointF(58, 32));
    green.setColorAt(0, QColor(30, 120, 40));
    green.setColorAt(1, QColor(120, 200, 70));
    p.setPen(pen(QColor(20, 85, 30), small ? 2.6 : 1.8));
    p.setBrush(green);
    p.drawPath(leaf);
    p.setPen(pen(QColor(215, 240, 190), small ? 2.2 : 1.4));
    p.setBrush(Qt::NoBrush);
    QPainterPath rib;
    rib.moveTo(stem);
    rib.quadTo(QPointF(44, 46), QPointF(57, 33));
    p.drawPath(rib);
    if (!small)
        for (double t : {0.35, 0.55, 0.75}) {
            // The veins branch from 35, 55 and 75 percent along the midrib, one to the upper left
            // and one to the lower right, only at sizes of 32 and up.
            const QPointF at = rib.pointAtPercent(t);
            p.drawLine(at, at + QPointF(-2.5, -6));
            p.drawLine(at, at + QPointF(6, 2.5));
        }
}

QImage render(const Draw& draw, int size)
{
    // Premultiplied ARGB is the format QPainter draws into fastest. Starting from a transparent
    // fill, everything not painted keeps alpha 0.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // All drawings use a 16-unit grid, so the scale is size/16: 1.5 for the 24-pixel glyphs and 2
    // for the 32-pixel ones.
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    p.end();
    // Converts to plain ARGB so that pixel() returns colours that are not premultiplied, which is
    // what toBitmap's mix expects.
    return img.convertToFormat(QImage::Format_ARGB32);
}

// A classic glyph: no alpha; fuchsia where the picture is transparent,
// half-covered edge pixels blended over the button face.
QImage toBitmap(const QImage& src)
{
    // Used as the button face colour when blending partly covered pixels.
    const QColor face(236, 236, 236);
    QImage out(src.size(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = src.pixel(x, y);
            const int a = qAlpha(px);
            // Pixels with alpha below 100 count as background and become fuchsia; the rest are
            // blended over the face.
            if (a < 100) {
                out.setPixel(x, y, qRgb(255, 0, 255));
                continue;
            }
            // Linear blend by alpha with integer division. Example: a black pixel with alpha 200
            // over the face channel 236 gives (0 * 200 + 236 * 55) / 255 = 50.
            auto mix = [a](int c, int f) { return (c * a + f * (255 - a)) / 255; };
            QRgb rgb = qRgb(mix(qRed(px), face.red()), mix(qGreen(px), face.green()), mix(qBlue(px), face.blue()));
            // A blended pixel that comes out exactly fuchsia is nudged to (254, 0, 254), so it is
            // not read as transparent.
            if (rgb == qRgb(255, 0, 255))
                rgb = qRgb(254, 0, 254);
            out.setPixel(x, y, rgb);
        }
    // The bottom-left pixel marks the transparent colour.
    out.setPixel(0, out.height() - 1, qRgb(255, 0, 255));
    return out;
}

// Prints the failing path on stderr and returns false; the caller keeps going, so one failed file
// does not stop the rest.
bool save(const QImage& img, const QString& path)
{
    if (!img.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A QGuiApplication must exist before QFont and text drawing can be used in letter.
    QGuiApplication app(argc, argv);
    // The output root is the first argument, or "resources" relative to the working directory;
    // mkpath also creates missing parent folders.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");
    QDir().mkpath(out + "/glyphs");
    QDir().mkpath(out + "/images");
    // ok collects every save result through &=, so the exit code is 1 if any file failed.
    bool ok = true;
    // Larger variants for the buttons that dialogs show big.
    const QStringList large = {"BTNUEBERNEHMEN", "BTNABBRECHEN", "BTNBEENDEN"};
    // Each glyph is written as 16 pixels high; the names in large also get _24 and _32 variants,
    // drawn from the same vector drawing at a larger scale.
    for (const auto& [name, draw] : buttonGlyphs()) {
        const QString base = out + "/glyphs/" + name.toLower();
        ok &= save(toBitmap(render(draw, 16)), base + ".bmp");
        if (large.contains(name)) {
            ok &= save(toBitmap(render(draw, 24)), base + "_24.bmp");
            ok &= save(toBitmap(render(draw, 32)), base + "_32.bmp");
        }
    }
    int i = 0;
    // i numbers the files in list order, matching the indices noted in commandPictures and
    // treePictures.
    for (const Draw& d : commandPictures())
        ok &= save(render(d, 16), out + QStringLiteral("/images/command%1.png").arg(i++));
    i = 0;
    for (const Draw& d : treePictures())
        ok &= save(render(d, 16), out + QStringLiteral("/images/tree%1.png").arg(i++));
    // The program icon in the sizes of the icon theme (hicolor).
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // %1 appears twice and takes the same argument, giving folder names like 48x48.
        const QString dir = out + QStringLiteral("/icons/hicolor/%1x%1/apps").arg(size);
        QDir().mkpath(dir);
        // render scales by size/16; the extra 0.25 turns that into size/64, the programIcon grid.
        // Example: at 256 pixels, 16 times 0.25 gives 4 pixels per unit. size is also passed on to
        // choose the small or large style.
        const Draw icon = [size](QPainter& p) {
            p.scale(0.25, 0.25);
            programIcon(p, size);
        };
        ok &= save(render(icon, size), dir + "/blattwerk.png");
    }
    // 0 only if every picture was written.
    return ok ? 0 : 1;
}
