/*
 * Works out where a text mark goes in a box given in mm, and gives imported fields unique names.
 * All sizes rest on two constants: a line is 1.15 em high and a character 0.6 em wide, turned into
 * mm through the point size. PlaceInBox and PlaceInComb read the mark's font size, so the font
 * must be set before either is called. TFieldNamer keeps the case-folded names already taken and
 * remembers each source name's result.
 */
#include "boxmarks.h"

#include <algorithm>
#include <cmath>

namespace blw {

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;
// The line height of Arial, Liberation Sans and their kind, in em.
constexpr double kLineEm = 1.15;
// A character's width, in em: digits and "#" (as the designer shows a
// field) of the usual faces.
constexpr double kCharEm = 0.6;
// How far the text starts inside a box's left edge.
constexpr double kInsideMM = 1.0;

// Names are compared case-folded, so "Feld1" and "FELD1" count as the same name.
QString Folded(const QString& name)
{
    return name.toCaseFolded();
}

} // namespace

double LineHeightMM(double points)
{
    return points * kLineEm * kMmPerPoint;
}

// Truncates, then clamps to the mark's limits. For example, 30 mm at 10 pt gives 30 / 2.117 =
// 14.2, so 14 characters.
int CharsInWidth(double widthMM, int points)
{
    return std::clamp(int(widthMM / (kCharEm * points * kMmPerPoint)), TTextmark::kMinCharCount,
                      TTextmark::kMaxCharCount);
}

// Takes the smaller of the sizes that the height and the pitch allow; a pitch of 0 or less leaves
// only the height. For example, a 6 mm box with 5 mm combs gives 14 from the height and 23 from
// the pitch, so 14, which the clamp cuts to 12.
int FittingFontSize(double heightMM, double pitchMM)
{
    int points = int(std::floor(heightMM / (kLineEm * kMmPerPoint)));
    if (pitchMM > 0)
        points = std::min(points, int(pitchMM / (kCharEm * kMmPerPoint)));
    return std::clamp(points, 4, 12);
}

int TopInside(const QRectF& boxMM, int points)
{
    const double line = LineHeightMM(points);
    const double centred = boxMM.top() + (boxMM.height() - line) / 2;
    // first and last are the whole-mm tops that keep the line inside the box, and 1e-6 absorbs
    // rounding error. For example, a box with top 10.4, height 6 and a 10 pt line (4.06 mm) has
    // its centre at 11.37, which rounds to 11 within the range 11..12. A box lower than the line
    // leaves first above last.
    const double first = std::ceil(boxMM.top() - 1e-6);
    const double last = std::floor(boxMM.bottom() - line + 1e-6);
    if (first > last)
        return int(std::lround(centred));
    return int(std::clamp(double(std::lround(centred)), first, last));
}

int AnchorInside(const QRectF& boxMM, TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return int(std::lround(boxMM.right()));
    case taCenter:
        return int(std::lround(boxMM.center().x()));
    case taLeftJustify:
        break;
    }
    return int(std::lround(boxMM.left()));
}

void PlaceInBox(TTextmark& mark, const QRectF& boxMM)
{
    mark.Alignment = taLeftJustify;
    mark.Left = int(std::lround(boxMM.left() + kInsideMM));
    mark.Top = TopInside(boxMM, mark.Font.Size());
    mark.CharSpacing = 0;
    mark.CharCount = CharsInWidth(boxMM.width() - kInsideMM, mark.Font.Size());
}

double PlaceInComb(TTextmark& mark, const QRectF& rowMM, int count)
{
    count = std::clamp(count, TTextmark::kMinCharCount, TTextmark::kMaxCharCount);
    const double pitch = rowMM.width() / count;
    mark.Alignment = taLeftJustify;
    mark.CharCount = count;
    mark.CharSpacing = std::clamp(int(std::lround(pitch)), 1, TTextmark::kMaxCharSpacing);
    mark.Left = int(std::lround(rowMM.left() + std::min(kInsideMM, pitch / 4)));
    mark.Top = TopInside(rowMM, mark.Font.Size());
    // The rounding error of each step adds up over count − 1 steps. A 47 mm row of 10 has pitch
    // 4.7 and spacing 5, so the error is 2.7 mm.
    return std::abs(mark.CharSpacing - pitch) * (count - 1);
}

TFieldNamer::TFieldNamer(const TFormular& formular)
{
    QStringList names;
    formular.GetFieldNames(names);
    for (const QString& n : names)
        m_used.insert(Folded(n));
}

QString TFieldNamer::NameFor(const QString& sourceName)
{
    // Answers from the cache first, so every widget of one source field gets the same name.
    if (const auto it = m_given.constFind(sourceName); it != m_given.constEnd())
        return *it;
    QString base;
    for (const QChar c : sourceName)
        base += c == QLatin1Char('=') || c.category() == QChar::Other_Control ? QLatin1Char('_') : c;
    const QString name = Free(base.trimmed());
    m_used.insert(Folded(name));
    m_given.insert(sourceName, name);
    return name;
}

QString TFieldNamer::Free(const QString& base)
{
    // An empty base takes the next "FeldN" from a counter kept across calls. A base that is taken
    // gets "_2", "_3" and so on until its folded form is free.
    if (base.isEmpty()) {
        // As a new mark is named: the first free "Feld" and a number.
        QString name;
        do
            name = QStringLiteral("Feld%1").arg(m_next++);
        while (m_used.contains(Folded(name)));
        return name;
    }
    if (!m_used.contains(Folded(base)))
        return base;
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1_%2").arg(base).arg(n);
        if (!m_used.contains(Folded(name)))
            return name;
    }
}

} // namespace blw
