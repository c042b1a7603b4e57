/*
 * A preview dialog for a prepared report. TfrxPreviewForm holds the toolbar, the current page
 * index, the zoom and the search state. TfrxPreviewPage sits in a scroll area, reads that state
 * through the form, and draws the current page from an image cached for the screen. A change of
 * page or zoom calls invalidate, which drops the cache and resizes the widget, so the next paint
 * renders again. Search walks the prepared texts page by page and marks the hit; ShowReport
 * prepares the report and shows the dialog maximised.
 */
#include "frxpreview.h"
#include "frxprint.h"
#include "report/frxrender.h"
#include "support/filefolders.h"
#include "support/widgets/application.h"
#include "support/dialogservice.h"
#include "support/messages.h"
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace blw {

namespace {
// The zoom is a factor, so this range is 10% to 1000%; SetZoom clamps to it.
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 10.0;
constexpr int kViewMargin = 10; // pixels around the page in the view
} // namespace

// The page area: the current page at the current zoom, drawn from a cached
// image, with the found text marked.
class TfrxPreviewPage : public QWidget {
public:
    TfrxPreviewPage(TfrxPreviewForm* form, const TfrxReport& report) : QWidget(nullptr), m_form(form), m_report(report)
    {
        // paintEvent fills every pixel, background first, so Qt need not clear the widget
        // beforehand.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void invalidate()
    {
        // A null image makes image() render again. The scroll area sizes the widget by sizeHint,
        // so geometry is refreshed after a page or zoom change.
        m_cache = QImage();
        updateGeometry();
        adjustSize();
        update();
    }

    QSize sizeHint() const override
    {
        const TfrxPreparedPage* page = current();
        if (!page)
            return {200, 200};
        // Units times scale gives pixels: A4 is 210 × 3.77953 ≈ 793.7 units wide, which at scale 1
        // makes 794 pixels plus 20 for the margins.
        const QSizeF s = page->PaperSizeUnits() * scale();
        return QSize(int(std::ceil(s.width())) + 2 * kViewMargin, int(std::ceil(s.height())) + 2 * kViewMargin);
    }

    // Pixels per report unit: 1 at zoom 1 on a 96 dpi screen, 1.5 on a 144 dpi screen.
    double scale() const { return m_form->Zoom() * logicalDpiX() / frUnitsPerInch; }

    const TfrxPreparedPage* current() const;

    QImage image() const
    {
        const TfrxPreparedPage* page = current();
        if (!page)
            return {};
        // The image is rendered again when the page or the scale changed; mutable members let the
        // const image() fill the cache.
        if (m_cache.isNull() || m_cachePage != m_form->CurrentPage() || m_cacheScale != scale()) {
            m_cache = RenderPageImage(*page, scale(), TfrxTarget::Screen);
            m_cachePage = m_form->CurrentPage();
            m_cacheScale = scale();
        }
        return m_cache;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        const QImage img = image();
        if (img.isNull())
            return;
        p.drawImage(kViewMargin, kViewMargin, img);
        p.setPen(Qt::black);
        p.drawRect(QRect(kViewMargin - 1, kViewMargin - 1, img.width() + 1, img.height() + 1));
        // The mark is drawn only while the hit lies on the shown page, scaled like the image and
        // offset by the margin.
        if (m_form->FoundPage() == m_form->CurrentPage() && m_form->FoundText() >= 0) {
            const QRectF b = current()->Texts.at(m_form->FoundText()).Bounds;
            const double s = scale();
            p.fillRect(QRectF(kViewMargin + b.left() * s, kViewMargin + b.top() * s, b.width() * s, b.height() * s),
                       QColor(255, 200, 0, 90));
        }
    }

private:
    TfrxPreviewForm* m_form;
    const TfrxReport& m_report;
    mutable QImage m_cache;
    mutable int m_cachePage = -1;
    mutable double m_cacheScale = 0;
};

const TfrxPreparedPage* TfrxPreviewPage::current() const
{
    const int i = m_form->CurrentPage();
    // -1 stands for no page, which the form sets when there are no prepared pages.
    return i >= 0 ? &m_report.PreparedPages().at(i) : nullptr;
}

TfrxPreviewForm::TfrxPreviewForm(TfrxReport& report, QWidget* parent) : QDialog(parent), m_report(report)
{
    setWindowTitle(report.ReportName.isEmpty() ? QStringLiteral("Vorschau")
                                               : QStringLiteral("Vorschau - %1").arg(report.ReportName));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    resize(900, 700);
    buildControls();
    // Every page and zoom method checks for -1 before indexing the prepared pages.
    m_page = PageCount() > 0 ? 0 : -1;
    m_view->invalidate();
    showZoom();
    updateControls();
}

TfrxPreviewForm::~TfrxPreviewForm() = default;

void TfrxPreviewForm::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tbPreview = new QToolBar(this);
    tbPreview->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    layout->addWidget(tbPreview);

    actPrint = tbPreview->addAction(QStringLiteral("Drucken..."), this, &TfrxPreviewForm::PrintReport);
    tbPreview->widgetForAction(actPrint)->setProperty("toolButtonStyle", Qt::ToolButtonTextOnly);
    actPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    actExport = tbPreview->addAction(QStringLiteral("PDF exportieren..."), this, &TfrxPreviewForm::ExportPDF);
    tbPreview->widgetForAction(actExport)->setProperty("toolButtonStyle", Qt::ToolButtonTextOnly);
    tbPreview->addSeparator();

    // Each step is a factor of 1.25, so zooming out and then in returns to the start: 1 → 0.8 → 1.
    actZoomOut = tbPreview->addAction(QStringLiteral("−"), this, [this] { SetZoom(m_zoom / 1.25); });
    actZoomOut->setToolTip(QStringLiteral("Verkleinern (Strg+-)"));
    tbPreview->widgetForAction(actZoomOut)->setProperty("toolButtonStyle", Qt::ToolButtonTextOnly);
    actZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    cobxZoom = new QComboBox(this);
    cobxZoom->setEditable(true);
    cobxZoom->addItems({"25%", "50%", "75%", "100%", "150%", "200%", "400%", "Seitenbreite", "Ganze Seite"});
    cobxZoom->setInsertPolicy(QComboBox::NoInsert);
    cobxZoom->setMinimumContentsLength(10);
    cobxZoom->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cobxZoom->setToolTip(QStringLiteral("Zoom"));
    tbPreview->addWidget(cobxZoom);
    // textActivated covers picking from the list and editingFinished covers a typed entry; both go
    // through zoomTextChanged.
    connect(cobxZoom, &QComboBox::textActivated, this, &TfrxPreviewForm::zoomTextChanged);
    connect(cobxZoom->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { zoomTextChanged(cobxZoom->currentText()); });
    actZoomIn = tbPreview->addAction(QStringLiteral("+"), this, [this] { SetZoom(m_zoom * 1.25); });
    actZoomIn->setToolTip(QStringLiteral("Vergrößern (Strg++)"));
    tbPreview->widgetForAction(actZoomIn)->setProperty("toolButtonStyle", Qt::ToolButtonTextOnly);
    actZoomIn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    tbPreview->addSeparator();

    actFirst = tbPreview->addAction(icon(QStyle::SP_MediaSkipBackward), QStringLiteral("Erste Seite"), this,
                                    &TfrxPreviewForm::FirstPage);
    actFirst->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    actPrior = tbPreview->addAction(icon(QStyle::SP_MediaSeekBackward), QStringLiteral("Vorige Seite"), this,
                                    &TfrxPreviewForm::PriorPage);
    actPrior->setShortcut(QKeySequence(Qt::Key_PageUp));
    edtPage = new QSpinBox(this);
    // With keyboard tracking off, valueChanged fires on Enter or on losing focus, not on each
    // digit typed.
    edtPage->setKeyboardTracking(false);
    tbPreview->addWidget(edtPage);
    connect(edtPage, &QSpinBox::valueChanged, this, [this](int v) {
        // updateControls sets the value itself; m_updating keeps that from calling back into
        // SetCurrentPage.
        if (!m_updating)
            SetCurrentPage(v - 1);
    });
    lblPageCount = new QLabel(this);
    tbPreview->addWidget(lblPageCount);
    actNext = tbPreview->addAction(icon(QStyle::SP_MediaSeekForward), QStringLiteral("Nächste Seite"), this,
                                   &TfrxPreviewForm::NextPage);
    actNext->setShortcut(QKeySequence(Qt::Key_PageDown));
    actLast = tbPreview->addAction(icon(QStyle::SP_MediaSkipForward), QStringLiteral("Letzte Seite"), this,
                                   &TfrxPreviewForm::LastPage);
    actLast->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    tbPreview->addSeparator();

    edtFind = new QLineEdit(this);
    edtFind->setPlaceholderText(QStringLiteral("Suchen"));
    edtFind->setClearButtonEnabled(true);
    edtFind->setMinimumWidth(160);
    edtFind->setToolTip(QStringLiteral("Text suchen (Strg+F, Weitersuchen mit F3)"));
    tbPreview->addWidget(edtFind);
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { Find(edtFind->text()); });
    actFind = tbPreview->addAction(icon(QStyle::SP_FileDialogContentsView), QStringLiteral("Suchen"), this, [this] {
        // The first Ctrl+F moves focus into the field; pressing it again with text there searches.
        if (edtFind->text().isEmpty() || !edtFind->hasFocus())
            edtFind->setFocus();
        else
            Find(edtFind->text());
    });
    actFind->setShortcut(QKeySequence::Find);
    actFindNext = tbPreview->addAction(icon(QStyle::SP_ArrowDown), QStringLiteral("Weitersuchen"), this,
                                       &TfrxPreviewForm::FindNext);
    actFindNext->setShortcut(QKeySequence(Qt::Key_F3));
    tbPreview->addSeparator();
    actClose = tbPreview->addAction(QStringLiteral("Schließen"), this, &QDialog::reject);
    tbPreview->widgetForAction(actClose)->setProperty("toolButtonStyle", Qt::ToolButtonTextOnly);

    sbPages = new QScrollArea(this);
    sbPages->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    sbPages->setBackgroundRole(QPalette::Dark);
    m_view = new TfrxPreviewPage(this, m_report);
    sbPages->setWidget(m_view);
    // The view keeps the size from its sizeHint, so the scroll area scrolls instead of squeezing
    // it.
    sbPages->setWidgetResizable(false);
    layout->addWidget(sbPages, 1);
}

int TfrxPreviewForm::PageCount() const
{
    return int(m_report.PreparedPages().size());
}

void TfrxPreviewForm::SetZoom(double zoom)
{
    // A non-finite factor, e.g. from dividing by a paper width of 0 when fitting, leaves the zoom
    // unchanged.
    if (!std::isfinite(zoom))
        return;
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom != m_zoom) {
        m_zoom = zoom;
        m_view->invalidate();
    }
    // Runs even without a change, so the box shows the clamped value instead of the typed one:
    // "2000%" shows as "1000%".
    showZoom();
}

void TfrxPreviewForm::ZoomToPageWidth()
{
    if (m_page < 0)
        return;
    const double avail = sbPages->viewport()->width() - 2 * kViewMargin;
    // The paper's width in pixels at zoom 1; the zoom becomes the ratio of the viewport's free
    // width to it.
    const double units = m_report.PreparedPages()[m_page].PaperSizeUnits().width() * logicalDpiX() / frUnitsPerInch;
    SetZoom(avail / units);
}

void TfrxPreviewForm::ZoomToWholePage()
{
    if (m_page < 0)
        return;
    const QSizeF units = m_report.PreparedPages()[m_page].PaperSizeUnits() * (double(logicalDpiX()) / frUnitsPerInch);
    // The smaller of the two ratios, so that the page fits both across and down.
    SetZoom(std::min((sbPages->viewport()->width() - 2 * kViewMargin) / units.width(),
                     (sbPages->viewport()->height() - 2 * kViewMargin) / units.height()));
}

void TfrxPreviewForm::zoomTextChanged(const QString& text)
{
    if (text == QStringLiteral("Seitenbreite")) {
        ZoomToPageWidth();
        return;
    }
    if (text == QStringLiteral("Ganze Seite")) {
        ZoomToWholePage();
        return;
    }
    QString digits = text;
    digits.remove('%');
    bool ok = false;
    // Accepts "150%", " 150 " or "12,5%"; a "," reads as the decimal point.
    const double percent = digits.trimmed().replace(',', '.').toDouble(&ok);
    if (ok && percent > 0)
        SetZoom(percent / 100.0);
    else
        showZoom();
}

void TfrxPreviewForm::showZoom()
{
    // Rounded to a whole percent: a zoom of 1.25³ = 1.953125 shows as "195%".
    cobxZoom->setEditText(QStringLiteral("%1%").arg(std::lround(m_zoom * 100)));
}

void TfrxPreviewForm::SetCurrentPage(int page)
{
    if (PageCount() == 0)
        return;
    // Requests out of range go to the nearest page, e.g. -1 goes to the first page.
    page = std::clamp(page, 0, PageCount() - 1);
    if (page != m_page) {
        m_page = page;
        m_view->invalidate();
        // A newly shown page starts at its top.
        sbPages->verticalScrollBar()->setValue(0);
    }
    updateControls();
}

void TfrxPreviewForm::updateControls()
{
    m_updating = true;
    const int n = PageCount();
    // With no pages the range is 0 to 0, so the value m_page + 1 = 0 fits it.
    edtPage->setRange(n > 0 ? 1 : 0, std::max(n, 0));
    edtPage->setValue(m_page + 1);
    edtPage->setEnabled(n > 1);
    lblPageCount->setText(QStringLiteral(" von %1 ").arg(n));
    actFirst->setEnabled(m_page > 0);
    actPrior->setEnabled(m_page > 0);
    actNext->setEnabled(m_page >= 0 && m_page < n - 1);
    actLast->setEnabled(m_page >= 0 && m_page < n - 1);
    actPrint->setEnabled(n > 0);
    actExport->setEnabled(n > 0);
    m_updating = false;
}

bool TfrxPreviewForm::Find(const QString& text)
{
    if (text.isEmpty())
        return false;
    // A new text (compared without regard to case) starts over; the same text goes on after the
    // last hit, so repeated searches step through every hit.
    if (text.compare(m_findText, Qt::CaseInsensitive) != 0) {
        m_findText = text;
        m_foundPage = -1;
        m_foundText = -1;
    }
    return FindNext();
}

bool TfrxPreviewForm::FindNext()
{
    if (m_findText.isEmpty()) {
        edtFind->setFocus();
        return false;
    }
    const auto& pages = m_report.PreparedPages();
    const int n = int(pages.size());
    // start after the last hit, or at the top of the page shown
    int page = m_foundPage >= 0 ? m_foundPage : std::max(m_page, 0);
    int text = m_foundPage >= 0 ? m_foundText + 1 : 0;
    // Up to n + 1 passes: the start page comes round a second time from its top, so a hit above
    // the last one on that page is found after all the other pages. With n at 0 the loop does not
    // run.
    for (int visited = 0; visited <= n && n > 0; ++visited) {
        const auto& texts = pages[page].Texts;
        for (; text < int(texts.size()); ++text) {
            if (texts[text].Text.contains(m_findText, Qt::CaseInsensitive)) {
                m_foundPage = page;
                m_foundText = text;
                SetCurrentPage(page);
                const QRectF b = texts[text].Bounds;
                const double s = m_view->scale();
                // Scrolls so that the hit's centre is visible, with 50 pixels to spare beyond half
                // its size on each side.
                sbPages->ensureVisible(int(kViewMargin + b.center().x() * s), int(kViewMargin + b.center().y() * s),
                                       int(b.width() * s / 2 + 50), int(b.height() * s / 2 + 50));
                m_view->update();
                return true;
            }
        }
        page = (page + 1) % n;
        text = 0;
    }
    // With no hit anywhere the mark is cleared, and the next search starts again from the shown
    // page.
    m_foundPage = -1;
    m_foundText = -1;
    m_view->update();
    nvx::ShowInformation(QStringLiteral("Der Text \"%1\" wurde nicht gefunden.").arg(m_findText));
    return false;
}

void TfrxPreviewForm::PrintReport()
{
    // HandleExceptions shows any error from printing instead of letting it leave the slot.
    nvx::HandleExceptions([this] { blw::PrintReport(m_report, this); });
}

void TfrxPreviewForm::ExportPDF()
{
    const QString proposed = (m_report.ReportName.isEmpty() ? QStringLiteral("Bericht") : m_report.ReportName)
        + QStringLiteral(".pdf");
    const QString file = nvx::AskSaveFile(nvx::TFileKind::PdfOutput, this, QStringLiteral("PDF exportieren"), proposed,
                                          QStringLiteral("PDF-Dateien (*.pdf)"), QStringLiteral("pdf"));
    if (file.isEmpty())
        return;
    // Writes the pages already prepared, with backgrounds as in the preview, since printableOnly
    // keeps its default.
    nvx::HandleExceptions([&] { m_report.ExportToPDF(file); });
}

QImage TfrxPreviewForm::PageImage() const
{
    return m_view->image();
}

void TfrxPreviewForm::keyPressEvent(QKeyEvent* event)
{
    // Without modifiers Home and End go to the first and the last page
    // unless a text field takes them.
    if (event->modifiers() == Qt::NoModifier && !edtFind->hasFocus() && !edtPage->hasFocus() && !cobxZoom->hasFocus()) {
        if (event->key() == Qt::Key_Home) {
            FirstPage();
            return;
        }
        if (event->key() == Qt::Key_End) {
            LastPage();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------------------

bool ShowReport(TfrxReport& report, QWidget* parent)
{
    // If Prepare fails, HandleExceptions shows the error and no preview opens; false is returned.
    if (!nvx::HandleExceptions([&] { report.Prepare(); }))
        return false;
    TfrxPreviewForm form(report, parent);
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    // Runs modally; the form keeps a reference to report, which lives through the whole call.
    nvx::DialogService::execDialog(&form);
    return true;
}

} // namespace blw
