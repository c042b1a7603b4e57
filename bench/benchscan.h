#pragma once
// What the report and fill-in benchmarks share: a page that looks like a
// scanned paper form, and the process's peak memory.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <sys/resource.h>

// A page that looks like a scanned form: grey lines, boxes and some text on
// slightly noisy paper, A4 at 150 dpi (1240 x 1754 pixels) times scale.
inline QImage scannedPage(int number, int scale = 1)
{
    const int w = 1240 * scale, h = 1754 * scale;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(250, 248, 244));
    QPainter p(&img);
    p.setPen(QPen(QColor(90, 90, 90), scale));
    for (int y = 150 * scale; y < 1700 * scale; y += 44 * scale)
        p.drawLine(100 * scale, y, 1140 * scale, y);
    for (int i = 0; i < 30; ++i)
        p.drawRect((120 + (i % 5) * 200) * scale, (180 + (i / 5) * 250) * scale, 180 * scale, 60 * scale);
    QFont f("DejaVu Sans");
    f.setPixelSize(28 * scale);
    p.setFont(f);
    p.drawText(120 * scale, 110 * scale,
               QStringLiteral("Formular Seite %1 - Angaben zur Person und zum Einkommen").arg(number));
    for (int i = 0; i < 600 * scale * scale; ++i)
        p.fillRect((i * 7919 + number * 31) % w, (i * 104729) % h, 2 * scale, 2 * scale, QColor(200, 200, 200));
    p.end();
    return img;
}

// The process's maximum resident size so far, in MB.
inline long peakRssMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}
