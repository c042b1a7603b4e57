/*
 * Turns the text problems that a prepared report collected into German sentences tied to the
 * form's marks, and gathers them into one yes/no question before output. FieldProblems resolves
 * each problem's page and index back to a mark name. messageOf picks a sentence by the problem's
 * kind. AcceptPrintProblems joins the two through the dialog service and asks only when the report
 * has problems.
 */
#include "printproblems.h"
#include "support/formatsettings.h"
#include "support/messages.h"
#include <QStringList>

namespace blw {

namespace {

// Prints one decimal place with the separator of the format settings, e.g. 12.34 becomes "12,3"
// when that separator is a comma.
QString millimetres(double mm)
{
    return QString::number(mm, 'f', 1).replace(u'.', nvx::formatSettings().DecimalSeparator);
}

QString messageOf(const TfrxTextProblem& p, const QString& field)
{
    switch (p.Kind) {
    // Length and Room are cut to int here, as they count characters and boxes; for TooWide they
    // stay fractional millimetres.
    case TfrxTextProblem::TooManyChars:
        return QStringLiteral("Der Wert \"%1\" passt nicht in sein Feld \"%2\": %3 Zeichen für %4 Kästchen.")
            .arg(p.Text, field)
            .arg(int(p.Length))
            .arg(int(p.Room));
    case TfrxTextProblem::TooWide:
        return QStringLiteral("Der Wert \"%1\" passt nicht in sein Feld \"%2\": %3 mm breit, das Feld %4 mm.")
            .arg(p.Text, field, millimetres(p.Length), millimetres(p.Room));
    // Failed, and any kind not listed, leaves the switch for the formula sentence below, which
    // gives the reason instead of lengths.
    case TfrxTextProblem::Failed:
        break;
    }
    return QStringLiteral("Die Formel des Feldes \"%1\" lässt sich mit diesen Werten nicht berechnen (%2): "
                          "das Feld bleibt leer.")
        .arg(field, p.Reason);
}

} // namespace

std::vector<TFieldProblem> FieldProblems(const TFormular& formular, const std::vector<TfrxTextProblem>& problems)
{
    std::vector<TFieldProblem> out;
    out.reserve(problems.size());
    for (const TfrxTextProblem& p : problems) {
        // A page or mark index beyond the form leaves the field name empty rather than failing, so
        // the message still comes out, with empty quotes.
        const TFormularPage* page = p.Page < formular.PageCount() ? formular.Pages(p.Page) : nullptr;
        const TTextmark* mark = page && p.Index < page->TextmarkCount() ? page->Textmarks(p.Index) : nullptr;
        const QString field = mark ? mark->Name : QString();
        out.push_back({p.Page, p.Index, field, messageOf(p, field)});
    }
    return out;
}

QString PrintProblemQuestion(const std::vector<TFieldProblem>& problems, const QString& action)
{
    QStringList lines;
    for (const TFieldProblem& p : problems)
        lines << p.Message;
    // Lines are separated by \r, with a blank line around the list; e.g. two problems and
    // "drucken" give the heading, two sentences, then "Trotzdem drucken?".
    return QStringLiteral("Nicht alles kommt so aufs Papier, wie es soll:\r\r%1\r\rTrotzdem %2?")
        .arg(lines.join(u'\r'), action);
}

bool AcceptPrintProblems(const TFormular& formular, const TfrxReport& report, const QString& action)
{
    // With no problems there is no question, and the output goes on at once.
    if (report.Problems().empty())
        return true;
    return nvx::AskYesNo(PrintProblemQuestion(FieldProblems(formular, report.Problems()), action));
}

} // namespace blw
