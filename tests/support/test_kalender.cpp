// The calendar pop-up: the date it opens on, months and years by buttons,
// keys and menu, the today label, and taking or dropping the date.
#include "popuptestutil.h"
#include "support/widgets/kalender.h"
#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace nvx;
using popuptest::EditFixture;
using popuptest::processEvents;

namespace {

// Opens the calendar pop-up of the fixture's edit on the given text.
class KalenderTest : public EditFixture {
protected:
    TfrmKalender* open(const QString& text)
    {
        edit->setText(text);
        return openPopup<TfrmKalender>(TDropDownTyp::ddKalender);
    }
    // The month grid, where the keys of the user go.
    static QWidget* grid(TfrmKalender* k) { return k->Kalender->findChild<QAbstractItemView*>(); }
    // Date, month label, year label and up-down position in one string, so a single comparison
    // shows that all four stay in step.
    static QString shown(TfrmKalender* k)
    {
        return k->Date().toString("dd.MM.yyyy") + " " + k->lblMonat->text() + " " + k->lblJahr->text() + " "
            + QString::number(k->UpDown->Position());
    }
};

} // namespace

// The edit's date is used when it parses; empty or unreadable text opens on today, the date the
// today label shows.
TEST_F(KalenderTest, OpensOnTheEditsDateOrToday)
{
    TfrmKalender* k = open("15.03.2009");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(shown(k), QString::fromUtf8("15.03.2009 März 2009 2009"));
    EXPECT_EQ(k->Kalender->monthShown(), 3);
    EXPECT_EQ(k->Kalender->yearShown(), 2009);
    EXPECT_EQ(k->lblHeute->text(), "Heute: Mo, 14.12.2026");
    EXPECT_EQ(k->Kalender->firstDayOfWeek(), Qt::Monday);
    // Cancel, then processEvents, so the pop-up has closed before the next one opens.
    k->Cancel();
    processEvents();
    for (const char* text : {"", "abc"}) {
        k = open(text);
        EXPECT_EQ(shown(k), "14.12.2026 Dezember 2026 2026") << text;
        k->Cancel();
        processEvents();
    }
}

// Ctrl+Right and Ctrl+Left step a month, Ctrl+Up and Ctrl+Down a year. A day past the end of the
// new month falls to its last day: 31.01.2026 goes to 28.02, 31.01.2008 to 29.02. At 3000 and 1900
// a further step leaves the date as it is.
TEST_F(KalenderTest, MonthAndYearSteps)
{
    const struct {
        const char* from;
        Qt::Key key; // with Ctrl
        const char* to; // date, month label, year label, up-down
    } cases[] = {
        {"31.01.2026", Qt::Key_Right, "28.02.2026 Februar 2026 2026"},
        {"31.01.2008", Qt::Key_Right, "29.02.2008 Februar 2008 2008"},
        {"15.12.2026", Qt::Key_Right, "15.01.2027 Januar 2027 2027"},
        {"31.03.2026", Qt::Key_Left, "28.02.2026 Februar 2026 2026"},
        {"10.01.2026", Qt::Key_Left, "10.12.2025 Dezember 2025 2025"},
        {"29.02.2008", Qt::Key_Up, "28.02.2009 Februar 2009 2009"},
        {"29.02.2008", Qt::Key_Down, "28.02.2007 Februar 2007 2007"},
        {"15.06.3000", Qt::Key_Up, "15.06.3000 Juni 3000 3000"},
        {"15.06.1900", Qt::Key_Down, "15.06.1900 Juni 1900 1900"},
    };
    for (const auto& c : cases) {
        TfrmKalender* k = open(c.from);
        QTest::keyClick(grid(k), c.key, Qt::ControlModifier);
        EXPECT_EQ(shown(k), QString::fromUtf8(c.to)) << c.from << " key " << c.key;
        k->Cancel();
        processEvents();
    }
}

// The buttons step a month like the keys, the up-down steps a year, and choosing a month in the
// menu keeps the day where it fits. MenuFlag is true while the menu is open, and each action
// carries its month number as data.
TEST_F(KalenderTest, ButtonsMenuAndUpDown)
{
    TfrmKalender* k = open("30.01.2026");
    QTest::mouseClick(k->sbtnUp, Qt::LeftButton);
    EXPECT_EQ(shown(k), "28.02.2026 Februar 2026 2026");
    QTest::mouseClick(k->sbtnDown, Qt::LeftButton);
    QTest::mouseClick(k->sbtnDown, Qt::LeftButton);
    EXPECT_EQ(shown(k), "28.12.2025 Dezember 2025 2025");
    QTest::mouseClick(k->UpDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(shown(k), "28.12.2026 Dezember 2026 2026");

    k->SetDate(QDate(2026, 1, 30));
    QTest::mouseClick(k->lblMonat, Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(k->PopupMenuMonat->isVisible());
    EXPECT_TRUE(k->MenuFlag());
    QAction* februar = k->PopupMenuMonat->findChild<QAction*>("mnuFebruar");
    ASSERT_NE(februar, nullptr);
    februar->trigger();
    k->PopupMenuMonat->close();
    EXPECT_EQ(shown(k), "28.02.2026 Februar 2026 2026");
    EXPECT_FALSE(k->MenuFlag());
    QStringList captions;
    for (QAction* a : k->PopupMenuMonat->actions())
        captions << a->text() + "=" + a->data().toString();
    EXPECT_EQ(captions.join(' '),
              QString::fromUtf8("Januar=1 Februar=2 März=3 April=4 Mai=5 Juni=6 Juli=7 August=8 "
                                "September=9 Oktober=10 November=11 Dezember=12"));
}

// A double click on the today label moves the calendar to today without touching the edit, and the
// year step then starts from today.
TEST_F(KalenderTest, TodayLabelGoesToTodayWithoutTaking)
{
    TfrmKalender* k = open("10.03.2030");
    QTest::mouseDClick(k->lblHeute, Qt::LeftButton);
    EXPECT_EQ(shown(k), "14.12.2026 Dezember 2026 2026");
    EXPECT_EQ(edit->text(), "10.03.2030");
    QTest::mouseClick(k->UpDown->UpButton(), Qt::LeftButton);
    EXPECT_EQ(shown(k), "14.12.2027 Dezember 2027 2027");
}

// Return takes the date, marks the edit modified and closes the pop-up; Escape closes it and keeps
// the old text; activated takes the date as a double click does.
TEST_F(KalenderTest, EnterOrDoubleClickTakesEscapeCancels)
{
    TfrmKalender* k = open("03.04.2009");
    QTest::keyClick(grid(k), Qt::Key_Right); // the grid moves the day
    QTest::keyClick(grid(k), Qt::Key_Return);
    processEvents();
    EXPECT_EQ(edit->text(), "04.04.2009");
    EXPECT_TRUE(edit->isModified());
    EXPECT_EQ(edit->ActivePopup(), nullptr);

    k = open("03.04.2009");
    QTest::keyClick(grid(k), Qt::Key_Down);
    QTest::keyClick(grid(k), Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(edit->ActivePopup(), nullptr);
    EXPECT_EQ(edit->text(), "03.04.2009");

    k = open("03.04.2009");
    emit k->Kalender->activated(QDate(2009, 4, 20)); // a double click on a day
    processEvents();
    EXPECT_EQ(edit->text(), "20.04.2009");
}
