#pragma once
// How well found boxes match the boxes a drawn page holds: by the marks
// they give (Left within 1.5 mm, count and pitch of a comb exact), for the
// tests and the benchmark of box finding.
#include "formimport/boxdetect.h"
#include "model/formular.h"
#include "scanpicture.h"

#include <cmath>
#include <vector>

namespace boxscore {

using blw::TFoundBox;
using scanpicture::Box;
using scanpicture::Page;

// The mark a box should give: a single box's text 1 mm inside its left
// line, a comb's with one character per box at the box pitch.
struct Expected {
    int Left;
    int CharCount;
    int CharSpacing;
};

inline Expected ExpectedOf(const Box& b, double line)
{
    if (b.Cells > 1)
        return {int(std::lround(b.Rect.left() + 1)), b.Cells, int(std::lround(b.Pitch()))};
    return {int(std::lround(b.Rect.left() + line / 2 + 1)), 0, 0};
}

struct Score {
    int Boxes = 0; // on the page
    int Found = 0;
    int Right = 0; // found boxes that match an expected one
    double Recall() const { return Boxes ? double(Right) / Boxes : 1; }
    double Precision() const { return Found ? double(Right) / Found : 1; }
};

// Matches found boxes to the page's boxes by the marks they give: Left
// within 1.5 mm, the text's line in the box, count and pitch exact.
inline Score Compare(const Page& page, const std::vector<TFoundBox>& found)
{
    blw::TFormular form;
    blw::TFormularPage& p = *form.Pages(form.AddPage());
    Score s{int(page.Boxes.size()), int(found.size()), 0};
    std::vector<bool> taken(page.Boxes.size(), false);
    for (const TFoundBox& f : found) {
        blw::TTextmark& mark = *p.Textmarks(p.AddTextmark());
        PlaceInFoundBox(mark, f);
        for (size_t i = 0; i < page.Boxes.size(); ++i) {
            const Box& b = page.Boxes[i];
            const Expected e = ExpectedOf(b, page.LineMM);
            const bool comb = b.Cells > 1;
            if (taken[i] || std::abs(mark.Left - e.Left) > 1.5
                || std::abs(mark.Top - (b.Rect.top() + b.Rect.height() / 2 - 2)) > 3 || (f.Cells > 1) != comb)
                continue;
            if (comb && (mark.CharCount != e.CharCount || mark.CharSpacing != e.CharSpacing))
                continue;
            taken[i] = true;
            ++s.Right;
            break;
        }
    }
    return s;
}

} // namespace boxscore
