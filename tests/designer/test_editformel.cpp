// The formula editor: references from the field list by double click and
// by drop, at the caret, replacing a selection.
#include "designer/editformel.h"
#include "scriptedresponder.h"
#include "support/nvxbitbtn.h"
#include <QLabel>
#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class FormelEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ed.lbxFields->addItems({"Feld1", "Feld2", "Betrag"});
        ed.show();
        ed.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
    }

    // Puts text into the memo with the caret at pos and the selection
    // reaching to selEnd.
    void setText(const QString& text, int pos, int selEnd = -1)
    {
        ed.Memo->setPlainText(text);
        QTextCursor c = ed.Memo->textCursor();
        c.setPosition(pos);
        if (selEnd >= 0)
            c.setPosition(selEnd, QTextCursor::KeepAnchor);
        ed.Memo->setTextCursor(c);
    }

    void doubleClick(int row)
    {
        ed.lbxFields->setCurrentRow(row);
        const QRect r = ed.lbxFields->visualItemRect(ed.lbxFields->item(row));
        QTest::mouseClick(ed.lbxFields->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(ed.lbxFields->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    TfrmEditFormel ed;
};

} // namespace

TEST_F(FormelEditor, Layout)
{
    EXPECT_EQ(ed.windowTitle(), "Formel bearbeiten");
    EXPECT_EQ(ed.lblFields->text(), "verfügbare Felder:");
    EXPECT_EQ(ed.btnOk->text(), "Übernehmen");
    EXPECT_EQ(ed.btnCancel->text(), "Abbrechen");
    EXPECT_EQ(ed.Reference(), "");
}

TEST_F(FormelEditor, DoubleClickInsertsAtTheCaretOrReplacesTheSelection)
{
    struct Case {
        QString text;
        int pos, selEnd, row;
        QString expected;
    };
    const Case cases[] = {
        {"2*", 2, -1, 0, "2*<Feld1>"},
        {"2*x+1", 2, 3, 1, "2*<Feld2>+1"},
        {"+1", 0, -1, 2, "<Betrag>+1"},
    };
    for (const Case& c : cases) {
        setText(c.text, c.pos, c.selEnd);
        doubleClick(c.row);
        EXPECT_EQ(ed.Memo->toPlainText(), c.expected);
        EXPECT_TRUE(ed.Memo->hasFocus());
    }
}

TEST_F(FormelEditor, DropInsertsAtTheCaretNotAtTheDropPoint)
{
    setText("1+2", 1);
    ed.lbxFields->setCurrentRow(2);
    EXPECT_TRUE(ed.MemoDragOver(ed.lbxFields));
    EXPECT_FALSE(ed.MemoDragOver(nullptr));
    TfrmEditFormel other;
    other.lbxFields->addItem("Fremd");
    EXPECT_FALSE(ed.MemoDragOver(other.lbxFields));  // only from this editor's list

    // The list's drag carries the field's name in the editor's own format.
    std::unique_ptr<QMimeData> data(ed.lbxFields->model()->mimeData({ed.lbxFields->currentIndex()}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("application/x-blattwerk-feldname"), "Betrag");

    // Released anywhere over the text: the reference goes to the caret.
    ed.MemoDragDrop();
    EXPECT_EQ(ed.Memo->toPlainText(), "1<Betrag>+2");
    EXPECT_TRUE(ed.Memo->hasFocus());

    ed.lbxFields->clearSelection();
    EXPECT_FALSE(ed.MemoDragOver(ed.lbxFields));  // nothing to insert
}

TEST_F(FormelEditor, ExecuteGivesTheTextOnlyOnUebernehmen)
{
    ScriptedResponder responder;
    responder.answerWith([](const nvx::DialogRequest& q) {
        auto* d = qobject_cast<TfrmEditFormel*>(q.dialog);
        EXPECT_EQ(d->lbxFields->count(), 2);
        EXPECT_EQ(d->Memo->toPlainText(), "1\n2");
        d->Memo->appendPlainText("+<A>");
        return nvx::DialogAnswer{QDialog::Accepted, {}, {}};
    });
    QString formula = "1\r\n2";
    EXPECT_TRUE(TfrmEditFormel::Execute(nullptr, {"A", "B"}, formula));
    EXPECT_EQ(formula, "1\r\n2\r\n+<A>");

    responder.answerWith([](const nvx::DialogRequest& q) {
        qobject_cast<TfrmEditFormel*>(q.dialog)->Memo->setPlainText("weg");
        return nvx::DialogAnswer{QDialog::Rejected, {}, {}};
    });
    EXPECT_FALSE(TfrmEditFormel::Execute(nullptr, {"A"}, formula));
    EXPECT_EQ(formula, "1\r\n2\r\n+<A>");
}
