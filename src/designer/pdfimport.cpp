/*
 * Lists the pages of a PDF file as thumbnails and writes the first chosen page as a JPEG into a
 * temporary file. LoadPdf opens the document on the UI thread and fills the list with framed white
 * placeholders sized to each page's aspect ratio. It then starts a worker thread that opens the
 * same file again, renders each page at the thumbnail height and queues each picture back to
 * ShowThumbnail. StopRendering must run before a new load and on destruction, since the worker
 * captures this. btnOkClick finds the lowest-numbered selected page, renders it at 96 dpi through
 * ExportPageAsJpeg and accepts with m_fileName set.
 */
#include "pdfimport.h"
#include "support/dialogservice.h"
#include "support/exception.h"
#include "support/folders.h"
#include "support/nvxbitbtn.h"
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>
#include <poppler-qt6.h>

namespace {

// Every placeholder and rendered thumbnail is this many pixels high. The list's icon size uses it
// for both sides, so wide pages fit as well.
constexpr int kThumbHeight = 170;

QString ShortName(const QString& fileName)
{
    return QFileInfo(fileName).fileName();
}

// The picture of a page that is not rendered yet: white paper with a frame.
QPixmap Placeholder(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::lightGray);
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

// Scales the page's point size to the fixed height. For an A4 page of 595 x 842 points, 170 * 595
// / 842 = 120.1, rounded to 120, giving 120 x 170. A height of zero or less, including the empty
// QSizeF passed for a page that fails to load, falls back to 120 x 170. max(1, ...) keeps very
// tall pages at least one pixel wide.
QSize ThumbSize(const QSizeF& pagePoints)
{
    if (pagePoints.height() <= 0)
        return {120, kThumbHeight};
    const int w = std::max(1, int(std::lround(kThumbHeight * pagePoints.width() / pagePoints.height())));
    return {w, kThumbHeight};
}

// Applied both to the UI-thread document and to the worker's own copy, so thumbnails and the
// exported JPEG are rendered alike.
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
    // IconMode with LeftToRight flow and no wrapping puts the pages in one horizontal row, hence
    // the horizontal scroll bar is always on. ExtendedSelection allows several pages;
    // ChooseAndAddPdfPages reads them all.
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
        // Clearing the other selections makes the double-clicked page the only selected one, so
        // btnOkClick exports it rather than a lower-numbered page.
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
    StopRendering();
}

// Raises the flag the worker checks before each page and waits for it to finish. Then it resets
// the flag so the next worker starts unstopped. When no worker is running, the join is skipped.
void TfrmPdfImport::StopRendering()
{
    m_stop = true;
    if (m_renderer.joinable())
        m_renderer.join();
    m_stop = false;
}

// Throws nvx::Exception naming the file for an unreadable file, a password-locked file or one with
// no pages. Callers therefore always get a document with at least one page.
std::unique_ptr<Poppler::Document> TfrmPdfImport::OpenDocument(const QString& fileName)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(fileName);
    if (!doc)
        throw nvx::Exception(QStringLiteral("Die Datei %1 ist keine PDF-Datei oder sie ist beschädigt.").arg(ShortName(fileName)));
    if (doc->isLocked())
        throw nvx::Exception(QStringLiteral("Die PDF-Datei %1 ist durch ein Kennwort geschützt und kann nicht geöffnet werden.")
                                 .arg(ShortName(fileName)));
    if (doc->numPages() < 1)
        throw nvx::Exception(QStringLiteral("Die PDF-Datei %1 enthält keine Seite.").arg(ShortName(fileName)));
    SetHints(*doc);
    return doc;
}

void TfrmPdfImport::LoadPdf(const QString& fileName)
{
    // Joins any earlier worker before m_doc and the list are replaced, because that worker queues
    // thumbnails by row index into lvPages.
    StopRendering();
    // If OpenDocument throws, the earlier document, name and list stay as they were, though their
    // rendering has already been stopped.
    m_doc = OpenDocument(fileName);
    m_pdfName = fileName;
    m_rendered = 0;
    lvPages->clear();
    const int count = m_doc->numPages();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Poppler::Page> page = m_doc->page(i);
        // A page that fails to load still gets an item with the fallback size, so list row i
        // always matches page index i.
        const QSize size = ThumbSize(page ? page->pageSizeF() : QSizeF());
        auto* item = new QListWidgetItem(QIcon(Placeholder(size)), QStringLiteral("Seite %1").arg(i + 1));
        // Adds 16 pixels of width around the picture, and height for two text lines under it.
        item->setSizeHint(QSize(size.width() + 16, kThumbHeight + 2 * fontMetrics().height()));
        item->setTextAlignment(Qt::AlignHCenter);
        lvPages->addItem(item);
    }

    // The page pictures come from a document of their own in a thread of
    // their own: Poppler documents are not shared between threads.
    m_renderer = std::thread([this, fileName, count] {
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(fileName);
        if (!doc || doc->isLocked())
            return;
        SetHints(*doc);
        // m_stop is checked only before each page, so StopRendering waits for at most the page
        // being rendered.
        for (int i = 0; i < count && !m_stop; ++i) {
            std::unique_ptr<Poppler::Page> page = doc->page(i);
            if (!page)
                continue;
            const QSizeF pt = page->pageSizeF();
            // Chooses the resolution so the image is kThumbHeight pixels high. At 72 dpi one point
            // is one pixel, so an 842-point page renders at 72 * 170 / 842 ≈ 14.5 dpi, which gives
            // 170 pixels.
            const double dpi = pt.height() > 0 ? 72.0 * kThumbHeight / pt.height() : 72.0;
            const QImage image = page->renderToImage(dpi, dpi);
            // Queued into the dialog's thread, because list items may only be touched there. The
            // image is captured by value.
            QMetaObject::invokeMethod(this, [this, i, image] { ShowThumbnail(i, image); }, Qt::QueuedConnection);
        }
    });
}

void TfrmPdfImport::ShowThumbnail(int index, const QImage& image)
{
    // Skips rows that do not exist and null images. m_rendered counts only pictures actually
    // shown, and PageRendered fires once for each of them.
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
    // Pages are numbered from 1 here and rows from 0; numbers out of range give false.
    const QListWidgetItem* item = lvPages->item(page - 1);
    return item && item->isSelected();
}

void TfrmPdfImport::SelectPage(int page, bool selected)
{
    if (QListWidgetItem* item = lvPages->item(page - 1))
        item->setSelected(selected);
}

void TfrmPdfImport::ExportPageAsJpeg(Poppler::Document& doc, int index, double dpi, int quality, const QString& fileName)
{
    std::unique_ptr<Poppler::Page> page = doc.page(index);
    if (!page)
        throw nvx::Exception(QStringLiteral("Die Seite %1 der PDF-Datei fehlt.").arg(index + 1));
    // index is zero-based here. The image is converted to RGB32 because JPEG stores no alpha, and
    // the quality is clamped to 0..100. A null render or a failed write throws with the writer's
    // error text.
    const QImage image = page->renderToImage(dpi, dpi).convertToFormat(QImage::Format_RGB32);
    QImageWriter writer(fileName, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (image.isNull() || !writer.write(image))
        throw nvx::Exception(QStringLiteral("Die Seite konnte nicht als Bild gespeichert werden: %1").arg(writer.errorString()));
}

void TfrmPdfImport::btnOkClick()
{
    int page = 0;
    // Stops at the lowest-numbered selected page; further selected pages are not written here.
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
    // ChooseAndAddPdfPages deletes this file after Ok, since it reads the selection instead.
    const QString name = nvx::MakeTempFileName(QStringLiteral(".jpg"));
    // If the export throws, accept is not reached and m_fileName keeps its earlier value.
    ExportPageAsJpeg(*m_doc, page - 1, 96, m_quality, name);
    m_fileName = name;
    accept();
}
