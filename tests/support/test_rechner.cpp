// The calculator and the number pad: keys and buttons, the left-to-right
// arithmetic with its errors, and what each writes into the edit.
#include "common/scriptedresponder.h"
#include "popuptestutil.h"
#include "support/widgets/rechner.h"
#include "support/widgets/ziffern.h"
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

using namespace nvx;
using popuptest::EditFixture;
using popuptest::processEvents;

namespace {

// Types a key sequence: characters as typed, "\n" for Enter.
void typeKeys(QWidget* w, const QString& keys)
{
    for (QChar c : keys) {
        if (c == '\n')
            QTest::keyClick(w, Qt::Key_Return);
        else
            QTest::keyClicks(w, QString(c));
    }
}

} // namespace

TEST_F(EditFixture, CalculatorKeySequences)
{
    const struct {
        const char* keys;
        const char* display;
        const char* label;
        const char* error; // the default error box, or none
    } cases[] = {
        {"7+5=", "12", "=", nullptr},
        {"7+5\n", "12", "=", nullptr},
        {"10/4=", "2,5", "=", nullptr},
        {"2+3*4=", "20", "=", nullptr}, // strictly from left to right
        {"5+*2=", "10", "=", nullptr}, // the second operator replaces the first
        {"3+4=9=", "9", "=", nullptr}, // a digit after equals starts anew
        {"9-12=", "-3", "=", nullptr},
        {"1,5*3-", "4,5", "-", nullptr},
        {"1,25*4", "4", "*", nullptr}, // typed, not yet computed
        {"0,1+0,2=", "0,3", "=", nullptr},
        {"12a\b#", "12", "", nullptr}, // other keys, Backspace included, do nothing
        {"5/0=", "0", "/", "Gleitkommadivision durch Null"},
        {"0/0=", "0", "/", "Ungültige Gleitkommaoperation"},
        {"1,,2+", "1,,2", "", "'1,,2' ist kein gültiger Gleitkommawert"},
        {"+", "", "", "'' ist kein gültiger Gleitkommawert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ScriptedResponder r;
        if (c.error)
            r.answer(mrOk);
        auto* rechner = openPopup<TfrmRechner>(TDropDownTyp::ddRechner);
        ASSERT_NE(rechner, nullptr);
        typeKeys(rechner, QString::fromLatin1(c.keys));
        EXPECT_EQ(rechner->edtFormel->text(), QString::fromUtf8(c.display));
        EXPECT_EQ(rechner->lblOperator->text(), QString::fromLatin1(c.label));
        if (c.error) {
            ASSERT_EQ(r.asked().size(), 1u);
            EXPECT_EQ(r.last().text, QString::fromUtf8(c.error) + ".");
        }
        EXPECT_EQ(r.pending(), 0u);
        rechner->Cancel();
        processEvents();
    }
}

TEST_F(EditFixture, CalculatorErrorLeavesTheStateAsItWas)
{
    ScriptedResponder r;
    auto* rechner = openPopup<TfrmRechner>(TDropDownTyp::ddRechner);
    typeKeys(rechner, "5/0");
    r.answer(mrOk);
    typeKeys(rechner, "=");
    EXPECT_EQ(rechner->Accumulator(), 5);
    // The divisor corrected, the computation goes on.
    QTest::mouseClick(rechner->SpeedButtonBack, Qt::LeftButton);
    typeKeys(rechner, "2=");
    EXPECT_EQ(rechner->edtFormel->text(), "2,5");
}

// The error box of 1/0 as the user sees it: a real modal box that takes the
// activation from the calculator while it is open. The calculator stays
// open behind it with its state, and the user goes on where they were.
TEST_F(EditFixture, CalculatorStaysOpenBehindItsErrorBox)
{
    ScriptedResponder r;
    bool openWhileBoxShown = false;
    r.answerWith([&](const DialogRequest& q) {
        QMessageBox box(QMessageBox::Critical, q.caption, q.text, QMessageBox::Ok, QApplication::activeWindow());
        box.setWindowModality(Qt::ApplicationModal);
        box.setProperty("blwShownByTheTest", true); // it may take a while to come up under load
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        processEvents();
        openWhileBoxShown = edit->ActivePopup() != nullptr && edit->ActivePopup()->isVisible();
        QTest::keyClick(&box, Qt::Key_Return);
        processEvents();
        return DialogAnswer{mrOk, {}, {}};
    });
    auto* rechner = openPopup<TfrmRechner>(TDropDownTyp::ddRechner);
    ASSERT_NE(rechner, nullptr);
    typeKeys(rechner, "1/0=");
    processEvents();
    ASSERT_EQ(r.asked().size(), 1u);
    EXPECT_TRUE(openWhileBoxShown);
    ASSERT_EQ(edit->ActivePopup(), rechner) << "the error box closed the calculator";
    EXPECT_TRUE(rechner->isVisible());
    EXPECT_TRUE(rechner->isActiveWindow()) << "the keys go to the calculator again";
    EXPECT_EQ(rechner->edtFormel->text(), "0");
    EXPECT_EQ(rechner->lblOperator->text(), "/");
    EXPECT_EQ(rechner->Accumulator(), 1);

    // The user corrects the divisor and takes the result.
    QTest::mouseClick(rechner->SpeedButtonBack, Qt::LeftButton);
    typeKeys(rechner, "4=\n");
    processEvents();
    EXPECT_EQ(edit->text(), "0,25");
    EXPECT_EQ(edit->ActivePopup(), nullptr);
}

TEST_F(EditFixture, CalculatorButtons)
{
    auto* rechner = openPopup<TfrmRechner>(TDropDownTyp::ddRechner);
    for (QToolButton* b :
         {rechner->SpeedButton1, rechner->SpeedButton2, rechner->SpeedButtonKomma, rechner->SpeedButton5,
          rechner->SpeedButtonMal, rechner->SpeedButton4, rechner->SpeedButtonGleich})
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(rechner->edtFormel->text(), "50");
    QTest::mouseClick(rechner->SpeedButtonC, Qt::LeftButton);
    EXPECT_EQ(rechner->edtFormel->text(), "");
    EXPECT_EQ(rechner->lblOperator->text(), "");
    EXPECT_EQ(rechner->Accumulator(), 0);
    EXPECT_FALSE(rechner->edtFormel->isEnabled());
    EXPECT_EQ(rechner->SpeedButtonOk->text(), QString::fromUtf8("Ergebnis übernehmen"));
}

TEST_F(EditFixture, CalculatorTakesTheResultNotTheDisplay)
{
    // The second Enter writes the result and closes.
    auto* rechner = openPopup<TfrmRechner>(TDropDownTyp::ddRechner);
    typeKeys(rechner, "7+5\n\n");
    processEvents();
    EXPECT_EQ(edit->text(), "12");
    EXPECT_TRUE(edit->isModified());
    EXPECT_EQ(edit->selectedText(), "12");
    EXPECT_EQ(edit->ActivePopup(), nullptr);

    // A number typed but not yet computed is not taken.
    rechner = openPopup<TfrmRechner>(TDropDownTyp::ddRechner);
    typeKeys(rechner, "5");
    QTest::mouseClick(rechner->SpeedButtonOk, Qt::LeftButton);
    processEvents();
    EXPECT_EQ(edit->text(), "0");

    // Escape cancels.
    edit->setText("unverändert");
    rechner = openPopup<TfrmRechner>(TDropDownTyp::ddRechner);
    typeKeys(rechner, "8=");
    QTest::keyClick(rechner, Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(edit->ActivePopup(), nullptr);
    EXPECT_EQ(edit->text(), QString::fromUtf8("unverändert"));
}

TEST_F(EditFixture, NumberPadKeysAndButtons)
{
    auto* pad = openPopup<TfrmZiffern>(TDropDownTyp::ddZahlen);
    ASSERT_NE(pad, nullptr);
    QTest::keyClicks(pad, "12,5");
    QTest::keyClicks(pad, "a+-");
    QTest::keyClick(pad, Qt::Key_Backspace);
    EXPECT_EQ(pad->edtZahl->text(), "12,5");
    QTest::mouseClick(pad->sbtnPM, Qt::LeftButton);
    EXPECT_EQ(pad->edtZahl->text(), "-12,5");
    QTest::mouseClick(pad->sbtnPM, Qt::LeftButton);
    EXPECT_EQ(pad->edtZahl->text(), "12,5");
    QTest::mouseClick(pad->sbtnBack, Qt::LeftButton);
    QTest::mouseClick(pad->sbtn7, Qt::LeftButton);
    QTest::mouseClick(pad->sbtnKomma, Qt::LeftButton);
    QTest::mouseClick(pad->sbtnPM, Qt::LeftButton);
    EXPECT_EQ(pad->edtZahl->text(), "-12,7,");
    QTest::mouseClick(pad->sbtnC, Qt::LeftButton);
    EXPECT_EQ(pad->edtZahl->text(), "");
    QTest::mouseClick(pad->sbtnPM, Qt::LeftButton);
    EXPECT_EQ(pad->edtZahl->text(), "") << "an empty display stays empty";
    EXPECT_FALSE(pad->edtZahl->isEnabled());

    for (QToolButton* b : {pad->sbtn1, pad->sbtn2, pad->sbtnKomma, pad->sbtn5, pad->sbtnPM})
        QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(pad->sbtnOk, Qt::LeftButton);
    processEvents();
    EXPECT_EQ(edit->text(), "-12,5");
    EXPECT_EQ(edit->ActivePopup(), nullptr);

    pad = openPopup<TfrmZiffern>(TDropDownTyp::ddZahlen);
    QTest::keyClicks(pad, "34");
    QTest::keyClick(pad, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(edit->ActivePopup(), pad) << "Escape with a modifier does nothing";
    QTest::keyClick(pad, Qt::Key_Return);
    processEvents();
    EXPECT_EQ(edit->text(), "34");
}
