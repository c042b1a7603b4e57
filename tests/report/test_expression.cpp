// The expression language of text objects: values from the callback, the
// engine's own names, operators, functions and errors.
#include "report/frxexpression.h"
#include <QHash>
#include <gtest/gtest.h>

using namespace blw;

namespace {

// Field values as the fill-in window hands them over, and the names asked.
struct Fields {
    // Keys are lower case because the callback lowercases each name before the lookup, which makes
    // field names case-insensitive; "anzahl" and "preis" are texts that read as numbers, one whole
    // and one with a decimal comma.
    QHash<QString, TfrxValue> values{
        {"name", "Muster"},          {"vorname", "Max"},    {"anzahl", "21"},
        {"preis", "12,5"},           {"leer", qint64(0)},   {"datum", TfrxValue::FromDate(QDate(2009, 4, 3))},
        {"feld1", "Wert von Feld1"}, {"gesamtsumme", 99.5},
    };
    // Every name handed to the callback, in the order it was asked.
    QStringList asked;

    // Page 2 of 3 and a fixed Now make Page, TotalPages, Date, Time and Now give the same text on
    // every run.
    TfrxExpressionContext context(int page = 2, int total = 3)
    {
        TfrxExpressionContext ctx;
        // The callback captures this, so it reads the current values and must not outlive the
        // Fields it came from; nullopt tells the engine that the name is unknown here.
        ctx.OnGetValue = [this](const QString& name) -> std::optional<TfrxValue> {
            asked << name;
            auto it = values.find(name.toLower());
            if (it == values.end())
                return std::nullopt;
            return *it;
        };
        ctx.Page = page;
        ctx.TotalPages = total;
        ctx.Now = QDateTime(QDate(2025, 12, 15), QTime(10, 47, 12));
        return ctx;
    }
};

// Expands every bracket in text with a fresh set of fields and prints each result through its
// toString.
QString Expand(const QString& text)
{
    Fields fields;
    return ExpandExpressions(text, fields.context(), [](const TfrxValue& v) { return v.toString(); });
}

struct ExprCase {
    const char* text;
    const char* expected;
};

// An exception from one case is reported as that case's failure, so the remaining cases still run.
void ExpectExpanded(const std::vector<ExprCase>& cases)
{
    for (const ExprCase& c : cases) {
        try {
            EXPECT_EQ(Expand(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.text << ": " << e.what();
        }
    }
}

} // namespace

TEST(Expressions, Arithmetic)
{
    // Worked examples: "2 - 3 - 4" groups from the left to -5; "7 - 2 * 2 + 10 div 3" is 7 - 4 + 3
    // = 6 because div drops the remainder; "and" on two integers works bitwise, 6 and 3 giving 2;
    // the integer 3 and the float 3.0 compare equal.
    ExpectExpanded({ExprCase{"[1 + 2 * 3]", "7"}, ExprCase{"[(1 + 2) * 3]", "9"}, ExprCase{"[2 - 3 - 4]", "-5"},
                    ExprCase{"[10 / 4]", "2,5"}, ExprCase{"[10 div 4]", "2"}, ExprCase{"[10 mod 4]", "2"},
                    ExprCase{"[-2 * -3]", "6"}, ExprCase{"[2 * 3.5]", "7"}, ExprCase{"[1.5e3 + 1]", "1501"},
                    ExprCase{"[7 - 2 * 2 + 10 div 3]", "6"}, ExprCase{"[1 < 2]", "True"},
                    ExprCase{"[not (1 = 2)]", "True"}, ExprCase{"[(1 < 2) and (3 > 4)]", "False"},
                    ExprCase{"[(1 < 2) or (3 > 4)]", "True"}, ExprCase{"[6 and 3]", "2"},
                    ExprCase{"['b' > 'a']", "True"}, ExprCase{"[3 <> 3.0]", "False"}});
}

TEST(Expressions, Fields)
{
    // "[Feld1]" is answered as a whole text by the callback; 12,5 × 21 gives 262,5; "+" between a
    // text and a number joins them as text; an IIF branch not taken is never evaluated, so its
    // division by zero raises nothing; quotes hide brackets, so "[abc]" inside Copy starts no
    // expression; an unclosed "[" stays as written; adding 1 to a date moves it by one day.
    ExpectExpanded({ExprCase{"['Hallo' + ' ' + 'Welt']", "Hallo Welt"},
                    ExprCase{"[<Name> + ', ' + <Vorname>]", "Muster, Max"},
                    ExprCase{"[Feld1]", "Wert von Feld1"}, // the whole bracket text answered
                    ExprCase{"[<Anzahl> * 2]", "42"}, // a text that reads as a number
                    ExprCase{"[<Preis> * 2]", "25"},
                    ExprCase{"[<Preis> * <Anzahl>]", "262,5"},
                    ExprCase{"[<Anzahl> + 1]", "22"},
                    ExprCase{"['Stück: ' + <Anzahl>]", "Stück: 21"}, // two texts join
                    ExprCase{"['Seite ' + Page]", "Seite 2"},
                    ExprCase{"[gesamtsumme * 2]", "199"}, // bare names are asked too
                    ExprCase{"[IIF(<Anzahl> > 20, 'viel', 'wenig')]", "viel"},
                    ExprCase{"[IIF((<Anzahl> > 20) and (<Preis> > 20), 'a', 'b')]", "b"},
                    ExprCase{"[IIF(<Leer> = 0, 'leer', 10 / <Leer>)]", "leer"}, // only the branch taken counts
                    ExprCase{"Summe: [<Preis> * 2] EUR, [IIF(<Anzahl> = 21, 'ja', 'nein')]!", "Summe: 25 EUR, ja!"},
                    ExprCase{"[<Preis> * [<Anzahl>]]", "262,5"}, // nested brackets
                    ExprCase{"[[Feld1] + '!']", "Wert von Feld1!"},
                    ExprCase{"Wert: [Copy('[abc]', 2, 3)] [1]", "Wert: abc 1"},
                    ExprCase{"['it''s']", "it's"},
                    ExprCase{"Preis [ohne Ende", "Preis [ohne Ende"},
                    ExprCase{"ohne Klammern", "ohne Klammern"},
                    ExprCase{"[Page#] von [TotalPages#]", "2 von 3"},
                    ExprCase{"[<Page#>]/[<TotalPages#>]", "2/3"},
                    ExprCase{"[Date]", "15.12.2025"},
                    ExprCase{"[Time]", "10:47:12"},
                    ExprCase{"[Now]", "15.12.2025 10:47:12"},
                    ExprCase{"[Date + 1]", "16.12.2025"},
                    ExprCase{"[<Datum> - 1]", "02.04.2009"}});
}

TEST(Expressions, Functions)
{
    // Round sends halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; Trunc cuts toward
    // zero; Copy and Pos count from 1, and a Copy that starts past the end gives empty text;
    // Length counts characters, so "Straße" has six, while UpperCase turns ß into SS.
    ExpectExpanded({ExprCase{"[Round(2.5)] [Round(3.5)] [Round(-2.6)]", "2 4 -3"}, ExprCase{"[Trunc(-2.7)]", "-2"},
                    ExprCase{"[Abs(-3)] [Abs(-2.5)]", "3 2,5"}, ExprCase{"[Min(3, 2)] [Max(3, 2.5)]", "2 3"},
                    ExprCase{"[FormatFloat('#,##0.00', 1234.5)]", "1.234,50"},
                    ExprCase{"[FormatFloat('0.0', <Preis>)]", "12,5"},
                    ExprCase{"[FormatDateTime('dd.mm.yyyy', <Datum>)]", "03.04.2009"},
                    ExprCase{"[FormatDateTime('mmmm yyyy', '3.4.2009')]", "April 2009"},
                    ExprCase{"[UpperCase('straße')] [LowerCase('ÄB')]", "STRASSE äb"},
                    ExprCase{"[Trim('  x  ') + '|']", "x|"}, ExprCase{"[Length('Straße')]", "6"},
                    ExprCase{"[Copy('Blattwerk', 1, 5)] [Copy('abc', 3, 10)] [Copy('abc', 5, 1)]|", "Blatt c |"},
                    ExprCase{"[Pos('werk', 'Blattwerk')]", "6"}, ExprCase{"[IntToStr(42)]", "42"},
                    ExprCase{"[FloatToStr(2.5)]", "2,5"}, ExprCase{"[StrToFloat('2,5') * 2]", "5"},
                    ExprCase{"[StrToInt('7') + 1]", "8"}, ExprCase{"[DateToStr(<Datum>)]", "03.04.2009"},
                    ExprCase{"[uppercase(<vorname>)]", "MAX"}});
}

// The callback hears the whole bracket text first, then each field.
TEST(ExpressionCallback, AskedForWholeTextThenFields)
{
    Fields fields;
    // The bracket text is passed without its brackets.
    const TfrxValue v = EvaluateExpression("<Preis> * <Anzahl>", fields.context());
    EXPECT_EQ(v.toString(), "262,5");
    // The whole text is asked before the fields inside it, and those are asked without their angle
    // brackets.
    EXPECT_EQ(fields.asked, QStringList({"<Preis> * <Anzahl>", "Preis", "Anzahl"}));

    // an answer for a built-in name wins over the engine's own value
    fields.values.insert("page", "Deckblatt");
    // The callback looks names up in lower case, so the key "page" is what answers Page.
    EXPECT_EQ(EvaluateExpression("Page", fields.context()).toString(), "Deckblatt");
}

TEST(ExpressionCallback, ValuesKeepTheirType)
{
    Fields fields;
    // The text "21" times the integer 2 stays an integer.
    EXPECT_EQ(EvaluateExpression("<Anzahl> * 2", fields.context()).type(), TfrxValue::vtInteger);
    EXPECT_EQ(EvaluateExpression("<Preis> * 2", fields.context()).type(), TfrxValue::vtFloat);
    EXPECT_EQ(EvaluateExpression("<Datum> + 1", fields.context()).type(), TfrxValue::vtDateTime);
    // The difference of two dates is a float, not a date.
    EXPECT_EQ(EvaluateExpression("<Datum> - <Datum>", fields.context()).type(), TfrxValue::vtFloat);
    EXPECT_EQ(EvaluateExpression("Null", fields.context()).type(), TfrxValue::vtNull);
    // The largest qint64 plus one cannot stay an integer, so the sum becomes a float.
    EXPECT_EQ(EvaluateExpression("9223372036854775807 + 1", fields.context()).type(), TfrxValue::vtFloat);
}

namespace {
struct ErrorCase {
    const char* expression;
    const char* message;
};
} // namespace

// Every failure names the expression and says what is wrong.
TEST(ExpressionErrors, FailCleanly)
{
    // Each message is the part after the common prefix that the check at the end adds; positions
    // count from 1, so the "2" in "1 2" stands at 3; 1e400 overflows while it is read and is
    // refused as not finite.
    std::vector<ErrorCase> cases{ErrorCase{"<Unbekannt> * 2", "Unbekannter Name \"Unbekannt\"."},
                                 ErrorCase{"Gesamt + 1", "Unbekannter Name \"Gesamt\"."},
                                 ErrorCase{"1 / 0", "Division durch Null."},
                                 ErrorCase{"5 div (<Anzahl> - 21)", "Division durch Null."},
                                 ErrorCase{"<Preis> / <Leer>", "Division durch Null."},
                                 ErrorCase{"5 mod 0", "Division durch Null."},
                                 ErrorCase{"'abc' * 2", "\"abc\" ist keine Zahl."},
                                 ErrorCase{"1 +", "Der Ausdruck endet unerwartet."},
                                 ErrorCase{"(1 + 2", "\")\" fehlt am Ende."},
                                 ErrorCase{"1 2", "Unerwartetes \"2\" an Stelle 3."},
                                 ErrorCase{"<Name", "Zu \"<\" an Stelle 1 fehlt \">\"."},
                                 ErrorCase{"'offen", "Die Zeichenkette ist nicht abgeschlossen."},
                                 ErrorCase{"", "Der Ausdruck ist leer."},
                                 ErrorCase{"Foo(1)", "Unbekannte Funktion \"Foo\"."},
                                 ErrorCase{"IIF(1, 2)", "Die Funktion IIF erwartet 3 Argumente."},
                                 ErrorCase{"Round(1, 2)", "Die Funktion Round erwartet 1 Argument."},
                                 ErrorCase{"StrToFloat('x')", "'x' ist kein gültiger Gleitkommawert."},
                                 ErrorCase{"FormatDateTime('dd', 'nie')", "\"nie\" ist kein gültiges Datum."},
                                 ErrorCase{"1 + [2 *]", "Der Ausdruck endet unerwartet."},
                                 ErrorCase{"1e400 * 1", "Das Ergebnis ist keine endliche Zahl."}};
    // Parentheses 5000 deep exceed the nesting limit, which must be reported before the parser's
    // recursion runs out of stack.
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    // cases holds only pointers, so deep, deepBrackets, chain and nested must stay alive until the
    // loop below has run.
    cases.push_back({deep.c_str(), "Der Ausdruck ist zu tief verschachtelt."});
    const std::string deepBrackets = std::string(5000, '[') + "1" + std::string(5000, ']');
    cases.push_back({deepBrackets.c_str(), "Der Ausdruck ist zu tief verschachtelt."});
    // 50,000 additions after the first 1 make 100,001 characters with no nesting at all, so length
    // alone triggers the error.
    QByteArray chain = "1";
    for (int i = 0; i < 50000; ++i)
        chain += "+1";
    cases.push_back({chain.constData(), "Der Ausdruck ist zu lang."});
    // Brackets nested in brackets share the one budget of the expression:
    // 14 levels of 1,999 additions each once overflowed the stack.
    QByteArray nested = "1";
    // Each level wraps the previous text in brackets and adds 1,999 additions: 14 levels give
    // 27,986 additions in 56,001 characters.
    for (int level = 0; level < 14; ++level) {
        nested = "[" + nested;
        for (int i = 0; i < 1999; ++i)
            nested += "+1";
        nested += "]";
    }
    cases.push_back({nested.constData(), "Der Ausdruck ist zu lang."});
    // A fresh Fields for each case keeps earlier answers and asked names out of it.
    for (const ErrorCase& c : cases) {
        Fields fields;
        const QString expression = QString::fromUtf8(c.expression);
        // a long expression is shown by its beginning only
        const QString shown = expression.size() > 80 ? expression.left(80) + " …" : expression;
        try {
            EvaluateExpression(expression, fields.context());
            ADD_FAILURE() << "no error for " << c.expression;
        } catch (const EfrxExpressionError& e) {
            // The expected message puts the shown expression in brackets and appends the case's
            // own text.
            EXPECT_EQ(e.message(),
                      QStringLiteral("Fehler im Ausdruck \"[%1]\": %2").arg(shown, QString::fromUtf8(c.message)));
        }
    }
}
