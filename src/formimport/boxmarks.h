#pragma once
// Where a mark goes for a box on the paper: a field rectangle of a PDF
// file or a box printed on a scanned form. One rule for both, so that a
// mark sits in its box the same way whatever found the box.

#include "model/formular.h"

#include <QRectF>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace blw {

// The height of a line of text set in a font of the given size, in mm, as
// the page view and print lay it out (ascent, descent and leading of the
// usual faces).
double LineHeightMM(double points);

// How many characters of a font of the given size a width holds (at least
// one, at most as many as a mark may have).
int CharsInWidth(double widthMM, int points);

// The largest whole point size whose line fits into a box of the given
// height and, with a pitch, whose characters fit into comb boxes of that
// width; at most 12 pt (a form's usual size), at least 4 pt.
int FittingFontSize(double heightMM, double pitchMM = 0);

// Top in whole mm so that a line of the given size sits vertically in the
// middle of the box, inside it where whole millimetres allow.
int TopInside(const QRectF& boxMM, int points);

// Left in whole mm: the box's left edge, right edge or centre by alignment.
int AnchorInside(const QRectF& boxMM, TAlignment alignment);

// Places a mark in a single box: left-aligned about 1 mm inside its left
// edge, vertically inside, as many characters as the width holds.
void PlaceInBox(TTextmark& mark, const QRectF& boxMM);

// Places a comb mark over a row of count equal boxes of the given pitch
// that starts at the row's left edge: one character about 1 mm inside each
// box. The pitch is rounded to whole mm; returns how far the last box's
// character then lies from its box, in mm.
double PlaceInComb(TTextmark& mark, const QRectF& rowMM, int count);

// Field names made valid and unique for one form: no "=" (the filled
// values are stored as name=value lines), no line breaks, not empty, and
// no name of another field, compared as the program compares names.
class TFieldNamer {
public:
    // Starts with the names the form's marks already carry.
    explicit TFieldNamer(const TFormular& formular);

    // The name for the field whose own name (a key of the source, such as
    // a PDF field's full name) is sourceName: the same for every widget of
    // that field, different from every other field's.
    QString NameFor(const QString& sourceName);

private:
    QString Free(const QString& base);

    QSet<QString> m_used; // folded
    QHash<QString, QString> m_given;
    int m_next = 1;
};

} // namespace blw
