#pragma once
// The pictures of a PDF file as qpdf reads them, and pictures to put in:
// for the tests that check a picture goes into a PDF as its own bytes.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>
#include <vector>

namespace rt {

// An image of a PDF page as qpdf reads it: its stream's bytes as they
// stand in the file and decoded.
struct PdfImage {
    QPDFObjGen object;
    std::string filter;
    std::string space;
    long long width = 0;
    long long height = 0;
    QByteArray raw;
    QByteArray decoded;
    QByteArray softMask; // decoded; empty without one
};

inline QByteArray bytesOf(const std::shared_ptr<Buffer>& buffer)
{
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

inline std::vector<std::vector<PdfImage>> PdfImages(const QString& fileName)
{
    QPDF doc;
    doc.processFile(fileName.toLocal8Bit().constData());
    std::vector<std::vector<PdfImage>> pages;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
        pages.emplace_back();
        // Also in the form XObjects a print queue wraps its pages in.
        page.forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, const std::string&) {
            QPDFObjectHandle dict = image.getDict();
            PdfImage i;
            i.object = image.getObjGen();
            i.filter = dict.getKey("/Filter").isName() ? dict.getKey("/Filter").getName() : "";
            i.space = dict.getKey("/ColorSpace").isName() ? dict.getKey("/ColorSpace").getName() : "";
            i.width = dict.getKey("/Width").getIntValue();
            i.height = dict.getKey("/Height").getIntValue();
            i.raw = bytesOf(image.getRawStreamData());
            if (i.filter != "/DCTDecode")
                i.decoded = bytesOf(image.getStreamData(qpdf_dl_generalized));
            if (dict.hasKey("/SMask"))
                i.softMask = bytesOf(dict.getKey("/SMask").getStreamData(qpdf_dl_generalized));
            pages.back().push_back(i);
        });
    }
    return pages;
}

inline QImage Noise(QSize size, bool grey, int seed = 1)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int v = (x * 37 + y * 91 + seed * 53 + (x * y) % 17) % 256;
            img.setPixel(x, y, grey ? qRgb(v, v, v) : qRgb(v, (v * 7 + x) % 256, (255 - v + y) % 256));
        }
    return img;
}

// Colours that change slowly, so that any scaling shows the same.
inline QImage Gradient(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb(40 + 200 * x / size.width(), 220 - 180 * y / size.height(), 120));
    return img;
}

inline QByteArray Encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buf, format, quality));
    return out;
}

} // namespace rt
