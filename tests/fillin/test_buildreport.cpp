// The report of a filled form, printed to PDF and read back with Poppler:
// every value at its mark, the value callback's rules for dates and
// numbers, formulas and fixed texts, backgrounds, character pitch, and the
// forms that once stopped printing (odd and repeated names, deep formulas,
// pages without a size).
#include "fillin/buildreport.h"
#include "report/preview/frxpreview.h"
#include "reporttestutil.h"
#include "scriptedresponder.h"
#include "support/messages.h"
#include <gtest/gtest.h>

using namespace blw;

namespace {

constexpr double kTolerance = 0.3; // mm

using rt::AddField;
using rt::AddFormPage;

// The texts of the prepared pages, page by page.
std::vector<QStringList> PreparedTexts(TfrxReport& report)
{
    report.Prepare();
    std::vector<QStringList> pages;
    for (const TfrxPreparedPage& p : report.PreparedPages()) {
        QStringList texts;
        for (const TfrxPreparedText& t : p.Texts)
            texts << t.Text;
        pages.push_back(texts);
    }
    return pages;
}

struct Paper {
    const char* label;
    int width;
    int height;
    TPrinterOrientation orientation;
};

class FilledPositions : public ::testing::TestWithParam<Paper> { };

} // namespace

// Left-aligned values start at their mark, right-aligned ones end there and
// centred ones are centred on it, each with its top at the mark's top,
// whatever the paper.
TEST_P(FilledPositions, EveryValueWithinItsMillimetres)
{
    const Paper paper = GetParam();
    TFormular form;
    TFormularPage* page = AddFormPage(form, paper.width, paper.height, paper.orientation);
    const int right = paper.width - 15;
    const int centre = paper.width / 2;
    const int bottom = paper.height - 20;
    AddField(page, "Name", 20, 30);
    AddField(page, "Betrag", right, 45, taRightJustify)->Format = "#,##0.00";
    AddField(page, "Ort", centre, 60, taCenter)->Font = rt::TestFont(9);
    AddField(page, "Unten", 10, bottom);

    TfrxReport report;
    BuildReport(report, form, "Kopie",
                FieldValuesOf({{"Name", "Erika Mustermann"},
                               {"Betrag", "1234567,8"},
                               {"Ort", "Musterstadt an der Weinstraße"},
                               {"Unten", "Fußzeile"}}));
    ASSERT_EQ(report.PageCount(), 1);
    const TfrxReportPage* rp = report.Pages(0);
    EXPECT_EQ(rp->PaperSize(), DMPAPER_USER);
    EXPECT_EQ(rp->Orientation, paper.orientation);
    EXPECT_EQ(rp->PaperWidth, paper.width);
    EXPECT_EQ(rp->PaperHeight, paper.height);
    EXPECT_NEAR(rp->Memos(0)->Top, 113.3859, 1e-9);
    EXPECT_NEAR(rp->Memos(0)->Left, 75.5906, 1e-9);

    const auto pages = rt::ReadPdf(rt::PrintToPdf(report));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].sizeMm.width(), paper.width, kTolerance);
    EXPECT_NEAR(pages[0].sizeMm.height(), paper.height, kTolerance);
    const QString all = rt::PageText(pages[0]);

    const QRectF name = rt::FindText(pages[0], "Erika Mustermann");
    ASSERT_FALSE(name.isNull()) << all.toStdString();
    EXPECT_NEAR(name.left(), 20, kTolerance);
    EXPECT_NEAR(name.top(), 30, kTolerance);

    const QRectF betrag = rt::FindText(pages[0], "1.234.567,80");
    ASSERT_FALSE(betrag.isNull()) << all.toStdString();
    EXPECT_NEAR(betrag.right(), right, kTolerance);
    EXPECT_NEAR(betrag.top(), 45, kTolerance);

    const QRectF ort = rt::FindText(pages[0], "Musterstadt an der Weinstraße");
    ASSERT_FALSE(ort.isNull()) << all.toStdString();
    EXPECT_NEAR(ort.center().x(), centre, kTolerance);
    EXPECT_NEAR(ort.top(), 60, kTolerance);

    const QRectF unten = rt::FindText(pages[0], "Fußzeile");
    ASSERT_FALSE(unten.isNull()) << all.toStdString();
    EXPECT_NEAR(unten.left(), 10, kTolerance);
    EXPECT_NEAR(unten.top(), bottom, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Papers, FilledPositions,
                         ::testing::Values(Paper{"A4_portrait", 210, 297, poPortrait},
                                           Paper{"A4_landscape", 297, 210, poLandscape},
                                           Paper{"A5", 148, 210, poPortrait}, Paper{"user_size", 120, 95, poLandscape}),
                         [](const auto& info) { return std::string(info.param.label); });

// What the value callback makes of an entry, by the field's format.
TEST(ValueCallback, EntriesByFormat)
{
    struct Case {
        const char* format;
        const char* entry;
        const char* printed;
    };
    const Case cases[] = {
        {"#,##0.00", "1.234,5", "1.234,50"},
        // numbers as typed: a dot that groups nothing is the decimal point
        {"#,##0.00", "12.5", "12,50"},
        {"#,##0.00", "-0.75", "-0,75"},
        {"#,##0.00", "1.234", "1.234,00"},
        {"#,##0.00", "1.234.567", "1.234.567,00"},
        {"#,##0.00", "1.2345", "1,23"},
        {"#,##0.00", "1.23,5", ""},
        {"#,##0.00", "1.2.3", ""},
        {"#,##0.00", " 12,5 ", "12,50"},
        {"#,##0.00", "abc", ""},
        {"#,##0.00", "0", ""},
        {"#,##0", "3.000.000.000", "3.000.000.000"}, // beyond 32 bits: a decimal number
        {"#,##0.00", "", ""},
        {"dd.mm.yyyy", "3.4.2009", "03.04.2009"},
        {"dd.mm.yyyy hh:nn", "3.4.2009 14:05", "03.04.2009 14:05"},
        {"dd.mm.yyyy", "unbekannt", "unbekannt"},
        {"dd.mm.yyyy", "31.02.2009", "31.02.2009"},
        {"", "  wie  eingegeben, 1.234,5 ", "  wie  eingegeben, 1.234,5 "},
        {"", "[kein Ausdruck]", "[kein Ausdruck]"},
    };
    for (const Case& c : cases) {
        TFormular form;
        AddField(AddFormPage(form), "Wert", 10, 10)->Format = QString::fromUtf8(c.format);
        TfrxReport report;
        BuildReport(report, form, "Werte", FieldValuesOf({{"WERT", QString::fromUtf8(c.entry)}}));
        const auto texts = PreparedTexts(report);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].value(0), QString::fromUtf8(c.printed)) << c.format << " / " << c.entry;
    }
}

// The callback answers only names of the table, with the type the format
// asks for; the first mark of a name decides.
TEST(ValueCallback, TypesAndUnknownNames)
{
    TFormular form;
    TFormularPage* page = AddFormPage(form);
    AddField(page, "Anzahl", 10, 10)->Format = "#,##0";
    AddField(page, "anzahl", 10, 20); // a later mark of the same name has no say
    AddField(page, "Datum", 10, 30)->Format = "dd.mm.yyyy";
    AddField(page, "Summe", 10, 40)->Text = "<Anzahl> * 2";
    const TFieldValues values = FieldValuesOf({{"Anzahl", "1.200"}, {"Datum", "3.4.2009"}, {"Anzahl", "7"}});

    EXPECT_EQ(frxReportGetValue(form, values, "ANZAHL"), TfrxValue(qint64(1200)));
    EXPECT_EQ(frxReportGetValue(form, values, "Datum"), TfrxValue::FromDate(QDate(2009, 4, 3)));
    EXPECT_EQ(frxReportGetValue(form, values, "Summe"), std::nullopt);
    EXPECT_EQ(frxReportGetValue(form, values, "Page#"), std::nullopt);
    EXPECT_EQ(frxReportGetValue(form, FieldValuesOf({{"Anzahl", "1,5"}}), "Anzahl"), TfrxValue(1.5));

    TfrxReport report;
    BuildReport(report, form, "Werte", values);
    EXPECT_EQ(PreparedTexts(report)[0], QStringList({"1.200", "1200", "03.04.2009", "2400"}));
}

// Fixed texts print their name with its brackets evaluated; computed fields
// print their formula's result; the engine's own names still resolve.
TEST(ReportTexts, FixedTextsAndFormulas)
{
    TFormular form;
    TFormularPage* page = AddFormPage(form);
    TTextmark* fixed = AddField(page, "Summe: [<Preis> + 1] (Seite [Page#])", 10, 10);
    fixed->FixedText = true;
    TTextmark* plain = AddField(page, "Nur Text", 10, 20);
    plain->FixedText = true;
    AddField(page, "Doppelt", 10, 30)->Text = "<Preis> * 2";
    TTextmark* dated = AddField(page, "Heute", 10, 40);
    dated->Text = "Date";
    dated->Format = "dd.mm.yyyy";
    AddField(page, "Preis", 10, 50);

    TfrxReport report;
    BuildReport(report, form, "Formeln", FieldValuesOf({{"Preis", "21"}}));
    report.FixedNow = QDateTime(QDate(2009, 4, 3), QTime(12, 0));
    EXPECT_EQ(PreparedTexts(report)[0], QStringList({"Summe: 22 (Seite 1)", "Nur Text", "42", "03.04.2009", "21"}));

    // what the preview shows is what paper gets
    const auto pages = rt::ReadPdf(rt::PrintToPdf(report));
    ASSERT_EQ(pages.size(), 1u);
    const QRectF summe = rt::FindText(pages[0], "Summe: 22 (Seite 1)");
    ASSERT_FALSE(summe.isNull()) << rt::PageText(pages[0]).toStdString();
    EXPECT_NEAR(summe.left(), 10, kTolerance);
    EXPECT_NEAR(summe.top(), 10, kTolerance);
}

// Field names that are no identifiers, and one name on two pages, print:
// the report's objects are named by page and index.
TEST(ReportTexts, AnyFieldNamePrints)
{
    TFormular form;
    TFormularPage* first = AddFormPage(form);
    AddField(first, "Straße", 20, 20);
    AddField(first, "Preis €", 20, 30);
    AddField(first, "1. Zeile", 20, 40);
    AddField(first, "Name", 20, 50);
    TFormularPage* second = AddFormPage(form, 297, 210, poLandscape);
    AddField(second, "NAME", 100, 100, taRightJustify);

    TfrxReport report;
    BuildReport(
        report, form, "Namen",
        FieldValuesOf({{"Straße", "Hauptstraße 1"}, {"Preis €", "12"}, {"1. Zeile", "Erste"}, {"Name", "Müller"}}));
    const auto pages = rt::ReadPdf(rt::PrintToPdf(report));
    ASSERT_EQ(pages.size(), 2u);
    const struct {
        int page;
        const char* text;
        double x; // left edge, or right edge on the second page
        double y;
    } expected[] = {{0, "Hauptstraße 1", 20, 20},
                    {0, "12", 20, 30},
                    {0, "Erste", 20, 40},
                    {0, "Müller", 20, 50},
                    {1, "Müller", 100, 100}};
    for (const auto& e : expected) {
        const QRectF box = rt::FindText(pages[e.page], QString::fromUtf8(e.text));
        ASSERT_FALSE(box.isNull()) << e.text << " in " << rt::PageText(pages[e.page]).toStdString();
        EXPECT_NEAR(e.page == 0 ? box.left() : box.right(), e.x, kTolerance) << e.text;
        EXPECT_NEAR(box.top(), e.y, kTolerance) << e.text;
    }
}

// A background goes on paper only when the page says so; the preview
// always shows it.
TEST(ReportBackground, OnPaperOnlyWhenPrintable)
{
    for (const bool printable : {false, true}) {
        SCOPED_TRACE(printable ? "printable" : "not printable");
        TFormular form;
        TFormularPage* page = AddFormPage(form);
        page->Picture = rt::SolidPicture(Qt::red);
        page->PrintBackPicture = printable;
        AddField(page, "Wert", 20, 30);
        TfrxReport report;
        BuildReport(report, form, "Hintergrund", FieldValuesOf({{"Wert", "Text"}}));

        const QImage paper = rt::RenderPdfPage(rt::PrintToPdf(report), 0, 20);
        ASSERT_FALSE(paper.isNull());
        EXPECT_EQ(rt::RedShare(paper) > 0.9, printable);
        TfrxPreviewForm preview(report);
        EXPECT_GT(rt::RedShare(preview.PageImage()), 0.9);
    }
}

// Marks with a character pitch print one character per box, each starting
// the pitch after the one before, as the page view draws them: the boxes of
// a right-aligned mark end at its Left and are filled from the right, those
// of a centred mark are centred on it and filled from the middle; a value
// longer than its boxes runs past them and is printed whole.
TEST(ReportPitch, EachCharacterInItsBox)
{
    struct Case {
        TAlignment alignment;
        int left;
        int charCount;
        const char* value;
        double firstBox; // mm
    };
    const Case cases[] = {
        {taLeftJustify, 20, 10, "12345678", 20},
        {taRightJustify, 150, 10, "DE89370400", 100},
        {taCenter, 100, 6, "53111", 85},
        {taLeftJustify, 30, 1, "AB12", 30}, // below 2 boxes: as many as the text has
        {taRightJustify, 150, 8, "123", 135}, // boxes 110 to 150, the last three filled
        {taCenter, 100, 6, "12", 95}, // boxes 85 to 115, the middle two filled
        {taRightJustify, 150, 4, "123456", 120}, // two characters more than boxes
        {taLeftJustify, 20, 3, "ABCDE", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TFormular form;
        TFormularPage* page = AddFormPage(form);
        TTextmark* mark = AddField(page, "Kamm", c.left, 40, c.alignment);
        mark->CharSpacing = 5;
        mark->CharCount = c.charCount;
        TfrxReport report;
        BuildReport(report, form, "Kamm", FieldValuesOf({{"Kamm", QString::fromUtf8(c.value)}}));
        const auto chars = rt::ReadPdfChars(rt::PrintToPdf(report), 0);
        const QString value = QString::fromUtf8(c.value);
        ASSERT_EQ(chars.size(), size_t(value.size()));
        for (int i = 0; i < value.size(); ++i) {
            EXPECT_EQ(chars[i].ch, value[i]);
            EXPECT_NEAR(chars[i].mm.left(), c.firstBox + 5 * i, kTolerance) << "character " << i;
            EXPECT_NEAR(chars[i].mm.top(), 40, kTolerance) << "character " << i;
        }
    }
}

// A formula of brackets nested in brackets, each holding a long chain,
// fails with a short reason instead of exhausting the stack; the field
// stays empty and the print goes on.
TEST(ReportErrors, DeeplyNestedFormulaGivesShortReason)
{
    QString formula = "1";
    for (int level = 0; level < 14; ++level) {
        formula = "[" + formula;
        for (int i = 0; i < 1999; ++i)
            formula += "+1";
        formula += "]";
    }
    TFormular form;
    AddField(AddFormPage(form), "Tief", 10, 10)->Text = formula;
    TfrxReport report;
    BuildReport(report, form, "Tief", FieldValuesOf({}));
    EXPECT_EQ(PreparedTexts(report)[0], QStringList({""}));
    ASSERT_EQ(report.Problems().size(), 1u);
    EXPECT_EQ(report.Problems()[0].Kind, TfrxTextProblem::Failed);
    EXPECT_EQ(report.Problems()[0].Reason, "Der Ausdruck ist zu lang.");
}

// A formula that fails on the values of one copy (a new, empty copy: a
// division by zero, an empty field in a product) leaves its field empty on
// paper and is listed; the other fields print, and so does the next copy
// whose values suit the formula.
TEST(ReportErrors, FailingFormulaLeavesItsFieldEmpty)
{
    TFormular form;
    TFormularPage* page = AddFormPage(form);
    AddField(page, "Betrag", 10, 10)->Format = "#,##0.00";
    AddField(page, "Menge", 10, 20);
    AddField(page, "Größe", 10, 30);
    AddField(page, "Preis", 10, 40)->Text = "<Betrag>/<Menge>";
    AddField(page, "Doppelt", 10, 50)->Text = "<Größe>*2";
    AddField(page, "Name", 10, 60);
    TfrxReport report;
    QList<TInhaltRow> rows = {{"Betrag", ""}, {"Menge", ""}, {"Größe", ""}, {"Name", "Erika"}};
    TFieldValues current = FieldValuesOf(rows);
    BuildReport(report, form, "Neu", [&](const QString& name) { return current(name); });
    EXPECT_EQ(PreparedTexts(report)[0], QStringList({"", "", "", "", "", "Erika"}));
    const auto problems = report.Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].Kind, TfrxTextProblem::Failed);
    EXPECT_EQ(problems[0].Index, 3);
    EXPECT_FALSE(problems[0].Reason.isEmpty());
    EXPECT_EQ(problems[1].Index, 4);
    EXPECT_EQ(problems[1].Reason, "\"\" ist keine Zahl.");

    current = FieldValuesOf({{"Betrag", "10"}, {"Menge", "4"}, {"Größe", "3"}, {"Name", "Max"}});
    EXPECT_EQ(PreparedTexts(report)[0], QStringList({"10,00", "4", "3", "2,5", "6", "Max"}));
    EXPECT_TRUE(report.Problems().empty());

    // Printed to paper all the same, the empty field left out.
    current = FieldValuesOf(rows);
    report.Prepare();
    const auto pdf = rt::ReadPdf(rt::PrintToPdf(report));
    ASSERT_EQ(pdf.size(), 1u);
    EXPECT_EQ(rt::PageText(pdf[0]), "Erika");
}

// Values longer than their fields are printed whole and listed: comb fields
// with more characters than boxes, other fields wider than CharCount "#"
// in their font. Fields of fewer than 2 characters have no room to check.
TEST(ReportRoom, ValuesTooLongAreListedAndPrintedWhole)
{
    TFormular form;
    TFormularPage* page = AddFormPage(form);
    TTextmark* plz = AddField(page, "PLZ", 100, 10, taRightJustify);
    plz->CharSpacing = 5;
    plz->CharCount = 5;
    TTextmark* name = AddField(page, "Name", 20, 30);
    name->CharCount = 6;
    AddField(page, "Frei", 20, 50)->CharCount = 1;
    TTextmark* kurz = AddField(page, "Kurz", 20, 70);
    kurz->CharCount = 30;
    TfrxReport report;
    BuildReport(report, form, "Lang",
                FieldValuesOf(
                    {{"PLZ", "1234567"}, {"Name", "Erika Mustermann"}, {"Frei", "beliebig lang"}, {"Kurz", "passt"}}));
    EXPECT_EQ(PreparedTexts(report)[0], QStringList({"1234567", "Erika Mustermann", "beliebig lang", "passt"}));
    const auto problems = report.Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].Kind, TfrxTextProblem::TooManyChars);
    EXPECT_EQ(problems[0].Index, 0);
    EXPECT_EQ(problems[0].Length, 7.0);
    EXPECT_EQ(problems[0].Room, 5.0);
    EXPECT_EQ(problems[1].Kind, TfrxTextProblem::TooWide);
    EXPECT_EQ(problems[1].Index, 1);
    EXPECT_GT(problems[1].Length, problems[1].Room);
    const double hashes = MeasureText(ReportFont(name->Font), "######").width() / fr1mm;
    EXPECT_NEAR(problems[1].Room, hashes, 1e-9);

    // On paper the comb value runs past its boxes on the left, nothing cut.
    const auto chars = rt::ReadPdfChars(rt::PrintToPdf(report), 0);
    ASSERT_GE(chars.size(), 7u);
    EXPECT_EQ(chars[0].ch, u'1');
    EXPECT_NEAR(chars[0].mm.left(), 100 - 7 * 5, kTolerance);
    EXPECT_EQ(chars[6].ch, u'7');
    EXPECT_NEAR(chars[6].mm.left(), 95, kTolerance);
}

// A result beyond the calendar prints as its plain number, with or without
// a date format.
TEST(ReportErrors, ResultBeyondTheCalendarPrintsAsNumber)
{
    TFormular form;
    TFormularPage* page = AddFormPage(form);
    AddField(page, "Weit", 10, 10)->Text = "Date + 1e9";
    TTextmark* dated = AddField(page, "Weit2", 10, 20);
    dated->Text = "Date - 1e7";
    dated->Format = "dd.mm.yyyy";
    TfrxReport report;
    BuildReport(report, form, "Kalender", FieldValuesOf({}));
    report.FixedNow = QDateTime(QDate(2009, 4, 3), QTime(0, 0));
    EXPECT_EQ(PreparedTexts(report)[0], QStringList({"1000039906", "-9960094"}));
}

// A page without a width or height is refused, naming it; the report keeps
// what it had.
TEST(ReportErrors, PageWithoutSizeIsRefused)
{
    for (const QSize size : {QSize(0, 297), QSize(210, -5)}) {
        TFormular form;
        AddFormPage(form);
        TFormularPage* bad = AddFormPage(form, size.width(), size.height());
        bad->Name = "Rückseite";
        TfrxReport report;
        report.AddPage();
        try {
            BuildReport(report, form, "Größe", FieldValuesOf({}));
            FAIL() << "no error";
        } catch (const EfrxError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Die Seite 2 \"Rückseite\" kann nicht gedruckt werden: ihre Breite (%1 mm) und "
                                     "ihre Höhe (%2 mm) müssen größer als 0 sein. Bitte stellen Sie im "
                                     "Formular-Designer unter \"Seiteneinstellungen...\" eine gültige Größe ein.")
                          .arg(size.width())
                          .arg(size.height()));
        }
        EXPECT_EQ(report.PageCount(), 1);
    }
}

// A form without pages gives an empty report; its name is the copy's name.
TEST(ReportPages, EmptyFormAndReportName)
{
    TFormular form;
    TfrxReport report;
    report.AddPage();
    BuildReport(report, form, "Leer", FieldValuesOf({}));
    EXPECT_EQ(report.PageCount(), 0);

    AddFormPage(form);
    BuildReport(report, form, "Steuer 2009", FieldValuesOf({}));
    EXPECT_EQ(report.ReportName, "Steuer 2009");
    EXPECT_EQ(report.PageCount(), 1);
}
