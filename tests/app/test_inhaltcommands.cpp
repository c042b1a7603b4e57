// The main window's commands on filled copies: a copy filled in anew
// appears in the tree once it is stored; edit, preview and print reach the
// selected copy.
#include "apptestutil.h"
#include "designer/surface/valuelisteditor.h"
#include "fillin/window/frminhalt.h"
#include "report/preview/frxpreview.h"
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

using namespace apptest;

namespace {

class InhaltCommands : public ProgramFixture { };

} // namespace

TEST_F(InhaltCommands, ACopyFilledInAnewIsInTheTreeAfterItsSave)
{
    const int steuer = addGruppe("Steuer");
    const int antrag = addFormular(steuer, "Antrag");
    const int erster = addInhalt(antrag, "Erster");
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(erster)); // a copy: the new one is of its form

    responder.answerWith([&](const nvx::DialogRequest& q) {
        return driveWindow<TfrmInhalt>(q, [&](TfrmInhalt& f) {
            EXPECT_EQ(f.windowTitle(), " Formular \"Antrag\" ausfüllen");
            EXPECT_EQ(f.Record().FormularID(), antrag);
            f.edtBez->setText("Zweiter");
            f.actSaveAndClose->trigger();
            EXPECT_FALSE(f.isVisible());
            // The tree is reloaded while the window is still there.
            processEvents();
            EXPECT_EQ(treeLines(*window).filter("Zweiter").size(), 1);
        });
    });
    window->actFillOut->trigger();
    processEvents();
    EXPECT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(countRows("BLW_INHALT", "BEZEICHNUNG = 'Zweiter'"), 1);
}

TEST_F(InhaltCommands, EditPreviewAndPrintReachTheSelectedCopy)
{
    const int steuer = addGruppe("Steuer");
    const int antrag = addFormular(steuer, "Antrag");
    const int erster = addInhalt(antrag, "Erster");
    window->LoadTree();
    ASSERT_TRUE(window->SelectByID(erster));

    responder.answerWith([&](const nvx::DialogRequest& q) {
        return driveWindow<TfrmInhalt>(q, [&](TfrmInhalt& f) {
            EXPECT_EQ(f.windowTitle(), " Formular \"Antrag\" - Inhalt bearbeiten");
            EXPECT_EQ(f.edtBez->text(), "Erster");
            f.close();
        });
    });
    window->actEdit->trigger();
    EXPECT_EQ(responder.asked().size(), 1u); // unchanged: no question on closing

    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* preview = qobject_cast<blw::TfrxPreviewForm*>(q.dialog);
        EXPECT_NE(preview, nullptr);
        if (preview) {
            EXPECT_EQ(preview->windowTitle(), "Vorschau - Erster");
        }
        return answerOf(0);
    });
    window->actPreview->trigger();
    ASSERT_EQ(responder.asked().size(), 2u);

    responder.answer(0); // the print dialog, cancelled
    window->actPrint->trigger();
    ASSERT_EQ(responder.asked().size(), 3u);
    EXPECT_EQ(responder.last().kind, nvx::DialogRequest::Print);
}
