#include "frxpdfpictures.h"
#include "frxreport.h"
#include "frxrender.h"
#include "jpeginfo.h"
#include <QIODevice>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace blw {

namespace {

// zlib's stream, as FlateDecode reads it (qCompress puts the length in
// front).
QByteArray deflated(const QByteArray& raw)
{
    QByteArray z = qCompress(raw);
    // Only the four-byte prefix goes; what remains begins with zlib's own header.
    z.remove(0, 4);
    return z;
}

// The rows of an image one after the other, without the padding QImage
// keeps at the end of each.
QByteArray packedRows(const QImage& image, int bytesPerPixel)
{
    // A row's bytes without padding: a width of 101 at 3 bytes is 303, while QImage pads each scan
    // line to a multiple of four, here 304.
    const auto row = qsizetype(image.width()) * bytesPerPixel;
    QByteArray out(row * image.height(), Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.data() + row * y, image.constScanLine(y), size_t(row));
    return out;
}

// A JPEG as it is, when a PDF reader shows it as Qt does: complete, and of
// a kind that DCTDecode takes.
bool asJpeg(const TPicture& picture, TfrxPdfPictures::TStream& s)
{
    // A truncated or non-JPEG picture returns false, and StandIn falls through to asPixels.
    if (picture.kind() != TPicture::pkJpeg || picture.IsTruncated())
        return false;
    const QByteArrayView file = picture.FileView();
    TJpegInfo info;
    // s is filled only after the header reads, so a false return leaves it untouched for asPixels.
    if (!ReadJpegInfo(file, info))
        return false;
    // The bytes stay where the picture keeps them: no megabytes copied.
    s.Source = picture;
    s.Data = QByteArray::fromRawData(file.constData(), file.size());
    s.Filter = "DCTDecode";
    // One component is grey, three RGB, and any other count is taken as CMYK.
    s.Space = info.Components == 1 ? "DeviceGray" : info.Components == 3 ? "DeviceRGB" : "DeviceCMYK";
    s.Width = info.Width;
    s.Height = info.Height;
    // placeStream turns this into a Decode array that inverts all four components.
    s.InvertedCmyk = info.InvertedCmyk;
    return true;
}

// Any other picture decoded as on screen and its pixels compressed without
// loss: grey or colour, and its transparency as a soft mask.
bool asPixels(const TPicture& picture, TfrxPdfPictures::TStream& s)
{
    const QImage image = DecodePicture(picture);
    if (image.isNull())
        return false;
    s.Filter = "FlateDecode";
    s.Width = image.width();
    s.Height = image.height();
    if (image.isGrayscale()) {
        s.Space = "DeviceGray";
        // One byte per grey pixel and three per colour pixel, matching the 8 bits per component
        // that describeImage declares.
        s.Data = deflated(packedRows(image.convertToFormat(QImage::Format_Grayscale8), 1));
    } else {
        s.Space = "DeviceRGB";
        s.Data = deflated(packedRows(image.convertToFormat(QImage::Format_RGB888), 3));
    }
    if (image.hasAlphaChannel()) {
        const QByteArray alpha = packedRows(image.convertToFormat(QImage::Format_Alpha8), 1);
        // A mask whose every byte is 0xFF is fully opaque, so no SMask is written.
        if (alpha.count(char(0xFF)) != alpha.size())
            s.Alpha = deflated(alpha);
    }
    return true;
}

// Hands qpdf the pictures' bytes when it writes their streams, so that
// they are not copied beforehand.
class TStreamBytes : public QPDFObjectHandle::StreamDataProvider {
public:
    // Keeps a pointer, not a copy: the QByteArray must stay alive until qpdf has written the
    // stream.
    void Add(QPDFObjGen object, const QByteArray& data) { m_data.emplace(object, &data); }
    // Place uses this to skip an image object already replaced, when pages share one picture.
    bool Has(QPDFObjGen object) const { return m_data.count(object) > 0; }

    void provideStreamData(QPDFObjGen const& object, Pipeline* pipeline) override
    {
        // at throws for an unregistered object; the exception reaches Place's catch as a
        // std::exception.
        const QByteArray* data = m_data.at(object);
        pipeline->write(reinterpret_cast<const unsigned char*>(data->constData()), size_t(data->size()));
        pipeline->finish();
    }

private:
    std::map<QPDFObjGen, const QByteArray*> m_data;
};

// Sends qpdf's output straight to the QIODevice; a short write throws, which stops writer.write.
class TDevicePipeline : public Pipeline {
public:
    explicit TDevicePipeline(QIODevice& device) : Pipeline("QIODevice", nullptr), m_device(device) { }

    void write(unsigned char const* data, size_t len) override
    {
        if (m_device.write(reinterpret_cast<const char*>(data), qint64(len)) != qint64(len))
            throw std::runtime_error(m_device.errorString().toStdString());
    }
    // Nothing is buffered here, so there is nothing to flush.
    void finish() override { }

private:
    QIODevice& m_device;
};

void describeImage(QPDFObjectHandle dict, int width, int height, const char* space)
{
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(std::string("/") + space));
}

void placeStream(QPDF& doc, QPDFObjectHandle image, const TfrxPdfPictures::TStream& s,
                 const std::shared_ptr<TStreamBytes>& bytes)
{
    QPDFObjectHandle dict = image.getDict();
    if (!dict.getKey("/Width").isInteger() || dict.getKey("/Width").getIntValue() != 1
        || !dict.getKey("/Height").isInteger() || dict.getKey("/Height").getIntValue() != 1)
        throw std::runtime_error("a page's image is not its background's stand-in");
    bytes->Add(image.getObjGen(), s.Data);
    // The filter names the encoding Data already has, and decode parameters are cleared.
    image.replaceStreamData(bytes, QPDFObjectHandle::newName("/" + s.Filter.toStdString()),
                            QPDFObjectHandle::newNull());
    // Keys left over from Qt's own pixel would contradict the new data, so they go whether present
    // or not.
    for (const char* key : {"/DecodeParms", "/Decode", "/SMask", "/Mask", "/ImageMask"})
        dict.removeKey(key);
    describeImage(dict, s.Width, s.Height, s.Space.constData());
    // Decode [1 0 1 0 1 0 1 0] flips each of the four components.
    if (s.InvertedCmyk) {
        QPDFObjectHandle decode = QPDFObjectHandle::newArray();
        for (int i = 0; i < 4; ++i) {
            decode.appendItem(QPDFObjectHandle::newInteger(1));
            decode.appendItem(QPDFObjectHandle::newInteger(0));
        }
        dict.replaceKey("/Decode", decode);
    }
    if (!s.Alpha.isEmpty()) {
        // The soft mask is a separate grey, deflated stream of the same width and height.
        QPDFObjectHandle mask = doc.newStream();
        bytes->Add(mask.getObjGen(), s.Alpha);
        mask.replaceStreamData(bytes, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        describeImage(mask.getDict(), s.Width, s.Height, "DeviceGray");
        dict.replaceKey("/SMask", mask);
    }
}

} // namespace

TfrxPdfPictures::TfrxPdfPictures() = default;
TfrxPdfPictures::~TfrxPdfPictures() = default;

QImage TfrxPdfPictures::StandIn(int pageIndex, const TPicture& picture)
{
    const QByteArray& data = picture.Data();
    std::optional<int> known;
    // Only stored pictures with the same byte count are compared; the pointer test matches shared
    // data without comparing bytes, and the equality test catches identical copies.
    for (auto it = m_bySize.constFind(data.size()); it != m_bySize.cend() && it.key() == data.size(); ++it)
        if (it->first.constData() == data.constData() || it->first == data) {
            known = it->second;
            break;
        }
    // -1 marks a picture that could not be encoded.
    int index = known.value_or(-1);
    if (!known) {
        TStream s;
        if (asJpeg(picture, s) || asPixels(picture, s)) {
            index = int(m_streams.size());
            m_streams.push_back(std::move(s));
            QImage standIn(1, 1, QImage::Format_RGB32);
            standIn.fill(qRgb(255, 0, 0));
            // m_standIns and m_streams grow together, so one index serves both.
            m_standIns.push_back(standIn);
        }
        // Failures are stored too, with -1, so such a picture is not decoded again.
        m_bySize.insert(data.size(), {data, index});
    }
    if (index < 0)
        return {};
    // Keyed by position in the written document; a second call for the same page replaces the
    // entry.
    m_pages[pageIndex] = index;
    return m_standIns[size_t(index)];
}

void TfrxPdfPictures::Place(const QByteArray& pdf, QIODevice& out) const
{
    // Without a picture to put in, Qt's document is the file: it is not
    // read and written again.
    if (m_pages.empty()) {
        if (out.write(pdf) != pdf.size())
            throw EfrxError(QStringLiteral("Die PDF-Datei konnte nicht geschrieben werden: %1").arg(out.errorString()));
        return;
    }
    try {
        QPDF doc;
        doc.setSuppressWarnings(true);
        doc.processMemoryFile("PDF", pdf.constData(), size_t(pdf.size()));
        auto provider = std::make_shared<TStreamBytes>();
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
        for (const auto& [pageIndex, index] : m_pages) {
            // Each recorded page must exist and hold exactly one image, or the whole placement
            // fails.
            if (pageIndex >= int(pages.size()))
                throw std::runtime_error("a page is missing");
            std::map<std::string, QPDFObjectHandle> images = QPDFPageObjectHelper(pages[size_t(pageIndex)]).getImages();
            if (images.size() != 1)
                throw std::runtime_error("a page's background was not found");
            // The map holds only this one entry, checked above.
            QPDFObjectHandle image = images.begin()->second;
            // A picture on several pages is one object: placed once.
            if (!provider->Has(image.getObjGen()))
                placeStream(doc, image, m_streams[size_t(index)], provider);
        }
        QPDFWriter writer(doc);
        TDevicePipeline pipeline(out);
        writer.setOutputPipeline(&pipeline);
        // Everything Qt wrote goes through as it is.
        writer.setCompressStreams(false);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.write();
    } catch (const std::exception& e) {
        // Errors from qpdf, the pipeline and the provider all end up as one EfrxError.
        throw EfrxError(QStringLiteral("Die Bilder konnten nicht in die PDF-Datei gesetzt werden: %1")
                            .arg(QString::fromLocal8Bit(e.what())));
    }
}

} // namespace blw
