#include "designer/surface/zoombox.h"
#include "designer/surface/formularworkspace.h"
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

TZoomBox::TZoomBox(QComboBox* box, TFormularWorkspace* workspace, TFormularScrollBox* scrollBox)
    : QObject(box), m_box(box), m_workspace(workspace), m_scrollBox(scrollBox)
{
    m_box->setEditable(true);
    m_box->setInsertPolicy(QComboBox::NoInsert);
    m_box->addItems({"10%", "25%", "50%", "75%", "100%", "150%", "200%", "400%"});
    m_box->setCurrentText(QStringLiteral("100%"));
    m_box->lineEdit()->installEventFilter(this);
    m_box->installEventFilter(this);
    connect(m_box, &QComboBox::editTextChanged, this, [this] { Change(); });
    m_scrollBox->OnMouseWheel = [this](QWheelEvent* e) { return MouseWheel(e); };
}

int TZoomBox::ZoomOfText(QString text)
{
    const int percent = text.indexOf(QLatin1Char('%'));
    if (percent >= 0)
        text.remove(percent, 1);
    bool ok = false;
    const int zoom = text.toInt(&ok);
    return ok ? zoom : 100;
}

void TZoomBox::Change()
{
    m_workspace->SetZoom(ZoomOfText(m_box->currentText()));
}

void TZoomBox::Exit()
{
    const QSignalBlocker block(m_box);
    m_box->setEditText(QStringLiteral("%1%").arg(m_workspace->Zoom()));
}

void TZoomBox::Apply(int zoom)
{
    m_box->setEditText(QStringLiteral("%1%").arg(zoom));
    Change();
}

bool TZoomBox::MouseWheel(QWheelEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (mods == Qt::NoModifier) {
        m_scrollBox->SetVertPosition(m_scrollBox->VertPosition() - delta);
        return true;
    }
    if (mods == Qt::ShiftModifier) {
        m_scrollBox->SetHorzPosition(m_scrollBox->HorzPosition() - delta);
        return true;
    }
    if (mods == Qt::ControlModifier) {
        const int zoom = m_workspace->Zoom();
        if (delta > 0 && zoom < 1000) {
            Apply(zoom + 10);
            return true;
        }
        if (delta < 0 && zoom > 10) {
            Apply(zoom - 10);
            return true;
        }
    }
    return false;
}

bool TZoomBox::eventFilter(QObject* watched, QEvent* event)
{
    // Typing: digits and Backspace only.
    if (watched == m_box->lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool character = !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\b'));
        if (character && !text.at(0).isDigit() && key->key() != Qt::Key_Backspace)
            return true;
    }
    if ((watched == m_box || watched == m_box->lineEdit()) && event->type() == QEvent::FocusOut)
        Exit();
    return QObject::eventFilter(watched, event);
}
