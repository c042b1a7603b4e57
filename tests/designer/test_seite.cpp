// The page settings dialog: sizes, formats and orientation; pictures from
// files (kept byte for byte) and from a PDF page; saving the picture; the
// page changes only on "Übernehmen".
#include "designer/frmpdfimport.h"
#include "designer/frmseite.h"
#include "designertestutil.h"
#include "boxscore.h"
#include "formimport/boxdetect.h"
#include "model/formular.h"
#include "scanpicture.h"
#include "scriptedresponder.h"
#include "support/exception.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/widgets/nvxedit.h"
#include "testenv.h"
#include <QBuffer>
#include <cmath>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

using namespace designertest;
using blw::TPicture;

namespace {

// Encodes the picture into memory, giving the exact bytes the dialog must keep or write.
QByteArray encode(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

QImage sample(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    return img;
}

class PageSettings : public ::testing::Test {
protected:
    // A raised counter gives each test its own folder.
    void SetUp() override { dir = testenv::makeDir(QStringLiteral("seite%1").arg(++counter)); }

    // QFile closes when f leaves scope, before the returned path is read.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // What the dialog shows: Höhe, Breite, format.
    static std::tuple<QString, QString, QString> shown(const TfrmSeite& d)
    {
        // Sizes are shown in centimetres with a decimal comma, so 297 mm appears as "29,7".
        return {d.edtHoehe->text(), d.edtBreite->text(), d.cobxPapier->currentText()};
    }

    blw::TFormular form;
    QString dir;
    static inline int counter = 0;
};

using Shown = std::tuple<QString, QString, QString>;

} // namespace

TEST_F(PageSettings, FormatsAndOrientation)
{
    blw::TFormularPage* page = form.Pages(form.AddPage());
    TfrmSeite d;
    EXPECT_EQ(d.windowTitle(), "Seiteneinstellungen");
    d.LoadFromPage(*page);
    // A new page defaults to A4 portrait: height 29,7 cm, width 21,0 cm.
    EXPECT_EQ(shown(d), Shown("29,7", "21,0", "A4"));
    EXPECT_TRUE(d.rbPortrait->isChecked());
    EXPECT_TRUE(d.imgPortrait->isVisibleTo(&d));
    EXPECT_FALSE(d.imgLandscape->isVisibleTo(&d));

    d.rbLandscape->click();
    EXPECT_EQ(shown(d), Shown("21,0", "29,7", "A4"));
    EXPECT_FALSE(d.imgPortrait->isVisibleTo(&d));
    EXPECT_TRUE(d.imgLandscape->isVisibleTo(&d));

    // A3 chosen in landscape
    d.cobxPapier->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to run the handler
    // a user's choice would run.
    emit d.cobxPapier->activated(0);
    EXPECT_EQ(shown(d), Shown("29,7", "42,0", "A3"));

    d.rbPortrait->click();
    EXPECT_EQ(shown(d), Shown("42,0", "29,7", "A3"));

    // A5 chosen in portrait
    d.cobxPapier->setCurrentIndex(2);
    // Index 2 is A5. In portrait the long side goes to Höhe.
    emit d.cobxPapier->activated(2);
    EXPECT_EQ(shown(d), Shown("21,0", "14,8", "A5"));
}

TEST_F(PageSettings, EnteredSizesDeriveTheFormat)
{
    struct Case {
        bool landscape;
        const char* hoehe;
        const char* breite;
        const char* format;
    };
    // In portrait Höhe must be the long side, so 21,0 × 29,7 in portrait matches nothing. 29,74
    // matches A4 because sizes are compared at one decimal.
    const Case cases[] = {
        {false, "29,7", "20,0", ""},   {false, "29,7", "21,0", "A4"},
        {false, "21,0", "29,7", ""}, // long side as Breite in portrait: no format
        {true, "21,0", "29,7", "A4"},  {true, "29,7", "42,0", "A3"},
        {false, "21,0", "14,8", "A5"}, {false, "29,74", "21,0", "A4"}, // compared with one decimal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hoehe) + " x " + c.breite);
        TfrmSeite d;
        if (c.landscape)
            d.rbLandscape->click();
        d.edtHoehe->setText(QString::fromUtf8(c.hoehe));
        d.edtBreite->setText(QString::fromUtf8(c.breite));
        EXPECT_EQ(d.cobxPapier->currentText(), QString::fromUtf8(c.format));
    }
}

TEST_F(PageSettings, LandscapePageFillsWithoutSwappingTwice)
{
    blw::TFormularPage* page = form.Pages(form.AddPage());
    page->Width = 297;
    page->Height = 210;
    page->Orientation = blw::poLandscape;
    page->PrintBackPicture = false;
    TfrmSeite d;
    d.LoadFromPage(*page);
    // Stored Width 297 and Height 210 already describe landscape. Loading shows Höhe 21,0 without
    // swapping a second time.
    EXPECT_EQ(shown(d), Shown("21,0", "29,7", "A4"));
    EXPECT_TRUE(d.rbLandscape->isChecked());
    EXPECT_FALSE(d.cbxPrintBackPicture->isChecked());
    EXPECT_TRUE(d.imgLandscape->isVisibleTo(&d));

    blw::TFormularPage* other = form.Pages(form.AddPage());
    // Breite 25,5 cm becomes Width 255 mm. Height keeps 210.
    d.edtBreite->setText("25,5");
    d.SaveToPage(*other);
    EXPECT_EQ(other->Width, 255);
    EXPECT_EQ(other->Height, 210);
    EXPECT_EQ(other->Orientation, blw::poLandscape);
    EXPECT_FALSE(other->PrintBackPicture);
}

TEST_F(PageSettings, PictureFilesKeepTheirBytes)
{
    const QImage img = sample(30, 20);
    struct Case {
        const char* name;
        QByteArray bytes;
        TPicture::Kind kind;
    };
    // Extension and content agree in each case. The upper-case ".JPEG" is accepted too, and the
    // bytes are kept as they are.
    const Case cases[] = {
        {"bild.bmp", encode(img, "BMP"), TPicture::pkBitmap}, {"bild.jpg", encode(img, "JPG"), TPicture::pkJpeg},
        {"bild.JPEG", encode(img, "JPG"), TPicture::pkJpeg},  {"bild.png", encode(img, "PNG"), TPicture::pkPng},
        {"bild.ico", encode(img, "ICO"), TPicture::pkIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.name, c.bytes);
        ScriptedResponder r;
        TfrmSeite d;
        r.answerFile(path);
        d.btnFileClick();
        EXPECT_EQ(r.last().kind, nvx::DialogRequest::OpenFile);
        EXPECT_EQ(r.last().filter, TfrmSeite::PictureFilter());
        EXPECT_EQ(d.img->Picture().kind(), c.kind);
        EXPECT_EQ(d.img->Picture().FileData(), c.bytes);
        // The label gives height then width for the 30 × 20 sample.
        EXPECT_EQ(d.lblSize->text(), "Größe: 20 x 30");
    }
}

TEST_F(PageSettings, UnknownOrBrokenPictureFilesAreRefused)
{
    const QImage img = sample(30, 20);
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    // .gif and .txt are refused by extension. kaputt.jpg has a known extension but no picture.
    // falsch.bmp holds a valid PNG, the wrong kind for its name.
    const Case cases[] = {
        {"bild.gif", QByteArray("GIF89a\x01\x00\x01\x00", 10), "Unbekannte Bilddateierweiterung (.gif)"},
        {"notiz.txt", "Hallo", "Unbekannte Bilddateierweiterung (.txt)"},
        {"kaputt.jpg", "kein Bild",
         "Die Datei kaputt.jpg enthält kein Bild in einem unterstützten Format (JPEG, BMP, PNG, ICO)."},
        {"falsch.bmp", encode(img, "PNG"), "Die Datei falsch.bmp enthält kein gültiges Bild der Art .bmp."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder r;
        TfrmSeite d;
        // The earlier picture must survive each refused file.
        const TPicture before = TPicture::FromFileData(encode(sample(5, 5), "BMP"));
        d.img->setPicture(before);
        d.show();
        r.answerFile(write(c.name, c.bytes));
        r.answer(nvx::mrOk);
        // The click lets the exception reach the error box. Two requests are expected: the file
        // dialog, then the error.
        QTest::mouseClick(d.btnFile, Qt::LeftButton); // the message comes through the error box
        ASSERT_EQ(r.asked().size(), 2u);
        EXPECT_EQ(r.last().type, nvx::TMsgDlgType::mtError);
        EXPECT_TRUE(r.last().text.startsWith(QString::fromUtf8(c.message))) << r.last().text.toStdString();
        EXPECT_EQ(d.img->Picture(), before);
    }
}

TEST_F(PageSettings, SaveWritesThePicturesOwnBytes)
{
    const QByteArray jpeg = encode(sample(40, 10), "JPG");
    ScriptedResponder r;
    TfrmSeite d;
    d.img->setPicture(TPicture::FromJpeg(jpeg));
    // The .bmp name does not change the content: the JPEG bytes are written unchanged.
    const QString target = dir + "/kopie.bmp"; // the picture's own format, whatever the name
    r.answerFile(target);
    d.btnSaveClick();
    EXPECT_EQ(r.last().kind, nvx::DialogRequest::SaveFile);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), jpeg);
}

TEST_F(PageSettings, CancelLeavesThePageAndTakeOverWritesIt)
{
    const QByteArray bmp = encode(sample(30, 20), "BMP");
    const QString path = write("seite.bmp", bmp);
    for (bool takeOver : {false, true}) {
        SCOPED_TRACE(takeOver);
        blw::TFormular f;
        blw::TFormularPage* page = f.Pages(f.AddPage());
        ScriptedResponder r;
        // EditPage runs the dialog modally, and this handler acts inside it. The file answer is
        // queued here for the file dialog that btnFileClick opens.
        r.answerWith([&](const nvx::DialogRequest& q) {
            auto* d = qobject_cast<TfrmSeite*>(q.dialog);
            EXPECT_NE(d, nullptr);
            EXPECT_EQ(d->JpegQuality(), 55);
            r.answerFile(path);
            d->btnFileClick();
            d->rbLandscape->click();
            d->cbxPrintBackPicture->setChecked(false);
            (takeOver ? d->btnUebernehmen : d->btnAbbrechen)->click();
            return designertest::answerOf(d->result());
        });
        // EditPage returns true only for Übernehmen. The quality of 55 must reach the dialog.
        EXPECT_EQ(TfrmSeite::EditPage(*page, 55), takeOver);
        if (takeOver) {
            EXPECT_EQ(page->Picture.kind(), TPicture::pkBitmap);
            EXPECT_EQ(page->Picture.FileData(), bmp);
            EXPECT_EQ(page->Orientation, blw::poLandscape);
            // The landscape click swaps A4 to width 297 and height 210.
            EXPECT_EQ(page->Width, 297);
            EXPECT_EQ(page->Height, 210);
            EXPECT_FALSE(page->PrintBackPicture);
        } else {
            // After Abbrechen the page keeps its defaults: no picture, A4 portrait, background
            // printed.
            EXPECT_TRUE(page->Picture.IsEmpty());
            EXPECT_EQ(page->Orientation, blw::poPortrait);
            EXPECT_EQ(page->Width, 210);
            EXPECT_EQ(page->Height, 297);
            EXPECT_TRUE(page->PrintBackPicture);
        }
    }
}

// Width and height are 1 to 2000 mm: "Übernehmen" with any other size
// shows the range message (in centimetres) and keeps the dialog and the page.
TEST_F(PageSettings, SizesOutsideOneToTwoThousandMillimetresAreRefused)
{
    // Values are in cm, and 0,1 to 200,0 cm is 1 to 2000 mm. 0.04 cm and 200.1 cm fall outside,
    // while 0.1 × 200.0 at the edges is taken.
    const struct {
        double hoehe, breite;
        bool taken;
    } cases[] = {
        {-0.5, 21.0, false}, {29.7, 0.0, false}, {200.1, 21.0, false},
        {29.7, 0.04, false}, {0.1, 200.0, true}, {29.7, 21.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hoehe << " x " << c.breite);
        blw::TFormular f;
        blw::TFormularPage* page = f.Pages(f.AddPage());
        ScriptedResponder r;
        int shownMessages = 0;
        r.answerWith([&](const nvx::DialogRequest& q) {
            auto* d = qobject_cast<TfrmSeite*>(q.dialog);
            EXPECT_NE(d, nullptr);
            d->edtHoehe->setValue(c.hoehe);
            d->edtBreite->setValue(c.breite);
            // Queued only after the values are entered, so it answers the range message if one
            // appears. shownMessages counts it.
            r.answerWith([&](const nvx::DialogRequest& m) {
                ++shownMessages;
                EXPECT_EQ(m.text,
                          "Der eingegebene Wert liegt nicht im vorbestimmten Werteberech. Geben Sie einen Wert "
                          "im Bereich von 0,1 bis 200,0 ein.");
                return designertest::answerOf(nvx::mrOk);
            });
            d->btnUebernehmen->click();
            // A refused Übernehmen leaves the dialog open, so Abbrechen closes it and EditPage can
            // return.
            if (d->result() != QDialog::Accepted)
                d->btnAbbrechen->click();
            return designertest::answerOf(d->result());
        });
        EXPECT_EQ(TfrmSeite::EditPage(*page, 80), c.taken);
        EXPECT_EQ(shownMessages, c.taken ? 0 : 1);
        if (c.taken) {
            // cm × 10 rounded: 0.1 gives 1 mm, 200.0 gives 2000 mm.
            EXPECT_EQ(page->Height, int(std::lround(c.hoehe * 10)));
            EXPECT_EQ(page->Width, int(std::lround(c.breite * 10)));
        } else {
            EXPECT_EQ(page->Height, 297);
            EXPECT_EQ(page->Width, 210);
        }
    }
}

// Pictures as large as an A3 page scanned at 600 dpi in colour load; a
// larger one is refused with its size named; a JPEG cut short loads with a
// warning.
TEST_F(PageSettings, LargeAndTruncatedPictures)
{
    {
        SCOPED_TRACE("A3 at 600 dpi");
        // 7016 × 9921 = 69,605,736 pixels, which must load without a message.
        QImage a3(7016, 9921, QImage::Format_RGB888);
        a3.fill(QColor(200, 40, 40));
        const QString path = write("a3.jpg", encode(a3, "JPG"));
        // The large picture is released before loading, so it is not held twice.
        a3 = QImage();
        ScriptedResponder r;
        TfrmSeite d;
        r.answerFile(path);
        d.btnFileClick();
        EXPECT_EQ(r.asked().size(), 1u); // the file dialog, no message
        EXPECT_EQ(d.lblSize->text(), "Größe: 9921 x 7016");
        const QColor seen = d.img->Picture().Image().pixelColor(3000, 3000);
        EXPECT_GT(seen.red(), 150);
        EXPECT_LT(seen.green(), 90);
    }
    {
        SCOPED_TRACE("beyond the limit");
        // A JPEG's header claims its size: a small picture that says it is
        // 20000 × 20000 pixels.
        QByteArray big = encode(sample(16, 16), "JPG");
        // FF C0 is the baseline JPEG frame marker. From it come 2 marker bytes, 2 length bytes and
        // 1 precision byte, so the height sits at +5 and the width at +7.
        const qsizetype sof = big.indexOf(QByteArrayLiteral("\xFF\xC0"));
        ASSERT_GT(sof, 0);
        // 0x4E20 is 20000, written into both size fields while the data stays 16 × 16.
        for (const int at : {5, 7}) // height, then width, big-endian
            big[sof + at] = char(0x4E), big[sof + at + 1] = char(0x20);
        const QString path = write("riesig.jpg", big);
        ScriptedResponder r;
        TfrmSeite d;
        d.show();
        r.answerFile(path);
        r.answer(nvx::mrOk);
        QTest::mouseClick(d.btnFile, Qt::LeftButton);
        ASSERT_EQ(r.asked().size(), 2u);
        // MaxPixels() / 1000000 is integer division, giving whole millions in the message.
        EXPECT_EQ(
            r.last().text,
            QStringLiteral("Das Bild in der Datei riesig.jpg ist mit 20000 × 20000 Bildpunkten zu groß. Es können "
                           "Bilder mit bis zu %1 Millionen Bildpunkten geladen werden, etwa eine DIN-A3-Seite mit "
                           "600 dpi in Farbe. Scannen Sie die Seite mit einer geringeren Auflösung.")
                .arg(TPicture::MaxPixels() / 1000000));
        EXPECT_TRUE(d.img->Picture().IsEmpty());
    }
    {
        SCOPED_TRACE("cut short");
        QImage img = sample(200, 300);
        const QByteArray whole = encode(img, "JPG");
        // Keeps only the first half of the bytes.
        const QString path = write("halb.jpg", whole.left(whole.size() / 2));
        ScriptedResponder r;
        TfrmSeite d;
        r.answerFile(path);
        r.answer(nvx::mrOk);
        d.btnFileClick();
        ASSERT_EQ(r.asked().size(), 2u);
        // A truncated JPEG still loads, with an information box, not an error. Its size comes from
        // the header.
        EXPECT_EQ(r.last().type, nvx::TMsgDlgType::mtInformation);
        EXPECT_EQ(r.last().text,
                  "Die Datei halb.jpg ist unvollständig: Das Bild endet vorzeitig. Es wird geladen, der "
                  "fehlende Teil bleibt grau.");
        EXPECT_EQ(d.lblSize->text(), "Größe: 300 x 200");
        // The complete file is not flagged, so the warning comes from the cut alone.
        EXPECT_FALSE(TPicture::FromJpeg(whole).IsTruncated());
    }
}

TEST_F(PageSettings, PictureFromAPdfPage)
{
    const QString pdf = dir + "/formular.pdf";
    writePdf(pdf, {{QPageSize::A4, Qt::white}, {QPageSize::A4, Qt::green}});
    ScriptedResponder r;
    TfrmSeite d;
    d.setJpegQuality(70);
    r.answerFile(pdf);
    QString exported;
    r.answerWith([&](const nvx::DialogRequest& q) {
        auto* imp = qobject_cast<TfrmPdfImport*>(q.dialog);
        EXPECT_NE(imp, nullptr);
        // The page dialog passes its JPEG quality of 70 to the import window.
        EXPECT_EQ(imp->JpegQuality(), 70);
        EXPECT_EQ(imp->PageCount(), 2);
        imp->SelectPage(2);
        imp->btnOkClick();
        exported = imp->FileName();
        return designertest::answerOf(imp->result());
    });
    d.btnPdfClick();
    EXPECT_EQ(r.asked().at(0).caption, "PDF Datei öffnen");
    EXPECT_EQ(r.asked().at(0).defaultSuffix, "pdf");
    EXPECT_EQ(d.img->Picture().kind(), TPicture::pkJpeg);
    const QImage img = d.img->Picture().Image();
    EXPECT_NEAR(img.width(), 794, 1);
    EXPECT_NEAR(img.height(), 1123, 1);
    EXPECT_EQ(d.lblSize->text(), QStringLiteral("Größe: %1 x %2").arg(img.height()).arg(img.width()));
    EXPECT_FALSE(exported.isEmpty());
    // The exported temporary JPEG is deleted once it has been loaded into the picture box.
    EXPECT_FALSE(QFile::exists(exported)); // the temporary picture is gone
}

TEST_F(PageSettings, PdfThatCannotBeOpenedGivesTheMessage)
{
    const QString locked = dir + "/geheim.pdf";
    writeLockedPdf(locked);
    ScriptedResponder r;
    TfrmSeite d;
    d.show();
    r.answerFile(locked);
    r.answer(nvx::mrOk);
    QTest::mouseClick(d.btnPdf, Qt::LeftButton);
    // LoadPdf fails before the import window would open, leaving only the file dialog and the
    // error box.
    ASSERT_EQ(r.asked().size(), 2u); // file dialog, error box; no import window
    EXPECT_EQ(r.last().text,
              "Die PDF-Datei geheim.pdf ist durch ein Kennwort geschützt und kann nicht geöffnet werden.");
    EXPECT_TRUE(d.img->Picture().IsEmpty());
}

// The dialog by keyboard: each button and field has its own letter, and
// Alt+D opens the picture file in the folder where the last picture came
// from.
TEST_F(PageSettings, LettersOfTheButtonsAndFields)
{
    blw::TFormularPage* page = form.Pages(form.AddPage());
    TfrmSeite d;
    d.LoadFromPage(*page);
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QStringList letters;
    // Collects the letter after '&' of every button and of every label with a buddy field. All of
    // them must differ.
    for (const QAbstractButton* b : d.findChildren<QAbstractButton*>())
        if (b->text().contains('&'))
            letters << b->text().section('&', 1).left(1).toLower();
    for (const QLabel* l : d.findChildren<QLabel*>())
        if (l->buddy())
            letters << l->text().section('&', 1).left(1).toLower();
    EXPECT_GE(letters.size(), 10);
    // The set is the same size as the list only when no letter repeats. The joined list is printed
    // on failure.
    EXPECT_EQ(QSet<QString>(letters.begin(), letters.end()).size(), letters.size()) << letters.join(",").toStdString();

    ScriptedResponder responder;
    // An empty answer cancels the file dialog. The test only needs to see it requested.
    responder.answerFile({});
    QTest::keyClick(&d, Qt::Key_D, Qt::AltModifier);
    // qWaitFor lets the event loop deliver the shortcut before the request is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !responder.asked().empty(); }, 2000));
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().kind, nvx::DialogRequest::OpenFile);
    EXPECT_EQ(responder.last().caption, QString::fromUtf8("Öffnen"));
    QTest::keyClick(&d, Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(d.edtBreite->hasFocus());
}

// "geraderichten": a picture scanned askew is turned back once the user
// agrees, kept as a JPEG of the dialog's quality; the paper keeps its size,
// so the boxes printed on it are found where they are on the paper. "Nein"
// or a straight picture leave the picture as it is.
TEST_F(PageSettings, StraightenTurnsAnAskewPictureBack)
{
    scanpicture::Page scan;
    scan.Heading = scan.Labels = false;
    scan.Boxes = {{QRectF(30, 50, 60, 8), 1},
                  {QRectF(110, 50, 70, 8), 1},
                  {QRectF(30, 80, 40, 7), 8},
                  {QRectF(30, 120, 150, 9), 1}};
    const struct {
        double skew;
        int answer; // to the question; 0: none asked
        bool straightened;
        QString said;
    } cases[] = {
        {1.2, nvx::mrYes, true, "im Uhrzeigersinn"},
        {-0.8, nvx::mrYes, true, "gegen den Uhrzeigersinn"},
        {1.2, nvx::mrNo, false, "im Uhrzeigersinn"},
        {0, 0, false, "Das Bild liegt gerade."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skew << " answered " << c.answer);
        blw::TFormular f;
        blw::TFormularPage* page = f.Pages(f.AddPage());
        const QImage askew = scanpicture::Draw(scan, {150, c.skew, 90, 0.01, 3});
        page->Picture = TPicture::FromImageAsJpeg(askew, 90);
        blw::TTextmark* mark = page->Textmarks(page->AddTextmark());
        mark->Left = 31;
        mark->Top = 52;
        const TPicture before = page->Picture;

        TfrmSeite d;
        d.setJpegQuality(60);
        d.LoadFromPage(*page);
        ASSERT_TRUE(d.btnStraighten->isEnabled());
        ScriptedResponder r;
        // Without a question, the straight picture gets a plain message answered with Ok. Either
        // way one request is made.
        r.answer(c.answer ? c.answer : nvx::mrOk);
        d.btnStraighten->click();
        ASSERT_EQ(r.asked().size(), 1u);
        EXPECT_TRUE(r.last().text.contains(c.said)) << r.last().text.toStdString();
        if (c.answer) {
            // "Das Bild ist um 1,20° im Uhrzeigersinn gedreht. ..."
            const QString degrees = r.last().text.section(' ', 4, 4).chopped(1);
            // section(' ', 4, 4) takes the fifth word, e.g. "1,20°". chopped(1) drops the degree
            // sign, and QLocale parses the decimal comma.
            EXPECT_NEAR(QLocale().toDouble(degrees), std::abs(c.skew), 0.1) << r.last().text.toStdString();
        }
        d.SaveToPage(*page);

        EXPECT_EQ(page->Width, 210);
        EXPECT_EQ(page->Height, 297);
        // The mark keeps its place because the paper keeps its size. Straightening changes only
        // the picture.
        EXPECT_EQ(mark->Left, 31);
        EXPECT_EQ(mark->Top, 52);
        if (!c.straightened) {
            EXPECT_EQ(page->Picture.FileData(), before.FileData());
            continue;
        }
        EXPECT_NE(page->Picture.FileData(), before.FileData());
        EXPECT_EQ(page->Picture.kind(), TPicture::pkJpeg);
        const QImage straight = page->Picture.Image();
        // Turning keeps the picture's pixel size. The remaining skew must be within 0.1°.
        EXPECT_EQ(straight.size(), askew.size());
        EXPECT_NEAR(blw::EstimateSkew(straight), 0, 0.1);
        // Every box where it is on the paper; on the picture askew, the
        // long ones are not found at all.
        const boxscore::Score s = boxscore::Compare(scan, blw::FindBoxes(straight, {210, 297}));
        EXPECT_EQ(s.Right, s.Boxes);
        EXPECT_EQ(s.Found, s.Boxes);
        EXPECT_LT(boxscore::Compare(scan, blw::FindBoxes(askew, {210, 297})).Right, s.Boxes);
    }
}
