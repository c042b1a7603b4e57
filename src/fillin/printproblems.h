#pragma once
// What does not come out on paper as it should, said in German for the
// user: values too long for their fields and formulas that fail on the
// values of a copy. The fill-in window marks the fields and asks once
// before preview, print or PDF; the CSV batch and the command line report
// them per row.
#include "model/formular.h"
#include "report/frxreport.h"
#include <QString>
#include <vector>

namespace blw {

// A field that does not print as it should.
struct TFieldProblem {
    int Page = 0; // 0-based
    int Index = 0; // of the mark on its page
    QString Field; // the mark's name
    // One sentence that names the field and the lengths, e.g. Der Wert
    // "12345678" passt nicht in sein Feld "PLZ": 8 Zeichen für 5 Kästchen.
    QString Message;
};

// The problems of a prepared report built by BuildReport from formular, with
// their fields.
std::vector<TFieldProblem> FieldProblems(const TFormular& formular, const std::vector<TfrxTextProblem>& problems);

// The one question before output: every problem on a line, then
// "Trotzdem <action>?" (action e.g. "drucken"). Yes goes on.
QString PrintProblemQuestion(const std::vector<TFieldProblem>& problems, const QString& action);

// Asks the question about the problems of the prepared report when there
// are any (through the dialog service); true to go on with the output.
bool AcceptPrintProblems(const TFormular& formular, const TfrxReport& report, const QString& action);

} // namespace blw
