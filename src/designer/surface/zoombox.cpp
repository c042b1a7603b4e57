/*
 * Ties the zoom combo box, the workspace's zoom and the scroll box's wheel together. Any change of
 * the box's text, typed or set, goes through Change into TFormularWorkspace::SetZoom. Apply, which
 * the wheel and the three keyboard commands use, writes "N%" into the box and then calls Change.
 * When the focus leaves the box, Exit writes the workspace's zoom back into it while its signals
 * are blocked.
 */
#include "designer/surface/zoombox.h"
#include "designer/surface/formularworkspace.h"
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

TZoomBox::TZoomBox(QComboBox* box, TFormularWorkspace* workspace, TFormularScrollBox* scrollBox)
    : QObject(box), m_box(box), m_workspace(workspace), m_scrollBox(scrollBox)
{
    m_box->setEditable(true);
    m_box->setInsertPolicy(QComboBox::NoInsert);
    for (int step : Steps())
        m_box->addItem(QStringLiteral("%1%").arg(step));
    m_box->setCurrentText(QStringLiteral("100%"));
    m_box->lineEdit()->installEventFilter(this);
    m_box->installEventFilter(this);
    // Applies each edit at once, also text in the middle of typing such as "1" on the way to
    // "150".
    connect(m_box, &QComboBox::editTextChanged, this, [this] { Change(); });
    // The scroll box asks this object about each wheel turn; a true result means the turn was
    // used.
    m_scrollBox->OnMouseWheel = [this](QWheelEvent* e) { return MouseWheel(e); };

    // Makes a shortcut action; zoom maps the workspace's current zoom to the one to apply.
    auto command = [this](const QString& caption, QList<QKeySequence> keys, auto zoom) {
        auto* a = new QAction(caption, this);
        a->setShortcuts(keys);
        connect(a, &QAction::triggered, this, [this, zoom] { Apply(zoom(m_workspace->Zoom())); });
        return a;
    };
    // Ctrl+= as well: where "+" needs Shift, the key is found without it.
    actZoomIn = command(QStringLiteral("&Vergrößern"),
                        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                        [](int zoom) { return NextStep(zoom, true); });
    actZoomOut = command(QStringLiteral("Ver&kleinern"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)},
                         [](int zoom) { return NextStep(zoom, false); });
    actZoom100 = command(QStringLiteral("&Originalgröße"), {QKeySequence(Qt::CTRL | Qt::Key_0)},
                         [](int) { return 100; });
}

const QList<int>& TZoomBox::Steps()
{
    static const QList<int> steps = {10, 25, 50, 75, 100, 150, 200, 400};
    return steps;
}

int TZoomBox::NextStep(int zoom, bool larger)
{
    const QList<int>& steps = Steps();
    if (larger) {
        for (int step : steps)
            if (step > zoom)
                return step;
    } else {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (*it < zoom)
                return *it;
    }
    // Examples: NextStep(100, true) is 150, NextStep(120, false) is 100, NextStep(400, true) stays
    // 400 and NextStep(10, false) stays 10.
    return zoom;
}

int TZoomBox::ZoomOfText(QString text)
{
    const int percent = text.indexOf(QLatin1Char('%'));
    if (percent >= 0)
        text.remove(percent, 1);
    bool ok = false;
    const int zoom = text.toInt(&ok);
    // "150%" gives 150; "abc", an empty text or "1%%" (only the first "%" is removed) give 100.
    return ok ? zoom : 100;
}

void TZoomBox::Change()
{
    m_workspace->SetZoom(ZoomOfText(m_box->currentText()));
}

void TZoomBox::Exit()
{
    // Blocking signals keeps the rewritten text from running Change again.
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
    // A wheel that turns only sideways uses its horizontal delta; the delta is subtracted, so
    // turning forward moves up or left.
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
        // Example: 990 goes to 1000 and then stops; 20 goes to 10 and then stops.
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
        // Printable characters and Backspace count as typing; keys whose text is empty or not
        // printable, such as the arrows, pass through.
        const bool character = !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\b'));
        if (character && !text.at(0).isDigit() && key->key() != Qt::Key_Backspace)
            return true;
    }
    // Focus leaving either the box or its line edit writes the zoom back, so text that could not
    // be read shows the zoom actually used.
    if ((watched == m_box || watched == m_box->lineEdit()) && event->type() == QEvent::FocusOut)
        Exit();
    return QObject::eventFilter(watched, event);
}
