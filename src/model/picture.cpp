#include "model/picture.h"
#include "support/exception.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

namespace blw {

namespace {

// Pictures are decoded up to this many megabytes. An A3 page scanned at 600
// dpi in colour is 7016 × 9921 pixels, 266 MB at 4 bytes a pixel; Qt's own
// limit of 128 MB refused an A4 page. A limit set by the user in the
// environment (QT_IMAGEIO_MAXALLOC) stays in force.
constexpr int kDecodeLimitMegabytes = 512;
[[maybe_unused]] const bool g_decodeLimitRaised = [] {
    if (QImageReader::allocationLimit() < kDecodeLimitMegabytes && qEnvironmentVariableIsEmpty("QT_IMAGEIO_MAXALLOC"))
        QImageReader::setAllocationLimit(kDecodeLimitMegabytes);
    return true;
}();

const QByteArray kJpegTag = QByteArrayLiteral("TJPEGImage");
const QByteArray kBitmapTag = QByteArrayLiteral("TBitmap");
const QByteArray kPngTag = QByteArrayLiteral("TPngImage");
const QByteArray kIconTag = QByteArrayLiteral("TIcon");

bool startsWith(QByteArrayView data, const char* magic, int size)
{
    return data.size() >= size && memcmp(data.constData(), magic, size_t(size)) == 0;
}

bool isJpeg(QByteArrayView d)
{
    return startsWith(d, "\xFF\xD8\xFF", 3);
}
bool isBmp(QByteArrayView d)
{
    return startsWith(d, "BM", 2);
}
bool isPng(QByteArrayView d)
{
    return startsWith(d, "\x89PNG\r\n\x1A\n", 8);
}
bool isIcon(QByteArrayView d)
{
    return startsWith(d, "\x00\x00\x01\x00", 4);
}

QByteArray lengthPrefixed(const QByteArray& file)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(file.size()), out.data());
    return out + file;
}

// The file behind a 4-byte little-endian length; a length that runs past
// the end takes what is there.
QByteArrayView afterLength(QByteArrayView payload)
{
    if (payload.size() < 4)
        return {};
    const quint64 length = qFromLittleEndian<quint32>(payload.constData());
    const qsizetype available = payload.size() - 4;
    return payload.sliced(4, qsizetype(qMin<quint64>(length, quint64(available))));
}

// PNG and icon data are the file itself; a file behind a length is
// accepted as well.
QByteArrayView rawOrLengthPrefixed(QByteArrayView payload, bool (*magic)(QByteArrayView))
{
    if (magic(payload))
        return payload;
    const QByteArrayView inner = afterLength(payload);
    return magic(inner) ? inner : payload;
}

} // namespace

TPicture TPicture::Make(const QByteArray& tag, const QByteArray& payload)
{
    TPicture p;
    p.m_data.reserve(1 + tag.size() + payload.size());
    p.m_data.append(char(tag.size()));
    p.m_data.append(tag);
    p.m_data.append(payload);
    return p;
}

TPicture TPicture::FromJpeg(const QByteArray& jpegFile)
{
    return Make(kJpegTag, lengthPrefixed(jpegFile));
}

TPicture TPicture::FromBitmap(const QByteArray& bmpFile)
{
    return Make(kBitmapTag, lengthPrefixed(bmpFile));
}

TPicture TPicture::FromFileData(const QByteArray& fileData)
{
    if (isJpeg(fileData))
        return FromJpeg(fileData);
    if (isBmp(fileData))
        return FromBitmap(fileData);
    if (isPng(fileData))
        return Make(kPngTag, fileData);
    if (isIcon(fileData))
        return Make(kIconTag, fileData);
    throw nvx::Exception(QStringLiteral("Das Bildformat wird nicht unterstützt."));
}

TPicture TPicture::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw nvx::Exception(QStringLiteral("Die Datei %1 konnte nicht gelesen werden.").arg(fileName));
    const QByteArray bytes = file.readAll();
    try {
        return FromFileData(bytes);
    } catch (const nvx::Exception&) {
        throw nvx::Exception(
            QStringLiteral("Die Datei %1 enthält kein Bild in einem unterstützten Format (JPEG, BMP, PNG, ICO).")
                .arg(QFileInfo(fileName).fileName()));
    }
}

TPicture TPicture::FromImageAsJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(qBound(0, quality, 100));
    if (!writer.write(image))
        throw nvx::Exception(
            QStringLiteral("Das Bild konnte nicht als JPEG gespeichert werden: %1").arg(writer.errorString()));
    return FromJpeg(bytes);
}

qint64 TPicture::MaxPixels()
{
    const qint64 megabytes = QImageReader::allocationLimit();
    // Without a limit, QImage's own: no more than 2^31 bytes.
    return (megabytes > 0 ? megabytes * 1024 * 1024 : qint64(1) << 31) / 4;
}

void TPicture::Clear()
{
    SetData(QByteArray());
}

void TPicture::SetData(const QByteArray& data)
{
    m_data = data;
    m_image = QImage();
    m_decoded = false;
}

QByteArray TPicture::FormatTag() const
{
    if (m_data.isEmpty())
        return {};
    const int n = quint8(m_data.at(0));
    if (1 + n > m_data.size())
        return {};
    return m_data.mid(1, n);
}

TPicture::Kind TPicture::kind() const
{
    if (m_data.isEmpty())
        return pkNone;
    const int n = quint8(m_data.at(0));
    if (1 + n > m_data.size())
        return pkUnknown;
    if (n == 0)
        return pkNone; // a stored picture without a graphic
    const QByteArray tag = FormatTag();
    auto is = [&tag](const char* name) { return tag.compare(name, Qt::CaseInsensitive) == 0; };
    if (is("TJPEGImage"))
        return pkJpeg;
    if (is("TBitmap"))
        return pkBitmap;
    if (is("TPngImage") || is("TPNGObject") || is("TPNGGraphic"))
        return pkPng;
    if (is("TIcon"))
        return pkIcon;
    if (is("TMetafile"))
        return pkMetafile;
    return pkUnknown;
}

QByteArray TPicture::FileData() const
{
    return FileView().toByteArray();
}

QByteArrayView TPicture::FileView() const
{
    const Kind k = kind();
    if (k == pkNone || k == pkUnknown)
        return {};
    const QByteArrayView payload = QByteArrayView(m_data).sliced(1 + quint8(m_data.at(0)));
    switch (k) {
    case pkJpeg:
    case pkBitmap:
        return afterLength(payload);
    case pkPng:
        return rawOrLengthPrefixed(payload, isPng);
    case pkIcon:
        return rawOrLengthPrefixed(payload, isIcon);
    default:
        return payload;
    }
}

QSize TPicture::PixelSize() const
{
    QByteArray file = FileData();
    QBuffer buffer(&file);
    if (file.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return size.isValid() ? size : QSize();
}

bool TPicture::IsTruncated() const
{
    if (kind() != pkJpeg)
        return false;
    // The end marker must follow the last scan: inside a scan's data every
    // 0xFF byte is escaped, and a thumbnail's own end marker lies before it.
    const QByteArrayView file = FileView();
    // A file that ends with the end marker is complete when it has a scan
    // at all: found near the start, without reading megabytes backwards.
    if (file.endsWith(QByteArrayLiteral("\xFF\xD9")))
        return !file.contains(QByteArrayLiteral("\xFF\xDA"));
    const qsizetype scan = file.lastIndexOf(QByteArrayLiteral("\xFF\xDA"));
    return scan < 0 || file.indexOf(QByteArrayLiteral("\xFF\xD9"), scan + 2) < 0;
}

QImage TPicture::Image() const
{
    if (m_decoded)
        return m_image;
    m_decoded = true;
    m_image = DecodeImage();
    return m_image;
}

QImage TPicture::DecodeImage() const
{
    const char* format = nullptr;
    switch (kind()) {
    case pkJpeg:
        format = "JPG";
        break;
    case pkBitmap:
        format = "BMP";
        break;
    case pkPng:
        format = "PNG";
        break;
    case pkIcon:
        format = "ICO";
        break;
    default:
        return {};
    }
    const QByteArray file = FileData();
    return file.isEmpty() ? QImage() : QImage::fromData(file, format);
}

void TPicture::AdoptImage(const QImage& image) const
{
    m_image = image;
    m_decoded = true;
}

void TPicture::ReleaseImage() const
{
    m_image = QImage();
    m_decoded = false;
}

TPicture TPicture::Undecoded() const
{
    TPicture copy;
    copy.m_data = m_data;
    return copy;
}

} // namespace blw
