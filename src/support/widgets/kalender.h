#pragma once
#include "popupform.h"
#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLabel;
class QMenu;
class QAction;
class QFrame;
class QToolButton;

namespace nvx {

// Arrow buttons that step a whole number within a range (the year of the calendar).
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);
    int Position() const { return m_position; }
    void SetPosition(int position); // held within Min..Max
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void SetRange(int min, int max);
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }

signals:
    // A click changed the position.
    void Clicked(int position);

private:
    void step(int delta);
    int m_position = 0;
    int m_min = 0;
    int m_max = 100;
    QToolButton* m_up;
    QToolButton* m_down;
};

// The calendar pop-up of the drop-down edit: months and years are browsed
// with its buttons, menu and keys, a day is taken with Enter or a double click.
class TfrmKalender : public TPopupForm {
    Q_OBJECT
public:
    explicit TfrmKalender(QLineEdit* target, bool asPopup = true);

    QDate Date() const;
    void SetDate(const QDate& date);

    void NextMonth();
    void PreviousMonth();
    void NextYear();
    void PreviousYear();
    // The month of a menu item (1 to 12).
    void ChooseMonth(int month);
    void GoToToday();
    // Writes the date into the edit and closes with OK.
    void TakeDate();

    bool MenuFlag() const { return m_menuFlag; }
    // The caption of the menu item of a month ("Januar", ..., "Dezember").
    QString MonthCaption(int month) const;

    QFrame* pnlKalender;
    QToolButton* sbtnDown;
    QToolButton* sbtnUp;
    QLabel* lblMonat;
    QLabel* lblJahr;
    TUpDown* UpDown;
    QFrame* pnlGrid;
    QCalendarWidget* Kalender;
    QLabel* lblHeute;
    QMenu* PopupMenuMonat;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The calendar date in another year: 29 February becomes 28 February
    // when that year has no leap day.
    void setYear(int year);
    void updateLabels();
    void openMonthMenu();
    // Keys of the window ahead of the grid; true when handled.
    bool windowKey(QKeyEvent* event);

    bool m_menuFlag = false;
    QList<QAction*> m_monthItems;
};

} // namespace nvx
