#pragma once
// The report of a filled form, built without any window: the fill-in
// window, the PDF export and the command line all print through it, so a
// value lands at the same place whichever road printed it.
#include "model/formular.h"
#include "model/inhalttext.h"
#include "report/frxreport.h"
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace blw {

// The value of a field as it stands: the text of the fill-in table's row
// whose key equals the name without regard to case, or nothing when the
// table has no such row (computed fields and fixed texts have none).
using TFieldValues = std::function<std::optional<QString>(const QString& name)>;

// A lookup in rows of the fill-in table; of two rows with the same key the
// first counts.
TFieldValues FieldValuesOf(const QList<TInhaltRow>& rows);

// The value callback of the report. Names the table does not know are left
// to the engine (nothing). Otherwise the first mark of that name decides
// by its format: none, the text as it stands; a date/time picture, the date
// and time the text reads as by the format settings, else the text; a
// number picture, the number as typed (NumberAsTyped), else 0 (which prints
// as nothing).
std::optional<TfrxValue> frxReportGetValue(const TFormular& formular, const TFieldValues& values, const QString& name);

// Clears the report and builds it from the form: one page per form page on
// paper of the page's stored width and height with margins 0 and its
// picture as background (always shown, printed by the page's flag); on it
// one text object per mark, in the mark's font and at its millimetre
// position, its left edge, right edge or centre at the mark's Left by the
// alignment, with a character pitch where the mark has one. Objects are
// named by page and index, so any field name prints; their texts refer to
// the fields by name and ask the report's value callback, which this sets
// to frxReportGetValue over formular and values: the form must outlive the
// report's preparing. A formula that fails on the values leaves its field
// empty, and a value too long for its field (more characters than its
// boxes, or wider than its CharCount characters "#") is printed whole;
// both are listed in the report's Problems (TfrxTextProblem: Page and Index
// are those of the form's page and mark).
// Throws EfrxError, naming the page, when a page's width or height is not
// above 0; the report is then left as it was.
void BuildReport(TfrxReport& report, const TFormular& formular, const QString& reportName, TFieldValues values);

// Throws EfrxError, naming the page, when a page's width or height is not
// above 0.
void CheckPageSizes(const TFormular& formular);

} // namespace blw
