/*
 * Provides a date pop-up for a line edit. Its header holds month arrows, a month label that opens
 * a month menu, a year label and a TUpDown year stepper, all above a QCalendarWidget and a today
 * line. Every change of date goes through SetDate, which selects the day, turns the calendar to
 * that month and refreshes the labels and stepper. The start date is read from the edit's text. On
 * Enter, a day activation or a grid double click, the formatted date is passed to Take. Keys from
 * the calendar reach windowKey through the event filter.
 */
#include "kalender.h"
#include "support/formatsettings.h"
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace nvx {

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {m_up, m_down}) {
        b->setArrowType(b == m_up ? Qt::UpArrow : Qt::DownArrow);
        b->setFocusPolicy(Qt::NoFocus);
        // Auto-repeat makes a held button click repeatedly, stepping the year once per repeat.
        b->setAutoRepeat(true);
        b->setFixedSize(17, 11);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
}

void TUpDown::SetPosition(int position)
{
    m_position = qBound(m_min, position, m_max);
}

void TUpDown::SetRange(int min, int max)
{
    m_min = min;
    m_max = max;
    // The current position is clamped again to the new range; the default 0 becomes 1900 after
    // SetRange(1900, 3000).
    SetPosition(m_position);
}

void TUpDown::step(int delta)
{
    const int before = m_position;
    SetPosition(m_position + delta);
    // At a bound the position does not change, so no signal goes out and the calendar is not set
    // again.
    if (m_position != before)
        emit Clicked(m_position);
}

namespace {

// Pairs of menu object name and caption, indexed by month - 1.
const char* const kMonthItems[12][2] = {
    {"mnuJanuar", "Januar"},    {"mnuFebruar", "Februar"},   {"mnuMaerz", "März"},
    {"mnuApril", "April"},      {"mnuMai", "Mai"},           {"mnuJuni", "Juni"},
    {"mnuJuli", "Juli"},        {"mnuAugust", "August"},     {"mnuSeptember", "September"},
    {"mnuOktopber", "Oktober"}, {"mnuNovember", "November"}, {"mnuDezember", "Dezember"}};

const QString kHeutePattern = QStringLiteral("'Heute:' ddd, dd/mm/yyyy");

bool ctrlOnly(const QKeyEvent* e)
{
    // The keypad flag is masked off, so arrow and Enter keys on the numeric keypad count the same
    // as the main keys.
    return (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool noModifier(const QKeyEvent* e)
{
    return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QLabel* boldLabel(QWidget* parent, const QString& name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QToolButton* arrowButton(QWidget* parent, const QString& name, Qt::ArrowType arrow, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setArrowType(arrow);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(hint);
    b->setMinimumSize(25, 24);
    return b;
}

} // namespace

TfrmKalender::TfrmKalender(QLineEdit* target, bool asPopup) : TPopupForm(target, asPopup)
{
    setObjectName(QStringLiteral("frmKalender"));
    setWindowTitle(QStringLiteral("Datum auswählen"));
    setMinimumSize(193, 170);
    pnlKalender = Panel();
    pnlKalender->setObjectName(QStringLiteral("pnlKalender"));
    pnlKalender->setAutoFillBackground(true);
    QPalette pal = pnlKalender->palette();
    // The header panel takes the highlight colours. pnlGrid gets the form palette below, so the
    // calendar area keeps normal colours.
    pal.setColor(QPalette::Window, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Active, QPalette::HighlightedText));
    pnlKalender->setPalette(pal);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    sbtnDown = arrowButton(pnlKalender, "sbtnDown", Qt::LeftArrow, QStringLiteral("vorheriger Monat"));
    sbtnUp = arrowButton(pnlKalender, "sbtnUp", Qt::RightArrow, QStringLiteral("nächster Monat"));
    lblMonat = boldLabel(pnlKalender, "lblMonat", QStringLiteral("Monat"));
    lblMonat->setMinimumSize(70, 22);
    lblMonat->setCursor(Qt::PointingHandCursor);
    lblJahr = boldLabel(pnlKalender, "lblJahr", QStringLiteral("Jahr"));
    lblJahr->setMinimumSize(40, 22);
    UpDown = new TUpDown(pnlKalender);
    UpDown->setObjectName(QStringLiteral("UpDown"));
    UpDown->setToolTip(QStringLiteral("wechsle Jahr"));
    UpDown->SetRange(1900, 3000);
    top->addWidget(sbtnDown);
    top->addWidget(lblMonat, 1);
    top->addWidget(lblJahr);
    top->addWidget(UpDown);
    top->addWidget(sbtnUp);

    pnlGrid = new QFrame(pnlKalender);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    pnlGrid->setAutoFillBackground(true);
    pnlGrid->setPalette(palette());
    auto* gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    Kalender = new QCalendarWidget(pnlGrid);
    Kalender->setObjectName(QStringLiteral("Kalender"));
    Kalender->setLocale(QLocale(QLocale::German, QLocale::Germany));
    Kalender->setFirstDayOfWeek(Qt::Monday);
    Kalender->setGridVisible(false);
    Kalender->setNavigationBarVisible(false);
    Kalender->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Kalender->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    Kalender->setMinimumSize(191, 118);
    lblHeute = boldLabel(pnlGrid, "lblHeute", kHeutePattern);
    lblHeute->setMinimumHeight(20);
    lblHeute->setAutoFillBackground(true);
    gridLayout->addWidget(Kalender, 1);
    gridLayout->addWidget(lblHeute);

    auto* layout = new QVBoxLayout(pnlKalender);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addLayout(top);
    layout->addWidget(pnlGrid, 1);

    PopupMenuMonat = new QMenu(this);
    PopupMenuMonat->setObjectName(QStringLiteral("PopupMenuMonat"));
    for (int m = 1; m <= 12; ++m) {
        QAction* item = PopupMenuMonat->addAction(QString::fromUtf8(kMonthItems[m - 1][1]));
        item->setObjectName(QString::fromLatin1(kMonthItems[m - 1][0]));
        // Each item carries its month number 1 to 12 and picks that month through ChooseMonth.
        item->setData(m);
        connect(item, &QAction::triggered, this, [this, m] { ChooseMonth(m); });
        m_monthItems << item;
    }
    // m_menuFlag is true while the menu is open. openMonthMenu uses it to swallow the label click
    // that closes the menu, instead of opening the menu again.
    connect(PopupMenuMonat, &QMenu::aboutToShow, this, [this] { m_menuFlag = true; });
    // A click on the month label that closes the open menu is not passed on
    // to the label on every platform; the flag then goes with the menu.
    connect(PopupMenuMonat, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { m_menuFlag = false; }); });
    // A right click on the month label opens the same menu at the cursor.
    lblMonat->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lblMonat, &QLabel::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenuMonat->popup(lblMonat->mapToGlobal(pos)); });

    connect(sbtnUp, &QToolButton::clicked, this, &TfrmKalender::NextMonth);
    connect(sbtnDown, &QToolButton::clicked, this, &TfrmKalender::PreviousMonth);
    connect(UpDown, &TUpDown::Clicked, this, &TfrmKalender::setYear);
    // activated comes from Enter or a double click on a day, and takes that day at once.
    connect(Kalender, &QCalendarWidget::activated, this, [this](QDate day) {
        SetDate(day);
        TakeDate();
    });
    connect(Kalender, &QCalendarWidget::selectionChanged, this, &TfrmKalender::updateLabels);
    // The filters on the month label, today line and grid panel serve mouse handling. The calendar
    // and its item view are filtered so their keys reach windowKey first.
    for (QObject* o :
         {static_cast<QObject*>(lblMonat), static_cast<QObject*>(lblHeute), static_cast<QObject*>(pnlGrid)})
        o->installEventFilter(this);
    if (auto* view = Kalender->findChild<QAbstractItemView*>())
        view->installEventFilter(this);
    Kalender->installEventFilter(this);

    const QString text = target ? target->text() : QString();
    // Text that does not parse as a date starts the calendar on today.
    SetDate(TryStrToDate(text).value_or(Today()));
    setFocusProxy(Kalender);
}

QDate TfrmKalender::Date() const
{
    return Kalender->selectedDate();
}

void TfrmKalender::SetDate(const QDate& date)
{
    Kalender->setSelectedDate(date);
    Kalender->setCurrentPage(date.year(), date.month());
    updateLabels();
}

QString TfrmKalender::MonthCaption(int month) const
{
    // value() yields null outside 0..11, so a month outside 1..12 gives an empty caption.
    return m_monthItems.value(month - 1) ? m_monthItems[month - 1]->text() : QString();
}

void TfrmKalender::updateLabels()
{
    const QDate d = Date();
    lblMonat->setText(MonthCaption(d.month()));
    lblJahr->setText(QString::number(d.year()));
    // The stepper follows the date's year, clamped to its 1900..3000 range.
    UpDown->SetPosition(d.year());
}

void TfrmKalender::setYear(int year)
{
    const QDate d = Date();
    // The day is capped by the length of the target month, which is found from that month's first
    // day.
    SetDate(QDate(year, d.month(), qMin(d.day(), QDate(year, d.month(), 1).daysInMonth())));
}

void TfrmKalender::NextMonth()
{
    const QDate d = Date();
    // December goes to January of the next year. January has 31 days, so the day needs no cap.
    if (d.month() == 12) {
        SetDate(QDate(d.year() + 1, 1, d.day()));
        return;
    }
    const QDate first(d.year(), d.month() + 1, 1);
    // Other months cap the day: 31 January 2024 becomes 29 February 2024.
    SetDate(QDate(first.year(), first.month(), qMin(d.day(), first.daysInMonth())));
}

void TfrmKalender::PreviousMonth()
{
    const QDate d = Date();
    // January goes to December of the previous year. December has 31 days, so the day is kept.
    if (d.month() == 1) {
        SetDate(QDate(d.year() - 1, 12, d.day()));
        return;
    }
    const QDate first(d.year(), d.month() - 1, 1);
    // The day is capped the same way: 31 March 2023 becomes 28 February 2023.
    SetDate(QDate(first.year(), first.month(), qMin(d.day(), first.daysInMonth())));
}

void TfrmKalender::NextYear()
{
    // The stepper clamps first, so at 3000 the date stays in that year. setYear then moves the
    // date, and updateLabels brings the stepper in line again.
    UpDown->SetPosition(UpDown->Position() + 1);
    setYear(UpDown->Position());
}

void TfrmKalender::PreviousYear()
{
    UpDown->SetPosition(UpDown->Position() - 1);
    setYear(UpDown->Position());
}

void TfrmKalender::ChooseMonth(int month)
{
    const QDate d = Date();
    const QDate first(d.year(), month, 1);
    SetDate(QDate(d.year(), month, qMin(d.day(), first.daysInMonth())));
    // The flag is reset so the next click on the month label opens the menu again.
    m_menuFlag = false;
}

void TfrmKalender::GoToToday()
{
    SetDate(Today());
}

void TfrmKalender::TakeDate()
{
    // Take receives the date as text in the format DateToStr produces.
    Take(DateToStr(Date()));
}

void TfrmKalender::openMonthMenu()
{
    // A true flag means this click closed the open menu, so the click is consumed and the flag
    // cleared.
    if (m_menuFlag) {
        m_menuFlag = false;
        return;
    }
    // The menu opens for a left click just under the label's bottom-left corner.
    PopupMenuMonat->popup(lblMonat->mapToGlobal(QPoint(0, lblMonat->height())));
}

void TfrmKalender::showEvent(QShowEvent* event)
{
    updateLabels();
    // The today line is rebuilt on each show, so it stays current when the pop-up is shown again
    // later. Its colours come from the form's Base and Text roles to match the grid.
    lblHeute->setText(FormatDateTime(kHeutePattern, QDateTime(Today(), QTime(0, 0))));
    QPalette pal = lblHeute->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Base));
    pal.setColor(QPalette::WindowText, palette().color(QPalette::Text));
    lblHeute->setPalette(pal);
    m_menuFlag = false;
    TPopupForm::showEvent(event);
    // Focus goes to the calendar so the arrow keys move the selected day from the start.
    Kalender->setFocus();
}

bool TfrmKalender::windowKey(QKeyEvent* e)
{
    // Ctrl with arrows moves by month (left and right) or by year (up and down). Enter, Return and
    // Escape without modifiers take the date or cancel. Anything else returns false and goes on to
    // the calendar.
    if (ctrlOnly(e)) {
        switch (e->key()) {
        case Qt::Key_Right:
            NextMonth();
            return true;
        case Qt::Key_Left:
            PreviousMonth();
            return true;
        case Qt::Key_Up:
            NextYear();
            return true;
        case Qt::Key_Down:
            PreviousYear();
            return true;
        default:
            return false;
        }
    }
    if (noModifier(e)) {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            TakeDate();
            return true;
        case Qt::Key_Escape:
            Cancel();
            return true;
        default:
            return false;
        }
    }
    return false;
}

void TfrmKalender::keyPressEvent(QKeyEvent* event)
{
    if (!windowKey(event))
        TPopupForm::keyPressEvent(event);
}

bool TfrmKalender::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Keys from the calendar and its view are answered by windowKey alone, so keys it declines
        // go on to the calendar. Keys on the three mouse-handled objects fall through to the base.
        if (watched != lblMonat && watched != lblHeute && watched != pnlGrid)
            return windowKey(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
        // Only the left button opens the menu here; the right button goes through the context menu
        // signal.
        if (watched == lblMonat && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            openMonthMenu();
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == lblHeute) {
            GoToToday();
            return true;
        }
        // A double click that reaches the grid panel takes the selected date.
        if (watched == pnlGrid) {
            TakeDate();
            return true;
        }
        break;
    default:
        break;
    }
    return TPopupForm::eventFilter(watched, event);
}

} // namespace nvx
