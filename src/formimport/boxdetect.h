#pragma once
// Boxes printed on a scanned or drawn form, found on the page's picture:
// single boxes and rows of equal adjacent boxes (comb boxes), and how far a
// scan lies askew. The picture is read with OpenCV's image processing.

#include "model/formular.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <vector>

namespace blw {

// A box on the paper, in mm from the page's top left corner.
struct TFoundBox {
    // A single box: its inside. A comb: from the middle of its first line
    // to the middle of its last, so that the width is Cells × the pitch.
    QRectF Rect;
    // 1 for a single box, the number of boxes of a comb.
    int Cells = 1;

    double Pitch() const { return Rect.width() / Cells; }
    bool operator==(const TFoundBox&) const = default;
};

// How far the picture's content is turned, in degrees clockwise as it is
// shown (the turn a straight page took in the scanner), found from the
// lines of text and print; 0 for a picture without lines. Up to 3 degrees
// either way are found, to about 0.05 degrees.
double EstimateSkew(const QImage& picture);

// The picture turned back by degrees (EstimateSkew's result), on white, of
// the same size and resolution; an 8-bit grey picture stays so, any other
// comes back as RGB32.
QImage Straighten(const QImage& picture, double degrees);

// The boxes printed on a page picture that shows paper of the given size:
// closed four-sided outlines of at least 2.5 × 3 mm, whose inside holds no
// other box, up to 90 % of the paper wide and 30 % high (so no page frame,
// rule, heading or label); adjacent equal boxes of one row become a comb.
// The picture should be straight (Straighten). In reading order.
std::vector<TFoundBox> FindBoxes(const QImage& picture, const QSizeF& paperMM);

// Places a mark in a found box: a single box as PlaceInBox, a comb as
// PlaceInComb, the font size fitting the box.
void PlaceInFoundBox(TTextmark& mark, const TFoundBox& box);

// The first box that holds the point (mm); nullptr when none does.
const TFoundBox* BoxAt(const std::vector<TFoundBox>& boxes, const QPointF& mm);

} // namespace blw
