/*
 * Edits one page of a form template: a background picture, whether it is printed, and the paper
 * size in centimetres with its orientation. TPictureBox holds the picture and draws it scaled; its
 * PictureChanged signal updates the size label and the buttons that need a picture. The size
 * fields, the paper combo and the orientation radios keep one another in step: a paper choice
 * fills the fields, the fields select the matching paper, and an orientation change swaps height
 * and width. Values enter through LoadFromPage and leave through SaveToPage, which EditPage calls
 * only after accept has checked both sizes.
 */
#include "frmseite.h"
#include "designer/fieldfinder.h"
#include "model/formular.h"
#include "frmpdfimport.h"
#include "scan.h"
#include "support/filefolders.h"
#include "support/dialogservice.h"
#include "support/exception.h"
#include "support/messages.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/widgets/nvxedit.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

using blw::TPicture;

namespace {

// Paper formats in millimetres, portrait.
struct Paper {
    const char* name;
    // Whole millimetres with the width below the height; the combo lists the papers in this order,
    // so a combo index is an index into kPapers.
    int width, height;
};
const Paper kPapers[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}};

// A value as entered with one decimal, in tenths.
long Tenths(double cm)
{
    // Rounds to whole millimetres, so that 29.7, which is not exact in binary, still compares
    // equal to 297.
    return std::lround(cm * 10);
}

// A small sheet of paper, upright or lying, for the orientation group.
QPixmap PaperIcon(bool landscape)
{
    // A 23 × 32 sheet, or 32 × 23 lying, centred in a 34 × 34 transparent square, so the upright
    // sheet starts at (5, 1). Grey lines every 4 pixels, inset 4 from the sides, stand for text.
    const QSize size = landscape ? QSize(32, 23) : QSize(23, 32);
    QPixmap pm(34, 34);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const QRect r(QPoint((34 - size.width()) / 2, (34 - size.height()) / 2), size);
    p.fillRect(r, Qt::white);
    p.setPen(Qt::darkGray);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::gray);
    for (int y = r.top() + 5; y < r.bottom() - 3; y += 4)
        p.drawLine(r.left() + 4, y, r.right() - 4, y);
    return pm;
}

} // namespace

// ---- TPictureBox ----

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(200, 200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPictureBox::setPicture(const TPicture& picture)
{
    m_picture = picture;
    // Repaints and signals, so the dialog can update the label and buttons that depend on the
    // picture.
    update();
    emit PictureChanged();
}

void TPictureBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage image = m_picture.Image();
    if (image.isNull())
        return;
    QSize s = image.size();
    // Fits the image inside the box keeping its proportions and centres it: a 2480 × 3508 image in
    // a 300 × 300 box is drawn 212 × 300 at x = 44.
    s.scale(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image);
}

// ---- TfrmSeite ----

QString TfrmSeite::PictureFilter()
{
    // Pairs of caption and patterns separated by bars, the form nvx::AskOpenFile and
    // nvx::AskSaveFile receive.
    return QStringLiteral(
        "Alle (*.gif;*.gif;*.jpg;*.jpeg;*.jpg;*.jpeg;*.bmp)|*.gif;*.gif;*.jpg;*.jpeg;*.jpg;*.jpeg;*.bmp|"
        "CompuServe GIF Image (*.gif)|*.gif|GIF-Bild (*.gif)|*.gif|JPEG-Grafikdatei (*.jpg)|*.jpg|"
        "JPEG-Grafikdatei (*.jpeg)|*.jpeg|JPEG-Grafikdatei (*.jpg)|*.jpg|JPEG-Grafikdatei (*.jpeg)|*.jpeg|"
        "Bitmaps (*.bmp)|*.bmp");
}

QString TfrmSeite::PdfFilter()
{
    return QStringLiteral("PDF Dateien (*.pdf)|*.pdf|Alle Dateien (*.*)|*.*");
}

TfrmSeite::TfrmSeite(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Seiteneinstellungen"));
    resize(391, 500);

    // Background picture
    auto* grbxPicture = new QGroupBox(QStringLiteral(" Hintergrundbild "));
    img = new TPictureBox;
    lblSize = new QLabel(QStringLiteral("Größe: "));
    lblSize->setWordWrap(true);
    lblSize->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    btnScanner = new QPushButton(QStringLiteral("&Scannen..."));
    btnFile = new QPushButton(QStringLiteral("aus &Datei laden..."));
    btnPdf = new QPushButton(QStringLiteral("aus &PDF laden..."));
    btnSave = new QPushButton(QStringLiteral("Speichern &unter..."));
    btnStraighten = new QPushButton(QStringLiteral("&geraderichten"));
    btnStraighten->setToolTip(QStringLiteral("Ein schief gescanntes Bild geraderichten"));
    cbxPrintBackPicture = new QCheckBox(QStringLiteral("Hintergrundbild d&rucken"));
    auto* pictureButtons = new QVBoxLayout;
    for (QPushButton* b : {btnScanner, btnFile, btnPdf, btnSave, btnStraighten})
        pictureButtons->addWidget(b);
    // The label takes the column's remaining height and, aligned to the bottom, sits below the
    // buttons.
    pictureButtons->addWidget(lblSize, 1);
    auto* pictureLayout = new QGridLayout(grbxPicture);
    pictureLayout->addWidget(img, 0, 0);
    pictureLayout->addLayout(pictureButtons, 0, 1);
    pictureLayout->addWidget(cbxPrintBackPicture, 1, 0, 1, 2);
    pictureLayout->setColumnStretch(0, 1);

    // Size
    auto* grbxSize = new QGroupBox(QStringLiteral(" Größe "));
    cobxPapier = new QComboBox;
    // Added in kPapers order, so DeriveFormat and PaperChosen use the combo index directly.
    for (const Paper& p : kPapers)
        cobxPapier->addItem(QString::fromLatin1(p.name));
    edtHoehe = new nvx::TNVXNumEdit;
    edtBreite = new nvx::TNVXNumEdit;
    for (nvx::TNVXNumEdit* e : {edtHoehe, edtBreite}) {
        // One decimal of a centimetre is one millimetre, the unit in which the page stores its
        // size.
        e->setDecimals(1);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    auto* sizeLayout = new QGridLayout(grbxSize);
    // Each field with the underlined letter of its label.
    auto labelFor = [](const QString& text, QWidget* field) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        return label;
    };
    sizeLayout->addWidget(labelFor(QStringLiteral("&Format"), cobxPapier), 0, 0);
    sizeLayout->addWidget(cobxPapier, 0, 1);
    sizeLayout->addWidget(labelFor(QStringLiteral("&Höhe"), edtHoehe), 1, 0);
    sizeLayout->addWidget(edtHoehe, 1, 1);
    sizeLayout->addWidget(new QLabel(QStringLiteral("cm")), 1, 2);
    sizeLayout->addWidget(labelFor(QStringLiteral("&Breite"), edtBreite), 2, 0);
    sizeLayout->addWidget(edtBreite, 2, 1);
    sizeLayout->addWidget(new QLabel(QStringLiteral("cm")), 2, 2);
    sizeLayout->setColumnStretch(1, 1);

    // Orientation
    auto* grbxOrientation = new QGroupBox(QStringLiteral(" Ausrichtung "));
    rbPortrait = new QRadioButton(QStringLiteral("Ho&chformat"));
    rbLandscape = new QRadioButton(QStringLiteral("&Querformat"));
    // Checked before the toggled signal is connected below, so building the dialog swaps no sizes.
    rbPortrait->setChecked(true);
    imgPortrait = new QLabel;
    imgPortrait->setPixmap(PaperIcon(false));
    imgLandscape = new QLabel;
    imgLandscape->setPixmap(PaperIcon(true));
    auto* radios = new QVBoxLayout;
    radios->addWidget(rbPortrait);
    radios->addWidget(rbLandscape);
    auto* orientationLayout = new QHBoxLayout(grbxOrientation);
    orientationLayout->addLayout(radios);
    orientationLayout->addWidget(imgPortrait);
    orientationLayout->addWidget(imgLandscape);
    orientationLayout->addStretch();
    ShowOrientationIcon();

    btnUebernehmen = new nvx::TNVXBitBtn(nvx::TButtonType::btnUebernehmen, QStringLiteral("Übernehmen"));
    btnAbbrechen = new nvx::TNVXBitBtn(nvx::TButtonType::btnAbbrechen, QStringLiteral("Abbrechen"));
    btnUebernehmen->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUebernehmen);
    buttons->addWidget(btnAbbrechen);

    auto* lower = new QHBoxLayout;
    lower->addWidget(grbxSize, 1);
    lower->addWidget(grbxOrientation, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grbxPicture, 1);
    layout->addLayout(lower);
    layout->addLayout(buttons);

    connect(img, &TPictureBox::PictureChanged, this, &TfrmSeite::PictureChanged);
    connect(btnScanner, &QPushButton::clicked, this, &TfrmSeite::btnScannerClick);
    connect(btnFile, &QPushButton::clicked, this, &TfrmSeite::btnFileClick);
    connect(btnPdf, &QPushButton::clicked, this, &TfrmSeite::btnPdfClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSeite::btnSaveClick);
    connect(btnStraighten, &QPushButton::clicked, this, &TfrmSeite::btnStraightenClick);
    // activated fires only on the user's choice, not when DeriveFormat sets the index, so the two
    // do not call each other in a loop.
    connect(cobxPapier, &QComboBox::activated, this, &TfrmSeite::PaperChosen);
    connect(edtHoehe, &QLineEdit::textChanged, this, &TfrmSeite::DeriveFormat);
    connect(edtBreite, &QLineEdit::textChanged, this, &TfrmSeite::DeriveFormat);
    // The radios are exclusive within their group, so rbLandscape toggles on every change of
    // orientation in either direction.
    connect(rbLandscape, &QRadioButton::toggled, this, &TfrmSeite::OrientationChanged);
    connect(btnUebernehmen, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the label and disables Save and Straighten while there is no picture yet.
    PictureChanged();
}

TfrmSeite::~TfrmSeite() = default;

void TfrmSeite::LoadFromPage(const blw::TFormularPage& page)
{
    img->setPicture(page.Picture);
    cbxPrintBackPicture->setChecked(page.PrintBackPicture);
    // A landscape page swaps the values before they are written, so the swap leaves no trace.
    if (page.Orientation == blw::poLandscape)
        rbLandscape->setChecked(true);
    else
        rbPortrait->setChecked(true);
    // The page keeps millimetres and the fields show centimetres, so 297 becomes 29.7.
    edtHoehe->setValue(page.Height / 10.0);
    edtBreite->setValue(page.Width / 10.0);
    // Called directly because setting a field to the text it already shows may emit no
    // textChanged, which would leave the combo unmatched.
    DeriveFormat();
}

void TfrmSeite::SaveToPage(blw::TFormularPage& page) const
{
    page.Picture = img->Picture();
    page.PrintBackPicture = cbxPrintBackPicture->isChecked();
    page.Orientation = rbLandscape->isChecked() ? blw::poLandscape : blw::poPortrait;
    // Back to millimetres, rounded to the nearest, so 29.7 held as 29.6999… still gives 297.
    page.Height = int(std::nearbyint(edtHoehe->Value() * 10));
    page.Width = int(std::nearbyint(edtBreite->Value() * 10));
}

void TfrmSeite::accept()
{
    using blw::TFormularPage;
    for (nvx::TNVXNumEdit* edit : {edtHoehe, edtBreite}) {
        // Height is checked first, so the focus goes to the first field out of range.
        const int mm = int(std::nearbyint(edit->Value() * 10));
        if (mm < TFormularPage::kMinSize || mm > TFormularPage::kMaxSize) {
            // The sizes are shown in centimetres.
            nvx::ShowInformation(
                nvx::OutOfRangeText(nvx::TNVXNumEdit::FormatValue(TFormularPage::kMinSize / 10.0, 1, false),
                                    nvx::TNVXNumEdit::FormatValue(TFormularPage::kMaxSize / 10.0, 1, false)));
            // Selecting the value lets it be typed over; returning without QDialog::accept keeps
            // the dialog open.
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    QDialog::accept();
}

bool TfrmSeite::EditPage(blw::TFormularPage& page, int jpegQuality, QWidget* parent)
{
    TfrmSeite dlg(parent);
    // Set before the dialog runs, since scanning, straightening and PDF import read it.
    dlg.setJpegQuality(jpegQuality);
    dlg.LoadFromPage(page);
    // The page is written only on acceptance; a cancelled dialog leaves it unchanged.
    if (nvx::DialogService::execDialog(&dlg) != QDialog::Accepted)
        return false;
    dlg.SaveToPage(page);
    return true;
}

void TfrmSeite::DeriveFormat()
{
    const bool landscape = rbLandscape->isChecked();
    // Compares the field lying along the paper's long side with the paper's height. Portrait 21.0
    // × 29.7 gives l = 297 and s = 210, which is A4 at index 1; the same fields in landscape give
    // l = 210 and s = 297 and match no paper.
    const long l = Tenths(landscape ? edtBreite->Value() : edtHoehe->Value());
    const long s = Tenths(landscape ? edtHoehe->Value() : edtBreite->Value());
    int found = -1;
    for (int i = 0; i < int(std::size(kPapers)); ++i) {
        if (l == kPapers[i].height && s == kPapers[i].width)
            found = i;
    }
    // Index -1 empties the combo when no paper matches; the papers differ, so at most one index is
    // found.
    cobxPapier->setCurrentIndex(found);
}

void TfrmSeite::PaperChosen(int index)
{
    // Ignores an index outside kPapers, such as -1.
    if (index < 0 || index >= int(std::size(kPapers)))
        return;
    const Paper& p = kPapers[index];
    const bool landscape = rbLandscape->isChecked();
    // In landscape the long side goes to the width: A3 lying gives a width of 42.0 and a height of
    // 29.7.
    edtBreite->setValue((landscape ? p.height : p.width) / 10.0);
    edtHoehe->setValue((landscape ? p.width : p.height) / 10.0);
    DeriveFormat();
}

void TfrmSeite::ShowOrientationIcon()
{
    imgPortrait->setVisible(!rbLandscape->isChecked());
    imgLandscape->setVisible(rbLandscape->isChecked());
}

void TfrmSeite::OrientationChanged()
{
    ShowOrientationIcon();
    // Both values are read before either is written, since the first setValue may run DeriveFormat
    // and the swap must use the old pair: 21.0 × 29.7 becomes a width of 29.7 and a height of
    // 21.0, still A4.
    const double oldHeight = edtHoehe->Value();
    const double oldWidth = edtBreite->Value();
    edtBreite->setValue(oldHeight);
    edtHoehe->setValue(oldWidth);
    DeriveFormat();
}

void TfrmSeite::PictureChanged()
{
    const QImage image = img->Picture().Image();
    // Height first, then width, in pixels; an empty image shows the bare caption.
    lblSize->setText(image.isNull() ? QStringLiteral("Größe: ")
                                    : QStringLiteral("Größe: %1 x %2").arg(image.height()).arg(image.width()));
    btnSave->setEnabled(!img->Picture().IsEmpty());
    btnStraighten->setEnabled(!img->Picture().IsEmpty());
}

TPicture TfrmSeite::LoadPictureFile(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    const QStringList known = {"jpg", "jpeg", "bmp", "png", "ico"};
    // Refused by extension before the file is read.
    if (!known.contains(ext))
        throw nvx::Exception(QStringLiteral("Unbekannte Bilddateierweiterung (.%1)").arg(QFileInfo(fileName).suffix()));
    TPicture picture = TPicture::LoadFromFile(fileName);
    const QSize size = picture.PixelSize();
    // Multiplied in 64 bits, since 50000 × 50000 pixels would overflow an int. The size is checked
    // before the picture's kind, and the message shows MaxPixels in whole millions.
    if (qint64(size.width()) * size.height() > TPicture::MaxPixels())
        throw nvx::Exception(
            QStringLiteral("Das Bild in der Datei %1 ist mit %2 × %3 Bildpunkten zu groß. Es können Bilder "
                           "mit bis zu %4 Millionen Bildpunkten geladen werden, etwa eine DIN-A3-Seite "
                           "mit 600 dpi in Farbe. Scannen Sie die Seite mit einer geringeren Auflösung.")
                .arg(QFileInfo(fileName).fileName())
                .arg(size.width())
                .arg(size.height())
                .arg(TPicture::MaxPixels() / 1000000));
    // The content must be of the kind its extension names, so a PNG file named .jpg is refused
    // even though it could be shown.
    const bool matches = ((ext == "jpg" || ext == "jpeg") && picture.kind() == TPicture::pkJpeg)
        || (ext == "bmp" && picture.kind() == TPicture::pkBitmap) || (ext == "png" && picture.kind() == TPicture::pkPng)
        || (ext == "ico" && picture.kind() == TPicture::pkIcon);
    if (!matches || !picture.CanShow())
        throw nvx::Exception(QStringLiteral("Die Datei %1 enthält kein gültiges Bild der Art .%2.")
                                 .arg(QFileInfo(fileName).fileName(), QFileInfo(fileName).suffix()));
    // A truncated picture is only reported; it is still returned and shown.
    if (picture.IsTruncated())
        nvx::ShowInformation(
            QStringLiteral("Die Datei %1 ist unvollständig: Das Bild endet vorzeitig. Es wird geladen, "
                           "der fehlende Teil bleibt grau.")
                .arg(QFileInfo(fileName).fileName()));
    return picture;
}

void TfrmSeite::btnFileClick()
{
    const QString name = nvx::AskOpenFile(nvx::TFileKind::Picture, this, QStringLiteral("Öffnen"), PictureFilter());
    // An empty name means the file dialog was cancelled.
    if (name.isEmpty())
        return;
    // An exception from LoadPictureFile leaves the current picture in place.
    img->setPicture(LoadPictureFile(name));
}

void TfrmSeite::btnSaveClick()
{
    if (img->Picture().IsEmpty())
        return;
    const QString name = nvx::AskSaveFile(nvx::TFileKind::Picture, this, QStringLiteral("Speichern unter"), {},
                                          PictureFilter());
    if (name.isEmpty())
        return;
    QFile file(name);
    // Writes the picture's stored bytes, not a new encoding of the image; a failed open, write or
    // flush throws with the file's name.
    if (!file.open(QIODevice::WriteOnly) || file.write(img->Picture().FileData()) < 0 || !file.flush())
        throw nvx::Exception(QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.").arg(name));
}

void TfrmSeite::btnPdfClick()
{
    const QString name = nvx::AskOpenFile(nvx::TFileKind::Pdf, this, QStringLiteral("PDF Datei öffnen"), PdfFilter(),
                                          QStringLiteral("pdf"));
    if (name.isEmpty())
        return;
    // LoadPdf may throw, leaving this method before the dialog is shown.
    TfrmPdfImport dlg(this);
    dlg.setJpegQuality(m_quality);
    dlg.LoadPdf(name);
    if (nvx::DialogService::execDialog(&dlg) != QDialog::Accepted)
        return;
    const QString jpeg = dlg.FileName();
    // Removes the temporary JPEG whenever this method is left, also when loading it throws; the
    // destructor runs only after the picture has been loaded.
    struct Remove {
        QString name;
        ~Remove() { QFile::remove(name); }
    } remove{jpeg};
    img->setPicture(TPicture::LoadFromFile(jpeg));
}

void TfrmSeite::btnStraightenClick()
{
    // The picture is replaced only when a straightened one comes back.
    if (auto straight = TFieldFinder::AskStraightened(img->Picture(), m_quality, true))
        img->setPicture(*straight);
}

void TfrmSeite::btnScannerClick()
{
    // The picture is replaced only when the scan returns one.
    if (auto picture = ScanPicture(this, m_quality))
        img->setPicture(*picture);
}
