#pragma once
// Backgrounds in a PDF file as the pictures they are. Qt's PDF writer
// compresses every image it draws again, a JPEG at quality 94: each file
// would hold a form's scan a generation worse, and writing it would decode
// and encode every picture. So the pages are drawn with a stand-in of one
// pixel for each background, and the finished document is gone through
// once with qpdf, which puts into each stand-in's place a JPEG's own bytes
// (DCTDecode) or the pixels of any other picture, compressed without loss
// (FlateDecode). The drawing itself (position, size, smoothing) stays as
// Qt wrote it.
#include "model/picture.h"
#include <QHash>
#include <QImage>
#include <map>
#include <utility>
#include <vector>

class QIODevice;

namespace blw {

class TfrxPdfPictures {
public:
    TfrxPdfPictures();
    ~TfrxPdfPictures();
    TfrxPdfPictures(const TfrxPdfPictures&) = delete;
    TfrxPdfPictures& operator=(const TfrxPdfPictures&) = delete;

    // The image to draw as the background of the document's page pageIndex
    // (0-based, in the order written): one pixel, the same image for the
    // same picture, so that a picture is one image object in the file. A
    // null image when the picture shows nothing (then nothing is drawn, as
    // on screen).
    QImage StandIn(int pageIndex, const TPicture& picture);

    // Reads the document pdf as Qt wrote it with the stand-ins, puts the
    // pictures in their place and writes the result to out; a document
    // without pictures goes to out as it is. Throws EfrxError when the
    // document cannot be read or written.
    void Place(const QByteArray& pdf, QIODevice& out) const;

    // The image stream of a picture as it goes into the file.
    struct TStream {
        TPicture Source; // holds the bytes of Data when they are the picture's own
        QByteArray Data; // the stream's bytes, already encoded
        QByteArray Filter; // "DCTDecode" or "FlateDecode"
        QByteArray Space; // "DeviceGray", "DeviceRGB" or "DeviceCMYK"
        int Width = 0;
        int Height = 0;
        bool InvertedCmyk = false;
        QByteArray Alpha; // the soft mask's grey values compressed, when the picture has any
    };

private:
    std::vector<TStream> m_streams;
    std::vector<QImage> m_standIns;
    // Stored values seen, by their size, with their index into m_streams (-1
    // when the picture shows nothing): a picture is compared only with those
    // of its size, and no megabytes are hashed.
    QMultiHash<qsizetype, std::pair<QByteArray, int>> m_bySize;
    std::map<int, int> m_pages; // page of the document -> index into m_streams
};

} // namespace blw
