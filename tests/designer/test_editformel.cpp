// The formula editor: references from the field list by double click and
// by drop, at the caret, replacing a selection.
#include "designer/frmeditformel.h"
#include "scriptedresponder.h"
#include "testenv.h"
#include "support/widgets/nvxbitbtn.h"
#include <QLabel>
#include <QApplication>
#include <QMimeData>
#include <QProcess>
#include <QTimer>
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
    EXPECT_FALSE(ed.MemoDragOver(other.lbxFields)); // only from this editor's list

    // The list's drag carries the field's name in the editor's own format.
    std::unique_ptr<QMimeData> data(ed.lbxFields->model()->mimeData({ed.lbxFields->currentIndex()}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("application/x-blattwerk-feldname"), "Betrag");

    // Released anywhere over the text: the reference goes to the caret.
    ed.MemoDragDrop();
    EXPECT_EQ(ed.Memo->toPlainText(), "1<Betrag>+2");
    EXPECT_TRUE(ed.Memo->hasFocus());

    ed.lbxFields->clearSelection();
    EXPECT_FALSE(ed.MemoDragOver(ed.lbxFields)); // nothing to insert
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

namespace {

// Drags the row of the list with the mouse as a user does (press, move
// past the drag distance, over the text, release at point) and returns
// when the drag has ended. The platform's drag runs a loop of its own
// from the first move, so the rest of the moves come from inside it.
void dragRowOnto(QListWidget* list, int row, QWidget* target, QPoint point, Qt::KeyboardModifiers modifiers = {})
{
    const QPoint from = list->visualItemRect(list->item(row)).center();
    QTimer::singleShot(50, target, [target, point, modifiers] {
        // Moves carry no modifiers of their own: the drag reads them from the events.
        QMouseEvent move(QEvent::MouseMove, QPointF(point), QPointF(target->mapToGlobal(point)), Qt::NoButton,
                         Qt::LeftButton, modifiers);
        QTest::mouseMove(target, point + QPoint(-10, 0));
        QApplication::sendEvent(target, &move);
        QTest::mouseRelease(target, Qt::LeftButton, modifiers, point);
    });
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(list->viewport(), from + QPoint(QApplication::startDragDistance() + 4, 0));
    QTest::mouseMove(list->viewport(), from + QPoint(QApplication::startDragDistance() + 8, 2));
    QCoreApplication::processEvents();
}

} // namespace

// A field dragged from the list with the mouse and released over the text:
// the reference goes to the caret (replacing the selection), not to the
// point of release; a drag from another editor's list is refused. Qt's
// offscreen platform ends every drag at once, so this test runs itself in
// a child process on a private X server.
TEST(FormelEditorDrag, FieldDraggedWithTheMouseGoesToTheCaret)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (!testenv::XServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        testenv::XServer x;
        ASSERT_TRUE(x.running());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=FormelEditorDrag.FieldDraggedWithTheMouseGoesToTheCaret", "-platform", "xcb"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test.")) << out.toStdString();
        return;
    }

    TfrmEditFormel ed;
    ed.lbxFields->addItems({"Feld1", "Feld2", "Betrag"});
    ed.move(20, 20);
    ed.show();
    ed.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    QWidget* text = ed.Memo->viewport();

    const struct {
        const char* text;
        int pos, selEnd, row;
        const char* expected;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"1+x+2", 2, 3, 2, "1+<Betrag>+2", {}}, // the selection is replaced
        {"1+2", 1, 1, 0, "1<Feld1>+2", {}}, // at the caret, far from the release point
        {"", 0, 0, 1, "<Feld2>", Qt::ShiftModifier}, // Shift asks to move: the field stays in the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ed.Memo->setPlainText(c.text);
        QTextCursor cursor = ed.Memo->textCursor();
        cursor.setPosition(c.pos);
        cursor.setPosition(c.selEnd, QTextCursor::KeepAnchor);
        ed.Memo->setTextCursor(cursor);
        dragRowOnto(ed.lbxFields, c.row, text, QPoint(text->width() - 20, text->height() - 20), c.modifiers);
        EXPECT_EQ(ed.Memo->toPlainText(), c.expected);
        EXPECT_EQ(ed.lbxFields->count(), 3);
        EXPECT_EQ(ed.Reference(), "<" + ed.lbxFields->item(c.row)->text() + ">");
    }

    // From the list of another editor: nothing arrives.
    TfrmEditFormel other;
    other.lbxFields->addItem("Fremd");
    other.move(640, 20);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ed.Memo->setPlainText("1+2");
    dragRowOnto(other.lbxFields, 0, text, QPoint(text->width() / 2, text->height() / 2));
    EXPECT_EQ(ed.Memo->toPlainText(), "1+2");
}
