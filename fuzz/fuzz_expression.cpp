// Fuzzes the expression language of report texts (formulas of computed
// fields and brackets in fixed texts come from stored forms) and the
// display formats that print its results. Besides crashes and sanitizer
// reports it checks that every failure is the engine's own error with a
// message of bounded length, whatever the input.
#include "report/formatfloat.h"
#include "report/frxdisplayformat.h"
#include "report/frxexpression.h"
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace blw;

namespace {

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s\n%s\n", what, detail.left(2000).toUtf8().constData());
    std::abort();
}

// Field values of every kind that a fill-in table and its formats give.
std::optional<TfrxValue> values(const QString& name)
{
    const QString key = name.toLower();
    if (key == "betrag")
        return TfrxValue(1234.5);
    if (key == "anzahl")
        return TfrxValue(qint64(3));
    if (key == "text")
        return TfrxValue(QStringLiteral("1.234,5"));
    if (key == "datum")
        return TfrxValue::FromDate(QDate(2009, 4, 3));
    if (key == "leer")
        return TfrxValue();
    return std::nullopt;
}

// A message names the expression by its beginning only.
void checkMessage(const nvx::Exception& e)
{
    if (e.message().size() > 600)
        fail("an error message is too long:", e.message());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Stored definitions reach the program as Windows-1252; Latin-1 reaches
    // every character the reader can see.
    const QString input = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    TfrxExpressionContext ctx;
    ctx.OnGetValue = values;
    ctx.Now = QDateTime(QDate(2009, 4, 3), QTime(12, 0));

    TfrxValue result;
    try {
        result = EvaluateExpression(input, ctx);
    } catch (const EfrxExpressionError& e) {
        checkMessage(e);
    }
    try {
        ExpandExpressions(input, ctx, [](const TfrxValue& v) {
            return FormatDisplayValue({fkNumeric, QStringLiteral("#,##0.00")}, true, v)
                + FormatDisplayValue({fkDateTime, QStringLiteral("dd.mm.yyyy")}, false, v)
                + FormatDisplayValue({fkText, QString()}, false, v);
        });
    } catch (const EfrxExpressionError& e) {
        checkMessage(e);
    }

    // the input as a picture of the display formats, with the result and
    // some values that pictures find hard
    if (input.size() < 200) {
        for (const TfrxValue& v : {result, TfrxValue(0.0), TfrxValue(-0.5), TfrxValue(1e300), TfrxValue(qint64(-7)),
                                   TfrxValue(QStringLiteral("abc"))}) {
            for (const TfrxFormatKind kind : {fkNumeric, fkDateTime, fkText}) {
                try {
                    (void)FormatDisplayValue({kind, input}, kind == fkNumeric, v);
                } catch (const nvx::Exception& e) {
                    fail("a display format throws:", input + " / " + e.message());
                }
            }
        }
    }
    return 0;
}
