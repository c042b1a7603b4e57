// The report model: object names, measuring, preparing texts with their
// formats and auto-width, and failures during preparing.
#include "reporttestutil.h"
#include "scriptedresponder.h"
#include "testenv.h"
#include "report/frxrender.h"
#include "report/preview/frxpreview.h"
#include "report/preview/frxprint.h"
#include <gtest/gtest.h>

using namespace blw;

namespace {

struct NameCase {
    const char* name;
    bool valid;
};
} // namespace

TEST(ObjectNames, OnlyIdentifiersAreAccepted)
{
    const NameCase cases[] = {{"", true},       {"Feld1", true},   {"_x", true},      {"abc_DEF9", true},
                              {"1Feld", false}, {"Feld 1", false}, {"Straße", false}, {"Feld-1", false},
                              {" ", false},     {"Ärger", false}};
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        TfrxReport report;
        TfrxMemoView* memo = report.AddPage()->AddMemo();
        if (c.valid) {
            EXPECT_NO_THROW(memo->SetName(name));
            EXPECT_EQ(memo->Name(), name);
            continue;
        }
        memo->SetName("Vorher");
        try {
            memo->SetName(name);
            ADD_FAILURE() << "accepted";
        } catch (const EfrxError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("\"%1\" ist kein gültiger Objektname. Ein Objektname beginnt mit "
                                     "einem Buchstaben (A-Z) oder \"_\" und enthält nur Buchstaben, "
                                     "Ziffern und \"_\", keine Leerzeichen und keine Umlaute.")
                          .arg(name));
        }
        EXPECT_EQ(memo->Name(), "Vorher");
    }
}

// A name is unique in the whole report, without regard to case; empty names
// may repeat, and clearing the report frees the names.
TEST(ObjectNames, UniqueInTheReport)
{
    TfrxReport report;
    TfrxReportPage* p1 = report.AddPage();
    p1->SetName("Page1");
    TfrxReportPage* p2 = report.AddPage();
    p1->AddMemo()->SetName("Feld1");
    p1->AddMemo()->SetName("");
    p2->AddMemo()->SetName("");
    TfrxMemoView* second = p2->AddMemo();
    for (const char* taken : {"feld1", "FELD1", "page1"}) {
        try {
            second->SetName(taken);
            FAIL() << "accepted " << taken;
        } catch (const EfrxError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Der Objektname \"%1\" kommt im Bericht mehrfach vor. Jedes "
                                     "Objekt braucht einen eigenen Namen.")
                          .arg(taken));
        }
    }
    TfrxMemoView* first = p1->Memos(0);
    EXPECT_NO_THROW(first->SetName("FELD1")); // its own name in other letters
    EXPECT_THROW(second->SetName("feld1"), EfrxError); // and still holds it
    report.Clear();
    EXPECT_NO_THROW(report.AddPage()->AddMemo()->SetName("Feld1"));
}

// A renamed object gives its old name free and holds the new one; a refused
// name changes nothing; a name given back to empty is free again.
TEST(ObjectNames, RenamingMovesTheName)
{
    TfrxReport report;
    TfrxReportPage* page = report.AddPage();
    page->SetName("Seite");
    TfrxMemoView* a = page->AddMemo();
    TfrxMemoView* b = page->AddMemo();
    a->SetName("Alt");
    b->SetName("Anders");
    a->SetName("Neu");
    EXPECT_NO_THROW(b->SetName("ALT")); // given free by a
    EXPECT_THROW(b->SetName("neu"), EfrxError); // a holds it now
    EXPECT_EQ(b->Name(), "ALT");
    EXPECT_THROW(a->SetName("Seite"), EfrxError); // the page's name
    EXPECT_THROW(a->SetName("x y"), EfrxError);
    EXPECT_EQ(a->Name(), "Neu");
    EXPECT_THROW(page->AddMemo()->SetName("NEU"), EfrxError); // still a's after the refusals
    a->SetName("");
    EXPECT_NO_THROW(page->AddMemo()->SetName("Neu"));
    page->SetName("Blatt");
    EXPECT_NO_THROW(page->AddMemo()->SetName("seite"));
    EXPECT_THROW(page->AddMemo()->SetName("blatt"), EfrxError);
}

// Names are checked at once among thousands: a report of 50 pages of 40
// objects each takes every name, and the last one is refused twice.
TEST(ObjectNames, UniqueAmongThousands)
{
    TfrxReport report;
    for (int p = 0; p < 50; ++p) {
        TfrxReportPage* page = report.AddPage();
        page->SetName(QStringLiteral("Page%1").arg(p + 1));
        for (int i = 0; i < 40; ++i)
            page->AddMemo()->SetName(QStringLiteral("Feld%1").arg(p * 40 + i + 1));
    }
    TfrxMemoView* extra = report.Pages(0)->AddMemo();
    EXPECT_THROW(extra->SetName("FELD2000"), EfrxError);
    EXPECT_THROW(extra->SetName("page50"), EfrxError);
    EXPECT_NO_THROW(extra->SetName("Feld2001"));
}

// Width and height of a text in its font, gaps included.
TEST(Measuring, TextSizeInItsFont)
{
    TfrxReport report;
    TfrxMemoView* m = report.AddPage()->AddMemo();
    m->Font = rt::TestFont(12);
    m->GapX = 0;
    m->GapY = 0;
    m->Text = "iii";
    const double narrow = m->CalcWidth();
    const double height = m->CalcHeight();
    m->Text = "WWW";
    EXPECT_GT(m->CalcWidth(), 2 * narrow);
    EXPECT_DOUBLE_EQ(m->CalcHeight(), height);
    // DejaVu Sans: ascent + descent is about 1.164 em; 12 pt = 16 units
    EXPECT_NEAR(height, 16 * 1.164, 0.2);

    const double wide = m->CalcWidth();
    m->GapX = 2;
    m->GapY = 1;
    EXPECT_DOUBLE_EQ(m->CalcWidth(), wide + 4);
    EXPECT_DOUBLE_EQ(m->CalcHeight(), height + 2);

    m->Font = rt::TestFont(24);
    m->GapX = 0;
    EXPECT_NEAR(m->CalcWidth(), 2 * wide, 0.5);
}

namespace {

// Fonts that measure differently: size, weight, slant, family.
std::vector<TFontDesc> mixedFonts()
{
    TFontDesc bold = rt::TestFont(12);
    bold.Style = fsBold;
    TFontDesc italic = rt::TestFont(9);
    italic.Style = fsItalic;
    TFontDesc mono = rt::TestFont(12);
    mono.Name = QStringLiteral("DejaVu Sans Mono");
    return {rt::TestFont(12), bold, rt::TestFont(20), italic, mono};
}

} // namespace

// Objects of one report in fonts that change from one to the next, back and
// forth, measure as their own font measures on its own; line breaks of
// every kind count in the height.
TEST(Measuring, EachObjectInItsOwnFont)
{
    TfrxReport report;
    TfrxReportPage* page = report.AddPage();
    const std::vector<TFontDesc> fonts = mixedFonts();
    const QString texts[] = {QStringLiteral("Straße 12"), QStringLiteral("WWW iii"), QStringLiteral("zwei\r\nZeilen"),
                             QStringLiteral("drei\rZei\nlen")};
    for (int round = 0; round < 2; ++round)
        for (std::size_t f = 0; f < fonts.size(); ++f)
            for (const QString& text : texts) {
                const TFontDesc& font = fonts[round == 0 ? f : fonts.size() - 1 - f];
                SCOPED_TRACE(font.Name.toStdString() + " " + std::to_string(font.Height) + " " + text.toStdString());
                TfrxMemoView* m = page->AddMemo();
                m->Font = font;
                m->Text = text;
                const QSizeF own = MeasureText(ReportFont(font), text);
                EXPECT_DOUBLE_EQ(m->CalcWidth(), own.width() + 2 * m->GapX);
                EXPECT_DOUBLE_EQ(m->CalcHeight(), own.height() + 2 * m->GapY);
                EXPECT_DOUBLE_EQ(m->MeasureWidth(text), own.width());
            }
}

// Texts in fonts that change from one to the next are drawn each in its own
// font: every text looks as it does on a page of its own.
TEST(Rendering, EachTextInItsOwnFont)
{
    const std::vector<TFontDesc> fonts = mixedFonts();
    const std::vector<std::size_t> order = {0, 1, 0, 2, 2, 3, 4, 0};
    auto page = [&](std::optional<std::size_t> only) {
        TfrxReport report;
        TfrxReportPage* p = rt::AddPaper(report, 100, 140, poPortrait);
        for (std::size_t i = 0; i < order.size(); ++i)
            if (!only || *only == i)
                rt::AddMark(p, QStringLiteral("T%1").arg(i), QStringLiteral("Text %1 äg").arg(i), i % 2 ? 90 : 10,
                            10 + 15 * int(i), i % 2 ? taRightJustify : taLeftJustify, fonts[order[i]]);
        report.Prepare();
        return RenderPageImage(report.PreparedPages().at(0), 2, TfrxTarget::Screen);
    };
    const QImage all = page(std::nullopt);
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect band(0, int((10 + 15 * int(i)) * fr1mm * 2) - 4, all.width(), int(12 * fr1mm * 2));
        EXPECT_EQ(all.copy(band), page(i).copy(band));
    }
}

// Right-aligned and centred values are placed by the width measured while
// the report was prepared, without shaping them once more on the PDF
// writer: every character lies where measuring again on the writer puts
// it, in fonts of other sizes, weights and families, with characters from
// a fallback font; a text of two lines is measured line by line as before.
TEST(Rendering, AlignedTextsLieAsMeasuredAgainOnThePdfWriter)
{
    TfrxReport report;
    TfrxReportPage* page = rt::AddPaper(report, 210, 297, poPortrait);
    TFontDesc odd = rt::TestFont(9);
    odd.Height = -13; // 9.75 points
    std::vector<TFontDesc> fonts = mixedFonts();
    fonts.push_back(odd);
    const QString texts[] = {QStringLiteral("Straße 12"), QStringLiteral("WWW iii"),
                             QStringLiteral("€ 1.234,56 \u4E2D\u6587"), QStringLiteral("zwei\nZeilen")};
    int n = 0;
    for (const TFontDesc& font : fonts)
        for (const QString& text : texts) {
            const int i = n++;
            rt::AddMark(page, QStringLiteral("T%1").arg(i), text, i % 2 ? 190 : 105, 10 + 11 * i,
                        i % 2 ? taRightJustify : taCenter, font);
        }
    report.Prepare();
    std::vector<TfrxPreparedPage> measured = report.PreparedPages();
    std::vector<TfrxPreparedPage> again = measured;
    int reused = 0;
    for (TfrxPreparedText& t : again[0].Texts) {
        reused += t.Width > 0;
        EXPECT_EQ(t.Width > 0, !t.Text.contains(u'\n')) << t.Text.toStdString();
        t.Width = 0;
    }
    EXPECT_EQ(reused, 3 * int(fonts.size()));

    const QString dir = testenv::makeDir("breiten");
    const QString measuredFile = dir + "/measured.pdf", againFile = dir + "/again.pdf";
    TfrxPdfFile(measuredFile).Write("Breiten", measured, TfrxTarget::Paper);
    TfrxPdfFile(againFile).Write("Breiten", again, TfrxTarget::Paper);
    const std::vector<rt::PdfChar> got = rt::ReadPdfChars(measuredFile, 0), want = rt::ReadPdfChars(againFile, 0);
    ASSERT_GT(want.size(), 100u);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t c = 0; c < want.size(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(got[c].ch, want[c].ch);
        EXPECT_NEAR(got[c].mm.left(), want[c].mm.left(), 1e-4);
        EXPECT_NEAR(got[c].mm.top(), want[c].mm.top(), 1e-4);
    }
}

namespace {
struct AutoWidthCase {
    TAlignment alignment;
    const char* label;
};
class AutoWidth : public ::testing::TestWithParam<AutoWidthCase> { };
} // namespace

// The final text widens the object around its anchor: left edge, right edge
// or centre stay where the mark is.
TEST_P(AutoWidth, KeepsTheAnchor)
{
    TfrxReport report;
    report.OnGetValue = [](const QString& name) -> std::optional<TfrxValue> {
        if (name == "Wert")
            return TfrxValue("ein deutlich längerer Wert");
        return std::nullopt;
    };
    TfrxReportPage* page = rt::AddPaper(report, 210, 297, poPortrait);
    page->LeftMargin = 5; // the margin moves everything
    rt::AddMark(page, "Wert", "[Wert]", 100, 50, GetParam().alignment);
    report.Prepare();
    const TfrxPreparedText& t = report.PreparedPages().at(0).Texts.at(0);
    EXPECT_EQ(t.Text, "ein deutlich längerer Wert");
    EXPECT_NEAR(t.Bounds.width(), MeasureText(t.Font, t.Text).width(), 1e-9);
    EXPECT_NEAR(t.Bounds.top(), 50 * fr1mm, 1e-9);
    const double anchor = 105 * fr1mm;
    switch (GetParam().alignment) {
    case taLeftJustify:
        EXPECT_NEAR(t.Bounds.left(), anchor, 1e-9);
        break;
    case taRightJustify:
        EXPECT_NEAR(t.Bounds.right(), anchor, 1e-9);
        break;
    case taCenter:
        EXPECT_NEAR(t.Bounds.center().x(), anchor, 1e-9);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(All, AutoWidth,
                         ::testing::Values(AutoWidthCase{taLeftJustify, "left"}, AutoWidthCase{taRightJustify, "right"},
                                           AutoWidthCase{taCenter, "centre"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Each expression of a text is printed with the object's display format;
// page numbers count the report's pages.
TEST(Preparing, FormatsEachExpressionAndCountsPages)
{
    TfrxReport report;
    report.OnGetValue = [](const QString& name) -> std::optional<TfrxValue> {
        if (name == "Betrag")
            return TfrxValue(1234.5);
        if (name == "Leer")
            return TfrxValue(qint64(0));
        return std::nullopt;
    };
    for (int i = 0; i < 2; ++i) {
        TfrxReportPage* page = rt::AddPaper(report, 210, 297, poPortrait);
        TfrxMemoView* m = rt::AddMark(page, QStringLiteral("Summe%1").arg(i),
                                      "[Betrag] und [Leer] ([Page#]/[TotalPages#])", 10, 10);
        m->DisplayFormat = {fkNumeric, "#,##0.00"};
        m->HideZeros = true;
    }
    report.Prepare();
    ASSERT_EQ(report.PreparedPages().size(), 2u);
    EXPECT_EQ(report.PreparedPages()[0].Texts[0].Text, "1.234,50 und  (1,00/2,00)");
    EXPECT_EQ(report.PreparedPages()[1].Texts[0].Text, "1.234,50 und  (2,00/2,00)");
}

// A failing expression stops preparing with an error that names the
// expression and the object; printing then shows the error and no print
// dialog, and the preview does not open.
TEST(Preparing, FailureNamesExpressionAndObject)
{
    TfrxReport report;
    TfrxReportPage* page = rt::AddPaper(report, 210, 297, poPortrait);
    rt::AddMark(page, "Ok", "[1 + 1]", 10, 10);
    rt::AddMark(rt::AddPaper(report, 210, 297, poPortrait), "Summe", "Summe: [<Fehlt> * 2]", 10, 20);
    const QString message = QStringLiteral("Fehler im Ausdruck \"[<Fehlt> * 2]\" im Objekt \"Summe\" auf Seite 2: "
                                           "Unbekannter Name \"Fehlt\".");
    try {
        report.Prepare();
        FAIL() << "no error";
    } catch (const EfrxError& e) {
        EXPECT_EQ(e.message(), message);
    }
    EXPECT_TRUE(report.PreparedPages().empty());

    ScriptedResponder responder;
    responder.answer(nvx::mrOk).answer(nvx::mrOk);
    EXPECT_FALSE(PrintReport(report));
    EXPECT_FALSE(ShowReport(report));
    ASSERT_EQ(responder.asked().size(), 2u);
    for (const nvx::DialogRequest& q : responder.asked()) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::Message);
        EXPECT_EQ(q.type, nvx::TMsgDlgType::mtError);
        EXPECT_EQ(q.text, message);
    }
}

// Paper without a width or height is refused by number instead of going
// out on some other paper.
TEST(Preparing, RefusesPaperWithoutSize)
{
    TfrxReport report;
    rt::AddPaper(report, 210, 297, poPortrait);
    rt::AddPaper(report, 0, 297, poPortrait);
    try {
        report.Prepare();
        FAIL() << "no error";
    } catch (const EfrxError& e) {
        EXPECT_EQ(e.message(), "Die Seite 2 des Berichts hat keine gültige Papiergröße (0 × 297 mm).");
    }
    EXPECT_TRUE(report.PreparedPages().empty());
}
