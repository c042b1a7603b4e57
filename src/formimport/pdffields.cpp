/*
 * Reads the form widgets of PDF bytes with qpdf, and writes a copy of the PDF without them.
 * ReadPdfWidgets walks every page's widget annotations through the AcroForm helper and keeps
 * visible text fields and check boxes. It turns each rectangle from PDF user space into
 * millimetres on the page as displayed, through VisibleBox, PageRotation and ToPage.
 * WithoutWidgets drops the /Widget entries from each page's /Annots, removes /AcroForm and writes
 * the result to memory. Both wrap any std::exception into an nvx::Exception with the same German
 * message.
 */
#include "pdffields.h"

// qpdf without its old PointerHolder: std::shared_ptr throughout.
#define POINTERHOLDER_TRANSITION 4

#include "support/exception.h"

#include <QStringList>
#include <qpdf/Constants.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <exception>

namespace blw {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

// Swaps corners so that the smaller coordinate comes first: (10,50)-(5,20) becomes x 5..10, y
// 20..50, still with y pointing up. A non-finite corner gives an empty, invalid rectangle, which
// callers treat as having no area.
QRectF Normalised(const QPDFObjectHandle::Rectangle& r)
{
    const double values[] = {r.llx, r.lly, r.urx, r.ury};
    if (!std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); }))
        return {};
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                  QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

// The crop box as the page is shown: within the media box, like Poppler.
QRectF VisibleBox(QPDFPageObjectHelper& page)
{
    const QRectF media = Normalised(page.getMediaBox().getArrayAsRectangle());
    const QRectF crop = Normalised(page.getCropBox().getArrayAsRectangle());
    // A missing crop box, or one that misses the media box, falls back to the media box.
    const QRectF box = crop.isValid() ? crop.intersected(media) : media;
    return box.isValid() ? box : media;
}

// /Rotate as 0, 90, 180 or 270.
int PageRotation(QPDFPageObjectHelper& page)
{
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (!rotate.isInteger())
        return 0;
    // Brings any integer into 0..359: -90 becomes 270 and 450 becomes 90. Values that are not
    // multiples of 90 count as unturned.
    const long long degrees = ((rotate.getIntValue() % 360) + 360) % 360;
    return degrees % 90 == 0 ? int(degrees) : 0;
}

// A rectangle of PDF user space in millimetres from the top left corner of
// the page turned clockwise by rotation degrees.
QRectF ToPage(const QRectF& r, const QRectF& box, int rotation)
{
    const double w = box.width(), h = box.height();
    // From the top left corner of the unturned page, y downwards.
    const QRectF u(r.left() - box.left(), box.bottom() - r.bottom(), r.width(), r.height());
    QRectF turned;
    switch (rotation) {
    case 90:
        // For example, on a 595 × 842 pt page, u = (100, 50, 200, 20) turned 90° becomes (842 −
        // 70, 100, 20, 200), on a page that is now 842 wide.
        turned = QRectF(h - u.bottom(), u.left(), u.height(), u.width());
        break;
    case 180:
        turned = QRectF(w - u.right(), h - u.bottom(), u.width(), u.height());
        break;
    case 270:
        turned = QRectF(u.top(), w - u.right(), u.height(), u.width());
        break;
    default:
        turned = u;
    }
    // Converts points to mm only after turning, so the rotation works in the box's own units.
    return QRectF(turned.left() * kMmPerPoint, turned.top() * kMmPerPoint, turned.width() * kMmPerPoint,
                  turned.height() * kMmPerPoint);
}

void Load(QPDF& doc, const QByteArray& pdf)
{
    // Warnings are silenced, so that only thrown errors end the reading.
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("formular.pdf", pdf.constData(), size_t(pdf.size()));
}

nvx::Exception Unreadable(const std::exception& e)
{
    return nvx::Exception(QStringLiteral("Die Felder der PDF-Datei können nicht gelesen werden: %1")
                              .arg(QString::fromLocal8Bit(e.what())));
}

QString FromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace

void ParseDefaultAppearance(const QString& da, QString& fontName, double& fontSize)
{
    fontName.clear();
    fontSize = 0;
    const QStringList tokens = da.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Starts at 2 so that every Tf has a size and a name before it. For example, "/Helv 10 Tf 0 g"
    // gives Helv and 10, and "/Helv 0 Tf" gives size 0 (automatic). A name without "/" comes back
    // empty.
    for (qsizetype i = 2; i < tokens.size(); ++i) {
        if (tokens[i] != QLatin1String("Tf"))
            continue;
        bool ok = false;
        const double size = tokens[i - 1].toDouble(&ok);
        fontName = tokens[i - 2].startsWith(QLatin1Char('/')) ? tokens[i - 2].mid(1) : QString();
        // The last Tf counts; a size beyond reason counts as automatic.
        fontSize = ok && std::isfinite(size) && size > 0 && size <= 1000 ? size : 0;
    }
}

std::vector<TPdfPageWidgets> ReadPdfWidgets(const QByteArray& pdf)
{
    std::vector<TPdfPageWidgets> result;
    try {
        QPDF doc;
        Load(doc, pdf);
        QPDFAcroFormDocumentHelper acroForm(doc);
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
            // Each page gets an entry, even one without a valid box, so that index n − 1 stays
            // page n for AddPdfPages.
            TPdfPageWidgets& widgets = result.emplace_back();
            const QRectF box = VisibleBox(page);
            if (!box.isValid())
                continue;
            const int rotation = PageRotation(page);
            for (QPDFAnnotationObjectHelper& annot : acroForm.getWidgetAnnotationsForPage(page)) {
                if (annot.getFlags() & (an_hidden | an_no_view))
                    continue;
                QPDFFormFieldObjectHelper field = acroForm.getFieldForAnnotation(annot);
                TPdfWidget w;
                if (field.isText())
                    w.Kind = TPdfFieldKind::Text;
                else if (field.isCheckbox())
                    w.Kind = TPdfFieldKind::CheckBox;
                else
                    continue;
                // Clips to the visible box. The negated comparisons also reject NaN sizes, and a
                // widget entirely outside the page drops out here.
                const QRectF rect = Normalised(annot.getRect()).intersected(box);
                if (!(rect.width() > 0) || !(rect.height() > 0))
                    continue;
                w.Rect = ToPage(rect, box, rotation);
                w.Name = FromUtf8(field.getFullyQualifiedName());
                w.Quadding = std::clamp(field.getQuadding(), 0, 2);
                const int flags = field.getFlags();
                QPDFObjectHandle maxLen = field.getInheritableFieldValue("/MaxLen");
                if (maxLen.isInteger())
                    w.MaxLength = int(std::clamp<long long>(maxLen.getIntValue(), 0, 1000000));
                w.Multiline = (flags & ff_tx_multiline) != 0;
                w.Comb = w.Kind == TPdfFieldKind::Text && (flags & ff_tx_comb) && w.MaxLength > 0
                    && !(flags & (ff_tx_multiline | ff_tx_password | ff_tx_file_select));
                ParseDefaultAppearance(FromUtf8(field.getDefaultAppearance()), w.FontName, w.FontSize);
                widgets.push_back(std::move(w));
            }
        }
    } catch (const std::exception& e) {
        throw Unreadable(e);
    }
    return result;
}

QByteArray WithoutWidgets(const QByteArray& pdf)
{
    try {
        QPDF doc;
        Load(doc, pdf);
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(doc).getAllPages()) {
            QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
            if (!annots.isArray())
                continue;
            QPDFObjectHandle kept = QPDFObjectHandle::newArray();
            for (QPDFObjectHandle& annot : annots.aitems())
                if (!(annot.isDictionary() && annot.getKey("/Subtype").isNameAndEquals("/Widget")))
                    kept.appendItem(annot);
            page.getObjectHandle().replaceKey("/Annots", kept);
        }
        // Without the form, no viewer makes appearances for the fields either.
        doc.getRoot().removeKey("/AcroForm");
        QPDFWriter writer(doc);
        writer.setOutputMemory();
        // The copy is written without the source's encryption, so that Poppler can load it from
        // memory afterwards.
        writer.setPreserveEncryption(false);
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        // Copies the writer's buffer into the QByteArray before the writer goes out of scope.
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception& e) {
        throw Unreadable(e);
    }
}

} // namespace blw
