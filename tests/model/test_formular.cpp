// The form definition in memory: defaults, naming, lookups, ownership.
#include "model/formular.h"
#include "modeltestutil.h"
#include <gtest/gtest.h>

using namespace blw;

namespace {

// Adds a mark to page p of f and returns it.
TTextmark* addMark(TFormular& f, int p, const QString& name, bool fixed = false, const QString& formula = {})
{
    // AddPage returns the index of the new page, so pages are added until index p exists; a mark
    // can therefore be put on page 1 of a form that has no pages yet.
    while (f.PageCount() <= p)
        f.AddPage();
    TFormularPage* page = f.Pages(p);
    // AddTextmark returns the new mark's index on the page, and Textmarks turns that index into
    // the mark itself.
    TTextmark* m = page->Textmarks(page->AddTextmark());
    m->Name = name;
    m->FixedText = fixed;
    // Text is the formula; a mark with FixedText false and empty Text counts as an input field
    // (see InputFieldAndNumericFormat).
    m->Text = formula;
    return m;
}

} // namespace

TEST(Formular, NewObjectsHaveTheirDefaults)
{
    TFormular f;
    EXPECT_EQ(f.Version(), 1);
    EXPECT_EQ(f.PageCount(), 0);
    // The first page gets index 0.
    EXPECT_EQ(f.AddPage(), 0);
    TFormularPage* page = f.Pages(0);
    EXPECT_EQ(page->Formular(), &f);
    EXPECT_EQ(page->Width, 210);
    EXPECT_EQ(page->Height, 297);
    EXPECT_EQ(page->Orientation, poPortrait);
    EXPECT_TRUE(page->PrintBackPicture);
    EXPECT_TRUE(page->Picture.IsEmpty());
    EXPECT_TRUE(page->Name.isEmpty());
    EXPECT_EQ(page->TextmarkCount(), 0);

    EXPECT_EQ(page->AddTextmark(), 0);
    TTextmark* m = page->Textmarks(0);
    EXPECT_EQ(m->Page(), page);
    EXPECT_EQ(m->Alignment, taLeftJustify);
    EXPECT_EQ(m->Left, 0);
    EXPECT_EQ(m->Top, 0);
    EXPECT_EQ(m->CharCount, 1);
    EXPECT_EQ(m->CharSpacing, 0);
    EXPECT_FALSE(m->FixedText);
    EXPECT_TRUE(m->Format.isEmpty());
    EXPECT_TRUE(m->Name.isEmpty());
    EXPECT_TRUE(m->Text.isEmpty());
    // A new mark counts as an input field because it is not fixed and its Text is empty.
    EXPECT_TRUE(m->IsInputField());
    EXPECT_EQ(m->Font, TFontDesc());
}

TEST(Formular, AssignNewNameTakesTheFirstFreeNumber)
{
    struct Case {
        QStringList existing; // on page 1, then the new mark
        QStringList secondPage;
        QString expected;
    } cases[] = {
        {{}, {}, "Feld1"},
        {{"Feld1", "FELD2"}, {}, "Feld3"},
        {{"Feld1", "feld2", "Feld4"}, {}, "Feld3"},
        {{"Feld2"}, {"feld1"}, "Feld3"}, // names of all pages count
        {{"Feld01", "Feld 1"}, {}, "Feld1"}, // only the exact "Feld" + number counts
    };
    for (const Case& c : cases) {
        TFormular f;
        for (const QString& n : c.existing)
            addMark(f, 0, n);
        for (const QString& n : c.secondPage)
            addMark(f, 1, n);
        // The unnamed mark is added last on page 0. For {"Feld1", "feld2", "Feld4"} the numbers 1,
        // 2 and 4 are taken, case ignored, so the first free number is 3.
        TTextmark* m = addMark(f, 0, QString());
        m->AssignNewName();
        // The existing names are streamed so that a failing case can be told apart from the
        // others.
        EXPECT_EQ(m->Name, c.expected) << c.existing.join(",").toStdString();
    }

    // The mark's own name is in use as well.
    TFormular f;
    // The mark's own "Feld1" blocks number 1, so AssignNewName moves on to "Feld2".
    TTextmark* m = addMark(f, 0, "Feld1");
    m->AssignNewName();
    EXPECT_EQ(m->Name, "Feld2");
}

TEST(Formular, FindTextmarkIgnoresCaseAndTakesTheFirstInFormOrder)
{
    TFormular f;
    addMark(f, 0, "Vorname");
    // This mark is added before `first` but sits on page 1. FindTextmark searches pages in order,
    // so the later-added mark on page 0 is found first.
    TTextmark* second = addMark(f, 1, "Feld1");
    TTextmark* first = addMark(f, 0, "Feld1");
    EXPECT_EQ(f.FindTextmark("feld1"), first);
    // Once page 0 is gone, the former page 1 is searched first and its mark is found.
    f.DeletePage(0);
    EXPECT_EQ(f.FindTextmark("FELD1"), second);
    EXPECT_EQ(f.FindTextmark("Nachname"), nullptr);
}

TEST(Formular, FieldNameLists)
{
    TFormular f;
    addMark(f, 0, "A");
    // B is fixed text, C has a formula, and D has both, so none of them is an input field.
    addMark(f, 0, "B", true);
    addMark(f, 0, "C", false, "<A>*2");
    addMark(f, 0, "D", true, "<A>");
    addMark(f, 1, "a");
    addMark(f, 1, "E");
    addMark(f, 1, "b"); // an input field named like the fixed text B

    // Each list starts with a stale entry to show that the Get… calls replace the list rather than
    // append to it.
    QStringList names{"stale"};
    f.GetFieldNames(names);
    // All names are listed in page and mark order. "a" and "A" are both kept, so names differing
    // only in case are not merged here.
    EXPECT_EQ(names, QStringList({"A", "B", "C", "D", "a", "E", "b"}));

    QStringList inputs{"stale"};
    f.GetInputFieldNames(inputs);
    // "a" is left out because the input field "A" was already listed, case ignored. "b" stays
    // because the earlier "B" is fixed text and is not an input.
    EXPECT_EQ(inputs, QStringList({"A", "E", "b"}));

    f.Pages(0)->Name = "Seite 1";
    f.Pages(1)->Name = "Seite 2";
    QStringList captions{"stale"};
    f.GetPageCaptions(captions);
    // Each caption is the page name with one blank on each side.
    EXPECT_EQ(captions, QStringList({" Seite 1 ", " Seite 2 "}));
}

TEST(Formular, InputFieldAndNumericFormat)
{
    TFormular f;
    TTextmark* m = addMark(f, 0, "X");
    struct Kind {
        bool fixed;
        QString text;
        bool input;
    } kinds[] = {{false, "", true}, {true, "", false}, {false, "<A>", false}, {true, "<A>", false}};
    for (const Kind& k : kinds) {
        m->FixedText = k.fixed;
        m->Text = k.text;
        EXPECT_EQ(m->IsInputField(), k.input);
    }

    struct Fmt {
        QString format;
        bool numeric;
    } formats[] = {{"0.00", true}, {"#,##0", true}, {"#", true}, {"dd/mm/yyyy", false}, {"d/m/yy", false}, {"", false}};
    for (const Fmt& c : formats) {
        m->Format = c.format;
        EXPECT_EQ(m->HasNumericFormat(), c.numeric) << c.format.toStdString();
    }
}

TEST(Formular, DeletingAPageClosesTheGapAndKeepsTheOtherMarks)
{
    TFormular f;
    addMark(f, 0, "P0");
    addMark(f, 1, "P1a");
    addMark(f, 1, "P1b");
    addMark(f, 2, "P2");
    TFormularPage* p1 = f.Pages(1);
    TFormularPage* p2 = f.Pages(2);

    // The later pages move down by one, but they are the same page objects, so p1 and p2 stay
    // valid at their new indexes.
    f.DeletePage(0);
    ASSERT_EQ(f.PageCount(), 2);
    EXPECT_EQ(f.Pages(0), p1);
    EXPECT_EQ(f.Pages(1), p2);
    ASSERT_EQ(p1->TextmarkCount(), 2);
    EXPECT_EQ(p1->Textmarks(0)->Name, "P1a");
    EXPECT_EQ(p1->Textmarks(1)->Name, "P1b");
    EXPECT_EQ(p2->Textmarks(0)->Name, "P2");
    // The marks of the deleted page are no longer found.
    EXPECT_EQ(f.FindTextmark("P0"), nullptr);

    f.ClearPages();
    EXPECT_EQ(f.PageCount(), 0);
}

TEST(Formular, MarkOrderOperations)
{
    TFormular f;
    for (const char* n : {"A", "B", "C"})
        addMark(f, 0, n);
    TFormularPage* page = f.Pages(0);
    // Exchanging 0 and 2 gives C, B, A; deleting index 1 then removes B, which leaves C, A.
    page->ExchangeTextmarks(0, 2);
    page->DeleteTextmark(1);
    ASSERT_EQ(page->TextmarkCount(), 2);
    EXPECT_EQ(page->Textmarks(0)->Name, "C");
    EXPECT_EQ(page->Textmarks(1)->Name, "A");
    page->ClearTextmarks();
    EXPECT_EQ(page->TextmarkCount(), 0);
}

TEST(Formular, IndexOutOfRangeIsRefused)
{
    TFormular f;
    f.AddPage();
    // Negative indexes and indexes one past the end throw nvx::Exception. ExchangeTextmarks(0, 0)
    // throws because the page has no marks, and none of the refused calls changes the page count.
    EXPECT_THROW(f.Pages(1), nvx::Exception);
    EXPECT_THROW(f.Pages(-1), nvx::Exception);
    EXPECT_THROW(f.DeletePage(1), nvx::Exception);
    EXPECT_THROW(f.Pages(0)->Textmarks(0), nvx::Exception);
    EXPECT_THROW(f.Pages(0)->DeleteTextmark(0), nvx::Exception);
    EXPECT_THROW(f.Pages(0)->ExchangeTextmarks(0, 0), nvx::Exception);
    EXPECT_EQ(f.PageCount(), 1);
}
