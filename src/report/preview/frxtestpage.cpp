/*
 * Draws the printer calibration test page with QPainter in millimetre coordinates.
 * PrintCalibrationPage sets up a full A4 page without margins, opens the painter, and shifts and
 * scales it by the stored calibration. TTestPagePainter then draws the two crosses, the two rulers
 * and the explanatory text. TTestPagePainter only converts millimetres to device dots and draws
 * through the painter it was given. The painter is transformed before anything is drawn, so every
 * mark is moved and scaled the same way as a calibrated print.
 */
#include "frxtestpage.h"

#include "report/frxreport.h"

#include <QLocale>
#include <QPainter>
#include <QPrinter>

namespace blw {

namespace {

// Page size in millimetres; the rulers run the full width and height.
constexpr double kA4Width = 210;
constexpr double kA4Height = 297;
// Where the rulers run: along the top edge 40 mm down, along the left
// edge 40 mm in, clear of the cross.
constexpr double kRulerMm = 40;

class TTestPagePainter {
public:
    // Uses the horizontal resolution for both axes: at 300 dpi, 300 / 25.4 gives about 11.81 dots
    // per millimetre, so mm(20) is about 236 dots.
    TTestPagePainter(QPainter& painter, double dotsPerInch) : p(painter), m_dotsPerMm(dotsPerInch / 25.4) { }

    double mm(double value) const { return value * m_dotsPerMm; }
    QPointF at(double x, double y) const { return {mm(x), mm(y)}; }

    void line(double x1, double y1, double x2, double y2) { p.drawLine(at(x1, y1), at(x2, y2)); }

    // A cross with a circle of 3 mm around its centre, numbered above
    // right of it.
    void cross(QPointF c, int number)
    {
        // Arms reach 10 mm each way from the centre.
        line(c.x() - 10, c.y(), c.x() + 10, c.y());
        line(c.x(), c.y() - 10, c.x(), c.y() + 10);
        p.drawEllipse(at(c.x(), c.y()), mm(3), mm(3));
        // The number's baseline sits 4 mm right of and 4 mm above the centre, outside the 3 mm
        // circle.
        p.drawText(at(c.x() + 4, c.y() - 4), QString::number(number));
    }

    // Ticks every millimetre from the paper's edge, longer every 5 and
    // numbered every 10.
    void horizontalRuler()
    {
        line(0, kRulerMm, kA4Width, kRulerMm);
        // Draws 211 ticks, at 0 through 210 mm, so the tick at 0 marks the paper edge itself.
        for (int x = 0; x <= int(kA4Width); ++x) {
            // Ticks rise from the ruler line toward the top edge. Labels go 4 mm below the line,
            // and 0 gets no label.
            line(x, kRulerMm, x, kRulerMm - tick(x));
            if (x % 10 == 0 && x > 0)
                p.drawText(at(x + 0.5, kRulerMm + 4), QString::number(x));
        }
    }

    void verticalRuler()
    {
        line(kRulerMm, 0, kRulerMm, kA4Height);
        for (int y = 0; y <= int(kA4Height); ++y) {
            // Ticks point from the ruler line toward the left edge. Labels sit 1 mm right of the
            // line, and 0 is left unnumbered.
            line(kRulerMm, y, kRulerMm - tick(y), y);
            if (y % 10 == 0 && y > 0)
                p.drawText(at(kRulerMm + 1, y + 1.5), QString::number(y));
        }
    }

    void text(double x, double y, const QString& lines)
    {
        // Word-wraps inside a box from (x, y) to 15 mm short of the right and bottom edges.
        p.drawText(QRectF(at(x, y), at(kA4Width - 15, kA4Height - 15)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   lines);
    }

private:
    // Tick length in mm: 6 at every multiple of 10, 4 at the other multiples of 5, and 2
    // elsewhere. For example, 20 gives 6, 25 gives 4 and 23 gives 2.
    static double tick(int value) { return value % 10 == 0 ? 6 : value % 5 == 0 ? 4 : 2; }

    QPainter& p;
    double m_dotsPerMm;
};

QString millimetres(double mm)
{
    // German decimal comma with one place: 2.5 gives "2,5 mm".
    return QLocale(QLocale::German).toString(mm, 'f', 1) + QStringLiteral(" mm");
}

QString factor(double scale)
{
    return QLocale(QLocale::German).toString(scale, 'f', 4);
}

} // namespace

void PrintCalibrationPage(QPrinter& printer, const QString& printerName, const nvx::TPrinterCalibration& calibration)
{
    // Full page and zero margins make (0, 0) the paper's corner rather than the printable area's,
    // so ruler readings count from the paper edge.
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Druckerausgleich - Testseite"));
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    printer.setPageLayout(layout);

    QPainter painter;
    // Without a started painter there is nothing to draw on, so the page is abandoned with
    // EfrxError.
    if (!painter.begin(&printer))
        throw EfrxError(QStringLiteral("Die Testseite konnte nicht gedruckt werden."));
    TTestPagePainter page(painter, printer.logicalDpiX());
    // Translates before scaling, so a point at p mm lands at offset + scale × p. With OffsetX 2
    // and ScaleX 1.01, the centre of cross 2 at 170 mm is drawn at 2 + 171.7 = 173.7 mm.
    painter.translate(page.at(calibration.OffsetX, calibration.OffsetY));
    painter.scale(calibration.ScaleX, calibration.ScaleY);
    // The 0.2 mm pen width is given in dots, and the scale set above widens it by the same factor.
    painter.setPen(QPen(Qt::black, page.mm(0.2)));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(7);
    painter.setFont(font);

    page.cross(kTestCross1Mm, 1);
    page.cross(kTestCross2Mm, 2);
    page.horizontalRuler();
    page.verticalRuler();

    font.setPointSizeF(10);
    painter.setFont(font);
    // The text starts 50 mm across and 60 mm down, right of the vertical ruler's labels and below
    // the horizontal ruler's labels.
    page.text(50, 60,
              QStringLiteral("Druckerausgleich - Testseite\n\n"
                             "Drucker: %1\n"
                             "Ausgleich waagerecht: %2, Maßstab %3\n"
                             "Ausgleich senkrecht: %4, Maßstab %5\n\n"
                             "Die Mitte von Kreuz 1 soll 20 mm vom linken und 20 mm vom oberen Papierrand "
                             "entfernt liegen, die Mitte von Kreuz 2 170 mm vom linken und 270 mm vom oberen "
                             "Papierrand. Messen Sie mit einem Lineal von den Papierrändern aus, wo die Mitten "
                             "wirklich liegen, und tragen Sie die vier Werte im Druckerausgleich ein: daraus "
                             "ergeben sich Verschiebung und Maßstab des Druckers.\n\n"
                             "Die Lineale zählen die Millimeter ab dem linken und dem oberen Papierrand, so wie "
                             "der Drucker sie druckt.")
                  .arg(printerName, millimetres(calibration.OffsetX), factor(calibration.ScaleX),
                       millimetres(calibration.OffsetY), factor(calibration.ScaleY)));
    // end reports whether the page went out; a failure here throws the same error as a failed
    // begin.
    if (!painter.end())
        throw EfrxError(QStringLiteral("Die Testseite konnte nicht gedruckt werden."));
}

} // namespace blw
