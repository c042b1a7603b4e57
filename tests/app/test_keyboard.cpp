// The keyboard in the three large windows: which key runs which command,
// keys that belong to the page and the edits, the menus' underlined letters,
// Return on a node of the overview, and the tool bars in their menus.
#include "apptestutil.h"
#include "app/frmgruppe.h"
#include "designer/frmformular.h"
#include "designer/surface/valuelisteditor.h"
#include "designer/surface/zoombox.h"
#include "fillin/window/frminhalt.h"
#include "model/formular.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace apptest;

namespace {

// Catches the shortcut events of every command of a window, so that a key
// shows which command it reaches without running it.
class ShortcutRecorder : public QObject {
public:
    // Puts the filter on every action that is a child of the window when the recorder is built, so
    // only actions created before this point are watched.
    explicit ShortcutRecorder(QWidget* window)
    {
        for (QAction* a : window->findChildren<QAction*>())
            a->installEventFilter(this);
    }
    // Returns the action that caught a shortcut since the last call and resets it, so each key
    // press is judged on its own; null means no command was reached.
    QAction* take()
    {
        QAction* hit = m_hit;
        m_hit = nullptr;
        return hit;
    }

protected:
    // Shortcut events are swallowed by returning true, so the action never triggers, but Qt has
    // already picked which action the key belongs to. That choice is what the recorder keeps, and
    // any other event passes through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        m_hit = qobject_cast<QAction*>(watched);
        return true;
    }

private:
    QAction* m_hit = nullptr;
};

// Captions are compared without their accelerator marks, so "&Drucken" and "Drucken" count as the
// same command.
QString plain(const QString& text)
{
    return nvx::StripAccelerators(text);
}

// The menu bar's menus of a window, each with the menus below it.
QList<QMenu*> menusOf(QMenuBar* bar)
{
    // Collects the menu of each menu bar entry that has one; entries without a menu are skipped.
    QList<QMenu*> menus;
    for (QAction* a : bar->actions())
        if (a->menu())
            menus << a->menu();
    return menus;
}

// Looks only at the actions placed directly in those menus. The const_cast is needed because
// QList<QAction*>::contains takes a QAction* and not a pointer to const.
bool inAMenu(QMenuBar* bar, const QAction* action)
{
    for (QMenu* menu : menusOf(bar))
        if (menu->actions().contains(const_cast<QAction*>(action)))
            return true;
    return false;
}

// The letter after "&" in a caption, lower case; 0 without one.
QChar mnemonicOf(const QString& text)
{
    // A doubled "&&" stands for a literal ampersand and is stepped over by the extra ++i.
    // "Daten&sicherung..." gives 's', "A&&B" gives no letter, and a trailing '&' gives none
    // because the loop stops one short of the end.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// A form with one page holding two input fields and a fixed text.
QString twoFieldForm()
{
    // The first field ends at Top 15 and the second at Top 30, because TextmarkCount() is read
    // after each AddTextmark. The empty second page gives Ctrl+PageDown a tab to move to.
    blw::TFormular f;
    blw::TFormularPage* page = f.Pages(f.AddPage());
    page->Name = QStringLiteral("Seite 1");
    for (const char* name : {"Name", "Ort"}) {
        blw::TTextmark* m = page->Textmarks(page->AddTextmark());
        m->Name = QString::fromUtf8(name);
        m->Left = 20;
        m->Top = page->TextmarkCount() * 15;
        m->Font.Name = QStringLiteral("Arial");
        m->Font.SetSize(12);
    }
    f.Pages(f.AddPage())->Name = QStringLiteral("Seite 2");
    return f.SaveToText();
}

// The window must really be active before keys are typed; if it does not become active, the
// failure is reported and the test carries on.
void activate(QWidget* w)
{
    w->show();
    w->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    processEvents();
}

// The main window with a copy selected, a designer and a fill-in window on
// the form, each shown and active in turn.
class Keyboard : public ProgramFixture {
protected:
    // The form is stored from twoFieldForm so that the designer and the fill-in window both have
    // fields to work on. The copy is selected so that the main window's copy commands are enabled,
    // and both windows take the main window as their parent.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        steuer = addGruppe("Steuer");
        TBLWFormular f;
        f.SetBezeichnung(QStringLiteral("Antrag"));
        f.SetGruppeID(steuer);
        f.SetDaten(twoFieldForm());
        f.Save();
        antrag = f.ID;
        erster = addInhalt(antrag, "Erster");
        window->LoadTree();
        ASSERT_TRUE(window->SelectByID(erster));
        designer = std::make_unique<TfrmFormular>(window.get());
        designer->LoadFormular(antrag);
        inhalt = std::make_unique<TfrmInhalt>(window.get());
        inhalt->LoadInhalt(erster);
    }
    // Both windows are deleted before the base TearDown, which leaves the main window, their
    // parent, no longer holding them when it goes.
    void TearDown() override
    {
        designer.reset();
        inhalt.reset();
        ProgramFixture::TearDown();
    }

    int steuer = -1, antrag = -1, erster = -1;
    std::unique_ptr<TfrmFormular> designer;
    std::unique_ptr<TfrmInhalt> inhalt;
};

} // namespace

// Every key is typed into each focus widget of its window; the command it reaches must carry the
// expected caption and also be an entry of one of that window's menus. Both Ctrl++ and Ctrl+= must
// zoom in.
TEST_F(Keyboard, EachKeyRunsItsCommandAndTheMenusShowIt)
{
    struct Case {
        const char* window;
        const char* key;
        const char* command;
    };
    const Case cases[] = {
        {"main", "Ctrl+N", "Neu Ausfüllen..."},
        {"main", "F2", "Bearbeiten..."},
        {"main", "Del", "Löschen"},
        {"main", "Ctrl+P", "Drucken"},
        {"main", "Ctrl+Shift+P", "Vorschau"},
        {"main", "Ctrl+Shift+E", "Als PDF speichern..."},
        {"main", "Ctrl+,", "Einstellungen..."},
        {"main", "Ctrl+Q", "Beenden"},
        {"designer", "Ctrl++", "Vergrößern"},
        {"designer", "Ctrl+=", "Vergrößern"},
        {"designer", "Ctrl+-", "Verkleinern"},
        {"designer", "Ctrl+0", "Originalgröße"},
        {"designer", "Ctrl+S", "Speichern"},
        {"inhalt", "Ctrl+P", "Drucken"},
        {"inhalt", "Ctrl+Shift+P", "Vorschau"},
        {"inhalt", "Ctrl+Shift+E", "Als PDF speichern..."},
        {"inhalt", "Ctrl++", "Vergrößern"},
        {"inhalt", "Ctrl+-", "Verkleinern"},
        {"inhalt", "Ctrl+0", "Originalgröße"},
        {"inhalt", "Ctrl+S", "Speichern"},
    };
    struct Place {
        QWidget* window;
        QMenuBar* menus;
        QList<QWidget*> focus; // where the key is typed
    };
    // The focus lists include line edits and the page itself, so each shortcut must work even
    // while an edit holds the focus.
    const std::vector<std::pair<std::string, Place>> places = {
        {"main", Place{window.get(), window->menuBar(), QList<QWidget*>{window->vstUebersicht}}},
        {"designer",
         Place{designer.get(), designer->mnuDesigner,
               QList<QWidget*>{designer->dbedtBez, designer->Workspace, designer->lbxControls}}},
        {"inhalt",
         Place{inhalt.get(), inhalt->mnuInhalt,
               QList<QWidget*>{inhalt->edtBez, inhalt->vleInhalt, inhalt->cobxZoom->lineEdit()}}},
    };
    // The windows are shown and activated one at a time and hidden afterwards, so a key can only
    // reach commands of the window being tested.
    for (const auto& [name, place] : places) {
        activate(place.window);
        ShortcutRecorder recorder(place.window);
        for (const Case& c : cases) {
            if (name != c.window)
                continue;
            for (QWidget* focus : place.focus) {
                SCOPED_TRACE(name + " " + c.key + " in " + focus->objectName().toStdString());
                focus->setFocus();
                QTest::keySequence(focus, QKeySequence(QString::fromUtf8(c.key)));
                // Taking the action after every single key keeps a hit from one key from being
                // counted for the next.
                QAction* hit = recorder.take();
                ASSERT_NE(hit, nullptr);
                EXPECT_EQ(plain(hit->text()), QString::fromUtf8(c.command));
                EXPECT_TRUE(inAMenu(place.menus, hit));
            }
        }
        place.window->hide();
    }
}

TEST_F(Keyboard, NoCommandTakesAKeyOfThePageOrTheEdits)
{
    // Keys that the design surface, the numeric edits (Ctrl+D, Ctrl+E), the
    // tree and the page turning keep for themselves, in every window; the
    // page windows keep Del, Return and Escape for the page as well.
    QList<QKeySequence> own;
    // Arrows alone move the selection on the page, and with Ctrl they move the selected field.
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        own << QKeySequence(key) << QKeySequence(Qt::CTRL | key);
    }
    own << QKeySequence(Qt::CTRL | Qt::Key_D) << QKeySequence(Qt::CTRL | Qt::Key_E)
        << QKeySequence(Qt::CTRL | Qt::Key_PageUp) << QKeySequence(Qt::CTRL | Qt::Key_PageDown)
        << QKeySequence(Qt::Key_Return) << QKeySequence(Qt::Key_Enter) << QKeySequence(Qt::Key_Tab);
    QList<QKeySequence> page = {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Escape)};
    for (QWidget* w : std::initializer_list<QWidget*>{window.get(), designer.get(), inhalt.get()}) {
        for (const QAction* a : w->findChildren<QAction*>()) {
            for (const QKeySequence& key : a->shortcuts()) {
                SCOPED_TRACE(w->objectName().toStdString() + ": " + plain(a->text()).toStdString());
                EXPECT_FALSE(own.contains(key)) << key.toString().toStdString();
                // Del and Escape are checked only in the designer and the fill-in window, because
                // the main window may use them for its own commands.
                if (w != window.get()) {
                    EXPECT_FALSE(page.contains(key)) << key.toString().toStdString();
                }
            }
        }
    }

    // On the page of the designer the keys do their own work and reach no command.
    activate(designer.get());
    ShortcutRecorder recorder(designer.get());
    TFormularWorkspace* ws = designer->Workspace;
    ws->setFocus();
    // Field 1 is "Ort" at Left 20, Top 30. Ctrl+Right and Ctrl+Down must move it to 21 and 31, Up
    // then selects field 0, and Delete removes that field, leaving 1. Ctrl+PageDown must turn to
    // tab 1.
    ws->SelectTextmark(1);
    const blw::TTextmark* ort = ws->Textmark(1);
    const int left = ort->Left, top = ort->Top;
    QTest::keyClick(ws, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(ws, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(ort->Left, left + 1);
    EXPECT_EQ(ort->Top, top + 1);
    QTest::keyClick(ws, Qt::Key_Up);
    EXPECT_EQ(ws->SelectedIndex(), 0);
    QTest::keyClick(ws, Qt::Key_Delete);
    EXPECT_EQ(ws->TextmarkCount(), 1);
    QTest::keyClick(ws, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(designer->TabSet->currentIndex(), 1);
    // No shortcut reached any command during these keys, and the designer is still open.
    EXPECT_EQ(recorder.take(), nullptr);
    EXPECT_TRUE(designer->isVisible());
}

TEST_F(Keyboard, EveryMenuAndCommandHasItsOwnUnderlinedLetter)
{
    struct Window {
        QWidget* window;
        QMenuBar* menus;
        QToolBar* tools;
        bool toolLetters; // the tool bar's buttons carry letters of their own
    };
    for (const Window& w : {Window{window.get(), window->menuBar(), window->tbMain, false},
                            Window{designer.get(), designer->mnuDesigner, designer->tbDesigner, true},
                            Window{inhalt.get(), inhalt->mnuInhalt, inhalt->tbDesigner, true}}) {
        activate(w.window);
        // Letters that work in the whole window: the menu bar's, the tool
        // bar's buttons and the labels of fields.
        QMap<QChar, QString> windowLetters;
        // Records the window-wide letter of a caption. A caption without a letter fails, and so
        // does one whose letter an earlier caption already holds; the map keeps the first text so
        // the message names both captions.
        auto claim = [&](const QString& text) {
            const QChar letter = mnemonicOf(text);
            EXPECT_FALSE(letter.isNull()) << text.toStdString();
            if (letter.isNull())
                return;
            EXPECT_FALSE(windowLetters.contains(letter))
                << text.toStdString() << " and " << windowLetters.value(letter).toStdString();
            windowLetters.insert(letter, text);
        };
        for (QAction* a : w.menus->actions())
            claim(a->text());
        for (QAction* a : w.tools->actions()) {
            if (a->isSeparator())
                continue;
            auto* button = qobject_cast<QToolButton*>(w.tools->widgetForAction(a));
            ASSERT_NE(button, nullptr);
            // Only the designer and the fill-in window give their tool buttons letters; in the
            // main window a letter on a tool button fails the test.
            if (w.toolLetters)
                claim(button->text());
            else
                EXPECT_TRUE(mnemonicOf(button->text()).isNull()) << button->text().toStdString();
        }
        // Only labels that have a buddy and belong to this window itself count, not labels in
        // separate windows.
        for (QLabel* label : w.window->findChildren<QLabel*>())
            if (label->buddy() && label->window() == w.window)
                claim(label->text());

        // Within a menu each item has a letter of its own.
        for (QMenu* menu : menusOf(w.menus)) {
            QMap<QChar, QString> letters;
            for (QAction* a : menu->actions()) {
                // Hidden items cannot be chosen from the menu, so their letters are not checked.
                if (a->isSeparator() || !a->isVisible())
                    continue;
                const QChar letter = mnemonicOf(a->text());
                EXPECT_FALSE(letter.isNull()) << a->text().toStdString();
                EXPECT_FALSE(letters.contains(letter))
                    << a->text().toStdString() << " and " << letters.value(letter).toStdString();
                letters.insert(letter, a->text());
            }
        }
    }

    // A letter of the window reaches its command: Alt+D in the fill-in
    // window is "Drucken" of the tool bar.
    activate(inhalt.get());
    // The spy counts runs of "Drucken". The print dialog is answered with 0, so nothing is
    // printed.
    QSignalSpy printed(inhalt->actPrint, &QAction::triggered);
    inhalt->edtBez->setFocus();
    bool asked = false;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        asked = q.kind == nvx::DialogRequest::Print;
        return answerOf(0);
    });
    // Alt+D is pressed while the name edit has the focus, so the letter must reach the tool button
    // from outside the tool bar.
    QTest::keyClick(inhalt->edtBez, Qt::Key_D, Qt::AltModifier);
    // The button shows itself pressed for a moment, then runs the command.
    EXPECT_TRUE(QTest::qWaitFor([&] { return printed.count() == 1; }, 2000));
    EXPECT_TRUE(asked);
    // Alt+B goes to the name.
    inhalt->cobxZoom->setFocus();
    // Alt+B is pressed from the zoom box; the label holding that letter must pass the focus on to
    // its buddy, the name edit.
    QTest::keyClick(inhalt->cobxZoom, Qt::Key_B, Qt::AltModifier);
    EXPECT_TRUE(inhalt->edtBez->hasFocus());
}

// Each tool bar action must also be in a menu, and at a window width of 1024 every button must be
// visible and end inside the window.
TEST_F(Keyboard, EveryToolBarCommandIsInAMenuAndShownAt1024Pixels)
{
    for (auto [w, menus, tools] :
         {std::tuple<QWidget*, QMenuBar*, QToolBar*>{window.get(), window->menuBar(), window->tbMain},
          {designer.get(), designer->mnuDesigner, designer->tbDesigner},
          {inhalt.get(), inhalt->mnuInhalt, inhalt->tbDesigner}}) {
        // The window is first taken out of any maximized state so that the resize takes effect. It
        // is resized again after it is shown, so the requested size also holds once the window is
        // on screen.
        w->setWindowState(Qt::WindowNoState);
        w->resize(1024, 700);
        activate(w);
        w->resize(1024, 700);
        processEvents();
        for (QAction* a : tools->actions()) {
            if (a->isSeparator())
                continue;
            SCOPED_TRACE(w->objectName().toStdString() + ": " + a->iconText().toStdString());
            EXPECT_TRUE(inAMenu(menus, a));
            QWidget* button = tools->widgetForAction(a);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            // The button's right edge, mapped into the window's coordinates, must not lie past the
            // window's width.
            EXPECT_LE(button->mapTo(w, QPoint(button->width(), 0)).x(), w->width());
        }
        // Qt shows its extension button only when some tool bar buttons do not fit, so it must
        // stay hidden here.
        for (auto* ext : tools->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            EXPECT_FALSE(ext->isVisible()) << w->objectName().toStdString();
        w->hide();
    }
}

// For a group, a form and a copy, Return, keypad Enter and a double click must each open the same
// window class.
TEST_F(Keyboard, ReturnOnANodeDoesWhatADoubleClickDoes)
{
    struct Case {
        int id;
        const QMetaObject* opens;
    };
    const int leer = addGruppe("Leer");
    window->LoadTree();
    activate(window.get());
    for (const Case c : {Case{leer, &TfrmGruppe::staticMetaObject}, Case{antrag, &TfrmFormular::staticMetaObject},
                         Case{erster, &TfrmInhalt::staticMetaObject}}) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            for (bool doubleClick : {false, true}) {
                SCOPED_TRACE(std::string(c.opens->className()) + (doubleClick ? " double click" : " key"));
                ASSERT_TRUE(window->SelectByID(c.id));
                QString opened;
                responder.answerWith([&](const nvx::DialogRequest& q) {
                    // The class name of whatever dialog was asked for is kept, or an empty string
                    // if there was none.
                    opened = q.dialog ? QString::fromLatin1(q.dialog->metaObject()->className()) : QString();
                    return answerOf(0);
                });
                QWidget* view = window->vstUebersicht;
                view->setFocus();
                if (doubleClick) {
                    const QRect r = window->vstUebersicht->visualRect(window->vstUebersicht->currentIndex());
                    QTest::mouseDClick(window->vstUebersicht->viewport(), Qt::LeftButton, {}, r.center());
                } else {
                    // Keypad Enter arrives with KeypadModifier, just as a real keypad press does.
                    QTest::keyClick(view, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                }
                processEvents();
                EXPECT_EQ(opened, QString::fromLatin1(c.opens->className()));
                // Clearing the responder keeps one case's question from being counted in the next.
                responder.clear();
            }
        }
    }
    // With Shift, Return is not the command; the tree only moves with the arrows.
    ASSERT_TRUE(window->SelectByID(leer));
    // Shift+Return must open nothing, and Down must move the selection from "Leer" to the next
    // row, "Steuer".
    QTest::keyClick(window->vstUebersicht, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(window->vstUebersicht, Qt::Key_Down);
    processEvents();
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_EQ(selectedText(*window), "Steuer");
}
