#pragma once
// Where the text of a text mark lies: the one rule that the page view and
// the printed report share. A mark's Left is the left edge, the right edge
// or the centre of its text, by its Alignment; a mark with a character pitch
// (comb boxes) is CharCount boxes wide, or one box per character when
// CharCount is below 2, whatever its glyphs measure; its characters fill the
// boxes from the left, from the right or from the middle by the same
// Alignment, so "123" in eight right-aligned boxes stands in the last three.
//
// The rule works in the caller's unit: report units on paper; on screen
// whole pixels for text (halves of an odd width are cut, as integer division
// does) and unrounded pixels for comb boxes, whose edges are rounded only
// when drawn, so that a row of boxes is as long on screen as on paper.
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

// The box (0 for the first) where the first character of a comb text of
// textLength characters goes: the characters fill the charCount boxes from
// the left, from the right or from the middle (an odd box left over stays
// free on the right). Below 2 boxes the text has one box per character and
// starts in the first. A text longer than its boxes runs past them on the
// side away from the anchor (both sides when centred): nothing is cut off.
constexpr int FirstBox(TAlignment alignment, int charCount, qsizetype textLength)
{
    if (charCount < 2)
        return 0;
    const int free = charCount - int(textLength);
    switch (alignment) {
    case taRightJustify:
        return free;
    case taCenter:
        // rounded down, also below 0
        return free >= 0 ? free / 2 : -((1 - free) / 2);
    case taLeftJustify:
        break;
    }
    return 0;
}

// Where the characters of a comb text lie, given the span of its boxes: from
// the start of the first character's box to the end of the last one's.
template <typename T>
constexpr TMarkSpan<T> PitchedTextSpan(const TMarkSpan<T>& boxes, T pitch, TAlignment alignment, int charCount,
                                       qsizetype textLength)
{
    const T left = boxes.Left + pitch * T(FirstBox(alignment, charCount, textLength));
    return {left, left + pitch * T(textLength), boxes.Top};
}

// Where the mark's text lies. measuredWidth is what the text measures in
// the mark's font (used when the mark has no pitch), textLength its number
// of characters; toUnits turns the mark's millimetres (Left, Top,
// CharSpacing) into the caller's unit.
template <typename T, typename ToUnits>
TMarkSpan<T> MarkSpan(const TTextmark& mark, T measuredWidth, qsizetype textLength, ToUnits toUnits)
{
    const T width = mark.CharSpacing > 0 ? PitchedWidth<T>(toUnits(mark.CharSpacing), mark.CharCount, textLength)
                                         : measuredWidth;
    return AlignedSpan<T>(toUnits(mark.Left), width, mark.Alignment, toUnits(mark.Top));
}

} // namespace blw
