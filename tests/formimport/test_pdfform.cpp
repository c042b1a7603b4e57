// Fillable PDF files written here become form pages with their fields as
// marks: names, anchors, comb boxes, font sizes, check boxes, inherited
// entries, turned pages, and a background without the fields' values.
#include "fillablepdf.h"
#include "formimport/pdfform.h"
#include "model/formular.h"
#include "testenv.h"

#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

using namespace blw;
using fillablepdf::Field;
using fillablepdf::Writer;

namespace {

// Points per millimetre, since a PDF unit is 1/72 inch: 1 mm is about 2.835 pt, and the page
// height of 841.89 pt used below is A4's 297 mm.
constexpr double kPt = 72.0 / 25.4;

// A rectangle given in mm from the top left of an A4 page, in PDF points.
QRectF Mm(double left, double top, double width, double height, double pageHeightPt = 841.89)
{
    // PDF y grows upward from the page bottom, so the lower y is the page height minus the
    // distance from the top to the field's lower edge; Mm(20, 40, 80, 8) gives x 56.7, y 841.89 -
    // 48 * 2.835 = 705.8, width 226.8, height 22.7.
    return QRectF(left * kPt, pageHeightPt - (top + height) * kPt, width * kPt, height * kPt);
}

QString Write(const Writer& w, const QString& name = "formular.pdf")
{
    // Every call with the default name writes the same path, and Truncate drops whatever an
    // earlier test left there.
    const QString file = testenv::makeDir("pdfform") + "/" + name;
    QFile f(file);
    // A failed open is only recorded, so the test goes on with the import.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(w.Build());
    return file;
}

// The form is owned here so a test can still look at its pages after Import returns.
struct Imported {
    std::unique_ptr<TFormular> Form = std::make_unique<TFormular>();
    QStringList Warnings;
    // Flattens the marks page by page in mark order, so index 0 is the first mark of the first
    // page.
    std::vector<const TTextmark*> Marks() const
    {
        std::vector<const TTextmark*> all;
        for (int p = 0; p < Form->PageCount(); ++p)
            for (int i = 0; i < Form->Pages(p)->TextmarkCount(); ++i)
                all.push_back(Form->Pages(p)->Textmarks(i));
        return all;
    }
};

// An empty page list means all pages of the writer, numbered from 1; a test passes its own list to
// pick or reorder pages.
Imported Import(const Writer& w, QList<int> pages = {})
{
    const QString file = Write(w);
    if (pages.isEmpty())
        for (int i = 1; i <= int(w.Pages.size()); ++i)
            pages << i;
    Imported result;
    TPdfFieldImport fields;
    fields.Font.Name = "Arial";
    AddPdfPages(*result.Form, file, pages, 80, &fields);
    // The form starts empty, so every mark in it comes from this import, and the importer's own
    // count must match it.
    EXPECT_EQ(fields.MarkCount, int(result.Marks().size()));
    result.Warnings = fields.Warnings;
    return result;
}

// Only name and rectangle are set, and everything else keeps the writer's default; the name is a
// PDF string, so a literal is written with its parentheses, as "(Name)".
Field Text(const QByteArray& name, const QRectF& rect)
{
    Field f;
    f.Name = name;
    f.Rect = rect;
    return f;
}

} // namespace

// --- one field at a time ------------------------------------------------------

struct FieldCase {
    const char* What;
    Field Input;
    // Form-wide entries; cases that test only the field's own entries pass "" and -1.
    QByteArray FormDA;
    int FormQ;
    // expected
    QString Name;
    TAlignment Alignment;
    // Expected left edge in whole millimetres, at the field's left edge, centre or right edge as
    // the alignment asks.
    int Left;
    int CharCount;
    // Width of one comb box in millimetres, 0 for a field that is not a comb.
    int CharSpacing;
    int FontSize;
};

class OneField : public ::testing::TestWithParam<FieldCase> { };

TEST_P(OneField, BecomesTheMarkOfItsBox)
{
    const FieldCase& c = GetParam();
    Writer w;
    w.Fields = {c.Input};
    w.FormDA = c.FormDA;
    w.FormQ = c.FormQ;
    const Imported imp = Import(w);
    // ASSERT ends the case when the count is off, since every check below reads the first mark.
    ASSERT_EQ(imp.Marks().size(), 1u) << c.What;
    const TTextmark& m = *imp.Marks()[0];
    EXPECT_EQ(m.Name, c.Name) << c.What;
    EXPECT_EQ(m.Alignment, c.Alignment) << c.What;
    EXPECT_EQ(m.Left, c.Left) << c.What;
    EXPECT_EQ(m.CharCount, c.CharCount) << c.What;
    EXPECT_EQ(m.CharSpacing, c.CharSpacing) << c.What;
    EXPECT_EQ(m.Font.Size(), c.FontSize) << c.What;
    EXPECT_TRUE(m.IsInputField()) << c.What;
    // The text lies inside the field's rectangle.
    const QRectF r = c.Input.Rect;
    // QRectF's bottom() is the larger PDF y, the field's upper edge, so topMm is its distance from
    // the page top; for Mm(20.3, 40, 80, 8) topMm is 40 and bottomMm 48.
    const double topMm = (841.89 - r.bottom()) / kPt, bottomMm = (841.89 - r.top()) / kPt;
    EXPECT_GE(m.Top, topMm - 0.5) << c.What;
    // A line is taken as 1.15 times the font size; at 10 pt that is 11.5 pt or 4.06 mm, so Top
    // must lie between 39.5 and 48.5 - 4.06 = 44.44 mm.
    EXPECT_LE(m.Top + m.Font.Size() * 1.15 / kPt, bottomMm + 0.5) << c.What;
}

// Takes the field by value, so each case edits its own copy inline before it goes into the
// FieldCase.
Field With(Field f, auto change)
{
    change(f);
    return f;
}

// Expected edges follow the box: 20.3 mm rounds to Left 20, a centred mark sits at 20 + 60 / 2 =
// 50, a right-aligned one at 100 + 40.4, rounded to 140; a /MaxLen sets CharCount, and a comb's
// spacing is width over /MaxLen, 50 / 10 = 5 mm.
INSTANTIATE_TEST_SUITE_P(
    PdfForm, OneField,
    ::testing::Values(FieldCase{"left, explicit size",
                                With(Text("(Name)", Mm(20.3, 40, 80, 8)), [](Field& f) { f.DA = "/Helv 10 Tf 0 g"; }),
                                "", -1, "Name", taLeftJustify, 20, 37, 0, 10},
                      FieldCase{"centred by /Q",
                                With(Text("(Ort)", Mm(20, 50, 60, 8)),
                                     [](Field& f) {
                                         // /Q 1 centres the text and /Q 2 right-justifies it.
                                         f.Q = 1;
                                         f.DA = "/Helv 10 Tf";
                                     }),
                                "", -1, "Ort", taCenter, 50, 28, 0, 10},
                      FieldCase{"right by /Q, maximum length",
                                With(Text("(Betrag)", Mm(100, 60, 40.4, 8)),
                                     [](Field& f) {
                                         f.Q = 2;
                                         f.MaxLen = 12;
                                         f.DA = "/Helv 9 Tf";
                                     }),
                                "", -1, "Betrag", taRightJustify, 140, 12, 0, 9},
                      FieldCase{"/Q and /DA inherited from the parent",
                                With(Text("(x)", Mm(30, 70, 50, 8)),
                                     [](Field& f) {
                                         f.Q = 2;
                                         f.DA = "/Cour 11 Tf";
                                         // The expected name is "Eltern.kind", not "x", so the
                                         // mark's name joins the parent's and the kid's names with
                                         // a dot.
                                         f.Inherited = true;
                                     }),
                                "", -1, "Eltern.kind", taRightJustify, 80, 21, 0, 11},
                      FieldCase{"/Q and /DA of the form dictionary", Text("(Doc)", Mm(30, 80, 50, 8)), "/Helv 8 Tf 0 g",
                                1, "Doc", taCenter, 55, 29, 0, 8},
                      FieldCase{"automatic size fits the height",
                                With(Text("(Auto)", Mm(30, 90, 50, 5)), [](Field& f) { f.DA = "/Helv 0 Tf 0 g"; }), "",
                                -1, "Auto", taLeftJustify, 30, 19, 0, 12},
                      FieldCase{"automatic size in a low box",
                                With(Text("(Klein)", Mm(30, 100, 50, 3.5)), [](Field& f) { f.DA = "/Helv 0 Tf 0 g"; }),
                                "", -1, "Klein", taLeftJustify, 30, 29, 0, 8},
                      FieldCase{"comb of 10 boxes of 5 mm",
                                With(Text("(PLZ)", Mm(20, 110, 50, 7)),
                                     [](Field& f) {
                                         f.MaxLen = 10;
                                         // 1 << 24 is the comb flag of /Ff; it makes a comb only
                                         // together with /MaxLen.
                                         f.Flags = 1 << 24;
                                         f.DA = "/Helv 10 Tf";
                                     }),
                                "", -1, "PLZ", taLeftJustify, 21, 10, 5, 10},
                      FieldCase{"comb flag and multi-line: no comb",
                                With(Text("(Text)", Mm(20, 120, 50, 7)),
                                     [](Field& f) {
                                         f.MaxLen = 10;
                                         // 1 << 12 is the multi-line flag; with it the comb flag
                                         // is ignored, so spacing is 0 and Left stays at the
                                         // field's edge.
                                         f.Flags = (1 << 24) | (1 << 12);
                                         f.DA = "/Helv 10 Tf";
                                     }),
                                "", -1, "Text", taLeftJustify, 20, 10, 0, 10},
                      FieldCase{"comb flag without maximum length: no comb",
                                With(Text("(Ohne)", Mm(20, 130, 50, 7)),
                                     [](Field& f) {
                                         // Without /MaxLen the comb flag is ignored and the
                                         // character count comes from the width, as for plain
                                         // text.
                                         f.Flags = 1 << 24;
                                         f.DA = "/Helv 10 Tf";
                                     }),
                                "", -1, "Ohne", taLeftJustify, 20, 23, 0, 10},
                      FieldCase{"comb inherited from the parent",
                                With(Text("(x)", Mm(20, 140, 36, 7)),
                                     [](Field& f) {
                                         f.MaxLen = 6;
                                         // 36 mm over 6 boxes gives 6 mm spacing.
                                         f.Flags = 1 << 24;
                                         f.Inherited = true;
                                         f.DA = "/Helv 10 Tf";
                                     }),
                                "", -1, "Eltern.kind", taLeftJustify, 21, 6, 6, 10},
                      FieldCase{"check box: one centred character",
                                With(Text("(Ja)", Mm(20, 150, 6, 6)),
                                     [](Field& f) {
                                         // A /Btn with neither the radio nor the push-button flag
                                         // is a check box: one character centred in the 6 mm
                                         // square, Left 20 + 3 = 23, and size 0 in /DA gives 12.
                                         f.Type = "/Btn";
                                         f.DA = "/ZaDb 0 Tf";
                                     }),
                                "", -1, "Ja", taCenter, 23, 1, 0, 12},
                      FieldCase{"UTF-16 name",
                                Text(fillablepdf::Utf16String(QString::fromUtf8("Straße €")), Mm(20, 160, 50, 8)),
                                "/Helv 10 Tf", -1, QString::fromUtf8("Straße €"), taLeftJustify, 20, 23, 0, 10},
                      FieldCase{"PDFDocEncoding name with the euro sign",
                                Text(fillablepdf::DocString(QString::fromUtf8("Preis €")), Mm(20, 170, 50, 8)),
                                "/Helv 10 Tf", -1, QString::fromUtf8("Preis €"), taLeftJustify, 20, 23, 0, 10},
                      FieldCase{"\"=\" in a name", Text("(a=b)", Mm(20, 180, 50, 8)), "/Helv 10 Tf", -1, "a_b",
                                taLeftJustify, 20, 23, 0, 10},
                      FieldCase{"no name", Text("()", Mm(20, 190, 50, 8)), "/Helv 10 Tf", -1, "Feld1", taLeftJustify,
                                20, 23, 0, 10}),
    [](const auto& info) { return std::to_string(info.index); });

// --- several fields -------------------------------------------------------------

TEST(PdfForm, NamesStayApartAndWidgetsOfOneFieldShareTheirName)
{
    Writer w;
    Field shared = Text("(Name)", Mm(20, 20, 50, 8));
    // The second widget belongs to the same field, so both of its marks must keep "Name".
    shared.MoreWidgets = {Mm(20, 200, 50, 8)};
    w.Fields = {shared, Text("(NAME)", Mm(20, 40, 50, 8)), Text("(a=b)", Mm(20, 60, 50, 8)),
                Text("(a_b)", Mm(20, 80, 50, 8))};
    // The target form already holds a mark "name_2", so a suffix picked for an imported name has
    // to skip it.
    TFormular form;
    form.Pages(form.AddPage())->Name = "Seite 1";
    TTextmark* old = form.Pages(0)->Textmarks(form.Pages(0)->AddTextmark());
    old->Name = "name_2";
    const QString file = Write(w);
    TPdfFieldImport fields;
    AddPdfPages(form, file, {1}, 80, &fields);
    QStringList names;
    form.GetFieldNames(names);
    // Names clash regardless of case: "NAME" meets "Name" and "_2" is taken by "name_2", so it
    // becomes "NAME_3"; "a=b" turns into "a_b", and the real "a_b" then gets "a_b_2".
    EXPECT_EQ(names, QStringList({"name_2", "Name", "Name", "NAME_3", "a_b", "a_b_2"}));
}

TEST(PdfForm, HiddenWidgetsRadioButtonsAndPushButtonsMakeNoMark)
{
    Writer w;
    Field hidden = Text("(Versteckt)", Mm(20, 20, 50, 8));
    // Annotation flag 2 is the hidden flag.
    hidden.AnnotFlags = 2;
    Field radio = Text("(Wahl)", Mm(20, 40, 5, 5));
    radio.Type = "/Btn";
    // 1 << 15 is the radio flag and 1 << 16 the push-button flag; neither kind becomes a mark, nor
    // does the hidden widget.
    radio.Flags = 1 << 15;
    Field push = Text("(Knopf)", Mm(20, 60, 20, 8));
    push.Type = "/Btn";
    push.Flags = 1 << 16;
    w.Fields = {hidden, radio, push, Text("(Echt)", Mm(20, 80, 50, 8))};
    const Imported imp = Import(w);
    ASSERT_EQ(imp.Marks().size(), 1u);
    EXPECT_EQ(imp.Marks()[0]->Name, "Echt");
}

TEST(PdfForm, FieldsGoToTheirPagesAlsoOnTurnedPages)
{
    Writer w;
    w.Pages = {fillablepdf::Page{}, fillablepdf::Page{}};
    // Rotate 90 turns the second page clockwise when shown.
    w.Pages[1].Rotate = 90;
    Field first = Text("(Eins)", Mm(20, 30, 50, 8));
    first.DA = "/Helv 10 Tf";
    // On the turned page: 30 mm from the unturned page's left edge and 40
    // mm from its top, 50 mm wide, 8 mm high.
    Field second = Text("(Zwei)", Mm(30, 40, 50, 8));
    second.Page = 1;
    second.DA = "/Helv 10 Tf";
    w.Fields = {first, second};
    // Pages are imported in the listed order, so the form's first page is the PDF's turned second
    // page.
    const Imported imp = Import(w, {2, 1});
    ASSERT_EQ(imp.Form->PageCount(), 2);
    const TFormularPage& turned = *imp.Form->Pages(0);
    EXPECT_EQ(turned.Width, 297);
    EXPECT_EQ(turned.Height, 210);
    EXPECT_EQ(turned.Orientation, poLandscape);
    ASSERT_EQ(turned.TextmarkCount(), 1);
    // Turned clockwise: the unturned top becomes the right side; the field
    // is now 8 mm wide and 50 mm high, its left edge 297 - 40 - 8 = 249 mm.
    EXPECT_EQ(turned.Textmarks(0)->Name, "Zwei");
    EXPECT_EQ(turned.Textmarks(0)->Left, 249);
    // The field's left edge at 30 mm becomes its top after turning, and it reaches down to 80 mm;
    // the expected Top is 53 mm with 1 mm of tolerance.
    EXPECT_NEAR(turned.Textmarks(0)->Top, 30 + 25 - 2, 1);
    ASSERT_EQ(imp.Form->Pages(1)->TextmarkCount(), 1);
    EXPECT_EQ(imp.Form->Pages(1)->Textmarks(0)->Name, "Eins");
    EXPECT_EQ(imp.Form->Pages(1)->Textmarks(0)->Left, 20);
}

TEST(PdfForm, CombOffWholeMillimetresIsSaid)
{
    // 1/6 inch boxes: 4.23 mm, 4 mm in whole millimetres.
    Writer w;
    // 13 boxes of 25.4 / 6 mm make 55.03 mm.
    Field comb = Text("(Steuernummer)", Mm(20, 30, 13 * 25.4 / 6, 7));
    comb.MaxLen = 13;
    comb.Flags = 1 << 24;
    w.Fields = {comb};
    const Imported imp = Import(w);
    ASSERT_EQ(imp.Marks().size(), 1u);
    // Spacing is held in whole millimetres, so one warning names the field and its true box width.
    EXPECT_EQ(imp.Marks()[0]->CharSpacing, 4);
    EXPECT_EQ(imp.Marks()[0]->CharCount, 13);
    ASSERT_EQ(imp.Warnings.size(), 1);
    EXPECT_TRUE(imp.Warnings[0].contains("Steuernummer")) << imp.Warnings[0].toStdString();
    // The width is written with a decimal comma and one decimal place.
    EXPECT_TRUE(imp.Warnings[0].contains("4,2 mm")) << imp.Warnings[0].toStdString();
}

TEST(PdfForm, BackgroundShowsPrintedOutlinesButNotTheFieldsValues)
{
    Writer w;
    const QRectF box = Mm(50, 50, 100, 20);
    // The page content draws the box itself, so its outline is printed and stays in the
    // background.
    w.Pages[0].Content = fillablepdf::Box(box, 2);
    w.Fields = {Text("(Wert)", box)};
    const Imported imp = Import(w);
    const QImage picture = imp.Form->Pages(0)->Picture.Image();
    ASSERT_FALSE(picture.isNull());
    // Pixels per millimetre across A4's 210 mm width; the points below are given in mm and scaled
    // by it.
    const double px = picture.width() / 210.0;
    // Inside the field: white paper, not the red of its appearance.
    const QColor inside = picture.pixelColor(int(100 * px), int(60 * px));
    EXPECT_GT(inside.green(), 200);
    EXPECT_GT(inside.red(), 200);
    // The printed outline: dark.
    const QColor edge = picture.pixelColor(int(100 * px), int(50 * px));
    EXPECT_LT(edge.lightness(), 128);

    // Pages chosen without fields keep everything the PDF shows.
    TFormular plain;
    // With no TPdfFieldImport passed no marks are made, and the picture keeps the field's red
    // appearance.
    AddPdfPages(plain, Write(w, "ohne.pdf"), {1}, 80);
    const QColor red = plain.Pages(0)->Picture.Image().pixelColor(int(100 * px), int(60 * px));
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 80);
    EXPECT_EQ(plain.Pages(0)->TextmarkCount(), 0);
}

TEST(PdfForm, DamagedFieldDictionariesFailWithAMessageOrAreSkipped)
{
    Writer w;
    w.Fields = {Text("(Gut)", Mm(20, 20, 50, 8))};
    // QByteArray::replace works in place, so each variant below replaces in its own copy and pdf
    // stays whole for the next.
    QByteArray pdf = w.Build();
    // A rectangle of names, a /MaxLen of text, a parent that is itself.
    const QList<QByteArray> damaged = {
        QByteArray(pdf).replace("/Rect [", "/Rect [/a /b /c /d "),
        QByteArray(pdf).replace("/T (Gut)", "/T (Gut) /MaxLen (zehn) /Ff -1 /Q 99 /DA 5"),
        QByteArray(pdf).replace("/Type /Annot", "/Type /Annot /Parent 5 0 R"),
        pdf.left(pdf.size() / 2),
        QByteArray("%PDF-1.4\nkein PDF"),
    };
    for (const QByteArray& bytes : damaged) {
        // Either outcome passes: widgets are read and every rectangle is valid, or nvx::Exception
        // comes with a message; any other exception fails the test.
        try {
            const std::vector<TPdfPageWidgets> pages = ReadPdfWidgets(bytes);
            for (const TPdfPageWidgets& page : pages)
                for (const TPdfWidget& widget : page)
                    EXPECT_TRUE(widget.Rect.isValid());
        } catch (const nvx::Exception& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

TEST(PdfForm, DefaultAppearanceStrings)
{
    // The last Tf wins; a size below zero, too large or not a number reads as 0 while the font is
    // kept, and without a font both come back empty and 0.
    struct Case {
        const char* Da;
        const char* Font;
        double Size;
    } cases[] = {{"/Helv 10 Tf 0 g", "Helv", 10},
                 {"0 g /Cour 8.5 Tf", "Cour", 8.5},
                 {"/Helv 0 Tf", "Helv", 0},
                 {"", "", 0},
                 {"Tf", "", 0},
                 {"/Helv -3 Tf", "Helv", 0},
                 {"/Helv 1e300 Tf", "Helv", 0},
                 {"/A 9 Tf /B 11 Tf", "B", 11},
                 {"/Helv nan Tf", "Helv", 0}};
    for (const Case& c : cases) {
        QString font;
        // Starting at -1 shows that the parser writes the size even when it finds none.
        double size = -1;
        ParseDefaultAppearance(c.Da, font, size);
        EXPECT_EQ(font, c.Font) << c.Da;
        EXPECT_EQ(size, c.Size) << c.Da;
    }
}
