#include "frxtestpage.h"

#include "report/frxreport.h"

#include <QLocale>
#include <QPainter>
#include <QPrinter>

namespace blw {

namespace {

constexpr double kA4Width = 210;
constexpr double kA4Height = 297;
// Where the rulers run: along the top edge 40 mm down, along the left
// edge 40 mm in, clear of the cross.
constexpr double kRulerMm = 40;

class TTestPagePainter {
public:
    TTestPagePainter(QPainter& painter, double dotsPerInch) : p(painter), m_dotsPerMm(dotsPerInch / 25.4) { }

    double mm(double value) const { return value * m_dotsPerMm; }
    QPointF at(double x, double y) const { return {mm(x), mm(y)}; }

    void line(double x1, double y1, double x2, double y2) { p.drawLine(at(x1, y1), at(x2, y2)); }

    void cross()
    {
        const QPointF c = kTestCrossMm;
        line(c.x() - 10, c.y(), c.x() + 10, c.y());
        line(c.x(), c.y() - 10, c.x(), c.y() + 10);
        p.drawEllipse(at(c.x(), c.y()), mm(3), mm(3));
    }

    // Ticks every millimetre from the paper's edge, longer every 5 and
    // numbered every 10.
    void horizontalRuler()
    {
        line(0, kRulerMm, kA4Width, kRulerMm);
        for (int x = 0; x <= int(kA4Width); ++x) {
            line(x, kRulerMm, x, kRulerMm - tick(x));
            if (x % 10 == 0 && x > 0)
                p.drawText(at(x + 0.5, kRulerMm + 4), QString::number(x));
        }
    }

    void verticalRuler()
    {
        line(kRulerMm, 0, kRulerMm, kA4Height);
        for (int y = 0; y <= int(kA4Height); ++y) {
            line(kRulerMm, y, kRulerMm - tick(y), y);
            if (y % 10 == 0 && y > 0)
                p.drawText(at(kRulerMm + 1, y + 1.5), QString::number(y));
        }
    }

    void text(double x, double y, const QString& lines)
    {
        p.drawText(QRectF(at(x, y), at(kA4Width - 15, kA4Height - 15)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   lines);
    }

private:
    static double tick(int value) { return value % 10 == 0 ? 6 : value % 5 == 0 ? 4 : 2; }

    QPainter& p;
    double m_dotsPerMm;
};

QString millimetres(int tenths)
{
    return QLocale(QLocale::German).toString(tenths / 10.0, 'f', 1) + QStringLiteral(" mm");
}

} // namespace

void PrintCalibrationPage(QPrinter& printer, const QString& printerName, nvx::TPrinterOffset offset)
{
    printer.setFullPage(true);
    printer.setDocName(QStringLiteral("Druckerausgleich - Testseite"));
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    layout.setMode(QPageLayout::FullPageMode);
    printer.setPageLayout(layout);

    QPainter painter;
    if (!painter.begin(&printer))
        throw EfrxError(QStringLiteral("Die Testseite konnte nicht gedruckt werden."));
    TTestPagePainter page(painter, printer.logicalDpiX());
    painter.translate(page.at(offset.X / 10.0, offset.Y / 10.0));
    painter.setPen(QPen(Qt::black, page.mm(0.2)));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(7);
    painter.setFont(font);

    page.cross();
    page.horizontalRuler();
    page.verticalRuler();

    font.setPointSizeF(10);
    painter.setFont(font);
    page.text(50, 60,
              QStringLiteral("Druckerausgleich - Testseite\n\n"
                             "Drucker: %1\n"
                             "Ausgleich waagerecht: %2\n"
                             "Ausgleich senkrecht: %3\n\n"
                             "Die Mitte des Kreuzes soll 20 mm vom linken und 20 mm vom oberen Papierrand "
                             "entfernt liegen. Messen Sie beide Abstände. Liegt das Kreuz zu weit rechts oder "
                             "zu weit unten, verkleinern Sie den Ausgleich um die Abweichung; liegt es zu weit "
                             "links oder zu weit oben, vergrößern Sie ihn.\n\n"
                             "Die Lineale zählen die Millimeter ab dem linken und dem oberen Papierrand.")
                  .arg(printerName, millimetres(offset.X), millimetres(offset.Y)));
    if (!painter.end())
        throw EfrxError(QStringLiteral("Die Testseite konnte nicht gedruckt werden."));
}

} // namespace blw
