// The main window's form commands: a new form made in the designer appears
// in the tree after its save; a form opens for editing and is deleted.
#include "apptestutil.h"
#include "designer/frmformular.h"
#include "model/formular.h"
#include <QLineEdit>
#include <QTest>

using namespace apptest;

namespace {

class FormularCommands : public ProgramFixture { };

} // namespace

TEST_F(FormularCommands, ANewFormIsInTheTreeAfterItsSave)
{
    const int steuer = addGruppe("Steuer");
    const int antrag = addFormular(steuer, "Antrag");
    addInhalt(antrag, "Kopie 1");
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(antrag)); // a form: the new one goes to its group

    responder.answerWith([&](const nvx::DialogRequest& q) {
        return driveWindow<TfrmFormular>(q, [&](TfrmFormular& f) {
            EXPECT_EQ(f.Record().GruppeID(), steuer);
            f.dbedtBez->setText("Lohnsteuer");
            f.actNewPage->trigger();
            f.actSaveAndClose->trigger();
            EXPECT_FALSE(f.isVisible());
            // The tree is reloaded while the designer is still open.
            processEvents();
            EXPECT_TRUE(treeLines(*window).contains("  Lohnsteuer"));
        });
    });
    responder.answer(nvx::mrOk); // the page settings that follow a new form's window
    window->actNewFormular->trigger();
    processEvents();
    const QStringList lines = treeLines(*window);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0), "-Steuer");
    EXPECT_EQ(lines.at(1), "  +Antrag");
    EXPECT_EQ(lines.at(3), "  Lohnsteuer");
    EXPECT_EQ(countRows("BLW_FORMULAR", "BEZEICHNUNG = 'Lohnsteuer'"), 1);
}

TEST_F(FormularCommands, EditOpensTheFormAndDeleteRemovesIt)
{
    const int steuer = addGruppe("Steuer");
    blw::TFormular def;
    def.Pages(def.AddPage())->Name = "Seite 1";
    TBLWFormular rec;
    rec.SetBezeichnung("Antrag");
    rec.SetGruppeID(steuer);
    rec.SetDaten(def.SaveToText());
    rec.Save();
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(rec.ID));

    responder.answerWith([&](const nvx::DialogRequest& q) {
        return driveWindow<TfrmFormular>(q, [&](TfrmFormular& f) {
            EXPECT_EQ(f.windowTitle(), " Formular \"Antrag\" bearbeiten");
            f.close();
        });
    });
    window->actEdit->trigger();
    EXPECT_EQ(responder.asked().size(), 1u); // unchanged: no question

    responder.answer(nvx::mrNo);
    window->actDelete->trigger();
    EXPECT_EQ(responder.last().text, "Soll das Formular \"Antrag\" gelöscht werden?");
    EXPECT_EQ(countRows("BLW_FORMULAR"), 1);
    responder.answer(nvx::mrYes);
    window->actDelete->trigger();
    EXPECT_EQ(countRows("BLW_FORMULAR"), 0);
}
