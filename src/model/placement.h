#pragma once
// Where the text of a text mark lies: the one rule that the page view and
// the printed report share. A mark's Left is the left edge, the right edge
// or the centre of its text, by its Alignment; a mark with a character pitch
// (comb boxes) is CharCount boxes wide, or one box per character when
// CharCount is below 2, whatever its glyphs measure.
//
// The rule works in the caller's unit: whole pixels on screen (halves of an
// odd width are cut, as integer division does), report units on paper.
#include "formular.h"

namespace blw {

// The horizontal extent of a mark's text, from Left up to Right (exclusive),
// and its top edge.
template <typename T>
struct TMarkSpan {
    T Left{};
    T Right{};
    T Top{};

    T Width() const { return Right - Left; }
    bool operator==(const TMarkSpan&) const = default;
};

// The width of a text set at a character pitch.
template <typename T>
constexpr T PitchedWidth(T pitch, int charCount, qsizetype textLength)
{
    return pitch * T(charCount < 2 ? textLength : charCount);
}

// A text of the given width placed at an anchor by an alignment.
template <typename T>
constexpr TMarkSpan<T> AlignedSpan(T anchor, T width, TAlignment alignment, T top = T{})
{
    switch (alignment) {
    case taRightJustify:
        return {anchor - width, anchor, top};
    case taCenter:
        return {anchor - width / 2, anchor + width / 2, top};
    case taLeftJustify:
        break;
    }
    return {anchor, anchor + width, top};
}

// Where the mark's text lies. measuredWidth is what the text measures in
// the mark's font (used when the mark has no pitch), textLength its number
// of characters; toUnits turns the mark's millimetres (Left, Top,
// CharSpacing) into the caller's unit. The pitch is converted once and then
// multiplied, so that boxes stay equally wide in whole pixels.
template <typename T, typename ToUnits>
TMarkSpan<T> MarkSpan(const TTextmark& mark, T measuredWidth, qsizetype textLength, ToUnits toUnits)
{
    const T width = mark.CharSpacing > 0 ? PitchedWidth<T>(toUnits(mark.CharSpacing), mark.CharCount, textLength)
                                         : measuredWidth;
    return AlignedSpan<T>(toUnits(mark.Left), width, mark.Alignment, toUnits(mark.Top));
}

} // namespace blw
