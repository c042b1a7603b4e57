#pragma once
#include "frxvalue.h"
#include "support/exception.h"
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace blw {

// The value callback of a report: answers a name with a value, or with
// nothing when it does not know the name (the engine then resolves it).
using TfrxGetValueEvent = std::function<std::optional<TfrxValue>(const QString& name)>;

// An expression that cannot be evaluated. The message names the expression
// and says what is wrong with it.
class EfrxExpressionError : public nvx::Exception {
public:
    EfrxExpressionError(const QString& expression, const QString& reason);
    const QString& expression() const { return m_expression; }
    const QString& reason() const { return m_reason; }

private:
    QString m_expression;
    QString m_reason;
};

// The expression as a message shows it: a long one cut after its first 80
// characters, followed by " …".
QString ExpressionExcerpt(const QString& expression);

// What an expression can see besides its own text.
struct TfrxExpressionContext {
    TfrxGetValueEvent OnGetValue;
    int Page = 1; // Page, Page#: the number of the page being prepared
    int TotalPages = 1; // TotalPages#
    QDateTime Now = QDateTime::currentDateTime(); // Date, Time, Now
};

// The expression language of text objects, Pascal-like:
// - numbers (1, 2.5, 1e3), strings in single quotes ('it''s'), True, False,
//   Null;
// - field references <Name> (any text up to ">"), bare names (Page#,
//   Feld1), nested [expression];
// - operators by falling precedence: not, unary - and +; * / div mod and;
//   + - or xor; = <> < > <= >= (as in Pascal, a comparison inside and/or
//   needs parentheses);
// - functions IIF, Round, Trunc, Int, Frac, Abs, Min, Max, FormatFloat,
//   FormatDateTime, UpperCase, LowerCase, Trim, TrimLeft, TrimRight, Copy,
//   Pos, Length, IntToStr, FloatToStr, StrToFloat, StrToInt, DateToStr,
//   TimeToStr, DateTimeToStr, StrToDate.
// Names and function names are compared without regard to case. A name is
// first asked of the value callback, then of the engine's own variables
// Date, Time, Now, Page, Page# and TotalPages#; any other name is an error.
// A string that reads as a number by the format settings takes part in
// arithmetic; "+" of two strings, or of a string that is no number, joins
// texts.
//
// Evaluates the text of one "[...]" (without the brackets): the callback is
// asked for the whole text first. Throws EfrxExpressionError.
TfrxValue EvaluateExpression(const QString& expression, const TfrxExpressionContext& context);

// Replaces every "[...]" in text by its value, printed by format. Brackets
// nest; brackets inside quoted strings do not count; a "[" without its
// "]" stays as it is. Throws EfrxExpressionError.
QString ExpandExpressions(const QString& text, const TfrxExpressionContext& context,
                          const std::function<QString(const TfrxValue&)>& format);

// The position of the "]" that closes the "[" at open, or -1.
int FindClosingBracket(const QString& text, int open);

} // namespace blw
