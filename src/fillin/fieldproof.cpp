/*
 * Lays out the field proof as prepared pages directly, without building a report. FieldProofPages
 * checks the page sizes first. It then copies each form page's paper size and orientation. For
 * each mark it measures the mark's design text in its report font, places it with MarkSpan, and
 * adds a thin frame plus a name label from nameOf. Positions are in report units, and millimetres
 * are converted through fr1mm.
 */
#include "fieldproof.h"
#include "buildreport.h"
#include "model/placement.h"

namespace blw {

namespace {

// The name of a mark above its frame, or below it at the page's top edge.
TfrxPreparedText nameOf(const TTextmark& mark, const QRectF& frame)
{
    TfrxPreparedText name;
    name.Name = mark.Name;
    name.Text = mark.Name;
    // Only the family of the mark's report font is taken, so every name prints at the same small
    // size whatever the mark's own size.
    name.Font = QFont(ReportFont(mark.Font).family());
    name.Font.setPointSizeF(kProofNamePoints);
    name.Color = Qt::black;
    const QSizeF size = MeasureText(name.Font, name.Text);
    const double gap = kProofLineMm * fr1mm;
    // The label sits one line width above the frame. When its top would fall above 0, as for a
    // frame at the page's top edge, it goes one line width below the frame's bottom instead.
    const double top = frame.top() - gap - size.height() >= 0 ? frame.top() - gap - size.height()
                                                              : frame.bottom() + gap;
    name.Bounds = QRectF(QPointF(frame.left(), top), size);
    return name;
}

} // namespace

std::vector<TfrxPreparedPage> FieldProofPages(const TFormular& formular)
{
    // This throws before any page is built, so a bad page size yields no pages at all.
    CheckPageSizes(formular);
    std::vector<TfrxPreparedPage> pages;
    for (int i = 0; i < formular.PageCount(); ++i) {
        const TFormularPage& source = *formular.Pages(i);
        TfrxPreparedPage& page = pages.emplace_back();
        page.PaperWidth = source.Width;
        page.PaperHeight = source.Height;
        page.Orientation = source.Orientation;
        for (int m = 0; m < source.TextmarkCount(); ++m) {
            const TTextmark& mark = *source.Textmarks(m);
            const QFont font = ReportFont(mark.Font);
            QString text = mark.DesignText();
            // A mark with no design text still gets a frame one "#" wide, so it shows on the
            // proof.
            if (text.isEmpty())
                text = QStringLiteral("#");
            const QSizeF measured = MeasureText(font, text);
            // The lambda turns the mark's whole millimetres into report units, e.g. 12 mm becomes
            // 12 * fr1mm.
            const TMarkSpan<double> span = MarkSpan(mark, measured.width(), text.size(),
                                                    [](int mm) { return mm * fr1mm; });
            const QRectF frame(span.Left, span.Top, span.Width(), measured.height());
            // Each frame carries its line width in report units.
            page.Frames.push_back({frame, kProofLineMm * fr1mm});
            page.Texts.push_back(nameOf(mark, frame));
        }
    }
    return pages;
}

} // namespace blw
