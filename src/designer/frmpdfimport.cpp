/*
 * Lets the user pick one page of a PDF file and hands it over as a JPEG file. LoadPdf fills a
 * horizontal strip with one placeholder item per page at once. A background thread then opens the
 * same file a second time, renders each page to a thumbnail and queues it to the GUI thread, where
 * ShowThumbnail puts it into the item of the same index. StopRendering runs before each new load
 * and on destruction, so at most one renderer thread exists and none outlives the dialog. On Ok,
 * the first selected page is rendered from the GUI thread's document and written to a temporary
 * file whose name FileName returns.
 */
#include "frmpdfimport.h"
#include "formimport/pdfform.h"
#include "model/picture.h"
#include "support/dialogservice.h"
#include "support/exception.h"
#include "support/folders.h"
#include "support/widgets/nvxbitbtn.h"
#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <poppler-qt6.h>

namespace {

// Page pictures of the strip fit into kThumbHeight × kThumbMaxWidth
// pixels, whatever the page's proportions.
constexpr int kThumbHeight = 170;
// Twice the height, so a landscape page up to twice as wide as high keeps the full height; wider
// pages are scaled to this width instead.
constexpr int kThumbMaxWidth = 2 * kThumbHeight;

// The picture of a page that is not rendered yet: white paper with a frame.
QPixmap Placeholder(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::lightGray);
    // Shrinking the rectangle by one pixel keeps the pen's right and bottom edges inside the
    // pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

// Scales by the smaller of the two factors, so the page fits the box and keeps its proportions. An
// A4 page of 595 × 842 points gets min(170/842, 340/595) ≈ 0.2019, giving 120 × 170; lying, it
// gives 241 × 170; a 2000 × 100 strip gives 340 × 17. The clamp keeps each side between 1 and
// kThumbMaxWidth. A page without a positive size, such as the empty size of a missing page, gets
// 120 × 170.
QSize ThumbSize(const QSizeF& pagePoints)
{
    if (!(pagePoints.width() > 0) || !(pagePoints.height() > 0))
        return {120, kThumbHeight};
    const double scale = std::min(kThumbHeight / pagePoints.height(), kThumbMaxWidth / pagePoints.width());
    auto side = [scale](double points) { return std::clamp(int(std::lround(points * scale)), 1, kThumbMaxWidth); };
    return {side(pagePoints.width()), side(pagePoints.height())};
}

// The page's picture in the strip: exactly the thumbnail's size.
QImage RenderThumbnail(Poppler::Page& page)
{
    const QSizeF pt = page.pageSizeF();
    const QSize size = ThumbSize(pt);
    if (!(pt.width() > 0) || !(pt.height() > 0))
        return {};
    // A point is 1/72 inch, so 72 × pixels / points is the resolution that renders the page at
    // exactly the thumbnail's size, about 14.5 dpi for A4. The crop then takes that size from the
    // page's corner.
    return page.renderToImage(72.0 * size.width() / pt.width(), 72.0 * size.height() / pt.height(), 0, 0, size.width(),
                              size.height());
}

void SetHints(Poppler::Document& doc)
{
    doc.setRenderHint(Poppler::Document::Antialiasing);
    doc.setRenderHint(Poppler::Document::TextAntialiasing);
}

} // namespace

TfrmPdfImport::TfrmPdfImport(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Pdf-Seite laden"));
    setSizeGripEnabled(true);
    resize(641, 284);

    lvPages = new QListWidget;
    lvPages->setViewMode(QListView::IconMode);
    lvPages->setFlow(QListView::LeftToRight);
    lvPages->setWrapping(false);
    lvPages->setMovement(QListView::Static);
    lvPages->setResizeMode(QListView::Adjust);
    lvPages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvPages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lvPages->setIconSize(QSize(kThumbHeight, kThumbHeight));
    lvPages->setSpacing(8);
    lvPages->setUniformItemSizes(false);
    // A double click takes the page at once.
    connect(lvPages, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Clearing first makes the clicked page the only selected one, so btnOkClick, which takes
        // the lowest-numbered selected page, takes this one.
        lvPages->clearSelection();
        item->setSelected(true);
        btnOkClick();
    });

    pnlBtns = new QWidget;
    pnlBtns->setMinimumHeight(44);
    btnOk = new nvx::TNVXBitBtn(nvx::TButtonType::btnUebernehmen, QStringLiteral("Ok"));
    btnCancel = new nvx::TNVXBitBtn(nvx::TButtonType::btnAbbrechen, QStringLiteral("Abbrechen"));
    btnOk->setDefault(true);
    auto* buttons = new QHBoxLayout(pnlBtns);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    connect(btnOk, &QPushButton::clicked, this, &TfrmPdfImport::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvPages, 1);
    layout->addWidget(pnlBtns);
}

TfrmPdfImport::~TfrmPdfImport()
{
    // Joins the renderer thread, which uses this dialog, before the members it works on are
    // destroyed.
    StopRendering();
}

void TfrmPdfImport::StopRendering()
{
    // The renderer checks the flag only between pages, so join waits for the page being rendered.
    m_stop = true;
    if (m_renderer.joinable())
        m_renderer.join();
    // Reset so that the next renderer thread does not stop before its first page.
    m_stop = false;
}

std::unique_ptr<Poppler::Document> TfrmPdfImport::OpenDocument(const QString& fileName)
{
    return blw::OpenPdfDocument(fileName);
}

void TfrmPdfImport::LoadPdf(const QString& fileName)
{
    StopRendering();
    m_doc = OpenDocument(fileName);
    m_pdfName = fileName;
    m_rendered = 0;
    lvPages->clear();
    const int count = m_doc->numPages();
    // Pages of one size share one placeholder.
    QSize placeholderSize;
    QIcon placeholder;
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Poppler::Page> page = m_doc->page(i);
        const QSize size = ThumbSize(page ? page->pageSizeF() : QSizeF());
        // A new pixmap is made only when the size differs from the previous page's, so a run of
        // equal pages shares one icon.
        if (size != placeholderSize) {
            placeholderSize = size;
            placeholder = QIcon(Placeholder(size));
        }
        auto* item = new QListWidgetItem(placeholder, QStringLiteral("Seite %1").arg(i + 1));
        // This page's thumbnail width plus margin, and one fixed height for the picture and two
        // lines of caption.
        item->setSizeHint(QSize(size.width() + 16, kThumbHeight + 2 * fontMetrics().height()));
        item->setTextAlignment(Qt::AlignHCenter);
        lvPages->addItem(item);
    }

    // The page pictures come from a document of their own in a thread of
    // their own: Poppler documents are not shared between threads.
    m_renderer = std::thread([this, fileName, count] {
        // The page count comes from the GUI thread's document. A file that fails to load or is
        // locked here leaves only the placeholders.
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(fileName);
        if (!doc || doc->isLocked())
            return;
        SetHints(*doc);
        for (int i = 0; i < count && !m_stop; ++i) {
            std::unique_ptr<Poppler::Page> page = doc->page(i);
            if (!page)
                continue;
            const QImage image = RenderThumbnail(*page);
            // The image is copied into a call queued to the GUI thread, the only thread that
            // touches the list; with this as context, calls still queued when the dialog is
            // destroyed are dropped.
            QMetaObject::invokeMethod(
                this, [this, i, image] { ShowThumbnail(i, image); }, Qt::QueuedConnection);
        }
    });
}

void TfrmPdfImport::ShowThumbnail(int index, const QImage& image)
{
    // An index without an item or an empty image leaves the placeholder and is not counted in
    // m_rendered.
    if (QListWidgetItem* item = lvPages->item(index); item && !image.isNull()) {
        item->setIcon(QIcon(QPixmap::fromImage(image)));
        ++m_rendered;
        emit PageRendered(index);
    }
}

int TfrmPdfImport::PageCount() const
{
    return m_doc ? m_doc->numPages() : 0;
}

bool TfrmPdfImport::IsPageSelected(int page) const
{
    // Page numbers start at 1 and rows at 0; a number out of range finds no item and gives false.
    const QListWidgetItem* item = lvPages->item(page - 1);
    return item && item->isSelected();
}

void TfrmPdfImport::SelectPage(int page, bool selected)
{
    if (QListWidgetItem* item = lvPages->item(page - 1))
        item->setSelected(selected);
}

QSize TfrmPdfImport::PagePixels(const QSizeF& pagePoints, double dpi)
{
    return blw::PdfPagePixels(pagePoints, dpi);
}

QByteArray TfrmPdfImport::RenderPageAsJpeg(Poppler::Document& doc, int index, double dpi, int quality)
{
    return blw::RenderPdfPageAsJpeg(doc, index, dpi, quality);
}

void TfrmPdfImport::btnOkClick()
{
    int page = 0;
    // Takes the lowest-numbered selected page; 0 means none is selected.
    for (int i = 1; i <= PageCount(); ++i) {
        if (IsPageSelected(i)) {
            page = i;
            break;
        }
    }
    if (page == 0) {
        nvx::DialogService::showMessage(nvx::TMsgDlgType::mtCustom, nvx::StandardCaption(nvx::TMsgDlgType::mtCustom),
                                        QStringLiteral("Keine Seite ausgewählt"), {nvx::TMsgDlgBtn::mbOK},
                                        nvx::TMsgDlgBtn::mbOK);
        return;
    }
    // Renders at 96 dpi from the dialog's own document, independent of the thumbnail's resolution.
    const QByteArray jpeg = RenderPageAsJpeg(*m_doc, page - 1, 96, m_quality);
    // Written through the handle of the file just made: nothing another
    // user placed in the temporary folder is ever written to.
    const std::unique_ptr<QTemporaryFile> file = nvx::CreateTempFile(QStringLiteral(".jpg"));
    // A short write or a failed flush removes the partial file before throwing.
    if (file->write(jpeg) != jpeg.size() || !file->flush()) {
        file->remove();
        throw nvx::Exception(
            QStringLiteral("Die Seite konnte nicht als Bild gespeichert werden: %1").arg(file->errorString()));
    }
    file->close();
    m_fileName = file->fileName();
    accept();
}
