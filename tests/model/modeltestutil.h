#pragma once
#include "model/formular.h"
#include <QBuffer>
#include <QImage>
#include <QString>
#include <initializer_list>
#include <ostream>

// Lines joined with CR LF, the last one ended as well.
inline QString crlf(std::initializer_list<QString> lines)
{
    QString out;
    for (const QString& l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

// A small real image file of the given format ("JPG", "BMP", "PNG", "ICO").
inline QByteArray imageFile(const char* format, int w = 16, int h = 12)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 15, y * 20, (x + y) * 7));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << b.toHex().toStdString();
}
QT_END_NAMESPACE
