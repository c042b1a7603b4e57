#pragma once
#include "model/picture.h"
#include <QDialog>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QPushButton;
namespace blw {
class TFormularPage;
}
namespace nvx {
class TNVXBitBtn;
class TNVXNumEdit;
} // namespace nvx

// Shows a picture scaled proportionally to fill the box, centred.
class TPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit TPictureBox(QWidget* parent = nullptr);
    const blw::TPicture& Picture() const { return m_picture; }
    void setPicture(const blw::TPicture& picture);
    QSize sizeHint() const override { return {200, 200}; }

signals:
    void PictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    blw::TPicture m_picture;
};

// The settings of one page of a form template: background picture (from
// a scanner, a picture file or a PDF page), whether it is printed, paper
// size and orientation. Works on its own copy of the values: the page
// changes only through SaveToPage after "Übernehmen".
class TfrmSeite : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSeite(QWidget* parent = nullptr);
    ~TfrmSeite() override;

    // JPEG quality (0..100) of scanned pictures and PDF pages.
    int JpegQuality() const { return m_quality; }
    void setJpegQuality(int quality) { m_quality = quality; }

    void LoadFromPage(const blw::TFormularPage& page);
    void SaveToPage(blw::TFormularPage& page) const;

    // Creates the dialog, fills it from the page, shows it modally and, on
    // "Übernehmen", writes it back. True when the page was changed.
    static bool EditPage(blw::TFormularPage& page, int jpegQuality, QWidget* parent = nullptr);

    // Loads a picture file by its extension, keeping its bytes. Throws
    // "Unbekannte Bilddateierweiterung (.%s)" for an extension without decoder.
    static blw::TPicture LoadPictureFile(const QString& fileName);

    TPictureBox* img;
    QLabel* lblSize;
    QPushButton* btnScanner;
    QPushButton* btnFile;
    QPushButton* btnPdf;
    QPushButton* btnSave;
    QPushButton* btnStraighten;
    QCheckBox* cbxPrintBackPicture;
    QComboBox* cobxPapier;
    nvx::TNVXNumEdit* edtHoehe;
    nvx::TNVXNumEdit* edtBreite;
    QRadioButton* rbPortrait;
    QRadioButton* rbLandscape;
    QLabel* imgPortrait;
    QLabel* imgLandscape;
    nvx::TNVXBitBtn* btnUebernehmen;
    nvx::TNVXBitBtn* btnAbbrechen;

    // Filters of the file dialogs ("Text|*.a;*.b|...").
    static QString PictureFilter();
    static QString PdfFilter();

    // "Übernehmen": only with a width and height of 1 to 2000 mm; otherwise
    // the range message, and the dialog stays with the focus on the size.
    void accept() override;

public slots:
    void btnFileClick();
    void btnSaveClick();
    void btnPdfClick();
    void btnScannerClick();
    void btnStraightenClick();

private:
    void DeriveFormat();
    void PaperChosen(int index);
    void OrientationChanged();
    void ShowOrientationIcon();
    void PictureChanged();

    int m_quality = 80;
    bool m_deriving = false;
};
