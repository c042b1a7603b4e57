// The filled-content text: values by the form's input fields.
#include "model/formular.h"
#include "model/inhalttext.h"
#include "modeltestutil.h"
#include <gtest/gtest.h>

using namespace blw;

namespace {

void addField(TFormular& f, int page, const QString& name, bool fixed = false, const QString& formula = {})
{
    while (f.PageCount() <= page)
        f.AddPage();
    TFormularPage* p = f.Pages(page);
    TTextmark* m = p->Textmarks(p->AddTextmark());
    m->Name = name;
    m->FixedText = fixed;
    m->Text = formula;
}

} // namespace

TEST(InhaltText, MissingAndCaseDifferentKeys)
{
    TFormular f;
    addField(f, 0, "Name1");
    addField(f, 0, "Name2");
    const QList<TInhaltRow> rows = ReadInhalt("name2=b", f);
    EXPECT_EQ(rows, (QList<TInhaltRow>{{"Name1", ""}, {"Name2", "b"}}));
    EXPECT_EQ(WriteInhalt(rows), "Name1=\r\nName2=b\r\n");
}

TEST(InhaltText, ValueWithEqualsSign)
{
    TFormular f;
    addField(f, 0, "Feld1");
    const QString text = WriteInhalt({{"Feld1", "a=b"}});
    EXPECT_EQ(text, "Feld1=a=b\r\n");
    EXPECT_EQ(ReadInhalt(text, f), (QList<TInhaltRow>{{"Feld1", "a=b"}}));
}

TEST(InhaltText, EqualNamesShareOneLine)
{
    TFormular f;
    addField(f, 0, "Ort");
    addField(f, 1, "ORT");
    const QList<TInhaltRow> rows = ReadInhalt("ORT=Bonn\r\n", f);
    EXPECT_EQ(rows, (QList<TInhaltRow>{{"Ort", "Bonn"}}));
    EXPECT_EQ(WriteInhalt(rows), "Ort=Bonn\r\n");
}

TEST(InhaltText, FormWithoutInputFields)
{
    TFormular f;
    addField(f, 0, "Fest", true);
    addField(f, 0, "Summe", false, "<A>+1");
    EXPECT_TRUE(ReadInhalt("Fest=x\r\nSumme=3\r\n", f).isEmpty());
    EXPECT_EQ(WriteInhalt({}), QString());
}

TEST(InhaltText, ComputedAndFixedFieldsAreNeverReadOrWritten)
{
    TFormular f;
    addField(f, 0, "Betrag");
    addField(f, 0, "Fest", true);
    addField(f, 0, "Summe", false, "<Betrag>*2");
    const QList<TInhaltRow> rows = ReadInhalt("Fest=x\r\nSumme=3\r\nBetrag=5\r\n", f);
    EXPECT_EQ(rows, (QList<TInhaltRow>{{"Betrag", "5"}}));
    EXPECT_EQ(WriteInhalt(rows), "Betrag=5\r\n");
}

// A key with "=" can never be read back: it always opens empty, and its line
// is not written, because it would be read as the value of another field.
TEST(InhaltText, KeyWithEqualsSignOpensEmptyAndSpoilsNoOtherField)
{
    EXPECT_EQ(ReadInhaltValues("a=b=x\r\n", {"a=b"}), QStringList({""}));
    const QString text = WriteInhalt({{"Ort=Bonn", "x"}, {"Ort", "Köln"}, {"Zeile\r\n2", "y"}, {"PLZ", "1"}});
    EXPECT_EQ(text, QString::fromUtf8("Ort=Köln\r\nPLZ=1\r\n"));
    EXPECT_EQ(ReadInhaltValues(text, {"Ort=Bonn", "Ort", "PLZ"}), QStringList({"", QString::fromUtf8("Köln"), "1"}));
}

TEST(InhaltText, LineEndsFirstMatchAndOddLines)
{
    const QStringList keys{"A", "B", "C", "D", "E", QString::fromUtf8("Größe")};
    struct Case {
        QString text;
        QStringList values;
    } cases[] = {
        {"A=1\rB=2\nC=3\r\nD=4", {"1", "2", "3", "4", "", ""}}, // any line end, none at the end
        {"A=1\r\na=2\r\nA=3\r\n", {"1", "", "", "", "", ""}}, // the first line counts
        {"A\r\nB = 2\r\n=5\r\nC= 3 \r\n", {"", "", " 3 ", "", "", ""}}, // no trimming, "B " is no key
        {"\r\n\r\nE=\r\nE=x\r\n", {"", "", "", "", "", ""}},
        {QString::fromUtf8("GRÖSSE=x\r\ngrÖße=y\r\n"), {"", "", "", "", "", "y"}},
        {"", {"", "", "", "", "", ""}},
        {QString(), {"", "", "", "", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadInhaltValues(c.text, keys), c.values) << c.text.toStdString();
}

// A line break inside a value would start a line of its own and could give
// another field a value; it is written as a blank.
TEST(InhaltText, LineBreaksCannotStartAnotherLine)
{
    const QString text = WriteInhalt({{"A", "x\r\nB=gefälscht"}, {"B", "echt"}, {"C", "1\r2\n3"}});
    EXPECT_EQ(text, QString::fromUtf8("A=x B=gefälscht\r\nB=echt\r\nC=1 2 3\r\n"));
    EXPECT_EQ(ReadInhaltValues(text, {"A", "B", "C"}),
              QStringList({QString::fromUtf8("x B=gefälscht"), "echt", "1 2 3"}));
}
