/*
 * A line edit with a tool button that sits beside it as a sibling in the same parent, not inside
 * it, so the edit keeps the button's position, visibility, enabled state and parent in step
 * through its own move, resize, change and parent events. The button type chooses the glyph and
 * the action: a pop-up form, a mail or web address, or the owner's OnButtonClick. Focus-in, Enter,
 * Escape and focus-out work together around the remembered text and OnFind. Alignment to the
 * parent is kept through an event filter on the parent's resize.
 */
#include "editex.h"
#include "support/formatsettings.h"
#include "support/glyphs.h"
#include "kalender.h"
#include "support/messages.h"
#include "rechner.h"
#include "ziffern.h"
#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QUrl>

namespace nvx {

// The button's parent is the edit's parent, so the button is positioned in the parent's
// coordinates next to the edit.
TEditButton::TEditButton(TEditEx* edit) : QToolButton(edit->parentWidget())
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // placeButton centres this height against the edit, and WithButton uses it as a minimum height
    // for the edit.
    resize(20, 22);
}

void TEditButton::SetGlyph(const QImage& glyph, int numGlyphs)
{
    m_glyph = glyph;
    m_numGlyphs = numGlyphs;
    setIcon(GlyphIcon(glyph, numGlyphs));
    setIconSize(QSize(16, 16));
}

namespace {

// An empty name (ddOhne, ddCustom, or ddCustomResource with no name set) makes loadGlyph keep the
// current icon.
QString glyphResource(TDropDownTyp typ, const QString& custom)
{
    switch (typ) {
    case TDropDownTyp::ddSelf:
        return QStringLiteral("BTNOEFFNEN");
    case TDropDownTyp::ddKalender:
        return QStringLiteral("BTNKALENDER");
    case TDropDownTyp::ddRechner:
    case TDropDownTyp::ddZahlen:
        return QStringLiteral("BTNRECHNER");
    case TDropDownTyp::ddEMail:
        return QStringLiteral("BTNEMAIL");
    case TDropDownTyp::ddWebSite:
        return QStringLiteral("BTNINTERNET");
    case TDropDownTyp::ddTelefon:
        return QStringLiteral("BTNTELEFON");
    case TDropDownTyp::ddCustomResource:
        return custom;
    case TDropDownTyp::ddOhne:
    case TDropDownTyp::ddCustom:
        break;
    }
    return {};
}

// A date of this month and year with the given day, if there is one.
std::optional<QDate> dayOf(int year, int month, int day)
{
    // QDate rejects impossible days such as 31 April or day 0, so they give nullopt rather than a
    // rolled-over date.
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Text that is not a number falls back, so a day of "x" gives today's day.
int numberOr(const QString& text, int fallback)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : fallback;
}

} // namespace

TEditEx::TEditEx(QWidget* parent) : QLineEdit(parent), m_button(new TEditButton(this))
{
    m_button->setObjectName(QStringLiteral("SubButton"));
    connect(m_button, &QToolButton::clicked, this, &TEditEx::ButtonAction);
    // The button's name follows the edit's: an edit named "edName" gets a button named
    // "SubButtonedName".
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        if (m_button)
            m_button->setObjectName(QStringLiteral("SubButton") + name);
    });
    loadGlyph();
    updateButton();
}

TEditEx::~TEditEx()
{
    // The parent owns the button, not the edit, so the edit deletes it here; data() is null once
    // the parent has already destroyed it, and deleting null does nothing.
    delete m_button.data();
}

void TEditEx::SetDropDownTyp(TDropDownTyp typ)
{
    m_typ = typ;
    loadGlyph();
    updateButton();
}

void TEditEx::SetButtonSpacing(int spacing)
{
    m_spacing = spacing;
    updateButton();
}

void TEditEx::SetDropDownCustomResource(const QString& name)
{
    // Only the glyph changes, so visibility and placing are not redone.
    m_customResource = name;
    loadGlyph();
}

void TEditEx::loadGlyph()
{
    const QString name = glyphResource(m_typ, m_customResource);
    if (!m_button || name.isEmpty())
        return;
    QImage glyph;
    // On a failed load the button keeps its previous icon.
    if (LoadGlyph(glyph, name, 16))
        m_button->SetGlyph(glyph, GlyphCount(glyph));
}

int TEditEx::buttonRoom() const
{
    // For example, spacing 4 plus a button width of 20 gives 24; once the button is gone, only the
    // spacing is left.
    return m_spacing + (m_button ? m_button->width() : 0);
}

void TEditEx::updateButton()
{
    if (!m_button)
        return;
    // Both attributes are set only after an explicit hide() of the edit. An edit that simply has
    // not been shown yet still gets a visible button, which appears together with the parent.
    const bool explicitlyHidden = testAttribute(Qt::WA_WState_ExplicitShowHide) && testAttribute(Qt::WA_WState_Hidden);
    // Without a parent the button would be a window of its own, so it stays hidden.
    m_button->setVisible(m_typ != TDropDownTyp::ddOhne && !explicitlyHidden && parentWidget());
    // Inside a WithButton row, the spacer takes the new room and the layout is invalidated so that
    // it hands out the space again.
    if (m_rowSpacer) {
        m_rowSpacer->changeSize(buttonRoom(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        m_row->invalidate();
    }
    // An aligned edit is laid out again through SetBounds, which also places the button; otherwise
    // only the button moves.
    if (m_align != TAlign::alNone)
        applyAlign();
    else
        placeButton();
}

void TEditEx::placeButton()
{
    if (!m_button || !parentWidget())
        return;
    // For example, an edit at x 10 with width 100 and height 30, spacing 4 and a button of height
    // 22 puts the button at x 114 and y plus 4.
    m_button->move(x() + width() + m_spacing, y() + (height() - m_button->height()) / 2);
}

void TEditEx::SetBounds(int left, int top, int width, int height)
{
    // Makes room for the button: alTop, alBottom and alClient lose the room from their width,
    // alRight moves left by it and keeps its width, and alLeft keeps its bounds.
    switch (m_align) {
    case TAlign::alTop:
    case TAlign::alBottom:
    case TAlign::alClient:
        width -= buttonRoom();
        break;
    case TAlign::alRight:
        left -= buttonRoom();
        break;
    default:
        break;
    }
    setGeometry(left, top, width, height);
    placeButton();
}

void TEditEx::SetAlign(TAlign align)
{
    m_align = align;
    // The filter moves from the old parent to the new one, so one parent at most triggers
    // applyAlign; with alNone nothing is watched.
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = align == TAlign::alNone ? nullptr : parentWidget();
    if (m_watchedParent)
        m_watchedParent->installEventFilter(this);
    applyAlign();
}

void TEditEx::applyAlign()
{
    QWidget* p = parentWidget();
    if (!p || m_align == TAlign::alNone)
        return;
    // Each case fills one side of the parent and keeps the edit's own height or width; for
    // example, alBottom in a parent of height 200 with an edit of height 24 puts the top at 176.
    const int pw = p->width(), ph = p->height();
    switch (m_align) {
    case TAlign::alTop:
        SetBounds(0, 0, pw, height());
        break;
    case TAlign::alBottom:
        SetBounds(0, ph - height(), pw, height());
        break;
    case TAlign::alLeft:
        SetBounds(0, 0, width(), ph);
        break;
    case TAlign::alRight:
        SetBounds(pw - width(), 0, width(), ph);
        break;
    case TAlign::alClient:
        SetBounds(0, 0, pw, ph);
        break;
    case TAlign::alNone:
        break;
    }
}

QHBoxLayout* TEditEx::WithButton()
{
    // The row is built once, and later calls return the same layout.
    if (!m_row) {
        m_row = new QHBoxLayout;
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(0);
        m_row->addWidget(this, 1);
        // The button is not in the layout, so this spacer holds its room; updateButton keeps the
        // spacer's width in step with buttonRoom.
        m_rowSpacer = new QSpacerItem(buttonRoom(), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        m_row->addItem(m_rowSpacer);
        // The edit is made at least as tall as the button, so the centred button does not stick
        // out above or below it.
        setMinimumHeight(qMax(minimumSizeHint().height(), m_button ? m_button->height() : 0));
    }
    return m_row;
}

void TEditEx::ButtonAction()
{
    // This check also holds when the action is reached through F3.
    if (!m_button || !m_button->isEnabled() || m_typ == TDropDownTyp::ddOhne)
        return;
    // Taking the focus here records the current text as remembered (see focusInEvent), so Escape
    // goes back to the text from before the button's action.
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    switch (m_typ) {
    case TDropDownTyp::ddKalender:
        openPopup(new TfrmKalender(this));
        break;
    case TDropDownTyp::ddRechner:
        openPopup(new TfrmRechner(this));
        break;
    case TDropDownTyp::ddZahlen:
        openPopup(new TfrmZiffern(this));
        break;
    case TDropDownTyp::ddEMail: {
        // The mail program gets the address; a missing one is not reported.
        QUrl url;
        url.setScheme(QStringLiteral("mailto"));
        url.setPath(text().trimmed());
        QDesktopServices::openUrl(url);
        break;
    }
    case TDropDownTyp::ddWebSite: {
        // Only web addresses go to the browser: the text is not a command or a file to open.
        const QUrl url = QUrl::fromUserInput(text().trimmed());
        if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            QDesktopServices::openUrl(url);
        break;
    }
    // ddSelf, ddTelefon, ddCustomResource and ddCustom reach this branch; ddOhne has already
    // returned above.
    default:
        if (OnButtonClick) {
            // Without a parent, a fixed offset from the edit's own corner is passed instead of a
            // screen position.
            const QPoint p = parentWidget() ? mapToGlobal(QPoint(0, height())) : QPoint(-2, height() + 2);
            // A failure is shown here rather than by the application's last
            // resort: an exception unwinding through Qt's mouse event delivery
            // leaves Qt's copy of the event behind, and with it a reference
            // to the button.
            HandleExceptions([&] { OnButtonClick(this, p.x(), p.y()); });
        }
        break;
    }
}

void TEditEx::openPopup(TPopupForm* popup)
{
    // Kept as a QPointer, so ActivePopup returns null once the pop-up is destroyed.
    m_popup = popup;
    popup->Popup();
}

std::optional<QDate> TEditEx::ReadDate(const QString& input)
{
    const QChar sep = formatSettings().DateSeparator;
    QString text = input;
    // Slashes are turned into the configured separator first, so "3/4/2009" is read like a date
    // typed with that separator.
    text.replace('/', sep);
    if (text.contains(sep))
        return TryStrToDate(text);
    const QDate today = Today();
    // Input without separators is read by its length. One or two characters give a day of the
    // current month. Four give day and month of the current year, so "0312" is 3 December. Six or
    // eight are split two, two and the rest, with separators put between them. Empty input and
    // other lengths give nullopt.
    switch (text.size()) {
    case 1:
    case 2:
        return dayOf(today.year(), today.month(), numberOr(text, today.day()));
    case 4:
        return dayOf(today.year(), numberOr(text.mid(2, 2), today.month()), numberOr(text.left(2), today.day()));
    case 6:
    case 8:
        return TryStrToDate(text.left(2) + sep + text.mid(2, 2) + sep + text.mid(4));
    default:
        return std::nullopt;
    }
}

bool TEditEx::AcceptText()
{
    // Only a calendar edit rewrites its text. A readable date is put back in standard form, so "5"
    // becomes the 5th of this month; an unreadable one is reported and still goes on to OnFind.
    if (m_typ == TDropDownTyp::ddKalender && !text().isEmpty()) {
        if (const auto d = ReadDate(text()))
            setText(DateToStr(*d));
        else
            ShowErrorCaption(QStringLiteral("Falsche Eingabe"),
                             QStringLiteral("\"%1\" ist kein gültiges Datum.").arg(text()));
    }
    // An unchanged text, or no OnFind at all, accepts at once; otherwise OnFind decides by setting
    // the flag. An accepted text becomes the remembered one that Escape returns to.
    bool accepted = text() == m_remembered || !OnFind;
    if (!accepted)
        OnFind(this, accepted);
    if (accepted)
        m_remembered = text();
    return accepted;
}

bool TEditEx::calendarChar(QKeyEvent* event)
{
    // Commands (copy, paste, undo) and the keys of the dialog are no characters here.
    const QString typed = event->text();
    // Keys that produce no text, such as the arrow keys, also pass through.
    if (typed.isEmpty() || (event->modifiers() & Qt::ControlModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Backspace:
        return false;
    default:
        break;
    }
    const QChar c = typed.at(0).toUpper();
    // G, H and M, in either case, set yesterday, today or tomorrow; 2 marks any other character.
    const int offset = c == 'G' ? -1 : c == 'H' ? 0 : c == 'M' ? 1 : 2;
    if (offset < 2) {
        setText(DateToStr(Today().addDays(offset)));
        return true;
    }
    // Any other character is swallowed unless it is a single digit, a slash or the date separator;
    // true keeps it away from QLineEdit.
    const bool allowed = typed.size() == 1
        && ((c >= '0' && c <= '9') || c == '/' || c == formatSettings().DateSeparator);
    return !allowed;
}

void TEditEx::keyPressEvent(QKeyEvent* event)
{
    // F3 counts only without modifiers; Enter and Escape act with any modifiers.
    const bool plain = event->modifiers() == Qt::NoModifier;
    if (event->key() == Qt::Key_F3 && plain) {
        ButtonAction();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (AcceptText())
            selectAll();
    } else if (event->key() == Qt::Key_Escape) {
        setText(m_remembered);
        selectAll();
    } else if (m_typ == TDropDownTyp::ddKalender && calendarChar(event)) {
        return;
    }
    // Every key except a swallowed calendar character still reaches QLineEdit after the handling
    // above, Enter and Escape included.
    QLineEdit::keyPressEvent(event);
}

void TEditEx::focusInEvent(QFocusEvent* event)
{
    // Coming back from a pop-up or another window is no new entering.
    const bool entering = event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
    // m_refocusing marks the focus taken back after a refused text, so the refused text does not
    // become the remembered one.
    if (entering && !m_refocusing)
        m_remembered = text();
    m_refocusing = false;
    QLineEdit::focusInEvent(event);
}

void TEditEx::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Accepted once the focus has moved (a question may be asked), and a
    // refused text takes the focus back. Only leaving for another control
    // of the same window counts: not a pop-up or another window.
    QTimer::singleShot(0, this, [this] {
        const QWidget* now = QApplication::focusWidget();
        // Running after the focus change, focusWidget is the new holder of the focus.
        if (!now || now == this || now->window() != window())
            return;
        if (AcceptText()) {
            emit Exit();
        } else if (isVisible()) {
            m_refocusing = true;
            setFocus(Qt::OtherFocusReason);
            // If the focus could not be taken, the flag is cleared so that the next real entering
            // records the text again.
            if (!hasFocus())
                m_refocusing = false;
        }
    });
}

void TEditEx::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    // The button is a sibling and is not moved along by Qt, so it has to follow every move and
    // resize of the edit.
    placeButton();
}

void TEditEx::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void TEditEx::changeEvent(QEvent* event)
{
    if (m_button) {
        // The button follows only an explicit disabling of the edit itself; a disabled parent
        // already disables the button, which is a child of that parent.
        if (event->type() == QEvent::EnabledChange)
            m_button->setEnabled(!testAttribute(Qt::WA_ForceDisabled));
        else if (event->type() == QEvent::LayoutDirectionChange)
            m_button->setLayoutDirection(layoutDirection());
    }
    QLineEdit::changeEvent(event);
}

bool TEditEx::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (m_button) {
            // A reparented edit takes its button to the new parent, and SetAlign moves the resize
            // filter to that parent.
            m_button->setParent(parentWidget());
            m_button->setEnabled(!testAttribute(Qt::WA_ForceDisabled));
        }
        if (m_align != TAlign::alNone)
            SetAlign(m_align);
        updateButton();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        // Showing or hiding the edit shows or hides the button with it.
        updateButton();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

bool TEditEx::eventFilter(QObject* watched, QEvent* event)
{
    // Only a resize of the watched parent aligns the edit again; the event then goes on to the
    // base filter.
    if (watched == m_watchedParent && event->type() == QEvent::Resize)
        applyAlign();
    return QLineEdit::eventFilter(watched, event);
}

} // namespace nvx
