/*
 * A base window for the drop-down edit's pop-ups: a frameless dialog holding one bordered panel
 * that subclasses fill, placed under its target edit, and writing a result back into that edit. In
 * pop-up mode it cancels itself when it loses activation and is deleted on closing. The counter
 * m_showingError is shared by RunShowingErrors, changeEvent and closeEvent, and it keeps the
 * window open with its state while its own error box is shown.
 */
#include "popupform.h"
#include "application.h"
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace nvx {

TPopupForm::TPopupForm(QLineEdit* target, bool asPopup)
    : QDialog(target, asPopup ? Qt::Popup | Qt::FramelessWindowHint : Qt::Dialog | Qt::FramelessWindowHint),
      m_target(target), m_panel(new QFrame(this)), m_asPopup(asPopup)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    m_panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_panel->setLineWidth(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    // Only the pop-up deletes itself; a caller running the ordinary window modally keeps it and
    // owns it.
    if (asPopup)
        setAttribute(Qt::WA_DeleteOnClose);
}

QPoint TPopupForm::PopupPosition(QPoint lowerLeft, int editHeight, int popupHeight, int desktopBottom)
{
    QPoint p = lowerLeft;
    // Worked example: edit lower left at y 1000, edit height 21, pop-up height 187 and desktop
    // bottom 1080 give 1080 - 1000 - 187 < 0, so y becomes 1000 - 208 = 792 and the pop-up ends at
    // the edit's top.
    if (desktopBottom - p.y() - popupHeight < 0)
        p.ry() -= editHeight + popupHeight;
    return p;
}

void TPopupForm::Popup()
{
    // The size is fixed before the position is computed, because PopupPosition needs the final
    // height().
    adjustSize();
    QPoint lowerLeft(0, 0);
    int editHeight = 0;
    int desktopBottom = 0;
    if (m_target) {
        editHeight = m_target->height();
        lowerLeft = m_target->mapToGlobal(QPoint(0, editHeight));
        if (QScreen* s = m_target->screen())
            desktopBottom = s->virtualGeometry().top() + s->virtualGeometry().height();
    }
    move(PopupPosition(lowerLeft, editHeight, height(), desktopBottom));
    show();
    activateWindow();
}

void TPopupForm::Take(const QString& text)
{
    if (m_target) {
        m_target->setText(text);
        // Marked modified as if the user had typed, and fully selected so that the next keystroke
        // replaces it.
        m_target->setModified(true);
        m_target->selectAll();
    }
    done(QDialog::Accepted);
}

void TPopupForm::Cancel()
{
    done(QDialog::Rejected);
}

void TPopupForm::PadKeyPress(QKeyEvent* event, const QString& keys, const std::function<void(bool)>& enter,
                             const std::function<void(QChar)>& typed)
{
    // The keypad flag is ignored, so Enter on the number pad counts as plain.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enter(mods == Qt::NoModifier);
        return;
    case Qt::Key_Escape:
        if (mods == Qt::NoModifier)
            Cancel();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Only single-character key texts are checked; keys with longer or empty texts are ignored.
    if (text.size() == 1 && keys.contains(text[0]))
        typed(text[0]);
}

void TPopupForm::DeleteLastChar(QLineEdit* display)
{
    QString t = display->text();
    t.chop(1);
    display->setText(t);
}

void TPopupForm::RunShowingErrors(const std::function<void()>& f)
{
    // A counter rather than a flag, so nested runs keep it raised until the outermost one ends.
    ++m_showingError;
    const bool ok = HandleExceptions(f);
    --m_showingError;
    if (!ok && isVisible()) {
        raise();
        activateWindow();
    }
}

void TPopupForm::changeEvent(QEvent* event)
{
    // A pop-up that another window takes the activation from cancels itself,
    // unless that window is its own error box.
    // (Qt itself closes a pop-up window on a click outside it.)
    if (event->type() == QEvent::ActivationChange && m_asPopup && isVisible() && !isActiveWindow() && !m_showingError)
        Cancel();
    QDialog::changeEvent(event);
}

void TPopupForm::closeEvent(QCloseEvent* event)
{
    // Qt closes open pop-ups when a modal window appears; the error box of
    // the pop-up's own work must not take its state away.
    if (m_showingError) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace nvx
