/*
 * Builds message dialogs whose sizes are worked out from the average character size of the message
 * box font. Margins, spacings and button sizes come from MulDiv on dialog-unit constants, and the
 * text is measured wrapped at half the screen width. The constructor sizes the form, then places
 * the icon and message. It lays own and standard buttons in one centred row, each carrying its
 * modal result as a property that buttonClicked passes to done. Ctrl+C on the form or any child
 * copies a plain-text version of the dialog, through filters set by installKeyPreview. Helpers
 * supply the shield icon, button names, the divider and a checked clipboard write.
 */
#include "messagedialog.h"
#include "support/exception.h"
#include "support/folders.h"
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cstdlib>

namespace nvx {

namespace {

QStyle::StandardPixmap iconOf(TMsgDlgType t)
{
    switch (t) {
    case TMsgDlgType::mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError:
        return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QStyle::SP_CustomBase;
}

QRect screenRect()
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry();
    // Without a primary screen, a 1024 by 768 area is assumed for sizing and centring.
    return QRect(0, 0, 1024, 768);
}

int captionWidth(const QFontMetrics& fm, const QString& caption)
{
    // Accelerator marks are stripped so an & does not add to the measured width.
    return fm.horizontalAdvance(StripAccelerators(caption));
}

} // namespace

QPoint GetAveCharSize(const QFont& font)
{
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QChar(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QChar(c);
    const QFontMetrics fm(font);
    // The average width is the advance of the 52 letters divided by 52: if they measure 364
    // pixels, x is 7. y is the full line height.
    return QPoint(fm.horizontalAdvance(letters) / 52, fm.height());
}

// Returns a*b/c rounded to nearest, with halves away from zero. The 64-bit product keeps a*b from
// overflowing, and a zero divisor gives -1. For example, MulDiv(5, 6, 4) is 30/4 = 7.5, so (60 +
// 4) / 8 = 8, and MulDiv(-5, 6, 4) is -8.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 p = qint64(a) * b;
    const qint64 q = (std::abs(p) * 2 + std::abs(c)) / (2 * qint64(std::abs(c)));
    return int((p < 0) != (c < 0) ? -q : q);
}

int ShieldSize(int buttonWidth, int buttonHeight)
{
    // The smaller side decides: up to 32 gives 16, 33 to 40 gives 24 and above 40 gives 32. These
    // are the three sizes ShieldIcon draws.
    const int m = std::min(buttonWidth, buttonHeight);
    if (m <= 32)
        return 16;
    if (m > 40)
        return 32;
    return 24;
}

QIcon ShieldIcon()
{
    // Drawn here, so that it looks the same on every desktop.
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        QPainterPath path;
        path.moveTo(s * 0.5, s * 0.04);
        path.lineTo(s * 0.92, s * 0.2);
        path.cubicTo(s * 0.92, s * 0.62, s * 0.75, s * 0.84, s * 0.5, s * 0.97);
        path.cubicTo(s * 0.25, s * 0.84, s * 0.08, s * 0.62, s * 0.08, s * 0.2);
        path.closeSubpath();
        // The outline width grows with size: 1 pixel at 16 and 2 pixels at 32.
        p.setPen(QPen(QColor(40, 40, 40), std::max(1.0, s / 16)));
        p.setBrush(QColor(30, 90, 200));
        p.drawPath(path);
        // The yellow quarters of the shield.
        p.setClipPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 200, 30));
        // Clipping to the shield keeps the two quarter rectangles, top right and bottom left,
        // inside its outline.
        p.drawRect(QRectF(s * 0.5, 0, s * 0.5, s * 0.5));
        p.drawRect(QRectF(0, s * 0.5, s * 0.5, s * 0.5));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

QString ButtonName(TMsgDlgBtn b)
{
    static const char* const names[] = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                        "Ignore", "All", "NoToAll", "YesToAll", "Help"};
    // The table is indexed by the enum's value.
    return QString::fromLatin1(names[int(b)]);
}

const QList<TMsgDlgBtn>& AllMsgDlgButtons()
{
    // This order is the left-to-right order of the standard buttons in every dialog.
    static const QList<TMsgDlgBtn> all = {TMsgDlgBtn::mbYes,      TMsgDlgBtn::mbNo,    TMsgDlgBtn::mbOK,
                                          TMsgDlgBtn::mbCancel,   TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,
                                          TMsgDlgBtn::mbIgnore,   TMsgDlgBtn::mbAll,   TMsgDlgBtn::mbNoToAll,
                                          TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp};
    return all;
}

QString DividerLine()
{
    // Twenty-seven dashes and a CRLF separate the sections of the copied dialog text.
    return QString(27, '-') + QStringLiteral("\r\n");
}

void WriteToClipBoard(const QString& text)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (cb)
        cb->setText(text, QClipboard::Clipboard);
    // The text is read back. No clipboard, or a text that does not match, throws Exception, so a
    // failed copy is not silent.
    if (!cb || cb->text(QClipboard::Clipboard) != text)
        throw Exception(QStringLiteral("Zwischenablage kann nicht geöffnet werden"));
}

TMessageForm::TMessageForm(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                           std::optional<TMsgDlgBtn> defaultButton, const QList<TMessageOwnButton>& ownButtons,
                           QWidget* parent)
    : QDialog(parent ? parent : QApplication::activeWindow(),
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_message(message)
{
    setFont(QApplication::font("QMessageBox"));
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(StandardCaption(type));

    const QPoint du = GetAveCharSize(font());
    const QFontMetrics fm(font());
    // Horizontal values are in quarters of the average character width; vertical ones are in
    // eighths of the line height.
    m_horzMargin = MulDiv(mcHorzMargin, du.x(), 4);
    m_vertMargin = MulDiv(mcVertMargin, du.y(), 8);
    const int horzSpacing = MulDiv(mcHorzSpacing, du.x(), 4);
    const int vertSpacing = MulDiv(mcVertSpacing, du.y(), 8);
    m_buttonHeight = MulDiv(mcButtonHeight, du.y(), 8);
    const int buttonSpacing = MulDiv(mcButtonSpacing, du.x(), 4);

    // The standard width fits every standard caption shown.
    m_buttonWidth = MulDiv(mcButtonWidth, du.x(), 4);
    // Each shown standard button may widen all of them: the width is the larger of the standard
    // width and the widest caption + 8.
    for (TMsgDlgBtn b : AllMsgDlgButtons())
        if (buttons.contains(b))
            m_buttonWidth = std::max(m_buttonWidth, captionWidth(fm, ButtonCaption(b)) + 8);

    // Own buttons: caption + 16, at least the standard width, and room for the shield.
    QList<int> ownWidths;
    for (const TMessageOwnButton& ob : ownButtons) {
        // For example, a caption of 60 with a standard width of 75 gives 76. With a button height
        // of 25, ShieldSize(76, 25) is 16, so an elevated button is 96 wide.
        int w = std::max(captionWidth(fm, ob.caption) + 16, m_buttonWidth);
        if (ob.elevationRequired && IsVistaOrLater())
            w += ShieldSize(w, m_buttonHeight) + 4;
        ownWidths << w;
    }

    const QRect screen = screenRect();
    const QString shown = MessageDisplayText(message);
    // The message wraps at half the screen width, and the bounding rectangle gives the label's
    // exact size.
    const QRect textRect = fm.boundingRect(QRect(0, 0, screen.width() / 2, 0),
                                           Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, shown);
    const int textWidth = textRect.width();
    const int textHeight = textRect.height();
    const bool hasIcon = type != TMsgDlgType::mtCustom;
    int iconTextWidth = textWidth;
    int iconTextHeight = textHeight;
    if (hasIcon) {
        // The icon adds 32 pixels plus spacing to the width and raises the height to at least 32.
        iconTextWidth += 32 + horzSpacing;
        iconTextHeight = std::max(iconTextHeight, 32);
    }

    int buttonCount = 0;
    int groupWidth = 0;
    for (int w : ownWidths)
        groupWidth += w, ++buttonCount;
    for (TMsgDlgBtn b : AllMsgDlgButtons())
        if (buttons.contains(b))
            groupWidth += m_buttonWidth, ++buttonCount;
    // A row of n buttons has n - 1 gaps.
    if (buttonCount > 0)
        groupWidth += buttonSpacing * (buttonCount - 1);

    // The client is as wide as the wider of the text row and the button row, plus both margins.
    const int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * m_horzMargin;
    const int clientHeight = iconTextHeight + m_buttonHeight + vertSpacing + 2 * m_vertMargin;
    setClientSize(clientWidth, clientHeight);
    centerOnScreen();

    if (hasIcon) {
        m_image = new QLabel(this);
        m_image->setObjectName(QStringLiteral("Image"));
        m_image->setPixmap(style()->standardIcon(iconOf(type), nullptr, this).pixmap(32, 32));
        m_image->setGeometry(m_horzMargin, m_vertMargin, 32, 32);
    }

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("Message"));
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_messageLabel->setText(shown);
    // left is the margin plus the icon column. In right-to-left layouts it is mirrored: a client
    // of 400, left of 50 and text of 200 give 150.
    int left = iconTextWidth - textWidth + m_horzMargin;
    if (layoutDirection() == Qt::RightToLeft)
        left = clientWidth - left - textWidth;
    m_messageLabel->setGeometry(left, m_vertMargin, textWidth, textHeight);

    // Default: the first own button marked so, else the given standard button.
    if (!defaultButton) {
        // Without a given default, OK is chosen, then Yes, then Retry. It only takes effect if
        // that button is shown.
        defaultButton = buttons.contains(TMsgDlgBtn::mbOK) ? TMsgDlgBtn::mbOK
            : buttons.contains(TMsgDlgBtn::mbYes)          ? TMsgDlgBtn::mbYes
                                                           : TMsgDlgBtn::mbRetry;
    }
    // The cancel button, clicked by Escape, is Cancel, else No, else OK.
    const TMsgDlgBtn cancel = buttons.contains(TMsgDlgBtn::mbCancel) ? TMsgDlgBtn::mbCancel
        : buttons.contains(TMsgDlgBtn::mbNo)                         ? TMsgDlgBtn::mbNo
                                                                     : TMsgDlgBtn::mbOK;

    // Starting at half the spare width centres the whole group. Own buttons come first, then
    // standard ones in AllMsgDlgButtons order.
    int x = (clientWidth - groupWidth) / 2;
    const int y = iconTextHeight + m_vertMargin + vertSpacing;
    for (int i = 0; i < ownButtons.size(); ++i) {
        const TMessageOwnButton& ob = ownButtons[i];
        QPushButton* pb = addButton(ob.caption, ob.modalResult, QStringLiteral("Button%1").arg(i + 1));
        pb->setGeometry(x, y, ownWidths[i], m_buttonHeight);
        x += ownWidths[i] + buttonSpacing;
        if (ob.elevationRequired && IsVistaOrLater()) {
            const int s = ShieldSize(ownWidths[i], m_buttonHeight);
            pb->setIcon(ShieldIcon());
            pb->setIconSize(QSize(s, s));
        }
        // Only the first own button marked as default is used, and it wins over the standard
        // default.
        if (ob.isDefault && !m_default)
            m_default = pb;
    }
    QPushButton* standardDefault = nullptr;
    for (TMsgDlgBtn b : AllMsgDlgButtons()) {
        if (!buttons.contains(b))
            continue;
        QPushButton* pb = addButton(ButtonCaption(b), ModalResultOf(b), ButtonName(b));
        pb->setGeometry(x, y, m_buttonWidth, m_buttonHeight);
        x += m_buttonWidth + buttonSpacing;
        m_standard.append({b, pb});
        if (b == *defaultButton)
            standardDefault = pb;
        if (b == cancel)
            m_cancel = pb;
        if (b == TMsgDlgBtn::mbHelp)
            connect(pb, &QPushButton::clicked, this, [this] { emit helpRequested(m_helpContext); });
    }
    if (!m_default)
        m_default = standardDefault;
    if (m_default) {
        m_default->setDefault(true);
        m_default->setFocus();
    }
    // Filters go on every child that exists now; showEvent repeats this for widgets added later.
    installKeyPreview();
}

QPushButton* TMessageForm::addButton(const QString& caption, int modalResult, const QString& name)
{
    auto* pb = new QPushButton(caption, this);
    pb->setObjectName(name);
    // The result is kept as a dynamic property, so buttonClicked and setModalResultOf can read and
    // change it per button.
    pb->setProperty("modalResult", modalResult);
    connect(pb, &QPushButton::clicked, this, &TMessageForm::buttonClicked);
    m_buttons << pb;
    return pb;
}

void TMessageForm::buttonClicked()
{
    auto* pb = qobject_cast<QPushButton*>(sender());
    // A result of 0, or a sender that is not a button, leaves the dialog open.
    if (const int r = modalResultOf(pb))
        done(r);
}

QPushButton* TMessageForm::standardButton(TMsgDlgBtn b) const
{
    // Only standard buttons are searched; nullptr means that button is not shown.
    for (const auto& [kind, pb] : m_standard)
        if (kind == b)
            return pb;
    return nullptr;
}

QStringList TMessageForm::buttonCaptions() const
{
    QStringList out;
    for (QPushButton* pb : m_buttons)
        out << pb->text();
    return out;
}

int TMessageForm::modalResultOf(QPushButton* button) const
{
    return button ? button->property("modalResult").toInt() : 0;
}

void TMessageForm::setModalResultOf(QPushButton* button, int result)
{
    button->setProperty("modalResult", result);
}

void TMessageForm::setClientSize(int width, int height)
{
    // The fixed size keeps the user from resizing the laid-out dialog. TMMemo calls this to grow
    // and shrink the dialog.
    setFixedSize(width, height);
}

void TMessageForm::centerOnScreen(bool horizontally, bool vertically)
{
    const QRect s = screenRect();
    // Uses the current size, so it must follow setClientSize. An axis that is not centred keeps
    // its present coordinate.
    move(horizontally ? s.x() + s.width() / 2 - width() / 2 : x(),
         vertically ? s.y() + s.height() / 2 - height() / 2 : y());
}

QString TMessageForm::GetFormText() const
{
    QString captions;
    for (QPushButton* pb : m_buttons)
        captions += pb->text() + QStringLiteral("   ");
    captions.remove('&');
    const QString d = DividerLine();
    // m_message is copied as given, not the display text shown in the label. The & marks are
    // removed from the captions, and each caption is followed by three spaces.
    return d + windowTitle() + QStringLiteral("\r\n") + d + m_message + QStringLiteral("\r\n") + d + captions
        + QStringLiteral("\r\n") + d;
}

bool TMessageForm::previewKey(QKeyEvent* e)
{
    // Only Ctrl may be held, with the keypad flag ignored, so Shift+Ctrl+C and Alt+Ctrl+C are not
    // taken.
    if (e->key() == Qt::Key_C && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        QApplication::beep();
        WriteToClipBoard(GetFormText());
        return true;
    }
    return false;
}

void TMessageForm::installKeyPreview()
{
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

bool TMessageForm::eventFilter(QObject* watched, QEvent* event)
{
    // Child key presses are previewed and the result returned, so keys that previewKey declines
    // reach the child. The form's own keys come through keyPressEvent instead.
    if (event->type() == QEvent::KeyPress && watched != this)
        return previewKey(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void TMessageForm::keyPressEvent(QKeyEvent* e)
{
    if (previewKey(e))
        return;
    // Escape clicks the cancel button, giving that button's result. With no cancel button, the key
    // is swallowed.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (m_cancel)
            m_cancel->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TMessageForm::reject()
{
    // Closing the window counts as Cancel.
    done(mrCancel);
}

void TMessageForm::showEvent(QShowEvent* e)
{
    // Repeated on show so widgets created after the constructor, such as a details area, also get
    // the filter.
    installKeyPreview();
    QDialog::showEvent(e);
}

} // namespace nvx
