// What the print makes of an entry as typed, what the fill-in window says
// about entries the field's format cannot take, and the sentences that name
// the fields that do not print as they should.
#include "fillin/buildreport.h"
#include "fillin/fieldentry.h"
#include "fillin/printproblems.h"
#include "reporttestutil.h"
#include "scriptedresponder.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace blw;

// Numbers as typed: the German way with a comma, dots grouping thousands in
// threes, a single other dot the decimal point.
TEST(NumberAsTyped, GermanOrNot)
{
    struct Case {
        const char* typed;
        std::optional<TfrxValue> value;
    };
    const Case cases[] = {
        {"12.5", TfrxValue(12.5)},
        {"12,5", TfrxValue(12.5)},
        {"1.234", TfrxValue(qint64(1234))},
        {"1.234.567", TfrxValue(qint64(1234567))},
        {"-1.234", TfrxValue(qint64(-1234))},
        {"1.234,5", TfrxValue(1234.5)},
        {"0.5", TfrxValue(0.5)},
        {".5", TfrxValue(0.5)},
        {"1.2345", TfrxValue(1.2345)},
        {"42", TfrxValue(qint64(42))},
        {"3000000000", TfrxValue(3e9)}, // beyond 32 bits: a decimal number
        {" 7 ", TfrxValue(qint64(7))},
        {"1.23,5", std::nullopt}, // dots must group in threes before a comma
        {"1.2.3", std::nullopt},
        {"12.5.", std::nullopt},
        {"1,2,3", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberAsTyped(QString::fromUtf8(c.typed)), c.value) << c.typed;
}

// An entry the format cannot take is told at entry, with what will print.
TEST(EntryProblem, NumbersAndDates)
{
    TFormular form;
    TFormularPage* page = form.Pages(form.AddPage());
    TTextmark& number = *rt::AddField(page, "Betrag", 10, 10);
    number.Format = "#,##0.00";
    TTextmark& date = *rt::AddField(page, "Geburtstag", 10, 20);
    date.Format = "dd.mm.yyyy";
    const TTextmark& plain = *rt::AddField(page, "Name", 10, 30);

    EXPECT_EQ(EntryProblem(number, "12.5"), std::nullopt);
    EXPECT_EQ(EntryProblem(number, ""), std::nullopt);
    EXPECT_EQ(EntryProblem(number, "zwölf"), "\"zwölf\" ist keine Zahl: im Feld \"Betrag\" wird nichts gedruckt.");
    EXPECT_EQ(EntryProblem(number, "1.2.3"), "\"1.2.3\" ist keine Zahl: im Feld \"Betrag\" wird nichts gedruckt.");
    EXPECT_EQ(EntryProblem(date, "3.4.2009"), std::nullopt);
    EXPECT_EQ(EntryProblem(date, "unbekannt"), std::nullopt); // a text on purpose prints as it is
    EXPECT_EQ(EntryProblem(date, "31.02.2009"),
              "\"31.02.2009\" ist kein gültiges Datum: im Feld \"Geburtstag\" wird der Text gedruckt, wie er dasteht.");
    EXPECT_EQ(EntryProblem(plain, "beliebig 1.2.3"), std::nullopt);
}

// The sentences name the field, the value and the lengths; the question
// lists them all and asks once.
TEST(PrintProblems, SentencesAndOneQuestion)
{
    TFormular form;
    TFormularPage* page = form.Pages(form.AddPage());
    page->Width = 210;
    page->Height = 297;
    TTextmark* plz = rt::AddField(page, "PLZ", 20, 10);
    plz->CharSpacing = 5;
    plz->CharCount = 5;
    TTextmark* ort = rt::AddField(page, "Ort", 20, 30);
    ort->CharCount = 2;
    rt::AddField(page, "Preis", 20, 50)->Text = "<Betrag>/<Menge>";
    TfrxReport report;
    BuildReport(report, form, "Fehler",
                FieldValuesOf({{"PLZ", "1234567"}, {"Ort", "Musterstadt"}, {"Betrag", "1"}, {"Menge", "0"}}));
    report.Prepare();
    const auto problems = FieldProblems(form, report.Problems());
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].Field, "PLZ");
    EXPECT_EQ(problems[0].Message, "Der Wert \"1234567\" passt nicht in sein Feld \"PLZ\": 7 Zeichen für 5 Kästchen.");
    EXPECT_EQ(problems[1].Field, "Ort");
    EXPECT_TRUE(problems[1].Message.startsWith("Der Wert \"Musterstadt\" passt nicht in sein Feld \"Ort\": "))
        << problems[1].Message.toStdString();
    EXPECT_TRUE(problems[1].Message.contains(QRegularExpression(" \\d+,\\d mm breit, das Feld \\d+,\\d mm\\.$")))
        << problems[1].Message.toStdString();
    EXPECT_EQ(problems[2].Field, "Preis");
    EXPECT_TRUE(problems[2].Message.startsWith("Die Formel des Feldes \"Preis\" lässt sich mit diesen Werten nicht "
                                               "berechnen ("));
    EXPECT_TRUE(problems[2].Message.endsWith("): das Feld bleibt leer."));

    // One question for all; No goes back.
    ScriptedResponder responder;
    responder.answer(nvx::mrNo);
    EXPECT_FALSE(AcceptPrintProblems(form, report, "drucken"));
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].text,
              "Nicht alles kommt so aufs Papier, wie es soll:\r\r" + problems[0].Message + "\r" + problems[1].Message
                  + "\r" + problems[2].Message + "\r\rTrotzdem drucken?");
    responder.answer(nvx::mrYes);
    EXPECT_TRUE(AcceptPrintProblems(form, report, "drucken"));

    // Nothing to ask when everything fits.
    BuildReport(report, form, "Gut", FieldValuesOf({{"PLZ", "53111"}, {"Ort", "A"}, {"Betrag", "1"}, {"Menge", "2"}}));
    report.Prepare();
    EXPECT_TRUE(AcceptPrintProblems(form, report, "drucken"));
    EXPECT_EQ(responder.asked().size(), 2u);
}
