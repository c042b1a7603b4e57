/*
 * Finds the printed boxes on a page's scanned picture, keeps them per picture, leaves out those a
 * mark already starts in, and offers to straighten a picture that lies askew. BoxesOf keeps the
 * last picture's bytes and the boxes found on them in m_picture and m_boxes, so repeated calls for
 * the same picture reuse the result, and FreeBoxesOf filters that list. AskStraightened is static
 * and shares no state with them: it measures the skew, asks the user and returns a new JPEG
 * picture or nothing.
 */
#include "fieldfinder.h"

#include "support/messages.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLocale>
#include <cmath>

using blw::TFoundBox;

const std::vector<TFoundBox>& TFieldFinder::BoxesOf(const blw::TFormularPage& page)
{
    const QByteArray& data = page.Picture.Data();
    // The bytes' address names the picture: a new picture is new bytes.
    if (data.constData() != m_picture.constData() || data.size() != m_picture.size()) {
        m_picture = data;
        m_boxes.clear();
        const QImage image = page.Picture.Image();
        // A picture that does not decode leaves the list empty, and it is not tried again until
        // its bytes change.
        if (!image.isNull()) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            // The boxes come back in the page's units, those of the marks' Left and Top, which
            // FreeBoxesOf compares them with.
            m_boxes = blw::FindBoxes(image, QSizeF(page.Width, page.Height));
            QGuiApplication::restoreOverrideCursor();
        }
    }
    return m_boxes;
}

std::vector<TFoundBox> TFieldFinder::FreeBoxesOf(const blw::TFormularPage& page)
{
    std::vector<TFoundBox> free;
    for (const TFoundBox& box : BoxesOf(page)) {
        bool taken = false;
        for (int i = 0; i < page.TextmarkCount() && !taken; ++i) {
            const blw::TTextmark* m = page.Textmarks(i);
            // The box is widened by half a unit on each side: a box from x 10 to 40 takes a mark
            // with Left 40, since the widened box reaches 40.5.
            taken = box.Rect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(QPointF(m->Left, m->Top));
        }
        if (!taken)
            free.push_back(box);
    }
    return free;
}

std::optional<blw::TPicture> TFieldFinder::AskStraightened(const blw::TPicture& picture, int quality,
                                                           bool sayWhenStraight)
{
    const QImage image = picture.Image();
    if (image.isNull())
        return std::nullopt;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const double skew = blw::EstimateSkew(image);
    QGuiApplication::restoreOverrideCursor();
    // Under kVisibleSkew degrees either way the picture counts as straight, so a skew of 0.05 or
    // -0.05 returns nothing.
    if (std::abs(skew) < kVisibleSkew) {
        if (sayWhenStraight)
            nvx::ShowInformation(QStringLiteral("Das Bild liegt gerade."));
        return std::nullopt;
    }
    const QString question = QStringLiteral("Das Bild ist um %1° %2 gedreht. Soll es geradegerichtet werden?")
                                 .arg(QLocale().toString(std::abs(skew), 'f', 2),
                                      skew > 0 ? QStringLiteral("im Uhrzeigersinn")
                                               : QStringLiteral("gegen den Uhrzeigersinn"));
    if (!nvx::AskYesNo(question))
        return std::nullopt;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The straightening uses the skew measured above; the result is encoded anew as JPEG at the
    // given quality.
    blw::TPicture straight = blw::TPicture::FromImageAsJpeg(blw::Straighten(image, skew), quality);
    QGuiApplication::restoreOverrideCursor();
    return straight;
}
