// The designer window on a temporary embedded database: the close check,
// pages, marks in the settings grid with its validations, order, zoom,
// wheel and keys.
#include "recordconflicts.h"
#include "designer/frmeditformel.h"
#include "designer/frmseite.h"
#include "support/widgets/nvxbitbtn.h"
#include "designertestutil.h"
#include "formimport/boxdetect.h"
#include "designer/surface/valuelisteditor.h"
#include "designer/surface/zoombox.h"
#include "fillablepdf.h"
#include "formulartestutil.h"
#include "reporttestutil.h"
#include "scanpicture.h"
#include "support/widgets/application.h"
#include "support/widgets/editex.h"
#include "support/messages.h"
#include "support/recoveryfile.h"
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QToolBar>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>
#include <tuple>

using namespace formulartest;
using namespace blw;

namespace {

const char* const kSaveQuestion = "Bisherige Änderungen speichern?";
#define kRange "Der eingegebene Wert liegt nicht im vorbestimmten Werteberech. Geben Sie einen Wert im Bereich von "

// A definition of one page with the given marks (name, left, top).
QString definition(std::initializer_list<std::tuple<const char*, int, int>> marks, int pages = 1)
{
    TFormular f;
    for (int p = 0; p < pages; ++p)
        f.Pages(f.AddPage())->Name = QStringLiteral("Seite %1").arg(p + 1);
    for (const auto& [name, left, top] : marks) {
        TTextmark* m = f.Pages(0)->Textmarks(f.Pages(0)->AddTextmark());
        m->Name = QString::fromUtf8(name);
        m->Left = left;
        m->Top = top;
        m->Font.Name = "Arial";
        m->Font.SetSize(12);
    }
    return f.SaveToText();
}

class Designer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataModule();
        static int n = 0;
        gruppe = addGruppe(QStringLiteral("Steuern %1").arg(++n));
    }

    // Opens a stored form in a window that is shown but not run modally.
    std::unique_ptr<TfrmFormular> open(int id)
    {
        auto f = std::make_unique<TfrmFormular>();
        f->LoadFormular(id);
        f->show();
        f->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        processEvents();
        return f;
    }

    // Types into the grid's value cell of key and leaves the cell with Return.
    void typeInto(TfrmFormular& f, const QString& key, const QString& text, bool leave = true)
    {
        TValueListEditor* grid = f.vleSettings;
        const int row = grid->RowOfKey(key);
        grid->EditRow(row);
        QWidget* editor = grid->EditorOf(row);
        ASSERT_NE(editor, nullptr) << key.toStdString();
        auto* edit = qobject_cast<QLineEdit*>(editor) ? qobject_cast<QLineEdit*>(editor)
                                                      : editor->findChild<QLineEdit*>();
        auto* combo = qobject_cast<QComboBox*>(editor);
        QWidget* target = edit ? static_cast<QWidget*>(edit) : combo->lineEdit();
        ASSERT_NE(target, nullptr);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Backspace);
        QTest::keyClicks(target, text);
        if (leave)
            QTest::keyClick(target, Qt::Key_Return);
        processEvents();
    }

    // Escape in the open editor of key.
    void escape(TfrmFormular& f, const QString& key)
    {
        QWidget* editor = f.vleSettings->EditorOf(f.vleSettings->RowOfKey(key));
        ASSERT_NE(editor, nullptr);
        QWidget* target = editor;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            target = combo;
        else if (auto* edit = editor->findChild<QLineEdit*>())
            target = edit;
        QTest::keyClick(target, Qt::Key_Escape);
        processEvents();
    }

    ScriptedResponder responder;
    RefreshCounter refreshes;
    int gruppe = -1;
};

} // namespace

TEST_F(Designer, NewFormAsksOnCloseEvenUnchangedAndStoresOnYes)
{
    DesignerRun run;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive(
            q,
            [&](TfrmFormular& f) {
                // The page settings of the first page follow the window.
                EXPECT_EQ(responder.asked().size(), 2u);
                EXPECT_FALSE(f.NewFormFlag());
                EXPECT_EQ(f.TabSet->count(), 1);
                EXPECT_EQ(f.TabSet->tabText(0), " Seite 1 ");
                responder.answer(nvx::mrYes);
                responder.answer(nvx::mrOk);
                f.close();
                EXPECT_FALSE(run.closed); // the empty name is refused
                EXPECT_EQ(responder.asked().at(2).text, kSaveQuestion);
                EXPECT_EQ(responder.asked().at(3).text,
                          "Es kann nicht gespeichert werden so lange Das Feld \"Bezeichnung\" leer ist.");
                EXPECT_TRUE(f.dbedtBez->hasFocus());
                f.dbedtBez->setText("Einkommensteuer");
                responder.answer(nvx::mrYes);
                f.close();
            },
            run);
    });
    responder.answer(nvx::mrOk); // the page settings

    TfrmFormular::NewFormular(nullptr, gruppe);
    EXPECT_TRUE(run.closed);
    ASSERT_EQ(responder.asked().size(), 5u);
    EXPECT_EQ(responder.asked().at(4).text, kSaveQuestion);
    processEvents();
    EXPECT_EQ(refreshes.count, 1);
}

TEST_F(Designer, FormFromPdfHasThePagesAndFieldsOfTheFileAndItsName)
{
    const QString pdf = fillablepdf::WriteTo(fillablepdf::NameAndComb("PLZ", 5, 5 * 72 / 25.4),
                                             testenv::makeDir("formularauspdf") + "/Antrag.pdf");
    const int before = countRows("BLW_FORMULAR");

    DesignerRun run;
    responder.answerFile(pdf);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive(
            q,
            [&](TfrmFormular& f) {
                // No page settings: the pages have the file's size.
                EXPECT_EQ(responder.asked().size(), 2u);
                EXPECT_EQ(f.dbedtBez->text(), "Antrag");
                EXPECT_EQ(f.TabSet->count(), 2);
                EXPECT_EQ(f.lbxControls->count(), 1);
                EXPECT_EQ(f.Formular().Pages(1)->Textmarks(0)->CharCount, 5);
                responder.answer(nvx::mrYes);
                f.close();
            },
            run);
    });
    TfrmFormular::NewFormularFromPdf(nullptr, gruppe);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(countRows("BLW_FORMULAR"), before + 1);

    // Cancelled in the file dialog: nothing.
    responder.answerFile(QString());
    EXPECT_EQ(TfrmFormular::NewFormularFromPdf(nullptr, gruppe), QDialog::Rejected);
    EXPECT_EQ(countRows("BLW_FORMULAR"), before + 1);
}

TEST_F(Designer, NewFormClosedWithNoStoresNothing)
{
    const int before = countRows("BLW_FORMULAR");
    DesignerRun run;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive(
            q,
            [&](TfrmFormular& f) {
                f.dbedtBez->setText("Verworfen");
                responder.answer(nvx::mrNo);
                f.close();
                EXPECT_TRUE(run.closed);
                EXPECT_EQ(f.Record().ID, -1);
            },
            run);
    });
    responder.answer(nvx::mrOk);
    TfrmFormular::NewFormular(nullptr, gruppe);
    EXPECT_EQ(countRows("BLW_FORMULAR"), before);
    EXPECT_EQ(responder.asked().back().text, kSaveQuestion);
    processEvents();
    EXPECT_EQ(refreshes.count, 0);
}

TEST_F(Designer, OpeningAStoredFormAndClosingAtOnceAsksNothing)
{
    const int id = addFormular(gruppe, "Umsatz", definition({{"Betrag", 20, 30}, {"Datum", 20, 40}}, 2));
    DesignerRun run;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive(
            q,
            [&](TfrmFormular& f) {
                EXPECT_EQ(f.windowTitle(), " Formular \"Umsatz\" bearbeiten");
                EXPECT_EQ(f.dbedtBez->text(), "Umsatz");
                EXPECT_EQ(f.TabSet->count(), 2);
                EXPECT_EQ(f.lbxControls->count(), 2);
                f.close();
            },
            run);
    });
    TfrmFormular::EditFormular(nullptr, id);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(responder.asked().size(), 1u); // the window only: no page settings, no question
    processEvents();
    EXPECT_EQ(refreshes.count, 0);
}

TEST_F(Designer, AStoredFormThatCannotBeReadFailsBeforeTheWindowShows)
{
    const int id = addFormular(gruppe, "Kaputt", "object TFormular\r\n  Pages = <\r\n");
    EXPECT_THROW(TfrmFormular::EditFormular(nullptr, id), std::exception);
    EXPECT_TRUE(responder.asked().empty());
}

TEST_F(Designer, SaveAndCloseStoresTheChangedFormAndTheTreeIsNotified)
{
    const int id = addFormular(gruppe, "Umsatz", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    f->Workspace->SelectTextmark(0);
    typeInto(*f, "Top", "55");
    f->actSaveAndClose->trigger();
    processEvents();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_EQ(refreshes.count, 1);
    TFormular stored;
    stored.LoadFromText(loadFormular(id).Daten());
    EXPECT_EQ(stored.Pages(0)->Textmarks(0)->Top, 55);
}

// Another user stored the form while this window edited it: the save is
// refused with the reason, and the window stays open with the user's work.
TEST_F(Designer, ASaveRefusedForAnotherUsersChangeKeepsTheWindowAndItsContent)
{
    const int id = addFormular(gruppe, "Umsatz", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    f->Workspace->SelectTextmark(0);
    typeInto(*f, "Top", "55");
    datatest::Probe other(dataModule()->DatabaseName());
    other.exec(QStringLiteral("UPDATE BLW_FORMULAR SET BEZEICHNUNG = 'Umsatz 2024' WHERE ID = %1").arg(id));

    responder.answer(nvx::mrOk);
    f->actSaveAndClose->trigger();
    processEvents();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.asked()[0].text,
              nvx::DefaultErrorText(
                  datatest::recordChangedText(QStringLiteral("Das Formular"), QStringLiteral("Umsatz"), id)));
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->Workspace->Textmark(0)->Top, 55);
    EXPECT_EQ(refreshes.count, 0);
    const TBLWFormular stored = loadFormular(id);
    EXPECT_EQ(stored.Bezeichnung(), QStringLiteral("Umsatz 2024"));
    TFormular storedForm;
    storedForm.LoadFromText(stored.Daten());
    EXPECT_EQ(storedForm.Pages(0)->Textmarks(0)->Top, 30);

    // The user can still leave without saving.
    responder.answer(nvx::mrNo);
    f->close();
    processEvents();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(responder.last().text, QString::fromUtf8(kSaveQuestion));
}

TEST_F(Designer, PagesAreAddedAndDeleted)
{
    const int id = addFormular(gruppe, "Seiten", definition({{"A", 10, 10}}));
    auto f = open(id);
    EXPECT_FALSE(f->actDeletePage->isEnabled());
    f->actNewPage->trigger();
    f->actNewPage->trigger();
    ASSERT_EQ(f->TabSet->count(), 3);
    EXPECT_EQ(f->TabSet->tabText(2), " Seite 3 ");
    EXPECT_EQ(f->TabSet->currentIndex(), 2);
    EXPECT_EQ(f->Workspace->Page(), f->Formular().Pages(2));
    EXPECT_TRUE(f->actDeletePage->isEnabled());

    // Deleting asks first; No keeps the page.
    responder.answer(nvx::mrNo);
    f->actDeletePage->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().text, "Soll die Seite \"Seite 3\" mit allen ihren Feldern gelöscht werden?");
    EXPECT_EQ(f->TabSet->count(), 3);
    EXPECT_EQ(f->Formular().PageCount(), 3);

    // Deleting the last of three shows the new last page.
    responder.answer(nvx::mrYes);
    f->actDeletePage->trigger();
    EXPECT_EQ(f->TabSet->count(), 2);
    EXPECT_EQ(f->TabSet->currentIndex(), 1);
    EXPECT_EQ(f->Workspace->Page(), f->Formular().Pages(1));

    // Deleting the first of two and adding one: both are named Seite 2.
    f->ShowPage(0);
    EXPECT_EQ(f->lbxControls->count(), 1);
    responder.answer(nvx::mrYes);
    f->actDeletePage->trigger();
    EXPECT_EQ(f->Workspace->Page(), f->Formular().Pages(0));
    EXPECT_EQ(f->lbxControls->count(), 0);
    f->actNewPage->trigger();
    EXPECT_EQ(f->TabSet->tabText(0), " Seite 2 ");
    EXPECT_EQ(f->TabSet->tabText(1), " Seite 2 ");

    // Ctrl+Page Up and Down turn the pages round, on the press: the release
    // often comes after Ctrl was let go and turns nothing more.
    f->actNewPage->trigger(); // three pages, the last shown
    QTest::sendKeyEvent(QTest::Press, f->Workspace, Qt::Key_PageDown, QString(), Qt::ControlModifier);
    EXPECT_EQ(f->TabSet->currentIndex(), 0);
    QTest::sendKeyEvent(QTest::Release, f->Workspace, Qt::Key_PageDown, QString(), Qt::NoModifier);
    EXPECT_EQ(f->TabSet->currentIndex(), 0);
    QTest::keyClick(f->Workspace, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f->TabSet->currentIndex(), 2);
    QTest::keyClick(f->Workspace, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(f->TabSet->currentIndex(), 1);
    EXPECT_EQ(f->Workspace->Page(), f->Formular().Pages(1));

    responder.answer(nvx::mrNo);
    f->close();
}

TEST_F(Designer, GridShowsTheSelectedMarkAndEditsReachTheMarkAndTheSurface)
{
    const int id = addFormular(gruppe, "Raster", definition({{"Betrag", 20, 30}, {"Datum", 20, 40}}));
    auto f = open(id);
    TValueListEditor* grid = f->vleSettings;
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(grid->Values("CharCount"), "1");
    EXPECT_EQ(grid->Values("FixedText"), "Nein");

    QTest::mouseClick(f->Workspace, Qt::LeftButton, Qt::NoModifier,
                      f->Workspace->TextmarkRect(f->Workspace->Textmark(1)).topLeft() + QPoint(2, 2));
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(f->lbxControls->currentRow(), 1);
    EXPECT_EQ(grid->Values("Name"), "Datum");
    EXPECT_EQ(grid->Values("Top"), "40");
    EXPECT_EQ(grid->Values("Font"), "Arial(12) – gezeichnet mit Liberation Sans");
    EXPECT_EQ(grid->Values("Alignment"), "Links");

    TTextmark* mark = f->Workspace->Textmark(1);
    typeInto(*f, "Name", "Geburtsdatum");
    EXPECT_EQ(mark->Name, "Geburtsdatum");
    EXPECT_EQ(f->lbxControls->item(1)->text(), "Geburtsdatum");
    typeInto(*f, "Left", "100");
    EXPECT_EQ(mark->Left, 100);
    EXPECT_EQ(f->Workspace->TextmarkRect(mark).left(), f->Workspace->MMToPixels(100));
    typeInto(*f, "CharCount", "8");
    EXPECT_EQ(f->Workspace->TextmarkText(mark), "########");
    typeInto(*f, "CharSpacing", "5");
    // Eight boxes of 5 mm from 100 mm: up to the pixel nearest to 140 mm.
    EXPECT_EQ(f->Workspace->TextmarkRect(mark).width(), f->Workspace->MMToPixels(140) - f->Workspace->MMToPixels(100));
    typeInto(*f, "Format", "dd/mm/yyyy");
    EXPECT_EQ(mark->Format, "dd/mm/yyyy");

    // Drop-down rows: fixed text shows the name, alignment moves the text.
    grid->SetValues("FixedText", "Ja");
    EXPECT_TRUE(mark->FixedText);
    EXPECT_EQ(f->Workspace->TextmarkText(mark), "Geburtsdatum");
    grid->SetValues("Alignment", "Rechts");
    EXPECT_EQ(mark->Alignment, taRightJustify);
    grid->SetValues("Alignment", "Quer"); // no alignment: unchanged
    EXPECT_EQ(mark->Alignment, taRightJustify);

    // Dragging writes the new place into the grid.
    f->Workspace->setFocus();
    QTest::keyClick(f->Workspace, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(grid->Values("Top"), "41");
    // Selecting nothing shows the neutral values.
    f->Workspace->SelectTextmark(-1);
    EXPECT_EQ(grid->Values("Name"), "");
    EXPECT_EQ(grid->Values("Top"), "0");
    EXPECT_EQ(grid->Values("CharCount"), "1");
    EXPECT_EQ(mark->Name, "Geburtsdatum"); // filling changes no mark

    responder.answer(nvx::mrNo);
    f->close();
}

// The settings grid shows every caption whole in a window of 1100 × 750
// pixels, with the usual font and a larger one: the caption column is as
// wide as its longest caption, nothing is scrolled sideways, and the values
// keep room beside it.
TEST_F(Designer, GridCaptionsShowWholeAlsoWithALargerFont)
{
    const int id = addFormular(gruppe, "Schmal", definition({{"Betrag", 20, 30}}));
    const QFont usual = QApplication::font();
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() * scale);
        QApplication::setFont(font);
        auto f = open(id);
        f->resize(1100, 750);
        processEvents();
        f->Workspace->SelectTextmark(0);
        TValueListEditor* grid = f->vleSettings;
        grid->EditRow(grid->RowOfKey("CharSpacing"));
        processEvents();
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        // What an item view leaves beside a cell's text.
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QTableWidgetItem* caption = grid->item(r, 0);
            SCOPED_TRACE(caption->text().toStdString());
            EXPECT_GE(grid->visualItemRect(caption).left(), 0);
            EXPECT_GE(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(caption->text()) + margins);
        }
        EXPECT_GE(grid->viewport()->width() - grid->columnWidth(0), 8 * grid->fontMetrics().averageCharWidth());
        responder.answer(nvx::mrNo);
        f->close();
    }
    QApplication::setFont(usual);
}

TEST_F(Designer, GridRefusesBadValuesAndKeepsTheCell)
{
    const int id = addFormular(gruppe, "Prüfung", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    f->Workspace->SelectTextmark(0);
    TValueListEditor* grid = f->vleSettings;

    struct Case {
        const char* key;
        const char* value;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {"Top", "12a", "\"12a\" ist keine gültige Zahl."},
        {"Left", "x", "\"x\" ist keine gültige Zahl."},
        {"CharCount", "1,5", "\"1,5\" ist keine gültige Zahl."},
        // Whole numbers outside their range.
        {"CharCount", "99999999", kRange "1 bis 500 ein."},
        {"CharCount", "0", kRange "1 bis 500 ein."},
        {"CharCount", "500", ""},
        {"CharSpacing", "-3", kRange "0 bis 100 ein."},
        {"CharSpacing", "101", kRange "0 bis 100 ein."},
        {"CharSpacing", "100", ""},
        {"Left", "-1001", kRange "-1000 bis 5000 ein."},
        {"Top", "5001", kRange "-1000 bis 5000 ein."},
        {"Left", "-1000", ""},
        {"Top", "5000", ""},
        {"Format", "#,##0.00", ""},
        {"Format", "000", "Das Format kann nicht nur aus \"0\" bestehen und muss mindestens ein \"#\" enthalten."},
        {"Format", "", "Das Format kann nicht nur aus \"0\" bestehen und muss mindestens ein \"#\" enthalten."},
        {"Format", "dd/mm/yyyy", ""},
        {"Name", "Summe=1",
         "Der Feldname \"Summe=1\" enthält ein \"=\". Ein Feldname darf kein \"=\" enthalten, "
         "sonst gehen die Eingaben für dieses Feld beim Speichern verloren."},
        {"Name", "Summe", ""},
    };
    for (const Case& c : cases) {
        const QString message = QString::fromUtf8(c.message);
        if (!message.isEmpty())
            responder.answer(nvx::mrOk);
        const std::size_t before = responder.asked().size();
        const QString old = grid->Values(c.key);
        typeInto(*f, c.key, QString::fromUtf8(c.value));
        const int row = grid->RowOfKey(c.key);
        if (message.isEmpty()) {
            EXPECT_EQ(responder.asked().size(), before) << c.key << " " << c.value;
            EXPECT_EQ(grid->EditorOf(row), nullptr) << c.key << " " << c.value;
            continue;
        }
        ASSERT_EQ(responder.asked().size(), before + 1) << c.key << " " << c.value;
        EXPECT_EQ(responder.last().text, message);
        EXPECT_EQ(responder.last().type, nvx::TMsgDlgType::mtError);
        // The cell stays, with its editor and the refused text.
        EXPECT_EQ(grid->currentRow(), row);
        ASSERT_NE(grid->EditorOf(row), nullptr) << c.key << " " << c.value;
        EXPECT_EQ(TValueListEditor::EditorText(grid->EditorOf(row)), QString::fromUtf8(c.value));
        // Escape gives the cell its value back.
        escape(*f, c.key);
        EXPECT_EQ(grid->EditorOf(row), nullptr);
        EXPECT_EQ(grid->Values(c.key), old);
    }
    TTextmark* mark = f->Workspace->Textmark(0);
    EXPECT_EQ(mark->CharSpacing, 100);
    EXPECT_EQ(mark->CharCount, 500);
    EXPECT_EQ(mark->Left, -1000);
    EXPECT_EQ(mark->Format, "dd/mm/yyyy");
    EXPECT_EQ(mark->Name, "Summe");

    // Leaving for another cell is refused the same way.
    responder.answer(nvx::mrOk);
    typeInto(*f, "Top", "7b", false);
    grid->setCurrentCell(grid->RowOfKey("Name"), 1);
    processEvents();
    EXPECT_EQ(responder.last().text, "\"7b\" ist keine gültige Zahl.");
    EXPECT_EQ(grid->currentRow(), grid->RowOfKey("Top"));
    EXPECT_EQ(mark->Top, 0); // taken as 0 while it is no number

    // Saving with the refused text still in its cell stores nothing.
    responder.answer(nvx::mrOk);
    f->actSaveAndClose->trigger();
    processEvents();
    EXPECT_EQ(responder.last().text, "\"7b\" ist keine gültige Zahl.");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(refreshes.count, 0);
    typeInto(*f, "Top", "7");
    EXPECT_EQ(mark->Top, 7);
    responder.answer(nvx::mrNo);
    f->close();
    EXPECT_FALSE(f->isVisible());
}

// A typo of many digits in the character count: while it stands in the
// cell the mark keeps to 500 boxes, so the page draws at once and no text of
// millions of characters is ever made; leaving the cell refuses it.
TEST_F(Designer, AHugeCharacterCountIsHeldInItsRange)
{
    const int id = addFormular(gruppe, "Tippfehler", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    f->Workspace->SelectTextmark(0);
    TTextmark* mark = f->Workspace->Textmark(0);
    typeInto(*f, "CharSpacing", "5");
    typeInto(*f, "CharCount", "99999999", false);
    EXPECT_EQ(mark->CharCount, 500);
    EXPECT_EQ(f->Workspace->TextmarkText(mark).size(), 500);
    EXPECT_EQ(f->Workspace->TextmarkRect(mark).width(),
              f->Workspace->MMToPixels(mark->Left + 500 * 5) - f->Workspace->MMToPixels(mark->Left));
    f->Workspace->repaint();

    // A stored form with such a count draws no more either.
    mark->CharCount = 2000000000;
    EXPECT_EQ(f->Workspace->TextmarkText(mark).size(), 500);
    mark->CharCount = 500;

    responder.answer(nvx::mrOk);
    QWidget* editor = f->vleSettings->EditorOf(f->vleSettings->RowOfKey("CharCount"));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(qobject_cast<QLineEdit*>(editor), Qt::Key_Return);
    processEvents();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().text, kRange "1 bis 500 ein.");
    escape(*f, "CharCount");
    EXPECT_EQ(mark->CharCount, 1);
    responder.answer(nvx::mrNo);
    f->close();
}

// Escape while a new mark waits for its place ends the placing, wherever
// the focus is; the window stays without a question.
TEST_F(Designer, EscapeWhilePlacingEndsOnlyThePlacing)
{
    const int id = addFormular(gruppe, "Platzieren", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    for (QWidget* focus : {static_cast<QWidget*>(f->dbedtBez), static_cast<QWidget*>(f->Workspace)}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        f->actNewControl->trigger();
        ASSERT_TRUE(f->Workspace->InsertMode());
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        processEvents();
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->Workspace->InsertMode());
        EXPECT_TRUE(responder.asked().empty());
        // A click afterwards places nothing.
        QTest::mouseClick(f->Workspace, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        EXPECT_EQ(f->Workspace->TextmarkCount(), 1);
    }
    // Without placing, Escape is the window's close as before.
    responder.answer(nvx::mrCancel);
    QTest::keyClick(f->dbedtBez, Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(responder.asked().size(), 0u); // nothing changed: it closes without asking
    EXPECT_FALSE(f->isVisible());
}

// A click on empty paper lets the selected mark go: Delete afterwards
// removes nothing.
TEST_F(Designer, ClickOnEmptyPaperClearsTheSelection)
{
    const int id = addFormular(gruppe, "Leer", definition({{"Betrag", 20, 30}, {"Datum", 20, 60}}));
    auto f = open(id);
    QTest::mouseClick(f->Workspace, Qt::LeftButton, Qt::NoModifier,
                      f->Workspace->TextmarkRect(f->Workspace->Textmark(1)).topLeft() + QPoint(2, 2));
    ASSERT_EQ(f->Workspace->SelectedIndex(), 1);
    QTest::mouseClick(f->Workspace, Qt::LeftButton, Qt::NoModifier,
                      QPoint(f->Workspace->MMToPixels(150), f->Workspace->MMToPixels(200)));
    EXPECT_EQ(f->Workspace->SelectedIndex(), -1);
    EXPECT_FALSE(f->vleSettings->isEnabled());
    EXPECT_FALSE(f->actDeleteControl->isEnabled());
    QTest::keyClick(f->Workspace, Qt::Key_Delete);
    EXPECT_EQ(f->Workspace->TextmarkCount(), 2);
    f->close();
}

// The settings grid opens on the value column: typed text reaches the
// value, also after the grid gets the focus or a caption is clicked.
TEST_F(Designer, TypingIntoTheGridReachesTheValue)
{
    const int id = addFormular(gruppe, "Tippen", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    TValueListEditor* grid = f->vleSettings;
    EXPECT_EQ(grid->currentColumn(), 1);
    f->Workspace->SelectTextmark(0);
    grid->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(grid->currentColumn(), 1);
    EXPECT_EQ(grid->currentRow(), 0);
    const int nameRow = grid->RowOfKey("Name");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualItemRect(grid->item(nameRow, 0)).center());
    processEvents();
    EXPECT_EQ(grid->currentRow(), nameRow);
    EXPECT_EQ(grid->currentColumn(), 1);
    // Typing starts the editor of the value.
    for (const char c : std::string("Summe"))
        QTest::keyClick(QApplication::focusWidget(), c);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    processEvents();
    EXPECT_EQ(f->Workspace->Textmark(0)->Name, "Summe");
    responder.answer(nvx::mrNo);
    f->close();
}

// A real message box takes the focus from the cell's editor, which then
// asks to be closed once more: the message is shown once, the editor stays
// with the refused text, for Tab, Return and a save alike.
TEST_F(Designer, ARefusedValueIsToldOnceWhenTheMessageTakesTheFocus)
{
    const int id = addFormular(gruppe, "Fokus", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    f->Workspace->SelectTextmark(0);
    TValueListEditor* grid = f->vleSettings;
    const int row = grid->RowOfKey("Top");
    int shown = 0;
    const auto focusTakingBox = [&](const nvx::DialogRequest&) {
        ++shown;
        QDialog box(f.get());
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        processEvents();
        box.close();
        processEvents();
        return nvx::DialogAnswer{nvx::mrOk, {}, {}};
    };
    for (const int leave : {int(Qt::Key_Tab), int(Qt::Key_Return), 0}) {
        SCOPED_TRACE(leave);
        shown = 0;
        responder.answerWith(focusTakingBox);
        typeInto(*f, "Top", "12a", false);
        QWidget* editor = grid->EditorOf(row);
        ASSERT_NE(editor, nullptr);
        if (leave)
            QTest::keyClick(qobject_cast<QLineEdit*>(editor), Qt::Key(leave));
        else
            f->actSave->trigger();
        processEvents();
        f->activateWindow();
        processEvents();
        EXPECT_EQ(shown, 1);
        ASSERT_NE(grid->EditorOf(row), nullptr);
        EXPECT_EQ(TValueListEditor::EditorText(grid->EditorOf(row)), "12a");
        escape(*f, "Top");
    }
    EXPECT_EQ(refreshes.count, 0);
    f->close();
}

TEST_F(Designer, NamesWithEqualsReadFromStoredFormsStay)
{
    const int id = addFormular(gruppe, "Alt", definition({{"a=b", 20, 30}}));
    auto f = open(id);
    f->Workspace->SelectTextmark(0);
    EXPECT_EQ(f->vleSettings->Values("Name"), "a=b");
    f->close();
    EXPECT_EQ(responder.asked().size(), 0u);
}

TEST_F(Designer, VorAndZurueckReorderTheMarks)
{
    const int id = addFormular(gruppe, "Ordnung", definition({{"A", 10, 10}, {"B", 10, 20}, {"C", 10, 30}}));
    auto f = open(id);
    EXPECT_FALSE(f->actControlUp->isEnabled());
    EXPECT_FALSE(f->actControlDown->isEnabled());
    f->lbxControls->setCurrentRow(0);
    EXPECT_EQ(f->Workspace->SelectedIndex(), 0);
    EXPECT_FALSE(f->actControlUp->isEnabled());
    EXPECT_TRUE(f->actControlDown->isEnabled());
    f->Workspace->SelectTextmark(2);
    EXPECT_FALSE(f->actControlDown->isEnabled());
    f->actControlUp->trigger();
    EXPECT_EQ(f->Workspace->SelectedIndex(), 1);
    EXPECT_EQ(f->lbxControls->currentRow(), 1);
    EXPECT_EQ(f->lbxControls->item(1)->text(), "C");
    EXPECT_EQ(f->PageFieldNames(), QStringList({"A", "C", "B"}));
    f->actControlDown->trigger();
    EXPECT_EQ(f->PageFieldNames(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(f->lbxControls->currentRow(), 2);
    f->actDeleteControl->trigger();
    EXPECT_EQ(f->PageFieldNames(), QStringList({"A", "B"}));
    EXPECT_FALSE(f->actDeleteControl->isEnabled());
    responder.answer(nvx::mrNo);
    f->close();
}

TEST_F(Designer, ZoomBoxAndWheel)
{
    const int id = addFormular(gruppe, "Zoom", definition({}));
    auto f = open(id);
    QLineEdit* edit = f->cobxZoom->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "0");
    EXPECT_EQ(f->Workspace->Zoom(), 0);
    QTest::keyClicks(edit, "x%a"); // no letters
    EXPECT_EQ(edit->text(), "0");
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(f->Workspace->Zoom(), 100); // empty: 100
    QTest::keyClicks(edit, "250");
    EXPECT_EQ(f->Workspace->Zoom(), 250);
    f->Workspace->setFocus(); // leaving the box
    EXPECT_EQ(edit->text(), "250%");

    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(f->ScrollBox->viewport(), &e);
        return e.isAccepted();
    };
    struct Case {
        int zoom, delta;
        bool handled;
        int after;
    };
    for (const Case c : {Case{995, 120, true, 1005}, Case{1000, 120, false, 1000}, Case{10, -120, false, 10},
                         Case{15, -120, true, 5}}) {
        f->cobxZoom->setEditText(QString("%1%").arg(c.zoom));
        EXPECT_EQ(wheel(c.delta, Qt::ControlModifier), c.handled) << c.zoom;
        EXPECT_EQ(f->Workspace->Zoom(), c.after) << c.zoom;
        if (c.handled) {
            EXPECT_EQ(f->cobxZoom->currentText(), QString("%1%").arg(c.after));
        }
    }
    f->cobxZoom->setEditText("100%");
    f->ScrollBox->SetVertPosition(300);
    EXPECT_TRUE(wheel(-120, Qt::NoModifier));
    EXPECT_EQ(f->ScrollBox->VertPosition(), 420);
    EXPECT_TRUE(wheel(120, Qt::NoModifier));
    EXPECT_EQ(f->ScrollBox->VertPosition(), 300);
    f->close();
}

TEST_F(Designer, NewMarksTakeTheChosenAlignmentAndFont)
{
    const int id = addFormular(gruppe, "Felder", definition({}));
    auto f = open(id);
    EXPECT_EQ(f->edtFont->text(), "Arial(12) – gezeichnet mit Liberation Sans");
    QFont chosen("Courier New");
    chosen.setPointSize(14);
    chosen.setBold(true);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::Font);
        EXPECT_EQ(q.font.family(), "Arial");
        return nvx::DialogAnswer{1, {}, chosen};
    });
    QTest::mouseClick(f->edtFont->EditButton(), Qt::LeftButton);
    EXPECT_EQ(f->edtFont->text(), "Courier New(14) – gezeichnet mit Liberation Mono");
    f->cobxAlignment->setCurrentText("Rechts");
    EXPECT_EQ(f->Workspace->Alignment(), taRightJustify);

    f->actNewControl->trigger();
    EXPECT_TRUE(f->Workspace->InsertMode());
    const QPoint at(f->Workspace->MMToPixels(120), f->Workspace->MMToPixels(50));
    QTest::mouseClick(f->Workspace, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(f->Workspace->TextmarkCount(), 1);
    const TTextmark* mark = f->Workspace->Textmark(0);
    EXPECT_EQ(mark->Left, 120);
    EXPECT_EQ(mark->Alignment, taRightJustify);
    // Heights are stored at 96 pixels per inch: 14 pt is -19 on any screen.
    EXPECT_EQ(mark->Font.Height, -19);
    EXPECT_EQ(mark->Font.Name, "Courier New");
    EXPECT_TRUE(mark->Font.Style.testFlag(fsBold));
    EXPECT_EQ(f->vleSettings->Values("Name"), "Feld1");
    EXPECT_EQ(f->vleSettings->Values("Font"), "Courier New(14) – gezeichnet mit Liberation Mono");
    EXPECT_EQ(f->lbxControls->count(), 1);
    responder.answer(nvx::mrNo);
    f->close();
}

// The font field is a read-only drop-down edit: its button and F3 open the
// font dialog with the font of new marks; a cancelled dialog changes
// nothing; Escape afterwards keeps the caption of the font in use.
TEST_F(Designer, FontFieldOpensTheFontDialogByButtonAndF3)
{
    const int id = addFormular(gruppe, "Schrift", definition({}));
    auto f = open(id);
    ASSERT_NE(f->edtFont->EditButton(), nullptr);
    EXPECT_EQ(f->edtFont->EditButton()->objectName(), "SubButtonedtFont");
    EXPECT_TRUE(f->edtFont->EditButton()->isVisible());
    EXPECT_TRUE(f->edtFont->isReadOnly());
    EXPECT_EQ(f->edtFont->DropDownTyp(), nvx::TDropDownTyp::ddSelf);

    responder.answer(0); // the dialog cancelled
    QTest::mouseClick(f->edtFont->EditButton(), Qt::LeftButton);
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().kind, nvx::DialogRequest::Font);
    EXPECT_EQ(f->edtFont->text(), "Arial(12) – gezeichnet mit Liberation Sans");
    EXPECT_TRUE(f->edtFont->hasFocus());

    QFont chosen("Times New Roman");
    chosen.setPointSize(10);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.font.family(), "Arial");
        EXPECT_EQ(q.font.pointSize(), 12);
        return nvx::DialogAnswer{1, {}, chosen};
    });
    QTest::keyClick(f->edtFont, Qt::Key_F3);
    ASSERT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(f->edtFont->text(), "Times New Roman(10) – gezeichnet mit Liberation Serif");
    EXPECT_EQ(f->Workspace->Font().Name, "Times New Roman");
    EXPECT_EQ(f->edtFont->RememberedText(), "Times New Roman(10) – gezeichnet mit Liberation Serif");
    responder.answer(nvx::mrNo);
    f->close();
}

TEST_F(Designer, FontAndFormulaButtonsOfTheGrid)
{
    const int id = addFormular(gruppe, "Formel",
                               definition({{"Netto", 20, 30}, {"Steuer", 20, 40}, {"Netto", 20, 50}}));
    auto f = open(id);
    f->Workspace->SelectTextmark(1);

    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* ed = qobject_cast<TfrmEditFormel*>(q.dialog);
        EXPECT_NE(ed, nullptr);
        if (!ed)
            return nvx::DialogAnswer{};
        EXPECT_EQ(ed->windowTitle(), "Formel bearbeiten");
        EXPECT_EQ(ed->lbxFields->count(), 3); // duplicates and the mark itself included
        ed->Memo->setPlainText("0,19*");
        ed->Memo->moveCursor(QTextCursor::End);
        ed->lbxFields->setCurrentRow(0);
        ed->lbxFieldsDblClick();
        return nvx::DialogAnswer{QDialog::Accepted, {}, {}};
    });
    f->vleSettingsEditButtonClick("Text");
    EXPECT_EQ(f->Workspace->Textmark(1)->Text, "0,19*<Netto>");
    EXPECT_EQ(f->vleSettings->Values("Text"), "0,19*<Netto>");

    // Cancel leaves the formula.
    responder.answer(QDialog::Rejected);
    f->vleSettingsEditButtonClick("Text");
    EXPECT_EQ(f->Workspace->Textmark(1)->Text, "0,19*<Netto>");

    QFont chosen("Times New Roman");
    chosen.setPointSize(10);
    responder.answerWith([&](const nvx::DialogRequest&) { return nvx::DialogAnswer{1, {}, chosen}; });
    f->vleSettingsEditButtonClick("Font");
    EXPECT_EQ(f->Workspace->Textmark(1)->Font.Height, -13);
    EXPECT_EQ(f->vleSettings->Values("Font"), "Times New Roman(10) – gezeichnet mit Liberation Serif");
    responder.answer(nvx::mrNo);
    f->close();
}

TEST_F(Designer, ZoomKeysStepThroughThePercentagesOfTheBox)
{
    const int id = addFormular(gruppe, "Zoomtasten", definition({{"Name", 20, 20}}));
    auto f = open(id);
    f->Workspace->setFocus();
    struct Case {
        int before;
        const char* key;
        int after;
    };
    for (const Case c :
         {Case{100, "Ctrl++", 150}, Case{150, "Ctrl+=", 200}, Case{200, "Ctrl++", 400}, Case{400, "Ctrl++", 400},
          Case{120, "Ctrl+-", 100}, Case{25, "Ctrl+-", 10}, Case{10, "Ctrl+-", 10}, Case{0, "Ctrl++", 10},
          Case{1005, "Ctrl+-", 400}, Case{333, "Ctrl+0", 100}}) {
        SCOPED_TRACE(std::to_string(c.before) + " " + c.key);
        f->Zoom->Apply(c.before);
        QTest::keySequence(f->Workspace, QKeySequence(QString::fromLatin1(c.key)));
        EXPECT_EQ(f->Workspace->Zoom(), c.after);
        EXPECT_EQ(f->cobxZoom->currentText(), QString("%1%").arg(c.after));
    }
    f->close();
}

TEST_F(Designer, NewFieldsArePlacedWithoutTheMouse)
{
    const int id = addFormular(gruppe, "Tastatur", definition({}));
    auto f = open(id);
    TFormularWorkspace* ws = f->Workspace;
    f->dbedtBez->setFocus();
    f->actNewControl->trigger();
    EXPECT_TRUE(ws->hasFocus());
    EXPECT_TRUE(ws->InsertMode());
    QTest::keyClick(ws, Qt::Key_Return);
    ASSERT_EQ(ws->TextmarkCount(), 1);
    EXPECT_FALSE(ws->InsertMode());
    EXPECT_EQ(ws->SelectedIndex(), 0);
    const TTextmark* first = ws->Textmark(0);
    // Near the top left of the page in view.
    EXPECT_GE(first->Left, 0);
    EXPECT_LE(first->Left, 10);
    EXPECT_LE(first->Top, 10);

    // The next one a line below the selected one.
    f->actNewControl->trigger();
    QTest::keyClick(ws, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(ws->TextmarkCount(), 2);
    const TTextmark* second = ws->Textmark(1);
    EXPECT_EQ(ws->SelectedIndex(), 1);
    EXPECT_EQ(second->Left, first->Left);
    EXPECT_GT(second->Top, first->Top + 3);
    EXPECT_NE(second->Name, first->Name);
    EXPECT_EQ(f->lbxControls->count(), 2);

    // Escape gives up placing; the window stays.
    f->actNewControl->trigger();
    QTest::keyClick(ws, Qt::Key_Escape);
    EXPECT_FALSE(ws->InsertMode());
    EXPECT_EQ(ws->TextmarkCount(), 2);
    EXPECT_TRUE(f->isVisible());
    // Then Ctrl+arrows move the selected one, millimetre by millimetre.
    QTest::keyClick(ws, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(second->Left, first->Left + 1);
    responder.answer(nvx::mrNo);
    f->close();
}

TEST_F(Designer, TheKeyboardStopsOnlyWhereItIsSeen)
{
    const int id = addFormular(gruppe, "Fokus", definition({{"Name", 20, 20}}));
    auto f = open(id);
    EXPECT_EQ(f->ScrollBox->focusPolicy(), Qt::NoFocus);
    // Tab goes round the window once; every stop is a control in view.
    f->dbedtBez->setFocus();
    QStringList stops;
    for (int i = 0; i < 30; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString();
        EXPECT_NE(focus, f->ScrollBox);
        EXPECT_NE(focus, f->ScrollBox->viewport());
        stops << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
        if (QApplication::focusWidget() == f->dbedtBez)
            break;
    }
    EXPECT_TRUE(stops.contains("FormularWorkspace")) << stops.join(",").toStdString();
    EXPECT_EQ(QApplication::focusWidget(), f->dbedtBez) << stops.join(",").toStdString();

    // The page shows that it has the keyboard: a frame in the highlight
    // colour, also with no field selected.
    f->Workspace->setFocus();
    f->Workspace->SelectTextmark(-1);
    processEvents();
    const QColor highlight = f->Workspace->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(f->Workspace->grab().toImage().pixelColor(1, 40), highlight);
    f->dbedtBez->setFocus();
    processEvents();
    EXPECT_NE(f->Workspace->grab().toImage().pixelColor(1, 40), highlight);
    f->close();
}

// "Speichern" (Ctrl+S, and its tool button) stores and keeps the window
// open; a second Ctrl+S without changes stores nothing.
TEST_F(Designer, SaveWithoutClosing)
{
    const int id = addFormular(gruppe, "Zwischenstand", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    EXPECT_EQ(f->actSave->text(), "&Speichern");
    EXPECT_EQ(f->actSave->shortcut(), QKeySequence(QKeySequence::Save));

    f->dbedtBez->setText("Zwischenstand 2");
    f->actNewPage->trigger();
    QTest::keyClick(f->dbedtBez, Qt::Key_S, Qt::ControlModifier);
    processEvents();
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(refreshes.count, 1);
    const TBLWFormular stored = loadFormular(id);
    EXPECT_EQ(stored.Bezeichnung(), "Zwischenstand 2");
    EXPECT_EQ(stored.Daten(), f->Formular().SaveToText());
    EXPECT_EQ(f->windowTitle(), " Formular \"Zwischenstand 2\" bearbeiten");

    QTest::keyClick(f->Workspace, Qt::Key_S, Qt::ControlModifier);
    processEvents();
    EXPECT_EQ(refreshes.count, 1);
    // Stored: closing asks nothing.
    f->close();
    EXPECT_TRUE(responder.asked().empty());
}

namespace {

nvx::TRecoveryData readRecovery(const QString& fileName)
{
    nvx::TRecoveryData d;
    EXPECT_TRUE(nvx::TRecoveryFile::Read(fileName, d)) << fileName.toStdString();
    return d;
}

} // namespace

// While the designer holds changes it keeps them in a recovery file (every
// minute, and when the program is asked to end); storing or discarding
// them removes it.
TEST_F(Designer, UnsavedWorkIsKeptInARecoveryFileUntilStoredOrDiscarded)
{
    const int id = addFormular(gruppe, "Anlage N", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    EXPECT_TRUE(f->AutosaveTimer().isActive());
    EXPECT_EQ(f->AutosaveTimer().interval(), 60000);

    f->WriteRecoveryFile(); // nothing changed: no file
    EXPECT_TRUE(f->RecoveryFileName().isEmpty());

    f->dbedtBez->setText("Anlage N 2026");
    f->actNewPage->trigger();
    // The minute passes quickly here.
    f->AutosaveTimer().start(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f->RecoveryFileName().isEmpty(); }, 5000));
    f->AutosaveTimer().stop();
    const QString file = f->RecoveryFileName();
    ASSERT_FALSE(file.isEmpty());
    nvx::TRecoveryData d = readRecovery(file);
    EXPECT_EQ(d.Kind, "Formular");
    EXPECT_EQ(d.RecordID, id);
    EXPECT_EQ(d.RecordVersion, f->Record().RecordVersion());
    EXPECT_EQ(d.ParentID, gruppe);
    EXPECT_EQ(d.Bezeichnung, "Anlage N 2026");
    EXPECT_EQ(d.Title, "Anlage N 2026");
    EXPECT_EQ(d.Content, f->Formular().SaveToText());
    EXPECT_EQ(d.Database, dmMain->DatabaseName());

    // Ctrl+S stores and removes it.
    QTest::keyClick(f->dbedtBez, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(f->RecoveryFileName().isEmpty());

    // Changed again, then closed with No: removed.
    f->ShowPage(0);
    f->Workspace->SelectTextmark(0);
    f->Workspace->setFocus();
    QTest::keyClick(f->Workspace, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(f->Workspace->Textmark(0)->Left, 21);
    f->WriteRecoveryFile();
    const QString second = f->RecoveryFileName();
    ASSERT_TRUE(QFileInfo::exists(second));
    responder.answer(nvx::mrNo);
    f->close();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(QFileInfo::exists(second));
}

// A new form that was never stored is kept too, with its group.
TEST_F(Designer, ANewFormIsKeptWithItsGroup)
{
    DesignerRun run;
    QString file;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive(
            q,
            [&](TfrmFormular& f) {
                f.dbedtBez->setText("Ganz neu");
                f.WriteRecoveryFile();
                file = f.RecoveryFileName();
                const nvx::TRecoveryData d = readRecovery(file);
                EXPECT_EQ(d.RecordID, -1);
                EXPECT_EQ(d.ParentID, gruppe);
                EXPECT_EQ(d.Content, f.Formular().SaveToText());
                // The end of the session asks; Cancel keeps the session and the file.
                responder.answer(nvx::mrCancel);
                EXPECT_FALSE(f.SessionEnding(true));
                EXPECT_EQ(responder.last().text, kSaveQuestion);
                EXPECT_TRUE(QFileInfo::exists(file));
                // Without room for a question the file is written.
                EXPECT_TRUE(f.SessionEnding(false));
                EXPECT_TRUE(QFileInfo::exists(file));
                // No lets the work go: nothing is kept when the program ends.
                responder.answer(nvx::mrNo);
                EXPECT_TRUE(f.SessionEnding(true));
                EXPECT_FALSE(QFileInfo::exists(file));
                f.WriteRecoveryFile(); // what the signal to end does next
                EXPECT_TRUE(f.RecoveryFileName().isEmpty());
                responder.answer(nvx::mrNo);
                f.close();
            },
            run);
    });
    responder.answer(nvx::mrOk); // the page settings
    TfrmFormular::NewFormular(nullptr, gruppe);
    EXPECT_TRUE(run.closed);
    EXPECT_FALSE(file.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

// Restored work opens changed and unsaved; a form changed by another user
// meanwhile is said so and not overwritten; a deleted one is stored anew.
TEST_F(Designer, RestoredWorkOpensChangedAndFollowsTheLostUpdateRule)
{
    enum class Meanwhile { Nothing, Changed, Deleted };
    for (const Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::Changed, Meanwhile::Deleted}) {
        SCOPED_TRACE(int(meanwhile));
        responder.clear();
        const int id = addFormular(gruppe, QStringLiteral("Wiederher %1").arg(int(meanwhile)),
                                   definition({{"Betrag", 20, 30}}));
        nvx::TRecoveryData d;
        {
            auto f = open(id);
            f->dbedtBez->setText(QStringLiteral("Wieder %1").arg(int(meanwhile)));
            f->actNewPage->trigger();
            f->Workspace->SelectTextmark(0);
            QTest::keyClick(f->Workspace, Qt::Key_Down, Qt::ControlModifier);
            f->WriteRecoveryFile();
            d = readRecovery(f->RecoveryFileName());
            // The program ends without the close check: the file stays.
        }
        ASSERT_TRUE(QFileInfo::exists(d.FileName));
        if (meanwhile == Meanwhile::Changed) {
            TBLWFormular other = loadFormular(id);
            other.SetBezeichnung("Vom Kollegen");
            other.Save();
        } else if (meanwhile == Meanwhile::Deleted) {
            TBLWBasis::DeleteByID(TBLWKind::Formular, id);
        }

        DesignerRun run;
        const int formsBefore = countRows("BLW_FORMULAR");
        if (meanwhile != Meanwhile::Nothing)
            responder.answer(nvx::mrOk); // the notice
        responder.answerWith([&](const nvx::DialogRequest& q) {
            return drive(
                q,
                [&](TfrmFormular& f) {
                    EXPECT_EQ(f.dbedtBez->text(), d.Bezeichnung);
                    EXPECT_EQ(f.Formular().SaveToText(), d.Content);
                    EXPECT_EQ(f.TabSet->count(), 2);
                    EXPECT_EQ(f.RecoveryFileName(), d.FileName);
                    f.TransferToRecord();
                    EXPECT_TRUE(f.Record().Modified);
                    if (meanwhile == Meanwhile::Changed)
                        responder.answer(nvx::mrOk); // the refusal
                    f.actSave->trigger();
                    if (meanwhile == Meanwhile::Changed) {
                        EXPECT_TRUE(f.isVisible());
                        EXPECT_EQ(responder.last().text,
                                  datatest::recordChangedText("Das Formular", d.Bezeichnung, id));
                        EXPECT_TRUE(QFileInfo::exists(d.FileName));
                        responder.answer(nvx::mrNo);
                        f.close();
                        EXPECT_FALSE(QFileInfo::exists(d.FileName));
                    } else {
                        EXPECT_FALSE(QFileInfo::exists(d.FileName));
                        f.close();
                    }
                },
                run);
        });
        TfrmFormular::RestoreFormular(nullptr, d);
        EXPECT_TRUE(run.closed);
        const QString notice = responder.asked().empty() ? QString() : responder.asked().front().text;
        switch (meanwhile) {
        case Meanwhile::Nothing:
            EXPECT_EQ(loadFormular(id).Daten(), d.Content);
            EXPECT_EQ(loadFormular(id).Bezeichnung(), d.Bezeichnung);
            EXPECT_EQ(countRows("BLW_FORMULAR"), formsBefore);
            break;
        case Meanwhile::Changed:
            EXPECT_EQ(notice,
                      QStringLiteral("Das Formular \"Vom Kollegen\" wurde seit Ihren ungesicherten Änderungen "
                                     "von einem anderen Anwender geändert. Ihre Änderungen werden geöffnet; "
                                     "beim Speichern wird die neuere Fassung nicht überschrieben."));
            EXPECT_EQ(loadFormular(id).Bezeichnung(), "Vom Kollegen");
            break;
        case Meanwhile::Deleted:
            EXPECT_EQ(notice,
                      QStringLiteral("Das Formular \"%1\" ist inzwischen gelöscht worden. Ihre ungesicherten "
                                     "Änderungen werden geöffnet und beim Speichern neu angelegt.")
                          .arg(d.Bezeichnung));
            EXPECT_EQ(countRows("BLW_FORMULAR"), formsBefore + 1);
            break;
        }
    }
}

// The font field names the face a font is drawn with when this computer
// has another in its place: the Liberation faces, of the same widths, for
// the faces forms made elsewhere name.
TEST(FontCaption, NamesTheSubstitute)
{
    struct Case {
        const char* face;
        const char* caption;
    };
    const Case cases[] = {
        {"DejaVu Sans", "DejaVu Sans(12)"},
        {"Arial", "Arial(12) – gezeichnet mit Liberation Sans"},
        {"Times New Roman", "Times New Roman(12) – gezeichnet mit Liberation Serif"},
        {"Courier New", "Courier New(12) – gezeichnet mit Liberation Mono"},
    };
    for (const Case& c : cases) {
        TFontDesc font;
        font.Name = QString::fromUtf8(c.face);
        font.SetSize(12);
        EXPECT_EQ(TfrmFormular::FontCaption(font), QString::fromUtf8(c.caption));
    }
}

// A change undone by hand after the minute's recovery file took it leaves
// nothing to store: closing asks nothing and no file is left.
TEST_F(Designer, ChangedAndChangedBackAfterTheAutosaveAsksNothing)
{
    const int id = addFormular(gruppe, "Hin und zurück", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    f->dbedtBez->setText("Hin");
    f->WriteRecoveryFile();
    const QString file = f->RecoveryFileName();
    ASSERT_TRUE(QFileInfo::exists(file));
    f->dbedtBez->setText("Hin und zurück");
    f->WriteRecoveryFile();
    EXPECT_FALSE(QFileInfo::exists(file));
    f->close();
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_FALSE(f->isVisible());
}

// Undo and redo: every change to marks and pages is a step (typing into one
// grid value is one), Ctrl+Z takes it back, Ctrl+Y and Ctrl+Shift+Z make it
// again; back at the stored form nothing is left to store.
TEST_F(Designer, UndoAndRedoEveryChange)
{
    const int id = addFormular(gruppe, "Rückgängig", definition({{"Betrag", 20, 30}, {"Datum", 20, 60}}));
    auto f = open(id);
    EXPECT_EQ(f->actUndo->text(), "&Rückgängig");
    EXPECT_EQ(f->actRedo->text(), "&Wiederholen");
    EXPECT_FALSE(f->actUndo->isEnabled());
    const QString stored = f->Formular().SaveToText();
    QStringList states{stored};

    f->Workspace->SelectTextmark(0);
    f->Workspace->setFocus();
    QTest::keyClick(f->Workspace, Qt::Key_Right, Qt::ControlModifier);
    states << f->Formular().SaveToText();
    typeInto(*f, "Name", "Summe"); // five keys, one step
    states << f->Formular().SaveToText();
    f->actNewPage->trigger();
    states << f->Formular().SaveToText();
    f->ShowPage(0);
    f->Workspace->SelectTextmark(1);
    f->actDeleteControl->trigger();
    states << f->Formular().SaveToText();
    ASSERT_EQ(f->UndoStack().count(), 4);
    EXPECT_TRUE(f->actUndo->isEnabled());

    f->Workspace->setFocus();
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        QTest::keyClick(f->Workspace, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(f->Formular().SaveToText(), states[i]) << i;
        EXPECT_EQ(f->TabSet->count(), f->Formular().PageCount());
    }
    EXPECT_FALSE(f->actUndo->isEnabled());
    QTest::keyClick(f->Workspace, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(f->Formular().SaveToText(), states[1]);
    QTest::keyClick(f->Workspace, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(f->Formular().SaveToText(), states[2]);
    EXPECT_EQ(f->Workspace->Page(), f->Formular().Pages(0));
    EXPECT_EQ(f->Workspace->Textmark(0)->Name, "Summe");
    // Back at the stored form: closing asks nothing.
    f->actUndo->trigger();
    f->actUndo->trigger();
    EXPECT_EQ(f->Formular().SaveToText(), stored);
    f->close();
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_FALSE(f->isVisible());
}

// At least 100 steps are kept.
TEST_F(Designer, UndoKeepsAHundredSteps)
{
    const int id = addFormular(gruppe, "Hundert", definition({{"Betrag", 20, 30}}));
    auto f = open(id);
    f->Workspace->SelectTextmark(0);
    f->Workspace->setFocus();
    for (int i = 0; i < 150; ++i)
        QTest::keyClick(f->Workspace, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(f->Workspace->Textmark(0)->Top, 180);
    for (int i = 0; i < 150; ++i)
        f->actUndo->trigger();
    EXPECT_EQ(f->Workspace->Textmark(0)->Top, 30);
    f->close();
    EXPECT_TRUE(responder.asked().empty());
}

// "Felder erkennen" on a scanned page: the printed boxes are proposed, a
// click takes one, "Alle übernehmen" the rest in one step, "Verwerfen"
// drops them; every step can be undone. A new field put down inside a
// printed box takes the box's place.
TEST_F(Designer, BoxesOnThePictureAreProposedTakenAndUndone)
{
    const int id = addFormular(gruppe, "Scan", definition({}));
    auto f = open(id);
    scanpicture::Page scan;
    scan.Frame = scan.Heading = scan.Labels = scan.Rules = false;
    scan.Boxes = {{QRectF(30, 50, 40, 8), 1}, {QRectF(100, 50, 60, 8), 1}, {QRectF(30, 70, 30, 7), 6}};
    f->Formular().Pages(0)->Picture = TPicture::FromImageAsJpeg(scanpicture::Draw(scan, {150, 0, 0, 0, 1}), 90);
    f->ShowPage(0);
    f->RecordChange();
    const QString withPicture = f->Formular().SaveToText();
    // Undo and redo put back pages of their own: the page is looked up each time.
    const auto page = [&f]() -> const TFormularPage& { return *f->Formular().Pages(0); };

    f->actDetectFields->trigger();
    ASSERT_EQ(f->Workspace->Proposals().size(), 3u);
    EXPECT_TRUE(f->pnlProposals->isVisibleTo(f.get()));
    QTest::mouseClick(f->Workspace, Qt::LeftButton, {}, f->Workspace->ProposalRect(2).center());
    ASSERT_EQ(page().TextmarkCount(), 1);
    EXPECT_EQ(page().Textmarks(0)->CharCount, 6);
    EXPECT_EQ(page().Textmarks(0)->CharSpacing, 5);
    EXPECT_EQ(page().Textmarks(0)->Left, 31);
    EXPECT_EQ(f->Workspace->Proposals().size(), 2u);
    const QString oneTaken = f->Formular().SaveToText();
    f->btnTakeAll->click();
    EXPECT_EQ(page().TextmarkCount(), 3);
    EXPECT_TRUE(f->Workspace->Proposals().empty());
    EXPECT_FALSE(f->pnlProposals->isVisibleTo(f.get()));

    f->actUndo->trigger();
    EXPECT_EQ(f->Formular().SaveToText(), oneTaken);
    f->actUndo->trigger();
    EXPECT_EQ(f->Formular().SaveToText(), withPicture);

    // Boxes with a mark in them are not proposed again; dropped, none is.
    f->actRedo->trigger();
    f->actDetectFields->trigger();
    EXPECT_EQ(f->Workspace->Proposals().size(), 2u);
    f->btnDropProposals->click();
    EXPECT_TRUE(f->Workspace->Proposals().empty());
    EXPECT_EQ(f->Formular().SaveToText(), oneTaken);

    // A new field put down in the second box.
    f->actNewControl->trigger();
    const QPoint inBox(f->Workspace->MMToPixels(130), f->Workspace->MMToPixels(54));
    QTest::mouseMove(f->Workspace, inBox);
    QTest::mouseClick(f->Workspace, Qt::LeftButton, {}, inBox);
    ASSERT_EQ(page().TextmarkCount(), 2);
    EXPECT_EQ(page().Textmarks(1)->Left, 101);
    EXPECT_EQ(page().Textmarks(1)->Alignment, taLeftJustify);
    responder.answer(nvx::mrNo); // not stored
    f->close();
}

// "geraderichten" in the page settings: the straightened picture comes
// into the form on "Übernehmen" as one step of the history, which undo
// takes back and redo brings again; the marks stay where they are on the
// paper.
TEST_F(Designer, PictureStraightenedInThePageSettingsIsUndone)
{
    const int id = addFormular(gruppe, "Schief", definition({{"Betrag", 31, 52}}));
    auto f = open(id);
    scanpicture::Page scan;
    scan.Heading = scan.Labels = false;
    scan.Boxes = {{QRectF(30, 50, 60, 8), 1}, {QRectF(30, 80, 40, 7), 8}};
    TFormularPage& page = *f->Formular().Pages(0);
    page.Picture = TPicture::FromImageAsJpeg(scanpicture::Draw(scan, {150, 1.1, 90, 0.01, 5}), 90);
    f->ShowPage(0);
    f->RecordChange();
    const QString askew = f->Formular().SaveToText();

    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* d = qobject_cast<TfrmSeite*>(q.dialog);
        EXPECT_NE(d, nullptr);
        if (!d)
            return designertest::answerOf(0);
        responder.answer(nvx::mrYes); // "Soll es geradegerichtet werden?"
        d->btnStraighten->click();
        d->btnUebernehmen->click();
        return designertest::answerOf(d->result());
    });
    f->actEditPage->trigger();
    processEvents();
    ASSERT_EQ(responder.asked().size(), 2u);
    const QString straight = f->Formular().SaveToText();
    ASSERT_NE(straight, askew);
    EXPECT_NEAR(EstimateSkew(page.Picture.Image()), 0, 0.1);
    EXPECT_EQ(page.Width, 210);
    EXPECT_EQ(page.Height, 297);
    EXPECT_EQ(page.Textmarks(0)->Left, 31);
    EXPECT_EQ(page.Textmarks(0)->Top, 52);

    f->actUndo->trigger();
    EXPECT_EQ(f->Formular().SaveToText(), askew);
    EXPECT_NEAR(EstimateSkew(f->Formular().Pages(0)->Picture.Image()), 1.1, 0.1);
    f->actRedo->trigger();
    EXPECT_EQ(f->Formular().SaveToText(), straight);
    responder.answer(nvx::mrNo); // not stored
    f->close();
}

// "Probedruck der Felder" prints the form as it stands in the window,
// unsaved changes included: each frame as wide as the surface draws it,
// its name above it.
TEST_F(Designer, FieldProofPrintsTheFramesAsTheSurfaceDrawsThem)
{
    const int id = addFormular(gruppe, "Umsatz", definition({{"Betrag", 20, 30}, {"Datum", 120, 40}}));
    auto f = open(id);
    f->Workspace->SelectTextmark(0);
    typeInto(*f, "Top", "55");
    typeInto(*f, "CharCount", "12");
    const QString file = testenv::root() + "/probedruck.pdf";
    QFile::remove(file);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::Print);
        q.printer->setOutputFileName(file);
        return nvx::DialogAnswer{1, {}, {}};
    });
    f->actFieldProof->trigger();
    processEvents();
    ASSERT_EQ(responder.asked().size(), 1u);
    const auto pdf = rt::ReadPdf(file);
    ASSERT_EQ(pdf.size(), 1u);
    const QImage image = rt::RenderPdfPage(file, 0, 254).convertToFormat(QImage::Format_RGB32);
    const double pixelsPerMm = f->Workspace->MMToPixels(1000) / 1000.0;
    for (int i = 0; i < 2; ++i) {
        const TTextmark* mark = f->Workspace->Textmark(i);
        SCOPED_TRACE(mark->Name.toStdString());
        const QRect onScreen = f->Workspace->TextmarkRect(mark);
        const double width = onScreen.width() / pixelsPerMm, height = onScreen.height() / pixelsPerMm;
        const auto sides = rt::DarkRunsMm(image, true, mark->Top + height / 2, mark->Left - 3, mark->Left + width + 3);
        ASSERT_EQ(sides.size(), 2u);
        EXPECT_NEAR(sides[0].centreMm, mark->Left, 0.3);
        EXPECT_NEAR(sides[1].centreMm - sides[0].centreMm, width, 0.5);
        const QRectF label = rt::FindText(pdf[0], mark->Name);
        ASSERT_FALSE(label.isNull());
        EXPECT_NEAR(label.left(), mark->Left, 0.5);
        EXPECT_LE(label.bottom(), mark->Top + 0.1);
    }
    EXPECT_EQ(f->Workspace->Textmark(0)->Top, 55);
}
