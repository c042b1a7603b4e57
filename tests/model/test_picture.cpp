// The picture holder: stored layout by format, exact bytes, display decoding.
#include "model/picture.h"
#include "modeltestutil.h"
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace blw;

// Each case pairs an image format with the tag the holder must store for it and says whether a
// four-byte size must sit between the tag and the file bytes.
TEST(Picture, ImageFilesAreStoredByTheirFormat)
{
    struct Case {
        const char* format;
        QByteArray tag;
        TPicture::Kind kind;
        bool lengthInFront;
    } cases[] = {
        {"JPG", "TJPEGImage", TPicture::pkJpeg, true},
        {"BMP", "TBitmap", TPicture::pkBitmap, true},
        {"PNG", "TPngImage", TPicture::pkPng, false},
        {"ICO", "TIcon", TPicture::pkIcon, false},
    };
    for (const Case& c : cases) {
        // imageFile renders a 24×16 picture in the given format; an empty result means the format
        // could not be written, so the case stops instead of comparing against nothing.
        const QByteArray file = imageFile(c.format, 24, 16);
        ASSERT_FALSE(file.isEmpty()) << c.format;
        const TPicture p = TPicture::FromFileData(file);
        EXPECT_EQ(p.kind(), c.kind);
        EXPECT_EQ(p.FormatTag(), c.tag);
        // Expected stored layout: one byte with the tag's length, the tag, then for JPEG and BMP
        // the file size as four little-endian bytes, then the file unchanged; for BMP the first
        // byte is 7, the length of "TBitmap".
        QByteArray expected = char(c.tag.size()) + c.tag;
        if (c.lengthInFront) {
            char length[4];
            qToLittleEndian<quint32>(quint32(file.size()), length);
            expected += QByteArray(length, 4);
        }
        expected += file;
        EXPECT_EQ(p.Data(), expected) << c.format;
        // FileData strips that header again and gives back exactly the bytes that were read.
        EXPECT_EQ(p.FileData(), file);
        const QImage img = p.Image();
        EXPECT_EQ(img.size(), QSize(24, 16)) << c.format;
    }
}

TEST(Picture, JpegBytesAreNeverRecompressed)
{
    const QByteArray jpeg = imageFile("JPG", 64, 48);
    TPicture p = TPicture::FromJpeg(jpeg);
    // Image is decoded before the copy is made, so the check below also shows that decoding for
    // display leaves the stored bytes alone.
    ASSERT_FALSE(p.Image().isNull()); // decoding for display changes nothing
    TPicture copy = p;
    EXPECT_EQ(copy.FileData(), jpeg);
    // One length byte, the ten characters of "TJPEGImage" and four size bytes, followed by the
    // untouched JPEG.
    EXPECT_EQ(copy.Data().size(), 1 + 10 + 4 + jpeg.size());
    char length[4];
    qToLittleEndian<quint32>(quint32(jpeg.size()), length);
    EXPECT_EQ(copy.Data().left(15), QByteArray("\x0ATJPEGImage", 11) + QByteArray(length, 4));
}

TEST(Picture, PngAndIconBehindALengthAreShownToo)
{
    // PNG arrives here under another tag than FromFileData writes, and with a size in front;
    // SetData must accept that layout for PNG and icons as well.
    for (auto [format, tag] : {std::pair{"PNG", QByteArray("TPNGObject")}, std::pair{"ICO", QByteArray("TIcon")}}) {
        const QByteArray file = imageFile(format, 8, 8);
        char length[4];
        qToLittleEndian<quint32>(quint32(file.size()), length);
        TPicture p;
        p.SetData(char(tag.size()) + tag + QByteArray(length, 4) + file);
        EXPECT_EQ(p.FileData(), file);
        EXPECT_EQ(p.Image().size(), QSize(8, 8)) << format;
    }
}

TEST(Picture, WhatCannotBeShownShowsNothing)
{
    TPicture empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.kind(), TPicture::pkNone);
    EXPECT_TRUE(empty.Image().isNull());

    TPicture meta;
    // Data under a metafile tag is recognised by its kind, but the holder cannot show it.
    meta.SetData(QByteArray("\x09TMetafile\xD7\xCD\xC6\x9A", 14));
    EXPECT_EQ(meta.kind(), TPicture::pkMetafile);
    EXPECT_FALSE(meta.CanShow());

    TPicture unknown;
    // A tag outside the known kinds gives pkUnknown and no file bytes.
    unknown.SetData(QByteArray("\x09TGIFImageGIF89a"));
    EXPECT_EQ(unknown.kind(), TPicture::pkUnknown);
    EXPECT_EQ(unknown.FileData(), QByteArray());
    EXPECT_FALSE(unknown.CanShow());

    // Setting new data drops the image decoded before.
    TPicture p = TPicture::FromFileData(imageFile("PNG"));
    ASSERT_TRUE(p.CanShow());
    // A JPEG-tagged record whose three payload bytes are no image: CanShow must turn false instead
    // of keeping the PNG decoded before.
    p.SetData(QByteArray("\x0ATJPEGImage\x03\x00\x00\x00xyz", 18));
    EXPECT_FALSE(p.CanShow());
    p.Clear();
    EXPECT_TRUE(p.IsEmpty());
}

TEST(Picture, UnsupportedFilesAreRefused)
{
    // A format outside the four above and empty data both throw instead of giving an empty
    // picture.
    EXPECT_THROW(TPicture::FromFileData("GIF89a......"), nvx::Exception);
    EXPECT_THROW(TPicture::FromFileData(QByteArray()), nvx::Exception);
    try {
        TPicture::LoadFromFile("/nonexistent/bild.jpg");
        ADD_FAILURE();
    } catch (const nvx::Exception& e) {
        // The message names the path that could not be read.
        EXPECT_EQ(e.message(), QString::fromUtf8("Die Datei /nonexistent/bild.jpg konnte nicht gelesen werden."));
    }
}

TEST(Picture, ScannedImageBecomesJpeg)
{
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The image is compressed once at quality 75 and kept as JPEG bytes.
    const TPicture p = TPicture::FromImageAsJpeg(img, 75);
    EXPECT_EQ(p.kind(), TPicture::pkJpeg);
    EXPECT_TRUE(p.FileData().startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(p.Image().size(), QSize(30, 20));
}

// Every reader of pictures decodes an A3 page scanned at 600 dpi in colour
// (Qt's own limit stopped at about 33 million pixels); the header gives the
// size without decoding; a JPEG without its end marker is known as cut short.
TEST(Picture, LargePicturesDecodeAndTruncatedOnesAreKnown)
{
    // 7016 × 9921 is 69,605,736 pixels, and the limit must admit at least that many.
    EXPECT_GE(TPicture::MaxPixels(), qint64(7016) * 9921);
    // allocationLimit counts megabytes: 69,605,736 pixels at four bytes each are 278,422,944
    // bytes, which integer division turns into 265.
    EXPECT_GE(QImageReader::allocationLimit(), 7016LL * 9921 * 4 / (1024 * 1024));

    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    const TPicture whole = TPicture::FromJpeg(jpeg);
    EXPECT_EQ(whole.PixelSize(), QSize(40, 30));
    EXPECT_FALSE(whole.IsTruncated());
    // Dropping the last ten bytes removes the end marker; the picture still decodes at full size
    // but is reported as truncated.
    const TPicture cut = TPicture::FromJpeg(jpeg.left(jpeg.size() - 10));
    EXPECT_TRUE(cut.IsTruncated());
    EXPECT_EQ(cut.Image().size(), QSize(40, 30));
    EXPECT_FALSE(TPicture::FromFileData(imageFile("PNG")).IsTruncated());
    // An empty holder reports an invalid size rather than zero by zero.
    EXPECT_EQ(TPicture().PixelSize(), QSize());
}
