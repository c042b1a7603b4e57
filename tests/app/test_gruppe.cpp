// The group dialog on a real embedded database: the close check in all its
// ways, the empty-name message, the database's refusals with the dialog
// staying open, renaming, deleting with the cascades.
#include "app/frmgruppe.h"
#include "apptestutil.h"
#include "refreshcounter.h"
#include "support/notifications.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/widgets/nvxlabel.h"
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace apptest;

namespace {

const char* const kEmptyName = "Es kann nicht gespeichert werden so lange Das Feld \"Bezeichnung\" leer ist.";

// What the user does in the dialog, then what the dialog did: whether it
// closed and with which result.
struct Outcome {
    bool closed = false;
    int result = -1;
};

using Steps = std::function<void(TfrmGruppe&)>;

// Runs one step at a time: after each, the test looks at the dialog.
nvx::DialogAnswer drive(const nvx::DialogRequest& q, const std::vector<Steps>& steps, Outcome& out)
{
    auto* dlg = qobject_cast<TfrmGruppe*>(q.dialog);
    EXPECT_NE(dlg, nullptr);
    QObject::connect(dlg, &QDialog::finished, dlg, [&out](int r) {
        out.closed = true;
        out.result = r;
    });
    for (const Steps& step : steps)
        step(*dlg);
    return answerOf(dlg->result());
}

class GruppeDialog : public ProgramFixture {
protected:
    void type(TfrmGruppe& d, const QString& text) { d.edtBez->setText(text); }
};

} // namespace

TEST_F(GruppeDialog, Layout)
{
    TfrmGruppe dlg(window.get());
    EXPECT_EQ(dlg.windowTitle(), "Gruppe");
    EXPECT_EQ(dlg.size(), QSize(416, 80));
    EXPECT_EQ(dlg.lblBez->text(), "Bezeichnung");
    EXPECT_EQ(dlg.lblBez->geometry(), QRect(8, 8, 100, 21));
    EXPECT_EQ(dlg.edtBez->geometry(), QRect(108, 8, 300, 21));
    EXPECT_EQ(dlg.edtBez->maxLength(), 50); // the column's length, read from the schema
    EXPECT_EQ(dlg.btnUbernehmen->text(), "Übernehmen");
    EXPECT_EQ(dlg.btnUbernehmen->ButtonType(), nvx::TButtonType::btnUebernehmen);
    EXPECT_EQ(dlg.btnUbernehmen->geometry(), QRect(202, 47, 100, 25));
    EXPECT_TRUE(dlg.btnUbernehmen->isDefault());
    EXPECT_EQ(dlg.btnAbbrechen->text(), "Abbrechen");
    EXPECT_EQ(dlg.btnAbbrechen->ButtonType(), nvx::TButtonType::btnAbbrechen);
    EXPECT_EQ(dlg.btnAbbrechen->geometry(), QRect(308, 47, 100, 25));
}

TEST_F(GruppeDialog, EscapeOnNewEmptyGroupAsksToStore)
{
    RefreshCounter refreshes;
    Outcome out;
    std::vector<QString> questions;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive(q,
                     {
                         // Escape: the new record is changed (program number 9), so it asks.
                         [&](TfrmGruppe& d) {
                             d.btnAbbrechen->setFocus();
                             QTest::keyClick(&d, Qt::Key_Escape);
                             EXPECT_FALSE(out.closed);
                         },
                         // Yes: the empty-name message, still open, focus in the name.
                         [&](TfrmGruppe& d) {
                             EXPECT_FALSE(out.closed);
                             EXPECT_EQ(d.focusWidget(), d.edtBez);
                             d.btnAbbrechen->setFocus();
                             d.show(); // as under exec(); only a visible dialog runs the close check
                             d.close(); // the close box: asks again; Cancel keeps it open
                             EXPECT_TRUE(d.isVisible());
                             EXPECT_FALSE(out.closed);
                         },
                         // No: closes without storing.
                         [&](TfrmGruppe& d) { d.btnAbbrechen->click(); },
                     },
                     out);
    });
    responder.answer(nvx::mrYes); // "Bisherige Änderungen speichern?"
    responder.answer(nvx::mrOk); // the empty-name message
    responder.answer(nvx::mrCancel);
    responder.answer(nvx::mrNo);
    NewGruppe(window.get(), 9);
    processEvents();

    const auto& asked = responder.asked();
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[0].caption, "Gruppe");
    EXPECT_EQ(asked[1].caption, "Bestätigen");
    EXPECT_EQ(asked[1].text, "Bisherige Änderungen speichern?");
    EXPECT_EQ(asked[1].buttons, QStringList({"&Ja", "&Nein", "Abbrechen"}));
    EXPECT_EQ(asked[2].caption, "Fehler");
    EXPECT_EQ(asked[2].text, QString::fromUtf8(kEmptyName));
    EXPECT_EQ(asked[3].text, "Bisherige Änderungen speichern?");
    EXPECT_EQ(asked[4].text, "Bisherige Änderungen speichern?");
    EXPECT_TRUE(out.closed);
    EXPECT_EQ(out.result, QDialog::Rejected);
    EXPECT_EQ(countRows("BLW_GRUPPE"), 0);
    EXPECT_EQ(refreshes.count, 0);
}

TEST_F(GruppeDialog, OkWithEmptyNameKeepsTheDialogOpen)
{
    Outcome out;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive(q,
                     {[&](TfrmGruppe& d) {
                          d.btnAbbrechen->setFocus();
                          d.btnUbernehmen->click();
                          EXPECT_FALSE(out.closed);
                          EXPECT_EQ(d.focusWidget(), d.edtBez);
                      },
                      // A name of blanks is not empty.
                      [&](TfrmGruppe& d) {
                          type(d, "   ");
                          d.btnUbernehmen->click();
                      }},
                     out);
    });
    responder.answer(nvx::mrOk);
    EXPECT_EQ(NewGruppe(window.get(), 9), QDialog::Accepted);
    EXPECT_EQ(responder.asked().at(1).text, QString::fromUtf8(kEmptyName));
    EXPECT_TRUE(out.closed);
    EXPECT_EQ(countRows("BLW_GRUPPE", "BEZEICHNUNG = '   '"), 1);
}

// Enter presses the focused button: on "Abbrechen" it cancels (and asks,
// since the new group is changed), in the name field it stores.
TEST_F(GruppeDialog, EnterPressesTheFocusedButton)
{
    const struct {
        const char* name;
        bool onCancel;
        int result;
        int stored;
    } cases[] = {{"Abbruch", true, QDialog::Rejected, 0}, {"Gespeichert", false, QDialog::Accepted, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        responder.clear();
        Outcome out;
        responder.answerWith([&](const nvx::DialogRequest& q) {
            return drive(q, {[&](TfrmGruppe& d) {
                             d.show();
                             type(d, c.name);
                             QWidget* target = c.onCancel ? static_cast<QWidget*>(d.btnAbbrechen) : d.edtBez;
                             target->setFocus();
                             QTest::keyClick(target, Qt::Key_Return);
                         }},
                         out);
        });
        if (c.onCancel)
            responder.answer(nvx::mrNo); // "Bisherige Änderungen speichern?"
        NewGruppe(window.get(), 9);
        EXPECT_TRUE(out.closed);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(responder.asked().size(), c.onCancel ? 2u : 1u);
        EXPECT_EQ(countRows("BLW_GRUPPE", QStringLiteral("BEZEICHNUNG = '%1'").arg(c.name)), c.stored);
    }
}

TEST_F(GruppeDialog, DatabaseRefusalKeepsTheDialogOpenWithItsMessage)
{
    addGruppe("Versicherung");
    addGruppe("Fremd", 7); // names of other programs block too
    RefreshCounter refreshes;
    Outcome out;
    std::vector<int> closedAfter;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        return drive(q,
                     {
                         [&](TfrmGruppe& d) {
                             type(d, "Versicherung");
                             d.btnUbernehmen->click();
                             closedAfter.push_back(out.closed);
                         },
                         [&](TfrmGruppe& d) {
                             type(d, "Fremd");
                             d.btnUbernehmen->click();
                             closedAfter.push_back(out.closed);
                         },
                         // The field stops at the column's length while typing.
                         [&](TfrmGruppe& d) {
                             d.edtBez->clear();
                             QTest::keyClicks(d.edtBez, QString(83, QChar(0xC4))); // 83 x "Ä"
                             EXPECT_EQ(d.edtBez->text(), QString(50, QChar(0xC4)));
                             d.edtBez->setText("Fremd");
                             d.btnUbernehmen->click();
                             closedAfter.push_back(out.closed);
                         },
                         // Another name: stored.
                         [&](TfrmGruppe& d) {
                             type(d, "Versicherungen");
                             d.btnUbernehmen->click();
                         },
                     },
                     out);
    });
    responder.answer(nvx::mrOk).answer(nvx::mrOk).answer(nvx::mrOk);
    EXPECT_EQ(NewGruppe(window.get(), 9), QDialog::Accepted);
    processEvents();

    EXPECT_EQ(closedAfter, std::vector<int>({0, 0, 0}));
    const auto& asked = responder.asked();
    ASSERT_EQ(asked.size(), 4u);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(asked[i].caption, "NVX-Blattwerk");
        EXPECT_EQ(asked[i].type, nvx::TMsgDlgType::mtError);
    }
    // In German, naming the group that exists, not the engine's index.
    EXPECT_EQ(asked[1].text, "Es gibt schon eine Gruppe „Versicherung“.");
    EXPECT_EQ(asked[2].text, "Es gibt schon eine Gruppe „Fremd“.");
    EXPECT_EQ(asked[3].text, "Es gibt schon eine Gruppe „Fremd“.");
    EXPECT_TRUE(out.closed);
    // The failed inserts left no row behind and the last name was stored once.
    EXPECT_EQ(countRows("BLW_GRUPPE"), 3);
    EXPECT_EQ(countRows("BLW_GRUPPE", "BEZEICHNUNG = 'Versicherungen'"), 1);
    EXPECT_EQ(refreshes.count, 1);
    EXPECT_EQ(treeLines(*window), QStringList({"Versicherung", "Versicherungen"}));
}

TEST_F(GruppeDialog, EditRenamesOnlyWhenTheNameChanged)
{
    const int id = addGruppe("Steuer");
    window->LoadTree();
    RefreshCounter refreshes;

    // Unchanged: closes without a write and without a reload.
    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* d = qobject_cast<TfrmGruppe*>(q.dialog);
        EXPECT_EQ(q.caption, "Gruppe \"Steuer\" bearbeiten");
        EXPECT_EQ(d->edtBez->text(), "Steuer");
        d->btnUbernehmen->click();
        return answerOf(d->result());
    });
    EXPECT_EQ(EditGruppe(window.get(), id), QDialog::Accepted);
    processEvents();
    EXPECT_EQ(refreshes.count, 0);

    // Escape without a change closes without asking.
    responder.answerWith([&](const nvx::DialogRequest& q) {
        QTest::keyClick(q.dialog, Qt::Key_Escape);
        return answerOf(q.dialog->result());
    });
    EXPECT_EQ(EditGruppe(window.get(), id), QDialog::Rejected);
    EXPECT_EQ(responder.asked().size(), 2u);

    // Only the letter case: a change, stored, and the tree follows.
    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* d = qobject_cast<TfrmGruppe*>(q.dialog);
        d->edtBez->setText("STEUER");
        d->btnUbernehmen->click();
        return answerOf(d->result());
    });
    EXPECT_EQ(EditGruppe(window.get(), id), QDialog::Accepted);
    processEvents();
    EXPECT_EQ(refreshes.count, 1);
    EXPECT_EQ(countRows("BLW_GRUPPE", "BEZEICHNUNG = 'STEUER'"), 1);
    EXPECT_EQ(treeLines(*window), QStringList({"STEUER"}));

    // Escape after a change asks; Yes stores.
    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* d = qobject_cast<TfrmGruppe*>(q.dialog);
        d->edtBez->setText("Steuern");
        QTest::keyClick(d, Qt::Key_Escape);
        return answerOf(d->result());
    });
    responder.answer(nvx::mrYes);
    EXPECT_EQ(EditGruppe(window.get(), id), QDialog::Rejected);
    EXPECT_EQ(responder.last().text, "Bisherige Änderungen speichern?");
    EXPECT_EQ(countRows("BLW_GRUPPE", "BEZEICHNUNG = 'Steuern'"), 1);
}

TEST_F(GruppeDialog, DeleteAsksAndCascades)
{
    const int g = addGruppe("Alt");
    const int f = addFormular(g, "Formular");
    addInhalt(f, "Eins");
    addInhalt(f, "Zwei");
    const int other = addGruppe("Bleibt");
    addFormular(other, "Formular");

    responder.answer(nvx::mrNo);
    EXPECT_FALSE(DeleteGruppe(g, "Alt"));
    EXPECT_EQ(responder.last().text, "Soll die Gruppe \"Alt\" gelöscht werden?");
    EXPECT_EQ(countRows("BLW_GRUPPE"), 2);

    responder.answer(nvx::mrYes);
    EXPECT_TRUE(DeleteGruppe(g, "Alt"));
    EXPECT_EQ(countRows("BLW_GRUPPE"), 1);
    EXPECT_EQ(countRows("BLW_FORMULAR"), 1);
    EXPECT_EQ(countRows("BLW_INHALT"), 0);
}
