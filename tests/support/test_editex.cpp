// The edit with a drop-down button: the button's place and glyph, F3, Enter
// and Escape, the acceptance through OnFind, and the date entry of a
// calendar edit.
#include "common/scriptedresponder.h"
#include "popuptestutil.h"
#include "support/widgets/kalender.h"
#include "support/widgets/rechner.h"
#include <QScreen>

using namespace nvx;
using popuptest::EditFixture;
using popuptest::processEvents;

// The pinned day acts as today for ReadDate, and the expected dates show it falls in December
// 2026. A bare day takes the current month and year, four digits read as DDMM of the current year,
// six as DDMMYY and eight as DDMMYYYY. "/" or "." separate day, month and an optional year.
// Example: "030409" splits into 03, 04, 09, giving 3 April 2009.
TEST(EditExDate, ShortFormsOnAPinnedDay)
{
    SetFixedToday(popuptest::kToday);
    const struct {
        const char* typed;
        QDate expected; // invalid: no date
    } cases[] = {
        {"5", QDate(2026, 12, 5)},
        {"31", QDate(2026, 12, 31)},
        {"0312", QDate(2026, 12, 3)},
        {"030409", QDate(2009, 4, 3)},
        {"03042009", QDate(2009, 4, 3)},
        {"3/4/2009", QDate(2009, 4, 3)},
        {"3.4.2009", QDate(2009, 4, 3)},
        {"3/4", QDate(2026, 4, 3)},
        {"3102", QDate()}, // 31 February
        {"0013", QDate()}, // day 0, month 13
        {"12345", QDate()}, // a length without a meaning
        {"3102200", QDate()},
        {"320109", QDate()},
    };
    for (const auto& c : cases) {
        const auto d = TEditEx::ReadDate(QString::fromLatin1(c.typed));
        // An invalid expected date marks a case where ReadDate must return an empty optional
        // rather than some date.
        if (c.expected.isValid()) {
            ASSERT_TRUE(d.has_value()) << c.typed;
            EXPECT_EQ(*d, c.expected) << c.typed;
        } else {
            EXPECT_FALSE(d.has_value()) << c.typed;
        }
    }
    // Passing no value undoes the pin, so later tests see the real date again.
    SetFixedToday(std::nullopt);
}

// Return completes the typed short form to the full DD.MM.YYYY text. Example: "0312" becomes
// "03.12.2026" because the year comes from the pinned day.
TEST_F(EditFixture, TypedDatesAreCompletedOnEnter)
{
    edit->SetDropDownTyp(TDropDownTyp::ddKalender);
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"5", "05.12.2026"}, {"0312", "03.12.2026"}, {"030409", "03.04.2009"}, {"3/4/2009", "03.04.2009"}};
    for (const auto& c : cases) {
        edit->clear();
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(edit->text(), c.shown) << c.typed;
        // After completion the whole text is selected, so the next typing replaces it.
        EXPECT_EQ(edit->selectedText(), c.shown) << "all text selected after " << c.typed;
    }
}

// A five-digit entry fits no date form, so Return shows the "Falsche Eingabe" message once and
// leaves the typed text as it is.
TEST_F(EditFixture, InvalidDateIsReportedAndKeptWithoutHoldingTheFocus)
{
    ScriptedResponder r;
    edit->SetDropDownTyp(TDropDownTyp::ddKalender);
    QTest::keyClicks(edit, "12345");
    r.answer(mrOk);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(r.asked().size(), 1u);
    EXPECT_EQ(r.last().caption, "Falsche Eingabe");
    EXPECT_EQ(r.last().text, QString::fromUtf8("\"12345\" ist kein gültiges Datum."));
    EXPECT_EQ(edit->text(), "12345");

    // Leaving the edit with the same bad text asks a second time, yet the focus still moves on.
    r.answer(mrOk);
    other->setFocus();
    processEvents();
    EXPECT_EQ(r.asked().size(), 2u);
    EXPECT_TRUE(other->hasFocus());
}

// On a calendar edit one letter, in either case, replaces the whole text with a day next to the
// pinned 14.12.2026: H gives that day, G the day before and m the day after.
TEST_F(EditFixture, LettersOfACalendarEditGiveDaysAroundToday)
{
    edit->SetDropDownTyp(TDropDownTyp::ddKalender);
    const struct {
        const char* key;
        const char* shown;
    } cases[] = {{"H", "14.12.2026"}, {"h", "14.12.2026"}, {"G", "13.12.2026"}, {"m", "15.12.2026"}};
    for (const auto& c : cases) {
        // Each case starts from a non-empty text with the cursor at its end, so the letter must
        // replace the text, not append to it.
        edit->setText("1");
        edit->end(false);
        QTest::keyClicks(edit, c.key);
        EXPECT_EQ(edit->text(), c.shown) << c.key;
    }
    // Only digits, "/", the separator and Backspace reach the edit.
    edit->clear();
    QTest::keyClicks(edit, "1a2-3/4.5 x");
    EXPECT_EQ(edit->text(), "123/4.5");
    // Backspace still removes the last character of the filtered text.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "123/4.");
}

// Escape returns to the text the edit held when it got the focus. Once Return has accepted a text,
// Escape returns to that text instead and selects it.
TEST_F(EditFixture, EscapeBringsBackTheTextOfEnteringOrOfTheLastAccepting)
{
    edit->setText("Anfang");
    // Moving the focus away and back records "Anfang" as the text of entering.
    other->setFocus();
    edit->setFocus();
    processEvents();
    QTest::keyClicks(edit, "xyz");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "Anfang");

    edit->setText("Neu");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "Neu");
    EXPECT_EQ(edit->selectedText(), "Neu");
}

TEST_F(EditFixture, RefusedTextKeepsTheFocus)
{
    int asked = 0;
    bool answer = false;
    // OnFind is asked to accept a changed text. The flag arrives false, and leaving it false
    // refuses the text.
    edit->OnFind = [&](TEditEx* sender, bool& gefunden) {
        EXPECT_EQ(sender, edit);
        EXPECT_FALSE(gefunden);
        ++asked;
        gefunden = answer;
    };
    // An unchanged text is accepted without asking.
    other->setFocus();
    processEvents();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(other->hasFocus());

    edit->setFocus();
    processEvents();
    QTest::keyClicks(edit, "Meier");
    other->setFocus();
    processEvents();
    // A refused text keeps the focus in the edit and is not remembered, so RememberedText stays
    // empty.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), "Meier");
    EXPECT_EQ(edit->RememberedText(), "");

    int exits = 0;
    // The connection is made after the refusal, so the count covers only the accepted leave that
    // follows.
    QObject::connect(edit, &TEditEx::Exit, [&] { ++exits; });
    answer = true;
    other->setFocus();
    processEvents();
    EXPECT_EQ(exits, 1) << "the exit follows an accepted text only";
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(other->hasFocus());
    // An accepted text becomes the remembered one.
    EXPECT_EQ(edit->RememberedText(), "Meier");
}

TEST_F(EditFixture, ButtonSitsBesideTheEditAndFollowsIt)
{
    TEditButton* b = edit->EditButton();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), "SubButtonedtTest");
    // The button is a sibling of the edit inside the host widget, not its child. With no spacing
    // set it starts at the edit's right edge.
    EXPECT_EQ(b->parentWidget(), &host);
    EXPECT_EQ(b->width(), 20);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(b->Glyph().isNull());
    EXPECT_EQ(b->x(), edit->x() + edit->width());

    // A 21-pixel edit with a 22-pixel button: (21 - 22) div 2 is 0.
    QWidget free;
    TEditEx e(&free);
    e.EditButton()->resize(20, 22);
    e.SetBounds(10, 30, 100, 21);
    EXPECT_EQ(e.EditButton()->y(), 30);
    // The button is centred vertically on the edit: (30 - 22) div 2 is 4, so y is 30 + 4 = 34.
    e.SetBounds(10, 30, 100, 30);
    EXPECT_EQ(e.EditButton()->y(), 34);
    // The spacing goes between the edit and the button: 10 + 100 + 3 = 113.
    e.SetButtonSpacing(3);
    EXPECT_EQ(e.EditButton()->x(), 113);

    // The button copies the edit's enabled state and visibility, and hides for the ddOhne type.
    edit->setEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    edit->setEnabled(true);
    EXPECT_TRUE(b->isEnabled());
    edit->hide();
    EXPECT_FALSE(b->isVisible());
    edit->show();
    EXPECT_TRUE(b->isVisible());
    edit->SetDropDownTyp(TDropDownTyp::ddOhne);
    EXPECT_FALSE(b->isVisible());

    QWidget elsewhere;
    // Moving the edit to another parent moves the button with it.
    edit->setParent(&elsewhere);
    EXPECT_EQ(b->parentWidget(), &elsewhere);
    // Deleting the button clears the edit's pointer to it rather than leaving it dangling.
    delete b;
    EXPECT_EQ(edit->EditButton(), nullptr);
    // Back to the host so the fixture finds the edit where it expects it.
    edit->setParent(&host);
}

// An aligned edit leaves room for its button. With alClient in a 300-pixel area, the 20-pixel
// button and 4 pixels of spacing take 24, so the edit is 276 wide and the button starts at 276 + 4
// = 280.
TEST(EditExAlign, AlignedEditMakesRoomForItsButton)
{
    QWidget area;
    area.resize(300, 100);
    area.show();
    TEditEx e(&area);
    e.EditButton()->resize(20, 22);
    e.SetButtonSpacing(4);
    e.SetAlign(TAlign::alClient);
    EXPECT_EQ(e.geometry(), QRect(0, 0, 276, 100));
    EXPECT_EQ(e.EditButton()->x(), 280);
    // The layout follows the area's resizing: 400 - 24 = 376, and the button sits at 380.
    area.resize(400, 50);
    EXPECT_EQ(e.width(), 376);
    EXPECT_EQ(e.EditButton()->x(), 380);

    e.resize(100, 20);
    // With alRight the edit keeps its width of 100 and ends 24 pixels before the right edge, so
    // its x is 276. The button is flush with the edge at 380.
    e.SetAlign(TAlign::alRight);
    EXPECT_EQ(e.x(), 400 - 100 - 24);
    EXPECT_EQ(e.EditButton()->x(), 400 - 20);
}

TEST_F(EditFixture, ButtonActionOfTheTypes)
{
    int clicks = 0;
    QPoint at;
    // OnButtonClick gets the global position of the edit's bottom-left corner, the same point
    // where pop-ups open.
    edit->OnButtonClick = [&](TEditEx*, int x, int y) {
        ++clicks;
        at = QPoint(x, y);
    };
    other->setFocus();
    QTest::mouseClick(edit->EditButton(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(at, edit->mapToGlobal(QPoint(0, edit->height())));
    EXPECT_TRUE(edit->hasFocus());
    // F3 alone acts like a click on the button. Shift+F3 does not.
    QTest::keyClick(edit, Qt::Key_F3);
    EXPECT_EQ(clicks, 2);
    QTest::keyClick(edit, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(clicks, 2);

    // Each of these three types also ends in OnButtonClick, raising the count from 2 to 5.
    for (TDropDownTyp t : {TDropDownTyp::ddTelefon, TDropDownTyp::ddCustomResource, TDropDownTyp::ddCustom}) {
        edit->SetDropDownTyp(t);
        edit->ButtonAction();
    }
    EXPECT_EQ(clicks, 5);

    // Neither a button-less type nor a disabled button does anything: there is no callback and no
    // pop-up.
    edit->SetDropDownTyp(TDropDownTyp::ddOhne);
    QTest::keyClick(edit, Qt::Key_F3);
    edit->SetDropDownTyp(TDropDownTyp::ddSelf);
    edit->EditButton()->setEnabled(false);
    edit->ButtonAction();
    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(edit->ActivePopup(), nullptr);
}

// The calculator pop-up opens at the edit's bottom-left corner, and closing it destroys it.
TEST_F(EditFixture, PopupOpensBelowTheEditOrAboveNearTheBottom)
{
    auto* rechner = openPopup<TfrmRechner>(TDropDownTyp::ddRechner);
    ASSERT_NE(rechner, nullptr);
    EXPECT_TRUE(rechner->isVisible());
    EXPECT_EQ(rechner->pos(), edit->mapToGlobal(QPoint(0, edit->height())));
    rechner->Cancel();
    processEvents();
    EXPECT_EQ(edit->ActivePopup(), nullptr) << "a closed pop-up is destroyed";

    // With 21, 187 and 768 as the other arguments, y = 581 is the last y kept below the edit,
    // since 581 + 187 is 768. At 582 the pop-up flips above: 582 - 21 - 187 = 374.
    EXPECT_EQ(TPopupForm::PopupPosition({100, 500}, 21, 187, 768), QPoint(100, 500));
    EXPECT_EQ(TPopupForm::PopupPosition({100, 581}, 21, 187, 768), QPoint(100, 581));
    EXPECT_EQ(TPopupForm::PopupPosition({100, 582}, 21, 187, 768), QPoint(100, 582 - 21 - 187));
}

// The calculator has computed 10, but a press outside it closes it without writing that result
// into the edit.
TEST_F(EditFixture, ClickingElsewhereClosesThePopupWithoutChangingTheEdit)
{
    edit->setText("4711");
    auto* rechner = openPopup<TfrmRechner>(TDropDownTyp::ddRechner);
    ASSERT_NE(rechner, nullptr);
    QTest::keyClicks(rechner, "5+5=");
    EXPECT_EQ(QApplication::activePopupWidget(), rechner);
    // While it is open the pop-up receives every press, also one outside it.
    QTest::mouseClick(rechner, Qt::LeftButton, {},
                      rechner->mapFromGlobal(other->mapToGlobal(QPoint(other->width() - 3, 3))));
    processEvents();
    EXPECT_EQ(edit->ActivePopup(), nullptr);
    EXPECT_EQ(edit->text(), "4711");
}
