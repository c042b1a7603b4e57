/*
 * Turns a picture file into a new page of a form: the picture is loaded and checked for size and
 * whether it can be shown, and its paper size is taken from the resolution it states. With a field
 * font, an askew picture is straightened and the printed boxes found on it become text marks.
 * Every check and the straightening run before formular.AddPage, so a throw leaves the form
 * without a half-made page.
 */
#include "picturepage.h"

#include "formimport/boxdetect.h"
#include "support/exception.h"

#include <QFileInfo>
#include <cmath>

namespace blw {

QSize PaperSizeOf(const QImage& image)
{
    // Dots per metre times 0.0254 gives dots per inch; 11811 dots per metre is about 300 dpi.
    const double dpiX = image.dotsPerMeterX() * 0.0254, dpiY = image.dotsPerMeterY() * 0.0254;
    auto plausible = [](double dpi) { return dpi >= 50 && dpi <= 2400; };
    if (plausible(dpiX) && plausible(dpiY)) {
        auto mm = [](int pixels, double dpi) {
            // Millimetres are pixels / dpi * 25.4, rounded and held in the page size range; 2480
            // pixels at 300 dpi give 209.97, so 210 mm.
            return std::clamp(int(std::lround(pixels / dpi * 25.4)), TFormularPage::kMinSize, TFormularPage::kMaxSize);
        };
        return {mm(image.width(), dpiX), mm(image.height(), dpiY)};
    }
    // Without a plausible resolution the page is A4; a square picture counts as portrait.
    return image.width() > image.height() ? QSize(297, 210) : QSize(210, 297);
}

int AddPicturePage(TFormular& formular, const QString& fileName, int quality, const TFontDesc* fieldFont)
{
    const QString shortName = QFileInfo(fileName).fileName();
    TPicture picture = TPicture::LoadFromFile(fileName);
    const QSize pixels = picture.PixelSize();
    // The product is taken in 64 bits so that two large sides cannot overflow int before the
    // comparison.
    if (qint64(pixels.width()) * pixels.height() > TPicture::MaxPixels())
        throw nvx::Exception(QStringLiteral("Das Bild in der Datei %1 ist mit %2 × %3 Bildpunkten zu groß.")
                                 .arg(shortName)
                                 .arg(pixels.width())
                                 .arg(pixels.height()));
    QImage image = picture.Image();
    if (image.isNull())
        throw nvx::Exception(QStringLiteral("Die Datei %1 enthält kein Bild, das gezeigt werden kann.").arg(shortName));
    const QSize paper = PaperSizeOf(image);
    std::vector<TFoundBox> boxes;
    if (fieldFont) {
        // Boxes are found on a straight picture only.
        if (const double skew = EstimateSkew(image); std::abs(skew) >= 0.1) {
            image = Straighten(image, skew);
            picture = TPicture::FromImageAsJpeg(image, quality);
        }
        boxes = FindBoxes(image, QSizeF(paper));
    }
    const int index = formular.AddPage();
    TFormularPage* page = formular.Pages(index);
    // The count is taken after AddPage has appended, so N is the new page's place from 1.
    page->Name = QStringLiteral("Seite %1").arg(formular.PageCount());
    page->Picture = std::move(picture);
    page->Width = paper.width();
    page->Height = paper.height();
    page->Orientation = paper.width() > paper.height() ? poLandscape : poPortrait;
    for (const TFoundBox& box : boxes) {
        // boxes stays empty without a field font, so fieldFont is only dereferenced when it is
        // set.
        TTextmark& mark = *page->Textmarks(page->AddTextmark());
        mark.AssignNewName();
        mark.Font = *fieldFont;
        PlaceInFoundBox(mark, box);
    }
    return index;
}

} // namespace blw
