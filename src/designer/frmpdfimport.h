#pragma once
#include "formimport/pdfform.h"
#include <QDialog>
#include <QImage>
#include <atomic>
#include <memory>
#include <thread>

class QListWidget;
class QListWidgetItem;
class QWidget;
namespace Poppler {
class Document;
}

namespace nvx {
class TNVXBitBtn;
}

// Takes one page of a PDF file as a picture: the pages are shown as a
// strip of page pictures (rendered in the background, so that a long file
// opens at once); a click selects a page; "Ok" writes the first selected
// page at 96 pixels per inch as a JPEG of the given quality into a fresh
// "~*.jpg" of the user's own in the temporary folder. Page pictures in the
// strip are bounded in pixels; a page too large for a picture is refused.
class TfrmPdfImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPdfImport(QWidget* parent = nullptr);
    ~TfrmPdfImport() override;

    // Opens the file. Throws nvx::Exception with a German message for a file
    // that is no readable PDF or is protected by a password.
    void LoadPdf(const QString& fileName);

    int JpegQuality() const { return m_quality; }
    void setJpegQuality(int quality) { m_quality = quality; }
    // The JPEG written by "Ok"; empty before.
    QString FileName() const { return m_fileName; }

    int PageCount() const;
    // Page numbers count from 1.
    bool IsPageSelected(int page) const;
    void SelectPage(int page, bool selected = true);
    // Pages whose picture has been rendered so far.
    int RenderedCount() const { return m_rendered; }

    // Renders page index (from 0) at dpi as a JPEG of the given quality.
    // Throws nvx::Exception with a German message for a page whose picture
    // would be larger than PagePixels allows.
    static QByteArray RenderPageAsJpeg(Poppler::Document& doc, int index, double dpi, int quality);
    // The size in pixels of a page of that many points at dpi; empty when
    // the picture would exceed blw::TPicture::MaxPixels or kMaxPictureSide.
    static QSize PagePixels(const QSizeF& pagePoints, double dpi);
    // The longest side of a JPEG picture.
    static constexpr int kMaxPictureSide = blw::kMaxPictureSide;
    // Opens a PDF file for rendering; throws as LoadPdf.
    static std::unique_ptr<Poppler::Document> OpenDocument(const QString& fileName);

    QListWidget* lvPages;
    QWidget* pnlBtns;
    nvx::TNVXBitBtn* btnOk;
    nvx::TNVXBitBtn* btnCancel;

signals:
    void PageRendered(int index);

public slots:
    void btnOkClick();

private:
    void StopRendering();
    void ShowThumbnail(int index, const QImage& image);

    std::unique_ptr<Poppler::Document> m_doc;
    QString m_pdfName;
    QString m_fileName;
    int m_quality = 80;
    int m_rendered = 0;
    std::thread m_renderer;
    std::atomic<bool> m_stop{false};
};
