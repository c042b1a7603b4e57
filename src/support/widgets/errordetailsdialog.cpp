/*
 * Adds a collapsible details area to an error message dialog. TErrorDetailsForm builds the base
 * dialog with OK and Cancel. TMMemo then sizes itself from the details text, widens the dialog if
 * needed and turns Cancel into a toggle that grows or shrinks the dialog by the area's height.
 * Ctrl+C is routed through previewKey to the area, whose copied text adds the details lines to the
 * title, message and captions. ShowErrorDetailsWindow builds such a dialog and passes it with a
 * matching request to the dialog service.
 */
#include "errordetailsdialog.h"
#include "support/messages.h"
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

namespace nvx {

namespace {

// CRLF is replaced before a lone CR, so each pair becomes one LF rather than two: "a\r\nb\rc"
// gives "a\nb\nc".
QString lineBreaksToLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace('\r', '\n');
    return text;
}

} // namespace

TMMemo::TMMemo(TMessageForm* form, const QString& details) : QPlainTextEdit(form), m_form(form), m_details(details)
{
    setObjectName(QStringLiteral("Details"));
    hide();
    setReadOnly(true);
    setTabChangesFocus(true);
    setFocusPolicy(Qt::ClickFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, form->palette().color(QPalette::Window));
    setPalette(pal);
    setPlainText(lineBreaksToLf(details));

    // Size by the details measured at words in a box of MaxWidth.
    const QRect measured = QFontMetrics(form->font())
                               .boundingRect(QRect(0, 0, MaxWidth, 0),
                                             Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs,
                                             lineBreaksToLf(details));
    // The measuring box wraps at word gaps, so the width passes MaxWidth only when a single word
    // is wider. The height passes MaxHeight when the wrapped text is too tall. Either case turns
    // on that scroll bar and caps that side; otherwise 10 pixels of padding are added.
    const bool hBar = measured.width() > MaxWidth;
    const bool vBar = measured.height() > MaxHeight;
    const int clientWidth = hBar ? MaxWidth : measured.width() + 10;
    const int clientHeight = vBar ? MaxHeight : measured.height() + 10;
    setHorizontalScrollBarPolicy(hBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // A text too wide for the box scrolls sideways instead of wrapping.
    setLineWrapMode(hBar ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WordWrap);

    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int width = clientWidth + 2 * frameWidth() + (vBar ? bar : 0);
    const int height = clientHeight + 2 * frameWidth() + (hBar ? bar : 0);

    // A wider area widens the form to width + 10 and shifts each button by half the growth to keep
    // the row centred. For example, form 300 and area 400 give a shift of 55 and a form of 410.
    // Otherwise the area is stretched to the form width less 10.
    const int formWidth = form->width();
    if (width > formWidth - 10) {
        const int shift = (width + 10 - formWidth) / 2;
        for (QPushButton* pb : form->buttons())
            pb->move(pb->x() + shift, pb->y());
        form->setClientSize(width + 10, form->height());
        form->centerOnScreen(true, false);
    } else {
        width = formWidth - 10;
    }
    // The area is placed at the form's current bottom, below the client area, until btnDetailClick
    // grows the form to reveal it.
    setGeometry(5, form->height(), width, height);

    // The Cancel button shows and hides the details instead of closing.
    m_button = form->standardButton(TMsgDlgBtn::mbCancel);
    if (m_button) {
        // A modal result of 0 keeps TMessageForm::buttonClicked from closing the dialog. This
        // button is also the form's cancel button, so Escape toggles the details as well.
        form->setModalResultOf(m_button, 0);
        m_button->setText(QStringLiteral("Details..."));
        connect(m_button, &QPushButton::clicked, this, &TMMemo::btnDetailClick);
    }
}

void TMMemo::btnDetailClick()
{
    // The extra 5 pixels leave a gap below the buttons. Showing and hiding use the same step, so
    // the form returns to its former height.
    const int step = height() + 5;
    if (isHidden()) {
        show();
        m_form->setClientSize(m_form->width(), m_form->height() + step);
    } else {
        hide();
        m_form->setClientSize(m_form->width(), m_form->height() - step);
    }
}

bool TMMemo::CustomKeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_C && (e->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        QApplication::beep();
        WriteToClipBoard(GetFormText());
        return true;
    }
    return false;
}

void TMMemo::WriteToClipBoard(const QString& text)
{
    nvx::WriteToClipBoard(text);
}

QString TMMemo::GetFormText() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString lines;
    // A trailing line break leaves an empty last piece, which is dropped so no extra blank line is
    // written: "a\nb\n" yields "a\r\nb\r\n".
    QStringList parts = lineBreaksToLf(m_details).split('\n');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    for (const QString& line : parts)
        lines += line + crlf;
    QString captions;
    for (QPushButton* pb : m_form->buttons())
        captions += pb->text() + QStringLiteral("   ");
    captions.remove('&');
    const QString d = DividerLine();
    // The layout is that of TMessageForm::GetFormText, with the details lines inserted after the
    // message and a blank line on each side of them.
    return d + m_form->windowTitle() + crlf + d + m_form->message() + crlf + crlf + lines + crlf + d + captions + crlf
        + d;
}

TErrorDetailsForm::TErrorDetailsForm(const QString& text, const QString& details, QWidget* parent)
    : TMessageForm(text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, TMsgDlgBtn::mbOK, {}, parent)
{
    m_memo = new TMMemo(this, details);
    // Installed again here because the base constructor ran before the area existed.
    installKeyPreview();
}

QString TErrorDetailsForm::GetFormText() const
{
    return m_memo->GetFormText();
}

bool TErrorDetailsForm::previewKey(QKeyEvent* e)
{
    // Ctrl+C goes to the area, so the copied text includes the details.
    return m_memo->CustomKeyDown(e);
}

void ShowErrorDetailsWindow(const QString& text, const QString& details)
{
    // The request carries the dialog's caption, both texts and the button captions alongside the
    // dialog itself.
    TErrorDetailsForm dlg(text, details);
    DialogRequest req;
    req.kind = DialogRequest::Window;
    req.type = TMsgDlgType::mtError;
    req.caption = dlg.windowTitle();
    req.text = text;
    req.details = details;
    req.buttons = dlg.buttonCaptions();
    DialogService::execDialog(&dlg, req);
}

} // namespace nvx
