#pragma once
#include "report/frxreport.h"
#include <QDialog>
#include <QImage>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace blw {

class TfrxPreviewPage;

// The modal preview of a prepared report: one page at a time with its
// background, zoom, page navigation, find text, print and export to PDF.
// ShowReport runs it maximised through the dialog service.
class TfrxPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrxPreviewForm(TfrxReport& report, QWidget* parent = nullptr);
    ~TfrxPreviewForm() override;

    // The zoom as a factor (1.0 = 100 %), within 0.1 .. 10.
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    // Zoom to the width of the page or to the whole page in the view.
    void ZoomToPageWidth();
    void ZoomToWholePage();

    int PageCount() const;
    // The page shown, 0-based (-1 when the report has no pages).
    int CurrentPage() const { return m_page; }
    void SetCurrentPage(int page);
    void FirstPage() { SetCurrentPage(0); }
    void PriorPage() { SetCurrentPage(m_page - 1); }
    void NextPage() { SetCurrentPage(m_page + 1); }
    void LastPage() { SetCurrentPage(PageCount() - 1); }

    // Looks for text (without regard to case) in the texts after the last
    // hit, page by page, wrapping around; shows the page of the hit and
    // marks it. Tells the user when there is none and returns false.
    bool Find(const QString& text);
    bool FindNext();
    // The marked hit: page and index of the text on it, or -1.
    int FoundPage() const { return m_foundPage; }
    int FoundText() const { return m_foundText; }

    // The toolbar commands.
    void PrintReport();
    void ExportPDF();

    // What the page area shows of the current page (background always, as
    // far as the page has one and it is visible), at the current zoom.
    QImage PageImage() const;

    QAction* actPrint = nullptr;
    QAction* actExport = nullptr;
    QAction* actZoomIn = nullptr;
    QAction* actZoomOut = nullptr;
    QAction* actFirst = nullptr;
    QAction* actPrior = nullptr;
    QAction* actNext = nullptr;
    QAction* actLast = nullptr;
    QAction* actFind = nullptr;
    QAction* actFindNext = nullptr;
    QAction* actClose = nullptr;
    QToolBar* tbPreview = nullptr;
    QComboBox* cobxZoom = nullptr;
    QSpinBox* edtPage = nullptr;
    QLabel* lblPageCount = nullptr;
    QLineEdit* edtFind = nullptr;
    QScrollArea* sbPages = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void updateControls();
    void zoomTextChanged(const QString& text);
    void showZoom();

    TfrxReport& m_report;
    TfrxPreviewPage* m_view = nullptr;
    double m_zoom = 1.0;
    int m_page = -1;
    QString m_findText;
    int m_foundPage = -1;
    int m_foundText = -1;
    bool m_updating = false;
};

// Prepares the report (a failure shown in the default error box) and shows
// it in the modal preview window; false when preparing failed.
bool ShowReport(TfrxReport& report, QWidget* parent = nullptr);

} // namespace blw
