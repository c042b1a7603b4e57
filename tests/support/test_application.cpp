#include "scriptedresponder.h"
#include "support/widgets/application.h"
#include "support/widgets/widgetdialogs.h"
#include "support/dialogservice.h"
#include "support/exception.h"
#include "support/messages.h"
#include "testenv.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace nvx;

TEST(DefaultErrorBox, AppendsFullStopAfterCharactersSortingAfterIt)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Fehler", "Fehler."},
        {"Fehler.", "Fehler."},
        {"Wirklich?", "Wirklich?."},
        {"Achtung!", "Achtung!"},
        {"Zeile 3", "Zeile 3."},
        {"(x)", "(x)"},
        {"", ""},
        {"Größe ß", "Größe ß."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultErrorText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// An exception escaping an event handler reaches the default error box with
// the application title as caption, and the program goes on.
TEST(DefaultErrorBox, ExceptionFromEventHandlerIsShownAndProgramGoesOn)
{
    TApplication::SetTitle("NVX-Blattwerk");
    ScriptedResponder r;
    r.answer(mrOk);
    QPushButton button("Los");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1)
            throw Exception("Die Datenbank ist nicht erreichbar");
    });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(r.asked().size(), 1u);
    EXPECT_EQ(r.asked()[0].caption, "NVX-Blattwerk");
    EXPECT_EQ(r.asked()[0].text, "Die Datenbank ist nicht erreichbar.");
    EXPECT_EQ(r.asked()[0].type, TMsgDlgType::mtError);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(r.asked().size(), 1u);
}

TEST(MessageBoxes, CaptionsIconsButtonsAndResults)
{
    ScriptedResponder r;
    r.answer(mrOk).answer(mrOk).answer(mrOk).answer(mrOk);
    ShowInformation("i");
    ShowInformationCaption("Titel", "i2");
    ShowError("e");
    ShowErrorCaption("Eigener Titel", "e2");
    const struct {
        TMsgDlgType type;
        const char* caption;
        const char* text;
    } expected[] = {{TMsgDlgType::mtInformation, "Informationen", "i"},
                    {TMsgDlgType::mtInformation, "Titel", "i2"},
                    {TMsgDlgType::mtError, "Fehler", "e"},
                    {TMsgDlgType::mtError, "Eigener Titel", "e2"}};
    ASSERT_EQ(r.asked().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.asked()[i].type, expected[i].type);
        EXPECT_EQ(r.asked()[i].caption, QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(r.asked()[i].text, expected[i].text);
        EXPECT_EQ(r.asked()[i].buttons, QStringList{"OK"});
    }
}

TEST(MessageBoxes, Questions)
{
    ScriptedResponder r;
    r.answer(mrYes).answer(mrNo);
    EXPECT_TRUE(AskYesNo("Weiter?"));
    EXPECT_FALSE(AskYesNo("Weiter?"));
    EXPECT_EQ(r.asked()[0].caption, QString::fromUtf8("Bestätigen"));
    EXPECT_EQ(r.asked()[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(r.asked()[0].buttons, (QStringList{"&Ja", "&Nein"}));

    r.clear();
    r.answer(mrCancel).answer(mrNo).answer(mrYes);
    EXPECT_EQ(AskYesNoCancel("Speichern?", true), mrCancel);
    EXPECT_EQ(AskYesNoCancel("Speichern?", false), mrNo);
    EXPECT_EQ(AskYesNoCancel("Speichern?"), mrYes);
    EXPECT_EQ(r.asked()[0].buttons, (QStringList{"&Ja", "&Nein", "Abbrechen"}));
    EXPECT_EQ(r.asked()[1].buttons, (QStringList{"&Ja", "&Nein"}));
}

TEST(MessageBoxes, StandardTextsOfButtonsAndCaptions)
{
    const QStringList captions = {"&Ja",         "&Nein", "OK",         "Abbrechen", "&Abbrechen", "&Wiederholen",
                                  "&Ignorieren", "&Alle", "&Alle Nein", "A&lle Ja",  "&Hilfe"};
    const int results[] = {6, 7, 1, 2, 3, 4, 5, 8, 9, 10, 0};
    for (int i = 0; i <= int(TMsgDlgBtn::mbHelp); ++i) {
        EXPECT_EQ(ButtonCaption(TMsgDlgBtn(i)), captions[i]);
        EXPECT_EQ(ModalResultOf(TMsgDlgBtn(i)), results[i]);
    }
    EXPECT_EQ(StandardCaption(TMsgDlgType::mtWarning), "Warnung");
    EXPECT_EQ(StandardCaption(TMsgDlgType::mtError), "Fehler");
    EXPECT_EQ(StandardCaption(TMsgDlgType::mtInformation), "Informationen");
    EXPECT_EQ(StandardCaption(TMsgDlgType::mtConfirmation), QString::fromUtf8("Bestätigen"));
    EXPECT_EQ(StripAccelerators("A&lle Ja && mehr"), "Alle Ja & mehr");
}

namespace {

// The real message box of the dialog service, answered by what a user does
// in it once it is on screen: the action gets the box and returns nothing.
int withRealBox(const std::function<int()>& ask, const std::function<void(QMessageBox&)>& act,
                QString* shownText = nullptr)
{
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        EXPECT_NE(box, nullptr);
        if (!box)
            return;
        if (shownText)
            *shownText = box->text();
        act(*box);
    });
    return ask();
}

QPushButton* buttonOf(QMessageBox& box, const QString& caption)
{
    for (QAbstractButton* b : box.buttons())
        if (b->text() == caption)
            return qobject_cast<QPushButton*>(b);
    ADD_FAILURE() << "no button " << caption.toStdString();
    return nullptr;
}

void pressEscape(QMessageBox& box)
{
    QTest::keyClick(&box, Qt::Key_Escape);
}
void closeBox(QMessageBox& box)
{
    box.close();
}

} // namespace

// Escape and the close box: Cancel for the Yes/No/Cancel question with or
// without its Cancel button; No for the Yes/No question.
TEST(MessageBoxes, EscapeAndCloseBoxOfTheRealBox)
{
    ASSERT_EQ(DialogService::responder(), nullptr);
    const struct {
        const char* what;
        std::function<int()> ask;
        std::function<void(QMessageBox&)> act;
        int result;
    } cases[] = {
        {"YesNoCancel, Escape", [] { return AskYesNoCancel("Speichern?", true); }, pressEscape, mrCancel},
        {"YesNoCancel, close box", [] { return AskYesNoCancel("Speichern?", true); }, closeBox, mrCancel},
        {"YesNo without Cancel, Escape", [] { return AskYesNoCancel("Speichern?", false); }, pressEscape, mrCancel},
        {"YesNo without Cancel, close box", [] { return AskYesNoCancel("Speichern?", false); }, closeBox, mrCancel},
        {"AskYesNo, Escape", [] { return AskYesNo("Weiter?") ? mrYes : mrNo; }, pressEscape, mrNo},
        {"AskYesNo, close box", [] { return AskYesNo("Weiter?") ? mrYes : mrNo; }, closeBox, mrNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(withRealBox(c.ask, c.act), c.result);
    }
}

// Enter presses the button that has the focus, the default one otherwise.
TEST(MessageBoxes, EnterPressesTheFocusedButton)
{
    const struct {
        const char* focused;
        int result;
    } cases[] = {{"&Nein", mrNo}, {"Abbrechen", mrCancel}, {"&Ja", mrYes}, {nullptr, mrYes}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focused ? c.focused : "default");
        const int r = withRealBox([] { return AskYesNoCancel("Speichern?", true); },
                                  [&](QMessageBox& box) {
                                      QWidget* target = &box;
                                      if (c.focused) {
                                          target = buttonOf(box, c.focused);
                                          if (!target) {
                                              box.close();
                                              return;
                                          }
                                          target->setFocus();
                                      }
                                      QTest::keyClick(target, Qt::Key_Return);
                                  });
        EXPECT_EQ(r, c.result);
    }
}

// A CR LF pair is one line break, as are a lone CR and a lone LF.
TEST(MessageBoxes, LineBreaksOfTheRealBox)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Eins\r\nZwei", "Eins\nZwei"},       {"Eins\rZwei", "Eins\nZwei"},     {"Eins\nZwei", "Eins\nZwei"},
        {"Eins\r\n\r\nZwei", "Eins\n\nZwei"}, {"Eins\n\rZwei", "Eins\n\nZwei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString shown;
        withRealBox(
            [&] {
                ShowInformation(c.text);
                return 0;
            },
            [](QMessageBox& box) { box.close(); }, &shown);
        EXPECT_EQ(shown, c.shown);
    }
}

namespace {

// The texts of the buttons and labels of the modal window that open() shows,
// read from inside its event loop; then the window is closed.
QStringList textsOfModalWindow(const std::function<void()>& open)
{
    QStringList texts;
    QTimer::singleShot(0, [&texts] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
            texts << b->text();
        for (const QLabel* l : w->findChildren<QLabel*>())
            texts << l->text();
        w->close();
    });
    open();
    return texts;
}

QStringList textsOfEditContextMenu()
{
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* a : menu->actions())
        texts << a->text().section('\t', 0, 0);
    return texts;
}

} // namespace

// OK in the font dialog on a face that is not installed keeps that face:
// the dialog shows some other family in its place, which the user did not
// choose. Size and style are taken; another family picked is taken.
TEST(FontDialog, OkWithoutPickingAFamilyKeepsTheFace)
{
    const struct {
        const char* what;
        std::function<void(QFontDialog&)> user;
        QString family;
        int size;
    } cases[] = {
        {"nur OK", [](QFontDialog&) {}, "Nirgends Installiert", 12},
        {"nur Größe",
         [](QFontDialog& d) {
             QFont f = d.currentFont();
             f.setPointSize(14);
             d.setCurrentFont(f);
         },
         "Nirgends Installiert", 14},
        {"andere Schrift", [](QFontDialog& d) { d.setCurrentFont(QFont("DejaVu Serif", 10)); }, "DejaVu Serif", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            c.user(*d);
            d->accept();
        });
        QFont initial("Nirgends Installiert");
        initial.setPointSize(12);
        const std::optional<QFont> chosen = TWidgetDialogs().getFont(nullptr, initial, QString());
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->family(), c.family);
        EXPECT_EQ(chosen->pointSize(), c.size);
    }
}

namespace {

// Runs in a process of its own that started with English language
// variables: opens Qt's dialogs as the program does and reports every
// expected German text it does not find. Ends the process.
[[noreturn]] void checkGermanQtTextsAndExit()
{
    DialogService::setResponder(nullptr);
    const struct {
        const char* what;
        std::function<QStringList()> texts;
        QStringList expected;
    } cases[] = {
        {"Datei öffnen",
         [] {
             return textsOfModalWindow(
                 [] { DialogService::getOpenFileName(nullptr, "Bild laden", {}, "Bilder|*.png"); });
         },
         {"&Öffnen", "Abbrechen", "Suchen in:", "Datei&name:", "Dateien des Typs:"}},
        {"Datei speichern",
         [] { return textsOfModalWindow([] { DialogService::getSaveFileName(nullptr, "Sichern", {}, "PDF|*.pdf"); }); },
         {"S&peichern", "Abbrechen"}},
        {"Schriftart",
         [] { return textsOfModalWindow([] { DialogService::getFont(nullptr, QFont()); }); },
         {"&Schriftart", "Schrifts&til", "OK", "Abbrechen"}},
        {"Kontextmenü eines Eingabefelds", textsOfEditContextMenu, {"&Rückgängig", "&Kopieren", "Alles auswählen"}},
    };
    int missing = 0;
    for (const auto& c : cases) {
        const QStringList seen = c.texts();
        for (const QString& text : c.expected)
            if (!seen.contains(text)) {
                ++missing;
                std::fprintf(stderr, "%s: \"%s\" fehlt; zu sehen: %s\n", c.what, qPrintable(text),
                             qPrintable(seen.join(" | ")));
            }
    }
    std::fflush(stderr);
    QDir(testenv::root()).removeRecursively(); // this process's own temporary home
    _exit(missing == 0 ? 0 : 1);
}

} // namespace

// Qt's own dialogs and menus speak German even when the session asks for
// English: the check runs in a new process of this test program (its
// application object made under these variables, as the program's is).
TEST(GermanQtTexts, ShownWhateverTheSessionLanguage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testenv::EnvOverride lang("LANG", "C"), language("LANGUAGE", "en"), all("LC_ALL"), messages("LC_MESSAGES");
    EXPECT_EXIT(checkGermanQtTextsAndExit(), ::testing::ExitedWithCode(0), "");
}

// Filters in the program's form reach the file dialog in Qt's form with
// each pattern listed once, also where the text shows the patterns itself.
TEST(FileDialogs, FilterListsEachPatternOnce)
{
    const struct {
        const char* program;
        const char* qt;
    } cases[] = {
        {"Datenbanken (*.gdb; *.fdb)|*.gdb; *.fdb|Alle Dateien (*.*)|*.*",
         "Datenbanken (*.gdb *.fdb);;Alle Dateien (*)"},
        {"Bilder|*.jpg;*.png", "Bilder (*.jpg *.png)"},
        {"PDF-Dateien (*.pdf)|*.pdf", "PDF-Dateien (*.pdf)"},
        {"Bilder (*.jpg *.png);;Alle Dateien (*)", "Bilder (*.jpg *.png);;Alle Dateien (*)"}, // Qt's own form
    };
    for (const auto& c : cases)
        EXPECT_EQ(nvx::QtFileFilter(QString::fromUtf8(c.program)), QString::fromUtf8(c.qt)) << c.program;
}
