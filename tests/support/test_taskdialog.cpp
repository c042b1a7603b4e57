// The task dialog: own buttons before the standard ones, their defaults,
// the shield, the default and cancel rules and what Execute returns.
#include "common/scriptedresponder.h"
#include "support/widgets/application.h"
#include "support/exception.h"
#include "support/widgets/taskdialog.h"
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace nvx;

namespace {

// The question of the update launcher: "&Fortsetzen" (default, shield, 100) and Cancel.
void setUpUpdateQuestion(TnvxTaskDialog& td)
{
    td.SetCaption("Update-Programm");
    td.SetMainIcon(TMsgDlgType::mtConfirmation);
    td.Text() << "Das Update-Programm muss aktualisiert werden."
              << QString::fromUtf8("Klicken Sie Fortsetzen, damit die Änderungen wirksam werden.");
    // This replaces the new dialog's OK and Cancel, so Cancel is the only standard button.
    td.SetCommonButtons({TMsgDlgBtn::mbCancel});
    TnvxTaskDialogButtonItem* b = td.Buttons().Add();
    b->SetCaption("&Fortsetzen");
    b->SetDefault(true);
    b->SetElevationRequired(true);
    b->SetModalResult(100);
}

// Answers the next dialog by acting on it and reporting its result.
void answerBy(ScriptedResponder& r, std::function<void(TMessageForm&)> act)
{
    // The answer carries f->result(), so Execute returns whatever result the action's click or key
    // set. If the dialog is not a TMessageForm, the test fails and 0 is answered.
    r.answerWith([act](const DialogRequest& q) {
        auto* f = qobject_cast<TMessageForm*>(q.dialog);
        EXPECT_NE(f, nullptr);
        if (!f)
            return DialogAnswer{0, {}, {}};
        act(*f);
        return DialogAnswer{f->result(), {}, {}};
    });
}

} // namespace

TEST(TaskDialogButtons, NewItemsAndTheirRules)
{
    TnvxTaskDialog td;
    TnvxTaskDialogButtons& list = td.Buttons();
    // Each Add names the item "Button" plus its number and gives it ModalResult 100 plus its
    // index: the first is Button1 with 100, the third Button3 with 102.
    TnvxTaskDialogButtonItem* a = list.Add();
    TnvxTaskDialogButtonItem* b = list.Add();
    TnvxTaskDialogButtonItem* c = list.Add();
    EXPECT_EQ(a->Caption(), "Button1");
    EXPECT_EQ(c->Caption(), "Button3");
    EXPECT_EQ(a->ModalResult(), 100);
    EXPECT_EQ(c->ModalResult(), 102);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_FALSE(a->Default());
    EXPECT_FALSE(a->ElevationRequired());

    // An empty caption throws and leaves the old caption "Button2" in place.
    try {
        b->SetCaption("");
        FAIL() << "an empty caption was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Titel darf nicht leer sein");
    }
    EXPECT_EQ(b->Caption(), "Button2");
    b->SetCaption("&Weiter");
    EXPECT_EQ(b->GetDisplayName(), "&Weiter");

    // At most one default: setting moves it, clearing another item leaves it.
    a->SetDefault(true);
    // Setting c as default clears a. Clearing a, which is no longer default, leaves c as it was.
    c->SetDefault(true);
    EXPECT_FALSE(a->Default());
    EXPECT_TRUE(c->Default());
    a->SetDefault(false);
    EXPECT_TRUE(c->Default());
    c->SetDefault(false);
    EXPECT_EQ(list.DefaultButton(), nullptr);

    // Deleting keeps the others' captions and results.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Items(0)->Caption(), "&Weiter");
    EXPECT_EQ(list.Items(1)->ModalResult(), 102);
    EXPECT_EQ(list.Add()->Caption(), "Button3");
}

TEST(TaskDialog, DefaultsOfANewDialog)
{
    TnvxTaskDialog td;
    EXPECT_EQ(td.CommonButtons(), (TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}));
    EXPECT_EQ(td.DefaultButton(), TMsgDlgBtn::mbOK);
    EXPECT_EQ(td.MainIcon(), TMsgDlgType::mtInformation);
    EXPECT_EQ(td.HelpContext(), 0);
    EXPECT_TRUE(td.Caption().isEmpty());
    EXPECT_EQ(td.Buttons().Count(), 0);
}

TEST(TaskDialog, UpdateQuestionReturnsOwnResultOrCancel)
{
    const struct {
        const char* press; // "own", "cancel", "escape", "return"
        int result;
    } cases[] = {{"own", 100}, {"cancel", mrCancel}, {"escape", mrCancel}, {"return", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        TnvxTaskDialog td;
        setUpUpdateQuestion(td);
        ScriptedResponder r;
        answerBy(r, [&](TMessageForm& f) {
            const QString press = c.press;
            if (press == "own")
                f.buttons().at(0)->click();
            else if (press == "cancel")
                f.standardButton(TMsgDlgBtn::mbCancel)->click();
            else if (press == "escape")
                QTest::keyClick(&f, Qt::Key_Escape);
            else {
                f.show(); // Return presses the default button of a shown dialog
                QTest::keyClick(&f, Qt::Key_Return);
            }
        });
        EXPECT_EQ(td.Execute(), c.result);
        ASSERT_EQ(r.asked().size(), 1u);
        const DialogRequest& q = r.asked()[0];
        EXPECT_EQ(q.kind, DialogRequest::Window);
        EXPECT_EQ(q.type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(q.caption, "Update-Programm");
        // The lines of Text are joined with CRLF, and no line end follows the last one.
        EXPECT_EQ(q.text,
                  QString::fromUtf8("Das Update-Programm muss aktualisiert werden.\r\n"
                                    "Klicken Sie Fortsetzen, damit die Änderungen wirksam werden."));
        // The own button comes before the standard ones, with its ampersand kept.
        EXPECT_EQ(q.buttons, (QStringList{"&Fortsetzen", "Abbrechen"}));
    }
}

TEST(TaskDialog, OwnDefaultButtonCarriesTheShieldAndTheFocus)
{
    TnvxTaskDialog td;
    setUpUpdateQuestion(td);
    // CreateDialog builds the form without showing it; the unique_ptr owns and deletes it.
    std::unique_ptr<TMessageForm> f(td.CreateDialog());
    QPushButton* own = f->buttons().at(0);
    QPushButton* cancel = f->standardButton(TMsgDlgBtn::mbCancel);
    EXPECT_EQ(f->buttons().size(), 2);
    EXPECT_TRUE(own->isDefault());
    EXPECT_FALSE(cancel->isDefault());
    // Focus starts on the own default button, so Return and Space act on it.
    EXPECT_EQ(f->focusWidget(), own);
    EXPECT_EQ(f->cancelButton(), cancel);
    EXPECT_FALSE(own->icon().isNull());
    EXPECT_TRUE(cancel->icon().isNull());
    // The shield's side is derived from the button's size, and the icon is square.
    const int shield = ShieldSize(own->width(), own->height());
    EXPECT_EQ(own->iconSize(), QSize(shield, shield));
    // caption + 16 or the standard width, whichever is larger, + shield + 4
    const int text = QFontMetrics(f->font()).horizontalAdvance("Fortsetzen");
    // With a text width of 60 and a standard width of 75, for example, this is max(76, 75) = 76,
    // plus the shield and 4.
    EXPECT_EQ(own->width(), std::max(text + 16, f->standardButtonWidth()) + shield + 4);
    EXPECT_EQ(cancel->width(), f->standardButtonWidth());
}

TEST(TaskDialog, StandardDefaultUnlessAnOwnButtonIsDefault)
{
    TnvxTaskDialog td;
    td.SetCommonButtons({TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
    // The own button is not default, so the chosen standard default, No, applies. The own button
    // also gets no shield, since elevation was not required.
    td.SetDefaultButton(TMsgDlgBtn::mbNo);
    td.Buttons().Add();
    std::unique_ptr<TMessageForm> f(td.CreateDialog());
    EXPECT_TRUE(f->standardButton(TMsgDlgBtn::mbNo)->isDefault());
    EXPECT_FALSE(f->buttons().at(0)->isDefault());
    EXPECT_TRUE(f->buttons().at(0)->icon().isNull());
    EXPECT_EQ(f->buttons().at(0)->text(), "Button1");
    // Own buttons come first, then the standard ones in their fixed order.
    EXPECT_EQ(f->buttonCaptions(), (QStringList{"Button1", "&Ja", "&Nein", "Abbrechen"}));
}

TEST(TaskDialog, CaptionFollowsTheIconWhenEmpty)
{
    // With an empty caption, the title comes from the icon. mtCustom falls back to the application
    // title and shows no icon image.
    const QString title = TApplication::Title();
    const struct {
        TMsgDlgType icon;
        QString caption;
    } cases[] = {{TMsgDlgType::mtWarning, "Warnung"},
                 {TMsgDlgType::mtConfirmation, QString::fromUtf8("Bestätigen")},
                 {TMsgDlgType::mtCustom, title}};
    for (const auto& c : cases) {
        TnvxTaskDialog td;
        td.SetMainIcon(c.icon);
        std::unique_ptr<TMessageForm> f(td.CreateDialog());
        EXPECT_EQ(f->windowTitle(), c.caption);
        EXPECT_EQ(f->iconImage() != nullptr, c.icon != TMsgDlgType::mtCustom);
    }
}

TEST(TaskDialog, HelpButtonReportsTheHelpContext)
{
    TnvxTaskDialog td;
    td.SetCommonButtons({TMsgDlgBtn::mbOK, TMsgDlgBtn::mbHelp});
    td.SetHelpContext(77);
    int topic = 0;
    // Help only raises helpRequested with the context 77. It leaves the dialog open with result 0,
    // and OK then closes it.
    QObject::connect(&td, &TnvxTaskDialog::helpRequested, [&](int t) { topic = t; });
    ScriptedResponder r;
    answerBy(r, [](TMessageForm& f) {
        f.standardButton(TMsgDlgBtn::mbHelp)->click();
        EXPECT_EQ(f.result(), 0);
        f.standardButton(TMsgDlgBtn::mbOK)->click();
    });
    EXPECT_EQ(td.Execute(), mrOk);
    EXPECT_EQ(topic, 77);
}

TEST(TaskDialog, CtrlCCopiesWithoutAmpersands)
{
    TnvxTaskDialog td;
    setUpUpdateQuestion(td);
    ScriptedResponder r;
    answerBy(r, [](TMessageForm& f) {
        // Ctrl+C puts the dialog's content on the clipboard while the dialog stays open; Cancel
        // then closes it.
        QTest::keyClick(&f, Qt::Key_C, Qt::ControlModifier);
        f.standardButton(TMsgDlgBtn::mbCancel)->click();
    });
    EXPECT_EQ(td.Execute(), mrCancel);
    // The clipboard text: a line of 27 dashes between the caption, the text lines and the buttons,
    // CRLF endings, and each button caption without its ampersand followed by three spaces.
    const QString d = QString(27, '-') + "\r\n";
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              d + "Update-Programm\r\n" + d
                  + QString::fromUtf8("Das Update-Programm muss aktualisiert werden.\r\n"
                                      "Klicken Sie Fortsetzen, damit die Änderungen wirksam werden.\r\n")
                  + d + "Fortsetzen   Abbrechen   \r\n" + d);
}
