// The numeric edits: key filters, value and text in step, entering and
// leaving (range and number messages with the focus kept), Comma/Decimals,
// SHValue, the sign toggle and the euro/DM keys.
#include "scriptedresponder.h"
#include "support/widgets/nvxedit.h"
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace nvx;

namespace {

// Error text for an unreadable entry; %1 receives the control's text as typed.
const char* const kNoNumber = "„%1“ ist keine gültige Zahl. Bitte geben Sie eine Zahl ein.";

// Information text for a value outside Min to Max; the tests compare the whole text, so its
// wording must match the control's exactly.
QString rangeMessage(int min, int max)
{
    return QStringLiteral("Der eingegebene Wert liegt nicht im vorbestimmten Werteberech. "
                          "Geben Sie einen Wert im Bereich von %1 bis %2 ein.")
        .arg(min)
        .arg(max);
}

// A window with the edit under test and a second edit to move the focus to.
template <typename Edit>
class EditWindow {
public:
    // The edit and a plain QLineEdit sit on a shown window that must become active first, since
    // focus-in and focus-out events arrive only in the active window; the focus starts on the
    // other field so that enter() produces a real focus-in.
    EditWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new Edit;
        other = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::OtherFocusReason);
    }

    // Both use TabFocusReason as keyboard navigation does; leave() is where the edit checks its
    // text and may keep the focus, which focusStayed reports.
    void enter() { edit->setFocus(Qt::TabFocusReason); }
    void leave() { other->setFocus(Qt::TabFocusReason); }
    bool focusStayed() const { return edit->hasFocus(); }

    // The window owns both edits through its layout, so they are deleted with it.
    QWidget window;
    Edit* edit;
    QLineEdit* other;
};

} // namespace

TEST(NVXIntEdit, NewControlIsZero)
{
    TNVXIntEdit e;
    // A fresh control shows "0" with Min and Max both 0, and setZahl rewrites the text with the
    // sign.
    EXPECT_EQ(e.text(), "0");
    EXPECT_EQ(e.Zahl(), 0);
    EXPECT_EQ(e.Min(), 0);
    EXPECT_EQ(e.Max(), 0);
    e.setZahl(-42);
    EXPECT_EQ(e.text(), "-42");
    EXPECT_EQ(e.Zahl(), -42);
}

TEST(NVXIntEdit, TypingAndLeaving)
{
    struct Case {
        int min, max;
        const char* typed; // typed into the emptied control
        const char* text; // what the control then shows
        int zahl; // Zahl after the last change notification
        const char* message; // on leaving: "range", "number" or nullptr
    };
    // With Min 0 the minus key is refused, so "-5" becomes "5"; only digits pass, so "1a2,3."
    // becomes "123"; Min 0 and Max 0 still reject 1, so they are no open range; eleven digits do
    // not fit an int, so Zahl stays 0 and leaving reports the number message.
    const Case cases[] = {
        {0, 100, "150", "150", 150, "range"},
        {0, 100, "100", "100", 100, nullptr},
        {0, 100, "-5", "5", 5, nullptr}, // no "-" with Min 0
        {-10, 10, "-5", "-5", -5, nullptr},
        {-10, 10, "--5", "-5", -5, nullptr}, // a second "-" is refused
        {-10, 10, "5-", "5-", 0, "number"}, // "-" behind the digits does not read
        {-10, 10, "-", "-", 0, nullptr}, // a lone "-" counts as 0
        {0, 100, "", "", 0, nullptr}, // so does an empty text
        {5, 10, "", "", 0, "range"},
        {0, 100, "1a2,3.", "123", 123, "range"}, // only digits pass
        {0, 0, "0", "0", 0, nullptr},
        {0, 0, "1", "1", 1, "range"},
        {-2147483647, 2147483647, "99999999999", "99999999999", 0, "number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // An answer mrOk is queued only for cases that expect a message; afterwards pending() must
        // be 0 and asked() must hold exactly that one message.
        ScriptedResponder r;
        EditWindow<TNVXIntEdit> w;
        w.edit->setMin(c.min);
        w.edit->setMax(c.max);
        QList<int> seen;
        // Records Zahl at every Change signal, so the value after the last keystroke is checked,
        // not only the final state.
        QObject::connect(w.edit, &TNVXIntEdit::Change, [&] { seen << w.edit->Zahl(); });
        QSignalSpy exits(w.edit, &TNVXCustomEdit::Exit);
        w.enter();
        // Select all and Backspace empty the control, so typing starts from an empty text and at
        // least one Change is emitted.
        w.edit->selectAll();
        QTest::keyClick(w.edit, Qt::Key_Backspace);
        QTest::keyClicks(w.edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.text));
        ASSERT_FALSE(seen.isEmpty());
        EXPECT_EQ(seen.last(), c.zahl);
        EXPECT_EQ(w.edit->Zahl(), c.zahl);

        if (c.message)
            r.answer(mrOk);
        w.leave();
        EXPECT_EQ(r.pending(), 0u);
        // Without a message the edit emits Exit once and lets the focus go; with one it emits no
        // Exit, keeps the focus and leaves the text for correcting.
        if (!c.message) {
            EXPECT_TRUE(r.asked().empty());
            EXPECT_EQ(exits.count(), 1);
            EXPECT_FALSE(w.focusStayed());
            continue;
        }
        ASSERT_EQ(r.asked().size(), 1u);
        // A value out of range is shown as information, an unreadable text as an error.
        if (QByteArray(c.message) == "range") {
            EXPECT_EQ(r.last().type, TMsgDlgType::mtInformation);
            EXPECT_EQ(r.last().text, rangeMessage(c.min, c.max));
        } else {
            EXPECT_EQ(r.last().type, TMsgDlgType::mtError);
            EXPECT_EQ(r.last().text, QString::fromUtf8(kNoNumber).arg(QString::fromUtf8(c.text)));
        }
        EXPECT_EQ(exits.count(), 0);
        EXPECT_TRUE(w.focusStayed());
        EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.text)); // the text stays for correcting
    }
}

TEST(NVXIntEdit, PastedTextThatIsNoNumber)
{
    ScriptedResponder r;
    EditWindow<TNVXIntEdit> w;
    w.edit->setMax(100);
    w.enter();
    // setText bypasses the key filter, so letters get in; Zahl reads 0 while the text does not
    // parse.
    w.edit->setText("12abc");
    EXPECT_EQ(w.edit->Zahl(), 0);
    r.answer(mrOk);
    w.leave();
    ASSERT_EQ(r.asked().size(), 1u);
    EXPECT_EQ(r.last().text, QString::fromUtf8(kNoNumber).arg("12abc"));
    EXPECT_TRUE(w.focusStayed());
    // Corrected, the control lets the focus go.
    w.edit->setText("12");
    // No answer is queued this time, so leaving must succeed without a message.
    w.leave();
    EXPECT_FALSE(w.focusStayed());
    EXPECT_EQ(w.edit->Zahl(), 12);
}

TEST(NVXCustomEdit, NumbersOnlyRefusesOtherCharacters)
{
    // By default every character passes; with NumbersOnly only digits do, so "a-1,2" leaves "12",
    // while Backspace still works.
    TNVXCustomEdit e;
    QTest::keyClicks(&e, "a-1,");
    EXPECT_EQ(e.text(), "a-1,");
    e.clear();
    e.setNumbersOnly(true);
    QTest::keyClicks(&e, "a-1,2");
    EXPECT_EQ(e.text(), "12");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "1");
}

TEST(NVXNumEdit, FormattingTheValue)
{
    struct Case {
        double value;
        int decimals;
        bool comma;
        const char* text;
    };
    // Comma switches the thousands dots; the decimal comma appears either way. Rounding goes half
    // up (0.125 gives 0,13, 12.5 with no decimals gives 13), -0.001 shows as "0,00" without a
    // sign, and Decimals -1 shows like 0.
    const Case cases[] = {
        {0, 2, true, "0,00"},
        {1234.5, 2, true, "1.234,50"},
        {1234567.891, 2, true, "1.234.567,89"},
        {-1234.5, 2, true, "-1.234,50"},
        {1234.5, 2, false, "1234,50"},
        {0.125, 2, true, "0,13"},
        {-0.001, 2, true, "0,00"},
        {12.5, 0, true, "13"},
        {1234.5, 1, true, "1.234,5"},
        {5, -1, true, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TNVXNumEdit e;
        e.setComma(c.comma);
        e.setDecimals(c.decimals);
        e.setValue(c.value);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
    }
}

TEST(NVXNumEdit, NewControlAndItsSettings)
{
    TNVXNumEdit e;
    // A new control shows 0 with two decimals, thousands dots on, right alignment and a bevel
    // width of 1.
    EXPECT_EQ(e.text(), "0,00");
    EXPECT_TRUE(e.Comma());
    EXPECT_EQ(e.Decimals(), 2);
    EXPECT_TRUE(e.alignment() & Qt::AlignRight);
    EXPECT_EQ(e.BevelWidth(), 1);
    // Changing Comma or Decimals shows the value anew.
    e.setValue(1234.5);
    e.setDecimals(1);
    EXPECT_EQ(e.text(), "1.234,5");
    e.setComma(false);
    EXPECT_EQ(e.text(), "1234,5");
    e.setDecimals(3);
    EXPECT_EQ(e.text(), "1234,500");
    EXPECT_DOUBLE_EQ(e.Value(), 1234.5);
    // Text that does not parse reads as Value 0.
    e.setText("abc");
    EXPECT_EQ(e.Value(), 0);
}

TEST(NVXNumEdit, SHValue)
{
    struct Case {
        double value;
        const char* text;
    };
    // A negative value shows its magnitude with "|H", a positive one with "|S" and zero with no
    // suffix; SHValue() restores the sign from that suffix, so -0.5 round-trips through "0,50|H".
    const Case cases[] = {{-5, "5,00|H"}, {0, "0,00"}, {1234.5, "1.234,50|S"}, {-0.5, "0,50|H"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TNVXNumEdit e;
        e.setSHValue(c.value);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(e.SHValue(), c.value);
    }
}

TEST(NVXNumEdit, EnteringTypingLeaving)
{
    struct Case {
        const char* name;
        int decimals;
        bool comma;
        double value;
        const char* entered; // text on entering (all of it selected)
        bool toEnd; // caret to the end before typing, else typing replaces all
        const char* typed;
        const char* typedText; // text after typing
        const char* left; // text after leaving; nullptr: refused with the number message
        double result;
    };
    // Entering drops the thousands dots and selects everything; with Comma off the value shows as
    // digits in units of the last place ("000", "1234"), and on leaving digits without a comma are
    // read in those units, so "1995" becomes 19,95, while a typed comma is taken as the decimal
    // point; a lone "-" or "," is refused, but an empty text is accepted as 0.
    const Case cases[] = {
        {"thousands go on entering", 1, true, 1234.5, "1234,5", true, "", "1234,5", "1.234,5", 1234.5},
        {"cents typed without comma", 2, false, 0, "000", false, "1995", "1995", "19,95", 19.95},
        {"comma typed without Comma", 2, false, 0, "000", false, "19,95", "19,95", "19,95", 19.95},
        {"units of the last place", 2, false, 12.34, "1234", true, "", "1234", "12,34", 12.34},
        {"leading zeros", 2, false, 0.05, "005", true, "", "005", "0,05", 0.05},
        {"no comma with 0 decimals", 0, true, 0, "0", false, "12,5", "125", "125", 125},
        {"second comma refused", 2, true, 0, "0,00", false, "1,2,3", "1,23", "1,23", 1.23},
        {"comma replaces a whole selection", 2, true, 5, "5,00", false, ",5", ",5", "0,50", 0.5},
        {"letters refused", 2, true, 0, "0,00", false, "1a2 x", "12", "12,00", 12},
        {"minus twice", 2, true, 12.34, "12,34", true, "--", "12,34", "12,34", 12.34},
        {"minus once", 2, true, 12.34, "12,34", true, "-", "-12,34", "-12,34", -12.34},
        {"minus on negative", 2, true, -12.34, "-12,34", true, "-", "12,34", "12,34", 12.34},
        {"minus over all starts a negative", 2, true, 7, "7,00", false, "-3", "-3", "-3,00", -3},
        {"dots typed are dropped", 2, true, 0, "0,00", false, "1.000", "1000", "1.000,00", 1000},
        {"lone minus refused", 2, true, 7, "7,00", false, "-", "-", nullptr, 0},
        {"lone comma refused", 2, true, 7, "7,00", false, ",", ",", nullptr, 0},
        {"empty stays empty", 2, true, 7, "7,00", false, "\b", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder r;
        EditWindow<TNVXNumEdit> w;
        w.edit->setDecimals(c.decimals);
        w.edit->setComma(c.comma);
        w.edit->setValue(c.value);
        // Clears the modified flag so that setValue does not count as a change by the user.
        w.edit->setModified(false);
        QSignalSpy exits(w.edit, &TNVXCustomEdit::Exit);
        w.enter();
        EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.entered));
        EXPECT_EQ(w.edit->selectedText(), w.edit->text());
        EXPECT_FALSE(w.edit->isModified());
        if (c.toEnd)
            QTest::keyClick(w.edit, Qt::Key_End);
        // A '\b' in the typed text stands for a Backspace key; every other character is typed as
        // its own key click.
        for (QChar ch : QString::fromUtf8(c.typed)) {
            if (ch == '\b')
                QTest::keyClick(w.edit, Qt::Key_Backspace);
            else
                QTest::keyClicks(w.edit, QString(ch));
        }
        EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.typedText));
        const bool typedSomething = *c.typed != 0;
        EXPECT_EQ(w.edit->isModified(), typedSomething);

        if (!c.left)
            r.answer(mrOk);
        w.leave();
        EXPECT_EQ(r.pending(), 0u);
        if (!c.left) {
            ASSERT_EQ(r.asked().size(), 1u);
            EXPECT_EQ(r.last().text, QString::fromUtf8(kNoNumber).arg(QString::fromUtf8(c.typedText)));
            EXPECT_TRUE(w.focusStayed());
            EXPECT_EQ(exits.count(), 0);
            continue;
        }
        EXPECT_TRUE(r.asked().empty());
        EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.left));
        EXPECT_DOUBLE_EQ(w.edit->Value(), c.result);
        EXPECT_EQ(w.edit->isModified(), typedSomething); // formatting is no change by the user
        EXPECT_EQ(exits.count(), 1);
        EXPECT_FALSE(w.focusStayed());
    }
}

TEST(NVXNumEdit, SignToggleMovesTheCaret)
{
    TNVXNumEdit e;
    e.setValue(12.34);
    e.setCursorPosition(2);
    // The minus key toggles the leading sign and shifts the caret by one, so it stays before the
    // same digit: 2 becomes 3 and back to 2.
    QTest::keyClick(&e, Qt::Key_Minus);
    EXPECT_EQ(e.text(), "-12,34");
    EXPECT_EQ(e.cursorPosition(), 3);
    QTest::keyClick(&e, Qt::Key_Minus);
    EXPECT_EQ(e.text(), "12,34");
    EXPECT_EQ(e.cursorPosition(), 2);
}

TEST(NVXNumEdit, EuroAndDeutscheMark)
{
    struct Case {
        double value;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;
    };
    // Ctrl+D and Ctrl+E convert between the two currencies and are checked with each other, 10
    // giving 19,56 and 19,56 giving 10,00 again; each moves the caret to the end, and with Shift
    // added the text is left alone.
    const Case cases[] = {
        {10, Qt::Key_D, Qt::ControlModifier, "19,56"},
        {19.56, Qt::Key_E, Qt::ControlModifier, "10,00"},
        {1000, Qt::Key_D, Qt::ControlModifier, "1.955,83"},
        {10, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, "10,00"}, // Ctrl alone only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TNVXNumEdit e;
        e.setValue(c.value);
        e.setCursorPosition(0);
        QTest::keyClick(&e, c.key, c.mods);
        EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
        if (c.mods == Qt::ControlModifier) {
            EXPECT_EQ(e.cursorPosition(), e.text().size());
        }
    }
}

TEST(NVXNumEdit, ReadOnlyIsLeftAlone)
{
    // Read-only, entering keeps the thousands dots, typed keys are ignored, and leaving with an
    // unreadable "-" shows no message.
    ScriptedResponder r;
    EditWindow<TNVXNumEdit> w;
    w.edit->setValue(1234.5);
    w.edit->setReadOnly(true);
    w.enter();
    EXPECT_EQ(w.edit->text(), "1.234,50");
    QTest::keyClicks(w.edit, "-9");
    EXPECT_EQ(w.edit->text(), "1.234,50");
    w.edit->setText("-");
    w.leave();
    EXPECT_TRUE(r.asked().empty());
}
