#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace blw {

class TFormular;

// One row of the fill-in table: the field's key and its value.
struct TInhaltRow {
    QString Key;
    QString Value;
    bool operator==(const TInhaltRow&) const = default;
};

// The values of a filled copy for the given keys, in their order: for each
// key the rest of the first line whose part before its first "=" equals the
// key without regard to case; empty when no line matches. Lines end with
// CR LF, a lone CR or a lone LF; the last line break may be missing.
QStringList ReadInhaltValues(const QString& text, const QStringList& keys);

// The rows of a filled copy of the form: one per input field name
// (GetInputFieldNames), with the value stored for it.
QList<TInhaltRow> ReadInhalt(const QString& text, const TFormular& formular);

// The stored text of the rows: "key=value" and CR LF per row, in order; no
// rows give an empty text. A key that holds "=" or a line break can never
// be read back and would be read as the line of another field (the key
// "Ort=Bonn" gives the line "Ort=Bonn=...", read as the value of "Ort"), so
// its row is left out. A line break inside a value (which the single-line
// edits of the fill-in window cannot produce) is written as a blank, so that
// it can never start a line of another field.
QString WriteInhalt(const QList<TInhaltRow>& rows);

} // namespace blw
