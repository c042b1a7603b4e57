/*
 * Line edits that filter typed keys and check their text when the user leaves the control.
 * TNVXCustomEdit turns focus moves between controls into DoEnter and DoExit calls. When DoExit
 * refuses the text, it puts the focus back under a guard flag so that the return does not enter
 * the control anew. TNVXIntEdit keeps Zahl in step with every text change and checks the range on
 * leaving. TNVXNumEdit shows a formatted number and switches to a plain editing form on entering,
 * either without thousands separators or as whole units of the last decimal place. On leaving it
 * parses that form and formats it again.
 */
#include "nvxedit.h"
#include "support/formatsettings.h"
#include "support/messages.h"
#include <QFocusEvent>
#include <QKeyEvent>
#include <cmath>

namespace nvx {

namespace {

bool IsDigit(QChar c)
{
    return c >= '0' && c <= '9';
}

// Focus changes that leave the control for another control of the window
// (not a menu, a pop-up or another window taking the focus for a while).
bool LeavesControl(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason;
}

QString WithoutThousands(QString text)
{
    // The parameter is taken by value, so the removal changes a copy and never the caller's
    // string.
    return text.remove(formatSettings().ThousandSeparator);
}

double ToDouble(const QString& text)
{
    // Text that does not parse, and infinities or NaN, all read as 0.
    const auto v = TryStrToFloat(text);
    return v && std::isfinite(*v) ? *v : 0.0;
}

double Pow10(int n)
{
    return std::pow(10.0, n);
}

} // namespace

// ---- TNVXCustomEdit ----

TNVXCustomEdit::TNVXCustomEdit(QWidget* parent) : QLineEdit(parent) { }

QChar TNVXCustomEdit::TypedChar(const QKeyEvent* event)
{
    // Backspace types no printable text, so it is mapped to character 8 for IsBackspace. It is
    // tested before the modifiers, so Ctrl+Backspace counts as backspace too.
    if (event->key() == Qt::Key_Backspace)
        return QChar(8);
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return QChar();
    const QString text = event->text();
    // Keys that give several characters or a non-printable one, such as Enter, Tab and Esc, count
    // as typing nothing and pass through unfiltered.
    if (text.size() != 1 || !text.at(0).isPrint())
        return QChar();
    return text.at(0);
}

void TNVXCustomEdit::keyPressEvent(QKeyEvent* event)
{
    const QChar c = TypedChar(event);
    // Keys with a null character, that is navigation and shortcuts, always pass. Accepting the
    // event without handing it on drops the character.
    if (m_numbersOnly && !c.isNull() && !IsBackspace(c) && !IsDigit(c)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TNVXCustomEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // m_refocusing is set while TakeFocusBack returns the focus. This keeps the focus coming back
    // after a refused text from running DoEnter, which would rewrite the text as typed.
    if (m_refocusing || !LeavesControl(event->reason()))
        return;
    DoEnter();
}

void TNVXCustomEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_refocusing || !LeavesControl(event->reason()))
        return;
    // Exit fires only for accepted text. Refused text pulls the focus back, so the user cannot
    // leave the control with it.
    if (DoExit())
        emit Exit();
    else
        TakeFocusBack();
}

bool TNVXCustomEdit::CheckExit()
{
    if (DoExit())
        return true;
    TakeFocusBack();
    return false;
}

void TNVXCustomEdit::TakeFocusBack()
{
    // Back into the control, without entering it anew (the text stays as typed).
    m_refocusing = true;
    setFocus(Qt::OtherFocusReason);
    m_refocusing = false;
}

void TNVXCustomEdit::RefuseNumber()
{
    ShowError(QStringLiteral("„%1“ ist keine gültige Zahl. Bitte geben Sie eine Zahl ein.").arg(text()));
}

// ---- TNVXIntEdit ----

TNVXIntEdit::TNVXIntEdit(QWidget* parent) : TNVXCustomEdit(parent)
{
    // Connected before the first setText, so Zahl is already taken from "0".
    connect(this, &QLineEdit::textChanged, this, &TNVXIntEdit::TextChanged);
    setText(QStringLiteral("0"));
}

void TNVXIntEdit::setZahl(int v)
{
    setText(QString::number(v));
    m_zahl = v;
}

void TNVXIntEdit::TextChanged(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    // Text that is not a whole number, such as "" or "-", gives a Zahl of 0 while typing. DoExit
    // decides whether it is accepted.
    m_zahl = ok ? v : 0;
    emit Change();
}

void TNVXIntEdit::keyPressEvent(QKeyEvent* event)
{
    const QChar c = TypedChar(event);
    if (!c.isNull()) {
        const bool passes = IsBackspace(c) || IsDigit(c) || c == '-';
        // A minus is refused when Min is not negative or the text already holds one. It may still
        // be typed at any position, and a text like "5-" is then refused on leaving.
        if (!passes || (c == '-' && (m_min >= 0 || text().contains('-')))) {
            event->accept();
            return;
        }
    }
    TNVXCustomEdit::keyPressEvent(event);
}

bool TNVXIntEdit::DoExit()
{
    const QString t = text().trimmed();
    // An empty text or a lone minus counts as 0 and is still checked against the range, so with
    // Min 1 it is refused.
    if (t.isEmpty() || t == QLatin1String("-")) {
        m_zahl = 0;
    } else {
        bool ok = false;
        const int v = t.toInt(&ok);
        if (!ok) {
            RefuseNumber();
            return false;
        }
        m_zahl = v;
    }
    // With the default Min and Max of 0, only 0 passes.
    if (m_zahl < m_min || m_zahl > m_max) {
        ShowInformation(OutOfRangeText(QString::number(m_min), QString::number(m_max)));
        return false;
    }
    return true;
}

// ---- TNVXNumEdit ----

TNVXNumEdit::TNVXNumEdit(QWidget* parent) : TNVXCustomEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(0);
}

QString TNVXNumEdit::FormatValue(double x, int decimals, bool comma)
{
    const FormatSettings& fs = formatSettings();
    if (!std::isfinite(x))
        x = 0;
    // Negative Decimals are stored by setDecimals but formatted as 0 places.
    const int d = std::max(decimals, 0);
    // Formatting works on the magnitude, so grouping and the zero test see only digits, and the
    // sign is added last. For example, -1234.567 with 2 decimals and Comma gives "1234.57", which
    // becomes "1.234,57" and then "-1.234,57" with German separators.
    const QString digits = QString::number(std::fabs(x), 'f', d);
    QString intPart = digits.section('.', 0, 0);
    const QString fracPart = digits.section('.', 1);
    if (comma) {
        // A separator is inserted every three digits, counting from the right. "1234567" gets
        // separators at positions 4 and 1, giving "1.234.567".
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, fs.ThousandSeparator);
    }
    QString s = intPart;
    if (d > 0)
        s += fs.DecimalSeparator + fracPart;
    // No "-0,00" for a value that rounds to zero.
    const bool zero = !std::any_of(digits.begin(), digits.end(), [](QChar c) { return c >= '1' && c <= '9'; });
    // For example, -0.004 with 2 decimals formats as "0.00", so it shows "0,00" without a sign.
    if (x < 0 && !zero)
        s.prepend('-');
    return s;
}

void TNVXNumEdit::setComma(bool on)
{
    if (on == m_comma)
        return;
    // The value is read under the old settings and written back under the new ones, so the text is
    // reformatted, not reinterpreted.
    const double v = Value();
    m_comma = on;
    setValue(v);
}

void TNVXNumEdit::setDecimals(int decimals)
{
    decimals = std::clamp(decimals, -128, 127);
    if (decimals == m_decimals)
        return;
    const double v = Value();
    m_decimals = decimals;
    setValue(v);
}

double TNVXNumEdit::Value() const
{
    return ToDouble(WithoutThousands(text()));
}

void TNVXNumEdit::setValue(double x)
{
    setText(FormatValue(x, m_decimals, m_comma));
}

double TNVXNumEdit::SHValue() const
{
    QString t = WithoutThousands(text());
    // "|S" is simply dropped, while "|H" negates the number that remains.
    t.remove(QStringLiteral("|S"));
    bool negate = false;
    if (t.contains(QStringLiteral("|H"))) {
        t.remove(QStringLiteral("|H"));
        negate = true;
    }
    const double v = ToDouble(t);
    return negate ? -v : v;
}

void TNVXNumEdit::setSHValue(double x)
{
    // The magnitude is shown, and zero gets no marker.
    setValue(std::fabs(x));
    if (x > 0)
        setText(text() + QStringLiteral("|S"));
    else if (x < 0)
        setText(text() + QStringLiteral("|H"));
}

void TNVXNumEdit::DoEnter()
{
    if (isReadOnly())
        return;
    // The text is rewritten, so the modified flag is saved and restored around the rewrite, and
    // entering alone never counts as an edit.
    const bool modified = isModified();
    if (m_comma) {
        setText(WithoutThousands(text()));
    } else {
        // The value in units of the last decimal place, at least Decimals + 1 digits.
        const int d = std::max(m_decimals, 0);
        // For example, with 2 decimals 12.5 becomes 1250 and shows "1250". 0.05 becomes 5 and is
        // padded to "005".
        const double units = std::round(Value() * Pow10(d));
        QString s = QString::number(std::fabs(units), 'f', 0).rightJustified(d + 1, '0');
        if (units < 0)
            s.prepend('-');
        setText(s);
    }
    setModified(modified);
    selectAll();
}

bool TNVXNumEdit::AllSelected() const
{
    return selectedText().size() == text().size();
}

void TNVXNumEdit::ToggleSign()
{
    QString t = text();
    int pos = cursorPosition();
    // With the whole text selected, a minus starts a new negative entry. Otherwise it removes the
    // existing minus or puts one in front, and the cursor moves so that it stays by the same
    // digit.
    if (AllSelected()) {
        t = QStringLiteral("-");
        pos = 1;
    } else if (const int i = t.indexOf('-'); i >= 0) {
        t.remove(i, 1);
        pos = std::max(pos - 1, 0);
    } else {
        t.prepend('-');
        pos += 1;
    }
    setText(t);
    setCursorPosition(pos);
    setModified(true);
}

void TNVXNumEdit::keyPressEvent(QKeyEvent* event)
{
    // Shortcuts are handled first, so Ctrl+D and Ctrl+E convert the value even in a read-only
    // edit.
    if (HandleShortcut(event))
        return;
    const QChar c = TypedChar(event);
    if (isReadOnly() || c.isNull()) {
        TNVXCustomEdit::keyPressEvent(event);
        return;
    }
    // Only digits, comma, minus and backspace reach the line edit, and every other typed character
    // is accepted and dropped. A second comma is refused unless the whole text is selected and
    // about to be replaced. Any comma is refused with 0 decimals.
    const bool numeric = c == ',' || c == '-' || IsDigit(c);
    if (numeric)
        setModified(true);
    event->accept();
    if (!numeric && !IsBackspace(c))
        return;
    if (c == ',' && ((text().contains(',') && !AllSelected()) || m_decimals == 0))
        return;
    if (c == '-') {
        ToggleSign();
        return;
    }
    TNVXCustomEdit::keyPressEvent(event);
    if (numeric)
        setModified(true);
}

// Ctrl+D: euro into Deutsche Mark; Ctrl+E: Deutsche Mark into euro.
bool TNVXNumEdit::HandleShortcut(QKeyEvent* event)
{
    if (event->modifiers() != Qt::ControlModifier)
        return false;
    double factor;
    if (event->key() == Qt::Key_D)
        factor = DMRate;
    else if (event->key() == Qt::Key_E)
        factor = 1.0 / DMRate;
    else
        return false;
    event->accept();
    // end(false) puts the cursor after the converted value without selecting it.
    setValue(Value() * factor);
    end(false);
    return true;
}

bool TNVXNumEdit::DoExit()
{
    // Empty text is accepted and stays empty.
    if (isReadOnly() || text().isEmpty())
        return true;
    const bool modified = isModified();
    QString t = text();
    // Dots are removed as thousands separators before parsing.
    t.remove('.');
    std::optional<double> v;
    // Text with a comma, or any text while Comma is set, is read as the value itself. Otherwise
    // the text is read in units of the last decimal place, the form DoEnter shows with Comma
    // cleared, so "1250" with 2 decimals gives 12.5.
    if (m_comma || t.contains(','))
        v = TryStrToFloat(t);
    else if (auto units = TryStrToFloat(t))
        v = *units / Pow10(std::max(m_decimals, 0));
    if (!v || !std::isfinite(*v)) {
        RefuseNumber();
        return false;
    }
    // The value is formatted again for display, and the modified flag from before is kept.
    setValue(*v);
    setModified(modified);
    return true;
}

} // namespace nvx
