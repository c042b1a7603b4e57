#pragma once
// Forms drawn as a scanner would deliver them, for the tests and benchmarks
// of box finding: a page with a frame, a heading, labels, rules, single
// boxes and comb rows, drawn at a resolution, turned by a skew, with noise
// and JPEG compression; and the marks the boxes should give.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QRectF>
#include <QString>
#include <vector>

namespace scanpicture {

// A box on the paper (mm, outer edges of its lines); a comb has Cells boxes.
struct Box {
    QRectF Rect;
    int Cells = 1;
    double LineMM = 0; // the frame's line; 0: the page's
    double InnerLineMM = 0; // the lines between a comb's boxes; 0: as the frame
    double Pitch() const { return Rect.width() / Cells; }
};

struct Page {
    double WidthMM = 210;
    double HeightMM = 297;
    std::vector<Box> Boxes;
    // Printed matter that must never become a box.
    bool Frame = true;
    bool Heading = true;
    bool Labels = true;
    bool Rules = true;
    double LineMM = 0.3;
};

struct Scan {
    int Dpi = 300;
    double Skew = 0; // degrees, clockwise as shown
    int Quality = 85; // JPEG; 0: no JPEG
    double Noise = 0.02; // share of pixels turned to random grey
    quint32 Seed = 1;
};

// A form of the usual kind, varied by seed: rows of labelled single boxes
// of several sizes, comb rows of 4 to 7 mm pitch, check boxes.
inline Page UsualForm(quint32 seed)
{
    QRandomGenerator rnd(seed);
    Page page;
    double top = 45;
    while (top < 260) {
        double left = 20;
        const int kind = int(rnd.bounded(4));
        const double height = 6 + rnd.bounded(4);
        if (kind == 0) { // comb
            const int pitch = 4 + int(rnd.bounded(4));
            const int cells = 3 + int(rnd.bounded(12));
            page.Boxes.push_back({QRectF(left, top, pitch * cells, height), cells});
            left += pitch * cells + 10;
        }
        while (left < 150) {
            if (kind == 3) { // check boxes
                page.Boxes.push_back({QRectF(left, top + 1, 4, 4), 1});
                left += 40;
                continue;
            }
            const double width = 25 + rnd.bounded(50);
            if (left + width > 190)
                break;
            page.Boxes.push_back({QRectF(left, top, width, height), 1});
            left += width + 6 + rnd.bounded(10);
        }
        top += height + 10 + rnd.bounded(6);
    }
    return page;
}

inline QImage Draw(const Page& page, const Scan& scan)
{
    const double px = scan.Dpi / 25.4;
    QImage image(int(page.WidthMM * px + 0.5), int(page.HeightMM * px + 0.5), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(image.width() / 2.0, image.height() / 2.0);
        p.rotate(scan.Skew);
        p.translate(-image.width() / 2.0, -image.height() / 2.0);
        p.scale(px, px);
        p.setPen(QPen(Qt::black, page.LineMM));
        p.setBrush(Qt::NoBrush);
        if (page.Frame)
            p.drawRect(QRectF(10, 10, page.WidthMM - 20, page.HeightMM - 20));
        QFont font(QStringLiteral("DejaVu Sans"));
        if (page.Heading) {
            font.setPixelSize(8); // mm: about 23 pt
            font.setBold(true);
            p.setFont(font);
            p.drawText(QPointF(20, 30), QStringLiteral("Antrag auf Erstattung 2026 – DOB"));
        }
        if (page.Rules)
            p.drawLine(QPointF(20, 36), QPointF(page.WidthMM - 20, 36));
        font.setBold(false);
        font.setPixelSize(3); // mm: about 8.5 pt
        p.setFont(font);
        int n = 0;
        for (const Box& b : page.Boxes) {
            const double frame = b.LineMM > 0 ? b.LineMM : page.LineMM;
            p.setPen(QPen(Qt::black, frame));
            p.drawRect(b.Rect);
            p.setPen(QPen(Qt::black, b.InnerLineMM > 0 ? b.InnerLineMM : frame));
            for (int i = 1; i < b.Cells; ++i)
                p.drawLine(QPointF(b.Rect.left() + i * b.Pitch(), b.Rect.top()),
                           QPointF(b.Rect.left() + i * b.Pitch(), b.Rect.bottom()));
            if (page.Labels)
                p.drawText(QPointF(b.Rect.left(), b.Rect.top() - 1),
                           b.Cells > 1 ? QStringLiteral("Nummer %1 (ohne Leerzeichen)").arg(++n)
                                       : QStringLiteral("DOB Ort, Name %1").arg(++n));
        }
        p.setPen(QPen(Qt::black, page.LineMM));
        if (page.Rules)
            p.drawLine(QPointF(20, page.HeightMM - 25), QPointF(page.WidthMM / 2, page.HeightMM - 25));
        if (page.Labels)
            p.drawText(QPointF(20, page.HeightMM - 20), QStringLiteral("Datum, Unterschrift 0 O D n"));
    }
    QRandomGenerator rnd(scan.Seed);
    const qint64 speckles = qint64(scan.Noise * image.width() * image.height());
    for (qint64 i = 0; i < speckles; ++i) {
        const int g = int(rnd.bounded(256));
        image.setPixel(int(rnd.bounded(image.width())), int(rnd.bounded(image.height())), qRgb(g, g, g));
    }
    if (scan.Quality > 0) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(scan.Quality);
        writer.write(image);
        image = QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
    }
    const int dpm = int(std::lround(scan.Dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

} // namespace scanpicture
