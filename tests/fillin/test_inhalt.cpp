// The fill-in window on a temporary embedded database: the table and the
// page view showing the same values, the page editor, the keyboard flow,
// storing, reopening and renaming a copy, the close check, and preview and
// print of a stored copy read back from the PDF.
#include "recordconflicts.h"
#include "formulartestutil.h"
#include "designer/surface/valuelisteditor.h"
#include "fillin/window/frminhalt.h"
#include "support/settingsstore.h"
#include "support/widgets/application.h"
#include "report/preview/frxpreview.h"
#include "reporttestutil.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolBar>
#include "support/recoveryfile.h"
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QThreadPool>
#include <QWheelEvent>
#include <functional>

using namespace formulartest;
using namespace blw;

namespace {

const char* const kSaveQuestion = "Bisherige Änderungen speichern?";
const char* const kEmptyName = "Es kann nicht gespeichert werden so lange Das Feld \"Bezeichnung\" leer ist.";

TTextmark* addMark(TFormularPage* page, const char* name, int left, int top, TAlignment alignment = taLeftJustify)
{
    TTextmark* m = page->Textmarks(page->AddTextmark());
    m->Name = QString::fromUtf8(name);
    m->Left = left;
    m->Top = top;
    m->Alignment = alignment;
    m->Font = rt::TestFont();
    return m;
}

// Page 1: Name (left), Ort (right), a computed field, a fixed text, PLZ
// (centred); page 2: ort (the same field as Ort) and Datum.
// Input fields in order: Name, Ort, PLZ, Datum.
QString twoPageForm(bool withExtraField = false)
{
    TFormular f;
    TFormularPage* one = f.Pages(f.AddPage());
    one->Name = "Seite 1";
    addMark(one, "Name", 20, 30);
    addMark(one, "Ort", 150, 40, taRightJustify);
    addMark(one, "Summe", 20, 80)->Text = "1+1";
    addMark(one, "Fest", 20, 60)->FixedText = true;
    addMark(one, "PLZ", 100, 50, taCenter);
    TFormularPage* two = f.Pages(f.AddPage());
    two->Name = "Seite 2";
    addMark(two, "ort", 20, 30);
    addMark(two, "Datum", 20, 50);
    if (withExtraField)
        addMark(two, "Neu", 20, 70);
    return f.SaveToText();
}

int addInhalt(int formular, const QString& name, const QString& daten)
{
    TBLWInhalt i;
    i.SetBezeichnung(name);
    i.SetFormularID(formular);
    i.SetDaten(daten);
    i.Save();
    return i.ID;
}

TBLWInhalt loadInhalt(int id)
{
    TBLWInhalt i;
    i.Load(id);
    return i;
}

int markIndex(TFormularWorkspace* ws, const QString& name)
{
    for (int i = 0; i < ws->TextmarkCount(); ++i)
        if (ws->Textmark(i)->Name == name)
            return i;
    return -1;
}

class FillIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        dataModule();
        static int n = 0;
        ++n;
        gruppe = addGruppe(QStringLiteral("Steuer %1").arg(n));
        formName = QStringLiteral("Antrag %1").arg(n);
        formular = addFormular(gruppe, formName, twoPageForm());
        dmMain->EnterAsTab = false;
        dmMain->ShowFillOutTable = false;
        // Notifications an earlier test left behind are not this test's.
        processEvents();
        refreshes.count = 0;
    }
    void TearDown() override
    {
        dmMain->EnterAsTab = false;
        dmMain->ShowFillOutTable = false;
    }

    void showWindow(TfrmInhalt& w)
    {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        processEvents();
    }

    // A new copy of the test form (or of another), shown but not run modally.
    std::unique_ptr<TfrmInhalt> openNew(int id = -1)
    {
        if (id < 0)
            id = formular;
        auto w = std::make_unique<TfrmInhalt>();
        w->LoadFormularTable(id);
        w->Record().SetFormularID(id);
        showWindow(*w);
        return w;
    }

    std::unique_ptr<TfrmInhalt> openStored(int id)
    {
        auto w = std::make_unique<TfrmInhalt>();
        w->LoadInhalt(id);
        showWindow(*w);
        return w;
    }

    // Opens the page editor on the named field of a page tab.
    void editField(TfrmInhalt& w, int tab, const QString& name)
    {
        w.TabSet->setCurrentIndex(tab);
        w.Workspace->SelectTextmark(markIndex(w.Workspace, name));
        processEvents();
        ASSERT_EQ(w.ActiveEditor(), w.edtEditor);
        ASSERT_TRUE(w.edtEditor->hasFocus());
    }

    ScriptedResponder responder;
    RefreshCounter refreshes;
    int gruppe = -1;
    int formular = -1;
    QString formName;
};

void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Given with its text: QTest cannot name the text of Backtab itself.
    const QString text = k == Qt::Key_Tab ? "\t" : k == Qt::Key_Return ? "\r" : "";
    QTest::sendKeyEvent(QTest::Click, focus, Qt::Key(k), text, mods);
    processEvents();
}

// Types text into a widget, umlauts as well.
void type(QWidget* w, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_A, QString(c), Qt::NoModifier);
    processEvents();
}

// Where the user is: the tab, and the focused control with the field or row.
QString where(TfrmInhalt& w)
{
    const QString tab = QString::number(w.TabSet->currentIndex()) + " ";
    QWidget* f = QApplication::focusWidget();
    if (f == w.edtEditor && w.edtEditor->isVisible())
        return tab + "Feld " + w.Workspace->Textmark(w.Workspace->SelectedIndex())->Name;
    if (f == w.edtBez)
        return tab + "Bezeichnung";
    if (f == w.cobxZoom || f == w.cobxZoom->lineEdit())
        return tab + "Zoom";
    if (f == w.vleInhalt || w.vleInhalt->isAncestorOf(f))
        return tab + "Zeile " + QString::number(w.vleInhalt->currentRow());
    if (f == w.Workspace)
        return tab + "Seite";
    return tab + "anderswo";
}

} // namespace

TEST_F(FillIn, ANewCopyOpensOnItsFirstPageOrOnTheTableBySetting)
{
    auto w = openNew();
    EXPECT_EQ(w->TabSet->count(), 3);
    EXPECT_EQ(w->TabSet->tabText(0), " Tabelle ");
    EXPECT_EQ(w->TabSet->tabText(1), " Seite 1 ");
    EXPECT_EQ(w->TabSet->tabText(2), " Seite 2 ");
    EXPECT_EQ(w->TabSet->currentIndex(), 1);
    EXPECT_EQ(w->pnlClient->currentWidget(), w->ScrollBox);
    EXPECT_EQ(w->Workspace->Page(), w->Formular().Pages(0));
    // Ort and ort share one row; computed and fixed texts have none.
    QStringList keys;
    for (const TInhaltRow& r : w->Rows())
        keys << r.Key;
    EXPECT_EQ(keys, QStringList({"Name", "Ort", "PLZ", "Datum"}));
    EXPECT_EQ(w->vleInhalt->currentColumn(), 1);
    EXPECT_EQ(w->vleInhalt->horizontalHeaderItem(0)->text(), "Feld");
    EXPECT_EQ(w->vleInhalt->horizontalHeaderItem(1)->text(), "Inhalt");
    EXPECT_FALSE(w->vleInhalt->item(0, 0)->flags() & Qt::ItemIsEditable);

    dmMain->ShowFillOutTable = true;
    auto table = openNew();
    EXPECT_EQ(table->TabSet->currentIndex(), 0);
    EXPECT_EQ(table->pnlClient->currentWidget(), table->pnlTabelle);
}

TEST_F(FillIn, FormsWithoutDefinitionOrInputFields)
{
    // No definition text: one page "Seite 1" and an empty table.
    const int leer = addFormular(gruppe, "Leer");
    TfrmInhalt w;
    w.LoadFormularTable(leer);
    ASSERT_EQ(w.TabSet->count(), 2);
    EXPECT_EQ(w.TabSet->tabText(1), " Seite 1 ");
    EXPECT_EQ(w.vleInhalt->rowCount(), 0);

    // Only a fixed text: nothing to fill in, and an empty text is stored.
    TFormular def;
    TFormularPage* page = def.Pages(def.AddPage());
    page->Name = "Deckblatt";
    addMark(page, "Titel", 20, 20)->FixedText = true;
    const int fest = addFormular(gruppe, "Nur Text", def.SaveToText());
    TfrmInhalt v;
    v.LoadFormularTable(fest);
    v.Record().SetFormularID(fest);
    v.edtBez->setText("Deckblatt 1");
    ASSERT_TRUE(v.actSaveExecute());
    EXPECT_EQ(loadInhalt(v.Record().ID).Daten(), "");
}

// The table and the page view show the same values: typing on the page
// reaches the table and every mark of that field on every page; empty
// fields, computed fields and fixed texts show their name in brackets.
TEST_F(FillIn, TableAndPageViewShareTheValues)
{
    auto w = openNew();
    TFormularWorkspace* ws = w->Workspace;
    auto text = [&](const char* name) { return ws->TextmarkText(ws->Textmark(markIndex(ws, name))); };
    EXPECT_EQ(text("Name"), "[Name]");
    EXPECT_EQ(text("Summe"), "[Summe]");
    EXPECT_EQ(text("Fest"), "[Fest]");

    editField(*w, 1, "Ort");
    type(w->edtEditor, "Köln");
    EXPECT_EQ(w->Value("Ort"), ""); // not before the editor closes
    // A click on an empty spot of the page closes the editor with its text.
    QTest::mouseClick(ws, Qt::LeftButton, {}, QPoint(ws->width() - 5, ws->height() - 5));
    processEvents();
    EXPECT_EQ(w->ActiveEditor(), nullptr);
    EXPECT_FALSE(w->edtEditor->isVisible());
    EXPECT_FALSE(ws->EditorActive());
    EXPECT_EQ(w->Value("ort"), "Köln");
    EXPECT_EQ(w->vleInhalt->item(1, 1)->text(), "Köln");
    EXPECT_EQ(text("Ort"), "Köln");
    w->TabSet->setCurrentIndex(2);
    EXPECT_EQ(text("ort"), "Köln");

    // The table's edits show on the page.
    w->vleInhalt->item(3, 1)->setText("3.4.2009");
    EXPECT_EQ(text("Datum"), "3.4.2009");

    // A click on a field opens the editor on it with its value selected.
    const QRect datum = ws->TextmarkRect(ws->Textmark(markIndex(ws, "Datum")));
    QTest::mouseClick(ws, Qt::LeftButton, {}, datum.center());
    processEvents();
    ASSERT_EQ(w->ActiveEditor(), w->edtEditor);
    EXPECT_TRUE(ws->EditorActive());
    EXPECT_EQ(w->edtEditor->text(), "3.4.2009");
    EXPECT_EQ(w->edtEditor->selectedText(), "3.4.2009");
    EXPECT_TRUE(w->edtEditor->hasFocus());

    // A fixed text cannot be filled in.
    w->TabSet->setCurrentIndex(1);
    responder.answer(nvx::mrOk);
    QTest::mouseClick(ws, Qt::LeftButton, {}, ws->TextmarkRect(ws->Textmark(markIndex(ws, "Fest"))).center());
    processEvents();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().text, "Fester Text kann nicht geändert werden.");
    EXPECT_EQ(ws->SelectedIndex(), -1);
    EXPECT_EQ(w->ActiveEditor(), nullptr);

    // The editor closed by a click beside it opens again on the same field.
    const QRect name = ws->TextmarkRect(ws->Textmark(markIndex(ws, "Name")));
    QTest::mouseClick(ws, Qt::LeftButton, {}, name.center());
    processEvents();
    ASSERT_EQ(w->ActiveEditor(), w->edtEditor);
    QTest::mouseClick(ws, Qt::LeftButton, {}, QPoint(ws->width() - 5, ws->height() - 5));
    processEvents();
    EXPECT_EQ(w->ActiveEditor(), nullptr);
    QTest::mouseClick(ws, Qt::LeftButton, {}, name.center());
    processEvents();
    EXPECT_EQ(w->ActiveEditor(), w->edtEditor);
    EXPECT_TRUE(w->edtEditor->isVisible());
}

// The editor covers the field's text plus two characters and grows with
// what is typed: to the right for a left-aligned field, to the left for a
// right-aligned one, to both sides for a centred one; after a zoom it lies
// over the field again.
TEST_F(FillIn, EditorGrowsInTheFieldsDirection)
{
    auto w = openNew();
    TFormularWorkspace* ws = w->Workspace;
    struct Case {
        const char* field;
        TAlignment alignment;
    };
    for (const Case c : {Case{"Name", taLeftJustify}, Case{"Ort", taRightJustify}, Case{"PLZ", taCenter}}) {
        SCOPED_TRACE(c.field);
        editField(*w, 1, c.field);
        const TTextmark* mark = ws->Textmark(ws->SelectedIndex());
        const QRect before = w->edtEditor->geometry();
        EXPECT_EQ(before, ws->TextmarkRect(mark, QString("##")).adjusted(-2, -2, 2, 2));
        QTest::keyClicks(w->edtEditor, "WWWWWWWW");
        const QRect after = w->edtEditor->geometry();
        EXPECT_EQ(after, ws->TextmarkRect(mark, QString("WWWWWWWW##")).adjusted(-2, -2, 2, 2));
        EXPECT_GT(after.width(), before.width() + 40);
        EXPECT_EQ(after.top(), before.top());
        switch (c.alignment) {
        case taLeftJustify:
            EXPECT_EQ(after.left(), before.left());
            break;
        case taRightJustify:
            EXPECT_EQ(after.right(), before.right());
            EXPECT_LT(after.left(), before.left() - 40);
            break;
        case taCenter:
            EXPECT_NEAR(after.center().x(), before.center().x(), 1);
            break;
        }
    }

    // Ctrl+wheel zooms the page; the open editor follows its field.
    QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w->ScrollBox->viewport(), &e);
    processEvents();
    EXPECT_EQ(ws->Zoom(), 110);
    EXPECT_EQ(w->cobxZoom->currentText(), "110%");
    const TTextmark* plz = ws->Textmark(markIndex(ws, "PLZ"));
    ASSERT_EQ(w->ActiveEditor(), w->edtEditor);
    EXPECT_EQ(w->edtEditor->geometry(), ws->TextmarkRect(plz, QString("WWWWWWWW##")).adjusted(-2, -2, 2, 2));
    EXPECT_EQ(w->edtEditor->font().pixelSize(), ws->ScaledFont(plz->Font).pixelSize());
}

// A click anywhere in a field's box on the paper, as the designer laid it
// (not only on the short placeholder of an empty field), opens the editor
// on it with its whole value selected; a click just beside the box takes
// nothing.
TEST_F(FillIn, AClickAnywhereInAFieldsBoxOpensItsEditor)
{
    TFormular f;
    TFormularPage* page = f.Pages(f.AddPage());
    page->Name = "Seite 1";
    addMark(page, "Name", 20, 30)->CharCount = 20;
    TTextmark* plz = addMark(page, "PLZ", 20, 50);
    plz->CharSpacing = 5;
    plz->CharCount = 8;
    addMark(page, "Kreuz", 40, 70, taCenter);
    auto w = openNew(addFormular(gruppe, formName + " Kästchen", f.SaveToText()));
    w->TabSet->setCurrentIndex(1);
    processEvents();
    TFormularWorkspace* ws = w->Workspace;

    // The rectangle the designer draws for a field: where its box is printed.
    auto box = [&](const char* name) {
        const TTextmark* m = ws->Textmark(markIndex(ws, name));
        return ws->TextmarkRect(m, m->DesignText());
    };
    const int pitch = ws->MMToPixels(5);
    struct Case {
        const char* label;
        const char* field;
        const char* value;
        bool editorOpen; // on the field before the click
        std::function<QPoint()> at;
        bool taken;
    };
    const Case cases[] = {
        {"empty field, right end of its box", "Name", "", false,
         [&] { return QPoint(box("Name").right() - 2, box("Name").center().y()); }, true},
        {"field with text, in its box after the text", "Name", "Köln", false,
         [&] { return QPoint(box("Name").right() - 2, box("Name").top() + 2); }, true},
        {"field with text, on its first character", "Name", "Köln", false,
         [&] { return QPoint(box("Name").left() + 3, box("Name").center().y()); }, true},
        {"open editor, in the box beyond it", "Name", "Köln", true,
         [&] { return QPoint(box("Name").right() - 2, box("Name").center().y()); }, true},
        {"empty comb, its last box", "PLZ", "", false,
         [&] { return QPoint(box("PLZ").right() - 2, box("PLZ").center().y()); }, true},
        {"comb with text, its third box", "PLZ", "53111", false,
         [&] { return QPoint(box("PLZ").left() + 2 * pitch + 2, box("PLZ").center().y()); }, true},
        {"comb with text, a box after the text", "PLZ", "531", false,
         [&] { return QPoint(box("PLZ").left() + 6 * pitch + 2, box("PLZ").center().y()); }, true},
        {"empty check box", "Kreuz", "", false, [&] { return box("Kreuz").topLeft() + QPoint(1, 1); }, true},
        {"ticked check box", "Kreuz", "X", false, [&] { return box("Kreuz").bottomRight() - QPoint(1, 1); }, true},
        // The frame drawn around the box is part of it.
        {"empty check box, its frame's corner", "Kreuz", "", false,
         [&] { return box("Kreuz").topLeft() - QPoint(1, 1); }, true},
        {"ticked check box, its frame's corner", "Kreuz", "X", false,
         [&] { return box("Kreuz").bottomRight() + QPoint(1, 1); }, true},
        {"ticked check box, just above its frame", "Kreuz", "X", false,
         [&] { return QPoint(box("Kreuz").center().x(), box("Kreuz").top() - 2); }, false},
        {"just right of the box", "Name", "", false,
         [&] { return QPoint(box("Name").right() + 3, box("Name").center().y()); }, false},
        {"just below the box", "Name", "Köln", false,
         [&] { return QPoint(box("Name").center().x(), box("Name").bottom() + 3); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Nothing open, the value set.
        ws->setFocus();
        ws->SelectTextmark(-1);
        w->SetValue(c.field, QString::fromUtf8(c.value));
        if (c.editorOpen) {
            ws->SelectTextmark(markIndex(ws, c.field));
            processEvents();
            ASSERT_TRUE(w->edtEditor->isVisible());
            ASSERT_FALSE(w->edtEditor->geometry().contains(c.at())); // the click misses the editor
        }
        // The click goes to whatever lies there, as a user's would.
        const QPoint at = c.at();
        QWidget* target = ws->childAt(at) ? ws->childAt(at) : ws;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(ws, at));
        processEvents();
        if (!c.taken) {
            EXPECT_EQ(w->ActiveEditor(), nullptr);
            EXPECT_EQ(ws->SelectedIndex(), -1);
            continue;
        }
        ASSERT_EQ(w->ActiveEditor(), w->edtEditor);
        EXPECT_EQ(ws->Textmark(ws->SelectedIndex())->Name, c.field);
        EXPECT_TRUE(w->edtEditor->hasFocus());
        EXPECT_EQ(w->edtEditor->text(), QString::fromUtf8(c.value));
        // Wherever the click went, the whole value is selected, as after Tab.
        EXPECT_EQ(w->edtEditor->selectedText(), QString::fromUtf8(c.value));
    }

    // Tab takes the next field with its whole value selected.
    w->SetValue("PLZ", "53111");
    ws->SelectTextmark(markIndex(ws, "Name"));
    processEvents();
    key(Qt::Key_Tab);
    ASSERT_EQ(ws->Textmark(ws->SelectedIndex())->Name, "PLZ");
    EXPECT_EQ(w->edtEditor->selectedText(), "53111");
}

// A click on a field takes the user into it, also when the window was not
// active: after the preview or another program had it, a click reaches the
// page before the window is active again, and the focus moves only when it
// is. A click on empty paper then still closes the editor with its text,
// and a click on the field, whether still selected or not, lets the user
// type into it.
TEST_F(FillIn, AClickTakesTheFieldBackAfterAnotherWindowWasActive)
{
    TFormular f;
    TFormularPage* page = f.Pages(f.AddPage());
    page->Name = "Seite 1";
    addMark(page, "Name", 20, 30)->CharCount = 20;
    addMark(page, "PLZ", 20, 50)->CharCount = 5;
    auto w = openNew(addFormular(gruppe, formName + " Fenster", f.SaveToText()));
    TFormularWorkspace* ws = w->Workspace;
    const QRect box = ws->TextmarkBox(ws->Textmark(markIndex(ws, "Name")));
    // In the field's box, beyond the editor that lies over its text.
    const QPoint name(box.right() - 2, box.center().y());
    const QPoint paper(ws->width() - 5, ws->height() - 5);
    // The click goes to whatever lies there, as a user's would.
    auto click = [&](const QPoint& at) {
        QWidget* target = ws->childAt(at) ? ws->childAt(at) : ws;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(ws, at));
    };
    struct Case {
        const char* label;
        std::vector<QPoint> clicks; // made while another window is active; the last activates this one
        bool editorOpenAfter; // on Name, with the focus
    };
    const Case cases[] = {
        {"empty paper", {paper}, false},
        {"empty paper, then the field", {paper, name}, true},
        {"the field itself", {name}, true},
        {"another field", {ws->TextmarkBox(ws->Textmark(markIndex(ws, "PLZ"))).center()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        showWindow(*w);
        w->SetValue("Name", "");
        w->SetValue("PLZ", "");
        editField(*w, 1, "Name");
        type(w->edtEditor, "Anna");

        // Another window takes over: the editor stays open.
        QWidget other;
        other.setGeometry(w->geometry().translated(50, 50));
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_TRUE(w->edtEditor->isVisible());

        // The first click comes before the window is active, as the desktop
        // activates it for that click; further clicks come after.
        for (size_t i = 0; i < c.clicks.size(); ++i) {
            ASSERT_FALSE(w->edtEditor->geometry().contains(c.clicks[i])); // the click misses the editor
            click(c.clicks[i]);
            if (i == 0) {
                w->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
            }
            processEvents();
        }
        if (!c.editorOpenAfter) {
            EXPECT_EQ(w->Value("Name"), "Anna");
            EXPECT_EQ(w->ActiveEditor(), nullptr);
            EXPECT_FALSE(w->edtEditor->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), ws);
            continue;
        }
        ASSERT_EQ(w->ActiveEditor(), w->edtEditor);
        ASSERT_TRUE(w->edtEditor->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), w->edtEditor);
        EXPECT_EQ(w->edtEditor->selectedText(), w->edtEditor->text());
        // What the user types goes into the field clicked; nothing typed
        // before is lost.
        const bool elsewhere = c.label == std::string("another field");
        const QString field = ws->Textmark(ws->SelectedIndex())->Name;
        EXPECT_EQ(field, elsewhere ? "PLZ" : "Name");
        type(QApplication::focusWidget(), "Berta");
        click(paper);
        processEvents();
        EXPECT_EQ(w->Value(field), "Berta");
        if (elsewhere) {
            EXPECT_EQ(w->Value("Name"), "Anna");
        }
    }
}

namespace {

struct KeyCase {
    const char* label;
    int tab; // the tab shown at the start
    const char* start; // "Feld <name>", "Bezeichnung", "Zoom", "Zeile <n>"
    int key;
    Qt::KeyboardModifiers mods;
    bool enterAsTab;
    const char* result; // as where() says
};

const KeyCase kKeyCases[] = {
    // The page editor: on to the next field, the next page, the name.
    {"Tab zum nächsten Feld", 1, "Feld Name", Qt::Key_Tab, {}, false, "1 Feld Ort"},
    {"Shift+Tab zum vorigen Feld", 1, "Feld Ort", Qt::Key_Backtab, Qt::ShiftModifier, false, "1 Feld Name"},
    {"Tab vom letzten Feld auf die nächste Seite", 1, "Feld PLZ", Qt::Key_Tab, {}, false, "2 Feld ort"},
    {"Shift+Tab vom ersten Feld auf die vorige Seite", 2, "Feld ort", Qt::Key_Backtab, Qt::ShiftModifier, false,
     "1 Feld PLZ"},
    {"Shift+Tab vom ersten Feld der ersten Seite", 1, "Feld Name", Qt::Key_Backtab, Qt::ShiftModifier, false, "1 Zoom"},
    {"Tab vom letzten Feld der letzten Seite", 2, "Feld Datum", Qt::Key_Tab, {}, false, "2 Bezeichnung"},
    {"Enter als Tab im Feld", 1, "Feld Name", Qt::Key_Return, {}, true, "1 Feld Ort"},
    {"Enter ohne Einstellung im Feld", 1, "Feld Name", Qt::Key_Return, {}, false, "1 Feld Name"},
    // Name and zoom.
    {"Tab von der Bezeichnung", 1, "Bezeichnung", Qt::Key_Tab, {}, false, "1 Zoom"},
    {"Enter als Tab in der Bezeichnung", 1, "Bezeichnung", Qt::Key_Return, {}, true, "1 Zoom"},
    {"Enter ohne Einstellung in der Bezeichnung", 1, "Bezeichnung", Qt::Key_Return, {}, false, "1 Bezeichnung"},
    {"Shift+Tab von der Bezeichnung auf die Seite", 1, "Bezeichnung", Qt::Key_Backtab, Qt::ShiftModifier, false,
     "1 Feld PLZ"},
    {"Shift+Tab von der Bezeichnung in die Tabelle", 0, "Bezeichnung", Qt::Key_Backtab, Qt::ShiftModifier, false,
     "0 Zeile 3"},
    {"Tab vom Zoom auf die Seite", 1, "Zoom", Qt::Key_Tab, {}, false, "1 Feld Name"},
    {"Enter im Zoom", 2, "Zoom", Qt::Key_Return, {}, false, "2 Feld ort"},
    {"Tab vom Zoom in die Tabelle", 0, "Zoom", Qt::Key_Tab, {}, false, "0 Zeile 0"},
    {"Shift+Tab vom Zoom", 1, "Zoom", Qt::Key_Backtab, Qt::ShiftModifier, false, "1 Bezeichnung"},
    // The table, row by row.
    {"Tab in der Tabelle", 0, "Zeile 0", Qt::Key_Tab, {}, false, "0 Zeile 1"},
    {"Tab in der letzten Zeile", 0, "Zeile 3", Qt::Key_Tab, {}, false, "0 Bezeichnung"},
    {"Shift+Tab in der Tabelle", 0, "Zeile 2", Qt::Key_Backtab, Qt::ShiftModifier, false, "0 Zeile 1"},
    {"Shift+Tab in der ersten Zeile", 0, "Zeile 0", Qt::Key_Backtab, Qt::ShiftModifier, false, "0 Zoom"},
    {"Enter als Tab in der Tabelle", 0, "Zeile 1", Qt::Key_Return, {}, true, "0 Zeile 2"},
    {"Enter als Tab in der letzten Zeile", 0, "Zeile 3", Qt::Key_Return, {}, true, "0 Bezeichnung"},
    {"Enter ohne Einstellung in der Tabelle", 0, "Zeile 1", Qt::Key_Return, {}, false, "0 Bezeichnung"},
    // Turning the tabs.
    {"Strg+Bild ab von der Tabelle", 0, "Zeile 1", Qt::Key_PageDown, Qt::ControlModifier, false, "1 Seite"},
    {"Strg+Bild auf von der Tabelle", 0, "Bezeichnung", Qt::Key_PageUp, Qt::ControlModifier, false, "2 Bezeichnung"},
    {"Strg+Bild ab von der letzten Seite", 2, "Bezeichnung", Qt::Key_PageDown, Qt::ControlModifier, false,
     "0 Bezeichnung"},
    {"Strg+Bild ab aus dem Feld", 1, "Feld Ort", Qt::Key_PageDown, Qt::ControlModifier, false, "2 Feld ort"},
    {"Strg+Bild auf aus dem Feld", 2, "Feld Datum", Qt::Key_PageUp, Qt::ControlModifier, false, "1 Feld PLZ"},
    {"Strg+Umschalt+Bild ab", 1, "Bezeichnung", Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, false,
     "1 Bezeichnung"},
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.label;
}

class KeyboardFlow : public FillIn, public ::testing::WithParamInterface<KeyCase> { };

} // namespace

TEST_P(KeyboardFlow, MovesAsTheUserExpects)
{
    const KeyCase c = GetParam();
    dmMain->EnterAsTab = c.enterAsTab;
    auto w = openNew();
    w->TabSet->setCurrentIndex(c.tab);
    const QString start = QString::fromUtf8(c.start);
    if (start.startsWith("Feld ")) {
        editField(*w, c.tab, start.mid(5));
    } else if (start == "Bezeichnung") {
        w->edtBez->setFocus();
    } else if (start == "Zoom") {
        w->cobxZoom->setFocus();
    } else {
        w->vleInhalt->setCurrentCell(start.mid(6).toInt(), 1);
        w->vleInhalt->setFocus();
    }
    processEvents();
    ASSERT_EQ(where(*w), QString::number(c.tab) + " " + start);
    key(c.key, c.mods);
    EXPECT_EQ(where(*w), c.result);
    EXPECT_TRUE(responder.asked().empty());
}

INSTANTIATE_TEST_SUITE_P(FillIn, KeyboardFlow, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return "Fall" + std::to_string(info.index);
                         });

// What is typed on a page is in the table once Tab has moved on, also when
// the move goes to another page.
TEST_F(FillIn, TabCommitsTheEditorAcrossPages)
{
    auto w = openNew();
    editField(*w, 1, "PLZ");
    QTest::keyClicks(w->edtEditor, "50667");
    key(Qt::Key_Tab);
    EXPECT_EQ(w->Value("PLZ"), "50667");
    EXPECT_EQ(where(*w), "2 Feld ort");
    type(w->edtEditor, "Köln");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w->Value("Ort"), "Köln");
    EXPECT_EQ(where(*w), "1 Feld PLZ");
    EXPECT_EQ(w->edtEditor->text(), "50667");
}

// A new copy filled in through both views and stored; reopened with its
// values and without a question when nothing changed; renamed.
TEST_F(FillIn, CopyIsStoredReopenedAndRenamed)
{
    DesignerRun run;
    int storedId = -1;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive<TfrmInhalt>(
            q,
            [&](TfrmInhalt& w) {
                EXPECT_EQ(w.windowTitle(), QString(" Formular \"%1\" ausfüllen").arg(formName));
                EXPECT_EQ(w.edtBez->text(), "");
                EXPECT_TRUE(w.Record().IsNew());
                w.vleInhalt->item(0, 1)->setText("Erika Mustermann");
                editField(w, 2, "Datum");
                QTest::keyClicks(w.edtEditor, "3.4.2009");
                w.edtBez->setText("Mustermann 2009");
                w.actSaveAndClose->trigger();
                storedId = w.Record().ID;
            },
            run);
    });
    TfrmInhalt::FillOut(nullptr, formular);
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(responder.asked().size(), 1u); // stored: no question on closing
    processEvents();
    EXPECT_EQ(refreshes.count, 1);
    const QStringList names = TBLWInhalt::NamesOfFormular(formular);
    ASSERT_EQ(names, QStringList({"Mustermann 2009"}));

    // The stored copy.
    TBLWInhalt stored;
    stored.ID = storedId;
    stored.Load(stored.ID);
    EXPECT_EQ(stored.Daten(), "Name=Erika Mustermann\r\nOrt=\r\nPLZ=\r\nDatum=3.4.2009\r\n");

    // Reopened: the values are back; closing unchanged asks nothing.
    {
        auto w = openStored(stored.ID);
        EXPECT_EQ(w->windowTitle(), QString(" Formular \"%1\" - Inhalt bearbeiten").arg(formName));
        EXPECT_EQ(w->edtBez->text(), "Mustermann 2009");
        EXPECT_EQ(w->Value("Name"), "Erika Mustermann");
        EXPECT_EQ(w->Value("Datum"), "3.4.2009");
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(responder.asked().size(), 1u);
    }

    // Renamed: asked on closing, stored under the new name, same row.
    {
        auto w = openStored(stored.ID);
        w->edtBez->setText("Mustermann 2010");
        responder.answer(nvx::mrYes);
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(responder.last().text, kSaveQuestion);
    }
    EXPECT_EQ(loadInhalt(stored.ID).Bezeichnung(), "Mustermann 2010");
    EXPECT_EQ(TBLWInhalt::NamesOfFormular(formular), QStringList({"Mustermann 2010"}));
    processEvents();
    EXPECT_EQ(refreshes.count, 2);

    // A field added to the form since: closing asks even without edits.
    TBLWFormular form = loadFormular(formular);
    form.SetDaten(twoPageForm(true));
    form.Save();
    {
        auto w = openStored(stored.ID);
        EXPECT_EQ(w->Value("Neu"), "");
        responder.answer(nvx::mrNo);
        w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(responder.last().text, kSaveQuestion);
    }
}

// Closing a new copy always asks; Yes with an empty name shows the error and
// keeps the window; a name of blanks is a name.
TEST_F(FillIn, EmptyNameIsRefused)
{
    auto w = openNew();
    responder.answer(nvx::mrYes).answer(nvx::mrOk);
    w->close();
    ASSERT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(responder.asked().at(0).text, kSaveQuestion);
    EXPECT_EQ(responder.asked().at(1).text, kEmptyName);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->edtBez->hasFocus());
    EXPECT_TRUE(w->Record().IsNew());

    responder.answer(nvx::mrOk);
    EXPECT_FALSE(w->actSaveExecute());
    EXPECT_EQ(responder.last().text, kEmptyName);

    // Cancel keeps it open, No closes it with nothing stored.
    responder.answer(nvx::mrCancel);
    w->close();
    EXPECT_TRUE(w->isVisible());
    responder.answer(nvx::mrNo);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(TBLWInhalt::NamesOfFormular(formular).isEmpty());
    processEvents();
    EXPECT_EQ(refreshes.count, 0);

    auto blanks = openNew();
    blanks->edtBez->setText("  ");
    EXPECT_TRUE(blanks->actSaveExecute());
    EXPECT_EQ(TBLWInhalt::NamesOfFormular(formular), QStringList({"  "}));
}

// A store the database refuses (a second copy of that name) ends in the
// error box; the window stays open with its values and still counts as
// changed.
TEST_F(FillIn, RefusedStoreKeepsTheWindowAndItsValues)
{
    addInhalt(formular, "Doppelt", "");
    auto w = openNew();
    w->edtBez->setText("Doppelt");
    w->vleInhalt->item(0, 1)->setText("Wert");
    responder.answer(nvx::mrOk);
    w->actSaveAndClose->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().type, nvx::TMsgDlgType::mtError);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Record().Modified);
    EXPECT_EQ(w->Value("Name"), "Wert");

    responder.answer(nvx::mrYes).answer(nvx::mrOk);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(responder.asked().size(), 3u);
    processEvents();
    EXPECT_EQ(refreshes.count, 0);
}

// Another user stored the copy while this window edited it: the save is
// refused with the reason, the window keeps the user's values.
TEST_F(FillIn, ASaveRefusedForAnotherUsersChangeKeepsTheWindowAndItsValues)
{
    const int id = addInhalt(formular, "Meier", "Name=Meier\r\n");
    auto w = openStored(id);
    w->vleInhalt->item(0, 1)->setText("Müller");
    datatest::Probe other(dmMain->DatabaseName());
    other.exec(QStringLiteral("UPDATE BLW_INHALT SET DATEN = 'Name=Schulze' WHERE ID = %1").arg(id));

    responder.answer(nvx::mrOk);
    w->actSaveAndClose->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().text,
              nvx::DefaultErrorText(datatest::recordChangedText(QStringLiteral("Das ausgefüllte Formular"),
                                                                QStringLiteral("Meier"), id)));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Record().Modified);
    EXPECT_EQ(w->Value("Name"), "Müller");
    EXPECT_EQ(loadInhalt(id).Daten(), "Name=Schulze");
    processEvents();
    EXPECT_EQ(refreshes.count, 0);

    responder.answer(nvx::mrNo);
    w->close();
    EXPECT_FALSE(w->isVisible());
}

// A stored copy printed without showing the window: the print dialog
// comes first; the values land at their marks; cancelling prints nothing.
TEST_F(FillIn, PrintAndPreviewOfAStoredCopy)
{
    const int id = addInhalt(formular, "Druck", "Name=Erika\r\nOrt=Bonn\r\nDatum=24.12.2010\r\n");
    const QString file = testenv::root() + "/inhalt.pdf";
    QFile::remove(file);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::Print);
        q.printer->setOutputFileName(file);
        return nvx::DialogAnswer{1, {}, {}};
    });
    TfrmInhalt::PrintInhalt(nullptr, id);
    const std::vector<rt::PdfPage> pages = rt::ReadPdf(file);
    ASSERT_EQ(pages.size(), 2u);
    const QRectF name = rt::FindText(pages[0], "Erika");
    EXPECT_NEAR(name.left(), 20, 0.3);
    const QRectF ort = rt::FindText(pages[0], "Bonn");
    EXPECT_NEAR(ort.right(), 150, 0.3);
    EXPECT_NEAR(rt::FindText(pages[1], "Bonn").left(), 20, 0.3);
    EXPECT_FALSE(rt::FindText(pages[1], "24.12.2010").isEmpty());
    EXPECT_FALSE(rt::FindText(pages[0], "2").isEmpty()); // the computed 1+1

    QFile::remove(file);
    responder.answer(0);
    TfrmInhalt::PrintInhalt(nullptr, id);
    EXPECT_FALSE(QFile::exists(file));

    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* preview = qobject_cast<TfrxPreviewForm*>(q.dialog);
        EXPECT_NE(preview, nullptr);
        if (preview) {
            EXPECT_EQ(preview->windowTitle(), "Vorschau - Druck");
            EXPECT_EQ(preview->lblPageCount->text().trimmed(), "von 2");
        }
        return nvx::DialogAnswer{QDialog::Rejected, {}, {}};
    });
    TfrmInhalt::PreviewInhalt(nullptr, id);
    EXPECT_EQ(responder.asked().size(), 3u);
}

// Preview and print take the values as they stand in the window, with the
// open editor's text; a page the report cannot print ends in the error box.
TEST_F(FillIn, PreviewTakesTheUnsavedValuesAndReportsBadPages)
{
    auto w = openNew();
    editField(*w, 1, "Name");
    QTest::keyClicks(w->edtEditor, "Ungespeichert");
    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* preview = qobject_cast<TfrxPreviewForm*>(q.dialog);
        EXPECT_NE(preview, nullptr);
        return nvx::DialogAnswer{QDialog::Rejected, {}, {}};
    });
    w->actPreview->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    const auto& texts = w->Report().PreparedPages().at(0).Texts;
    EXPECT_TRUE(
        std::any_of(texts.begin(), texts.end(), [](const TfrxPreparedText& t) { return t.Text == "Ungespeichert"; }));
    // The editor stays open on its field.
    EXPECT_EQ(w->ActiveEditor(), w->edtEditor);
    EXPECT_TRUE(w->edtEditor->isVisible());

    w->Formular().Pages(1)->Width = 0;
    responder.answer(nvx::mrOk);
    w->actPrint->trigger();
    ASSERT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(responder.last().type, nvx::TMsgDlgType::mtError);
    EXPECT_TRUE(responder.last().text.contains("Seite 2")) << responder.last().text.toStdString();
}

TEST_F(FillIn, DeleteAsksFirst)
{
    const int id = addInhalt(formular, "Weg", "");
    responder.answer(nvx::mrNo);
    EXPECT_FALSE(TfrmInhalt::DeleteInhalt(id, "Weg"));
    EXPECT_EQ(responder.last().text, "Soll der Inhalt \"Weg\" gelöscht werden?");
    EXPECT_EQ(TBLWInhalt::NamesOfFormular(formular).size(), 1);
    responder.answer(nvx::mrYes);
    EXPECT_TRUE(TfrmInhalt::DeleteInhalt(id, "Weg"));
    EXPECT_TRUE(TBLWInhalt::NamesOfFormular(formular).isEmpty());
}

// Ctrl let go before the page key: the tab turns once, on the press.
TEST_F(FillIn, CtrlPageDownTurnsOnThePress)
{
    auto w = openNew();
    w->edtBez->setFocus();
    QTest::sendKeyEvent(QTest::Press, w->edtBez, Qt::Key_PageDown, QString(), Qt::ControlModifier);
    EXPECT_EQ(w->TabSet->currentIndex(), 2);
    QTest::sendKeyEvent(QTest::Release, w->edtBez, Qt::Key_PageDown, QString(), Qt::NoModifier);
    EXPECT_EQ(w->TabSet->currentIndex(), 2);
}

// "Als PDF speichern..." writes the values as they stand in the window, the
// open editor's text included, as text at its mark.
TEST_F(FillIn, SaveAsPdfWritesTheValuesAsTheyStand)
{
    auto w = openNew();
    editField(*w, 1, "Name");
    QTest::keyClicks(w->edtEditor, "Ungespeichert");
    const QString pdf = testenv::root() + "/ausfuellen.pdf";
    // The question about backgrounds comes only when one is not printed:
    // answered "as in the preview"; then the file.
    const auto answer = [&](const nvx::DialogRequest& q) {
        return q.kind == nvx::DialogRequest::SaveFile ? nvx::DialogAnswer{1, pdf, {}}
                                                      : nvx::DialogAnswer{int(nvx::mrYes), {}, {}};
    };
    responder.answerWith(answer).answerWith(answer);
    w->actSaveAsPdf->trigger();
    const auto pages = rt::ReadPdf(pdf);
    ASSERT_FALSE(pages.empty());
    bool found = false;
    for (const auto& page : pages)
        found = found || !rt::FindText(page, "Ungespeichert").isNull();
    EXPECT_TRUE(found);
}

// The PDF file is proposed under the copy's name, or the form's while the
// copy has none, in the folder where the last PDF went (at first the home
// folder).
TEST_F(FillIn, SaveAsPdfProposesTheCopysNameWhereTheLastPdfWent)
{
    QFile::remove(nvx::TSettingsStore(nvx::TSettingsStore::ReadOnly).fileName());
    auto w = openNew();
    const QString folder = testenv::root() + "/pdf-ausgabe";
    ASSERT_TRUE(QDir().mkpath(folder));
    std::vector<QString> proposed;
    const auto answer = [&](const nvx::DialogRequest& q) {
        if (q.kind != nvx::DialogRequest::SaveFile)
            return nvx::DialogAnswer{int(nvx::mrYes), {}, {}};
        proposed.push_back(q.proposedFile);
        return nvx::DialogAnswer{1, folder + "/erste.pdf", {}};
    };
    responder.answerWith(answer).answerWith(answer);
    w->actSaveAsPdf->trigger();
    w->edtBez->setText("Meier/Müller");
    responder.answerWith(answer).answerWith(answer);
    w->actSaveAsPdf->trigger();
    ASSERT_EQ(proposed.size(), 2u);
    EXPECT_EQ(proposed[0], QDir::home().filePath(formName + ".pdf"));
    EXPECT_EQ(proposed[1], folder + "/Meier-Müller.pdf");
}

// "Speichern" with Ctrl+S, also from the page editor, stores the copy and
// keeps the window open; the window then edits the stored copy.
TEST_F(FillIn, SaveWithoutClosing)
{
    auto w = openNew();
    EXPECT_EQ(w->actSave->text(), "&Speichern");
    EXPECT_EQ(w->actSave->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_TRUE(w->tbDesigner->actions().contains(w->actSave));
    w->edtBez->setText("Erster Stand");
    editField(*w, 1, "Name");
    type(w->edtEditor, "Huber");
    QTest::keyClick(w->edtEditor, Qt::Key_S, Qt::ControlModifier);
    processEvents();
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(w->isVisible());
    ASSERT_FALSE(w->Record().IsNew());
    EXPECT_EQ(refreshes.count, 1);
    EXPECT_EQ(loadInhalt(w->Record().ID).Daten(), w->Record().Daten());
    EXPECT_EQ(w->Value("Name"), "Huber");
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" Formular \"%1\" - Inhalt bearbeiten").arg(formName));
    // A second save updates the same copy.
    const int id = w->Record().ID;
    w->SetValue("Ort", "Bonn");
    w->actSave->trigger();
    EXPECT_EQ(w->Record().ID, id);
    EXPECT_EQ(ReadInhalt(loadInhalt(id).Daten(), w->Formular()).at(1).Value, "Bonn");
    w->close();
    EXPECT_TRUE(responder.asked().empty());
}

// Unsaved values are kept in a recovery file and come back exactly, also
// for a copy that was never stored; storing removes the file.
TEST_F(FillIn, UnsavedValuesAreKeptAndRestored)
{
    nvx::TRecoveryData d;
    {
        auto w = openNew();
        w->edtBez->setText("Entwurf");
        editField(*w, 1, "Name");
        type(w->edtEditor, "Müller"); // still in the page editor
        w->WriteRecoveryFile();
        ASSERT_FALSE(w->RecoveryFileName().isEmpty());
        ASSERT_TRUE(nvx::TRecoveryFile::Read(w->RecoveryFileName(), d));
        EXPECT_EQ(d.Kind, "Inhalt");
        EXPECT_EQ(d.RecordID, -1);
        EXPECT_EQ(d.ParentID, formular);
        EXPECT_EQ(d.Bezeichnung, "Entwurf");
        EXPECT_EQ(d.Content, WriteInhalt(w->Rows()));
        EXPECT_TRUE(d.Content.contains("Müller"));
        // The program ends here without its close check.
    }
    ASSERT_TRUE(QFileInfo::exists(d.FileName));
    DesignerRun run;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive<TfrmInhalt>(
            q,
            [&](TfrmInhalt& w) {
                EXPECT_EQ(w.edtBez->text(), "Entwurf");
                EXPECT_EQ(w.Value("Name"), "Müller");
                EXPECT_EQ(w.RecoveryFileName(), d.FileName);
                w.actSave->trigger();
                EXPECT_FALSE(QFileInfo::exists(d.FileName));
                w.close();
            },
            run);
    });
    TfrmInhalt::RestoreInhalt(nullptr, d);
    EXPECT_TRUE(run.closed);
    EXPECT_TRUE(responder.asked().size() == 1u);
    const QStringList names = TBLWInhalt::NamesOfFormular(formular);
    EXPECT_TRUE(names.contains("Entwurf"));
}

// Values that do not print as they should are marked as they are entered: a
// comb value with more characters than boxes, a value wider than its
// field, a text in a number field, a failing formula. The table row turns
// red and tells why, the field gets a red frame on the page, the status
// line names the current field's trouble; before preview, print and PDF one
// question lists them all, and going back shows nothing.
TEST_F(FillIn, ValuesThatDoNotFitAreMarkedAndAskedAbout)
{
    TFormular f;
    TFormularPage* page = f.Pages(f.AddPage());
    page->Name = "Seite 1";
    TTextmark* plz = addMark(page, "PLZ", 100, 30, taRightJustify);
    plz->CharSpacing = 5;
    plz->CharCount = 5;
    addMark(page, "Betrag", 20, 50)->Format = "#,##0.00";
    addMark(page, "Menge", 20, 60);
    addMark(page, "Preis", 20, 70)->Text = "<Betrag>/<Menge>";
    addMark(page, "Name", 20, 80)->CharCount = 8;
    auto w = openNew(addFormular(gruppe, formName + " Kamm", f.SaveToText()));
    w->TabSet->setCurrentIndex(0);

    // The empty copy: only the formula fails (nothing to divide).
    EXPECT_EQ(w->ProblemsOf("PLZ"), QStringList());
    ASSERT_EQ(w->ProblemsOf("Preis").size(), 1);

    w->SetValue("PLZ", "1234567");
    w->SetValue("Betrag", "zwölf");
    w->SetValue("Menge", "4");
    w->SetValue("Name", "Erika Mustermann-Lüdenscheid");
    EXPECT_EQ(w->ProblemsOf("plz"),
              QStringList("Der Wert \"1234567\" passt nicht in sein Feld \"PLZ\": 7 Zeichen für 5 Kästchen."));
    EXPECT_EQ(w->ProblemsOf("Betrag"),
              QStringList("\"zwölf\" ist keine Zahl: im Feld \"Betrag\" wird nichts gedruckt."));
    ASSERT_EQ(w->ProblemsOf("Name").size(), 1);
    EXPECT_TRUE(w->ProblemsOf("Name")[0].contains(" mm breit, das Feld "));
    EXPECT_EQ(w->ProblemsOf("Menge"), QStringList());

    // The table: the row red, the reason as its tip; the status line names
    // the current row's.
    const int plzRow = w->RowOf("PLZ");
    EXPECT_TRUE(w->vleInhalt->item(plzRow, 1)->data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(w->vleInhalt->item(plzRow, 1)->toolTip(), w->ProblemsOf("PLZ")[0]);
    EXPECT_FALSE(w->vleInhalt->item(w->RowOf("Menge"), 1)->data(Qt::BackgroundRole).isValid());
    w->vleInhalt->setCurrentCell(plzRow, 1);
    EXPECT_EQ(w->lblStatus->text(), w->ProblemsOf("PLZ")[0]);
    w->vleInhalt->setCurrentCell(w->RowOf("Menge"), 1);
    EXPECT_EQ(w->lblStatus->text(), "3 Felder werden nicht gedruckt, wie sie sollen (rot markiert).");

    // The page: red frames on exactly those fields.
    w->TabSet->setCurrentIndex(1);
    processEvents();
    for (int i = 0; i < w->Workspace->TextmarkCount(); ++i) {
        const TTextmark* mark = w->Workspace->Textmark(i);
        const bool flagged = mark->Name == "PLZ" || mark->Name == "Betrag" || mark->Name == "Name";
        EXPECT_EQ(w->Workspace->IsFlagged(mark), flagged) << mark->Name.toStdString();
    }
    const QRect r = w->Workspace->TextmarkRect(w->Workspace->Textmark(markIndex(w->Workspace, "PLZ")));
    const QImage img = w->Workspace->grab().toImage();
    EXPECT_TRUE(rt::IsRed(img.pixel(r.left() - 2, r.center().y())));

    // One question before the preview; No goes back.
    responder.answer(nvx::mrNo);
    w->actPreview->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    const QString question = responder.asked()[0].text;
    EXPECT_TRUE(question.contains(w->ProblemsOf("PLZ")[0])) << question.toStdString();
    EXPECT_TRUE(question.contains(w->ProblemsOf("Name")[0])) << question.toStdString();
    EXPECT_TRUE(question.endsWith("Trotzdem anzeigen?")) << question.toStdString();

    // Mended, nothing is marked or asked.
    w->SetValue("PLZ", "53111");
    w->SetValue("Betrag", "12.5");
    w->SetValue("Name", "Erika");
    EXPECT_TRUE(w->lblStatus->text().isEmpty()) << w->lblStatus->text().toStdString();
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_NE(qobject_cast<TfrxPreviewForm*>(q.dialog), nullptr);
        return nvx::DialogAnswer{QDialog::Rejected, {}, {}};
    });
    w->actPreview->trigger();
    ASSERT_EQ(responder.asked().size(), 2u);
    const auto& texts = w->Report().PreparedPages().at(0).Texts;
    EXPECT_EQ(texts[1].Text, "12,50");
    EXPECT_EQ(texts[3].Text, "3,125");
}

// A stored copy changed and changed back after the minute's recovery file
// took the change: closing asks nothing and no file is left.
TEST_F(FillIn, ChangedAndChangedBackAfterTheAutosaveAsksNothing)
{
    auto w = openNew();
    w->edtBez->setText("Hin und zurück");
    w->actSave->trigger();
    ASSERT_FALSE(w->Record().IsNew());
    w->SetValue("Name", "Huber");
    w->WriteRecoveryFile();
    const QString file = w->RecoveryFileName();
    ASSERT_TRUE(QFileInfo::exists(file));
    w->SetValue("Name", "");
    w->WriteRecoveryFile();
    EXPECT_FALSE(QFileInfo::exists(file));
    w->close();
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_FALSE(w->isVisible());
}

// "Probedruck der Felder" prints the form's fields, not the values: each
// name beside its frame, on blank paper, whatever was typed.
TEST_F(FillIn, FieldProofPrintsTheFieldsNotTheValues)
{
    auto w = openNew();
    editField(*w, 1, "Name");
    QTest::keyClicks(w->edtEditor, "Ungespeichert");
    const QString file = testenv::root() + "/probedruck.pdf";
    QFile::remove(file);
    responder.answerWith([&](const nvx::DialogRequest& q) {
        EXPECT_EQ(q.kind, nvx::DialogRequest::Print);
        EXPECT_EQ(q.pageCount, 2);
        q.printer->setOutputFileName(file);
        return nvx::DialogAnswer{1, {}, {}};
    });
    ASSERT_TRUE(w->mnuInhalt->actions().at(0)->menu()->actions().contains(w->actFieldProof));
    w->actFieldProof->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    const auto pages = rt::ReadPdf(file);
    ASSERT_EQ(pages.size(), 2u);
    const QString text = rt::PageText(pages[0]) + rt::PageText(pages[1]);
    for (const char* name : {"Name", "Ort", "PLZ", "Datum"})
        EXPECT_TRUE(text.contains(name)) << name;
    EXPECT_FALSE(text.contains("Ungespeichert"));
    const TTextmark* name = w->Formular().FindTextmark("Name");
    ASSERT_NE(name, nullptr);
    const QRectF label = rt::FindText(pages[name->Page() == w->Formular().Pages(0) ? 0 : 1], "Name");
    EXPECT_NEAR(label.left(), name->Left, 0.5);
    EXPECT_LE(label.bottom(), name->Top + 0.1);
}

// Turning through a long form holds the decoded backgrounds of the shown
// page and its neighbours only; the table holds none.
TEST_F(FillIn, TurningPagesKeepsThreePagesDecoded)
{
    TFormular def;
    for (int p = 0; p < 6; ++p) {
        TFormularPage* page = def.Pages(def.AddPage());
        page->Name = QStringLiteral("Seite %1").arg(p + 1);
        QImage image(40, 60, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(p * 50, 200, 200));
        page->Picture = TPicture::FromImageAsJpeg(image, 90);
        addMark(page, QStringLiteral("Feld%1").arg(p).toUtf8().constData(), 20, 20);
    }
    const int id = addFormular(gruppe, "Sechs Seiten", def.SaveToText());
    TfrmInhalt w;
    w.LoadFormularTable(id);
    w.Record().SetFormularID(id);
    showWindow(w);
    auto decoded = [&w] {
        QList<int> pages;
        for (int p = 0; p < w.Formular().PageCount(); ++p)
            if (w.Formular().Pages(p)->Picture.IsDecoded())
                pages << p;
        return pages;
    };
    // Tab 0 is the table, tab n the page n - 1.
    const struct {
        int tab;
        QList<int> decoded;
    } cases[] = {{1, {0, 1}}, {2, {0, 1, 2}}, {6, {4, 5}}, {4, {2, 3, 4}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        w.TabSet->setCurrentIndex(c.tab);
        w.Workspace->repaint();
        QThreadPool::globalInstance()->waitForDone();
        processEvents();
        EXPECT_EQ(decoded(), c.decoded);
    }
}
