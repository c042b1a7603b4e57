/*
 * A task dialog made of a collection of own buttons and the standard message dialog buttons. The
 * collection owns its items, and at most one item is the default; the collection stores that item
 * as a pointer. CreateDialog copies the items, the text and the settings into a TMessageForm, and
 * Execute runs that form through DialogService.
 */
#include "taskdialog.h"
#include "support/exception.h"
#include <QPushButton>

namespace nvx {

TnvxTaskDialogButtonItem::TnvxTaskDialogButtonItem(TnvxTaskDialogButtons* collection, int index)
    : m_collection(collection), m_caption(QStringLiteral("Button%1").arg(index + 1)), m_modalResult(100 + index)
{ }

void TnvxTaskDialogButtonItem::SetCaption(const QString& caption)
{
    if (caption.isEmpty())
        throw Exception(QStringLiteral("Titel darf nicht leer sein"));
    m_caption = caption;
}

bool TnvxTaskDialogButtonItem::Default() const
{
    // The default is held by the collection, so making another item the default unsets this one.
    return m_collection && m_collection->DefaultButton() == this;
}

void TnvxTaskDialogButtonItem::SetDefault(bool value)
{
    if (!m_collection)
        return;
    if (value)
        m_collection->SetDefaultButton(this);
    else if (Default())
        m_collection->SetDefaultButton(nullptr);
}

int TnvxTaskDialogButtonItem::Index() const
{
    return m_collection ? m_collection->IndexOf(this) : -1;
}

TnvxTaskDialogButtonItem* TnvxTaskDialogButtons::Add()
{
    // Count() is read before the push, so it is the new item's position.
    m_items.push_back(std::make_unique<TnvxTaskDialogButtonItem>(this, Count()));
    return m_items.back().get();
}

int TnvxTaskDialogButtons::IndexOf(const TnvxTaskDialogButtonItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == item)
            return i;
    return -1;
}

void TnvxTaskDialogButtons::Delete(int index)
{
    // The default pointer is cleared before the erase destroys the item it points to.
    if (m_items.at(index).get() == m_default)
        m_default = nullptr;
    m_items.erase(m_items.begin() + index);
}

void TnvxTaskDialogButtons::Clear()
{
    m_default = nullptr;
    m_items.clear();
}

TnvxTaskDialog::TnvxTaskDialog(QObject* owner) : QObject(owner) { }

TMessageForm* TnvxTaskDialog::CreateDialog(QWidget* parent) const
{
    QList<TMessageOwnButton> own;
    for (int i = 0; i < m_buttons.Count(); ++i) {
        const TnvxTaskDialogButtonItem* item = m_buttons.Items(i);
        // The own buttons go to the form in collection order.
        own << TMessageOwnButton{item->Caption(), item->ModalResult(), item->Default(), item->ElevationRequired()};
    }
    // The message lines are joined with CR LF into one text.
    auto* form = new TMessageForm(m_text.join(QStringLiteral("\r\n")), m_mainIcon, m_commonButtons, m_defaultButton,
                                  own, parent);
    if (!m_caption.isEmpty())
        form->setWindowTitle(m_caption);
    form->setHelpContext(m_helpContext);
    connect(form, &TMessageForm::helpRequested, this, &TnvxTaskDialog::helpRequested);
    return form;
}

int TnvxTaskDialog::Execute()
{
    // The form is deleted when Execute returns. The request reads the title back from the form, so
    // an empty Caption yields the form's own default title.
    std::unique_ptr<TMessageForm> form(CreateDialog());
    DialogRequest req;
    req.kind = DialogRequest::Window;
    req.type = m_mainIcon;
    req.caption = form->windowTitle();
    req.text = form->message();
    req.buttons = form->buttonCaptions();
    return DialogService::execDialog(form.get(), req);
}

} // namespace nvx
