#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

namespace blw {

// The background picture of a page. It keeps the stored value exactly as
// it was loaded or made: one length byte N, the format tag of N ASCII
// characters ("TJPEGImage", "TBitmap", "TPngImage", "TIcon", "TMetafile",
// ...) and the image's own data. Writing the definition again gives the
// same bytes, so a JPEG is never recompressed. JPEG, Windows bitmap, PNG and
// icon pictures are decoded for display on first use; a metafile, an
// unknown tag or data that does not decode keep their bytes but show no
// picture.
//
// A value type: copying copies the picture (the bytes are shared until one
// copy changes).
class TPicture {
public:
    enum Kind { pkNone, pkJpeg, pkBitmap, pkPng, pkIcon, pkMetafile, pkUnknown };

    TPicture() = default;

    // A JPEG file (JFIF), kept as it is.
    static TPicture FromJpeg(const QByteArray& jpegFile);
    // A Windows bitmap file (with its file header), kept as it is.
    static TPicture FromBitmap(const QByteArray& bmpFile);
    // An image file of any kind that can be shown, recognised by its first
    // bytes: JPEG, BMP, PNG, icon. Throws nvx::Exception for anything else.
    static TPicture FromFileData(const QByteArray& fileData);
    // Reads a picture file. Throws nvx::Exception when it cannot be read or
    // is of no supported kind.
    static TPicture LoadFromFile(const QString& fileName);
    // Compresses an image as JPEG at the given quality (0..100).
    static TPicture FromImageAsJpeg(const QImage& image, int quality);

    // The most pixels (width × height) a picture may have and still be
    // decoded for display: the image reader's allocation limit at 4 bytes a
    // pixel. The program raises that limit (in picture.cpp, for every
    // reader of pictures) so that an A3 page scanned at 600 dpi in colour
    // is shown and printed.
    static qint64 MaxPixels();

    bool IsEmpty() const { return m_data.isEmpty(); }
    void Clear();

    // The stored value (what Picture.Data holds): length byte, tag, data.
    const QByteArray& Data() const { return m_data; }
    // Takes a stored value as it is; it is not checked or decoded here.
    void SetData(const QByteArray& data);

    // The format tag, empty when the value holds none.
    QByteArray FormatTag() const;
    Kind kind() const;
    // The image file inside the value (for JPEG and bitmap without the
    // 4-byte length in front); empty when the value holds no image file.
    QByteArray FileData() const;
    // The same without copying it: it lies inside Data(), valid as long as
    // this value (or a copy of it) is unchanged.
    QByteArrayView FileView() const;

    // The decoded picture for display; a null image when there is nothing
    // to show.
    QImage Image() const;
    bool CanShow() const { return !Image().isNull(); }
    // Whether Image() holds its decoded picture now.
    bool IsDecoded() const { return m_decoded; }
    // Decodes the picture without keeping it; safe on a copy in another
    // thread, for decoding ahead.
    QImage DecodeImage() const;
    // Keeps image, decoded from this picture's bytes elsewhere, as Image().
    void AdoptImage(const QImage& image) const;
    // Lets go of the decoded picture (a scanned page holds tens of
    // megabytes); the next Image() decodes it again.
    void ReleaseImage() const;
    // A copy that shares the bytes but not the decoded picture.
    TPicture Undecoded() const;
    // The size in pixels as the image file's header gives it, without
    // decoding; an empty size when there is no image file.
    QSize PixelSize() const;
    // A JPEG whose data ends before its end marker (a download or copy cut
    // short): it decodes, with the missing part grey.
    bool IsTruncated() const;

    bool operator==(const TPicture& other) const
    {
        // Copies share their bytes: no need to compare a scanned page's megabytes.
        return (m_data.constData() == other.m_data.constData() && m_data.size() == other.m_data.size())
            || m_data == other.m_data;
    }

private:
    static TPicture Make(const QByteArray& tag, const QByteArray& payload);

    QByteArray m_data;
    mutable QImage m_image;
    mutable bool m_decoded = false;
};

} // namespace blw
