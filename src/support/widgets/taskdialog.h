#pragma once
#include "messagedialog.h"
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

namespace nvx {

class TnvxTaskDialogButtons;

// One own button of a task dialog.
class TnvxTaskDialogButtonItem {
public:
    // A new item is named "Button%d" by its position counted from 1 and
    // closes the dialog with 100 + its position counted from 0.
    TnvxTaskDialogButtonItem(TnvxTaskDialogButtons* collection, int index);

    QString Caption() const { return m_caption; }
    // "Titel darf nicht leer sein" for an empty caption.
    void SetCaption(const QString& caption);
    // At most one item of a collection is the default.
    bool Default() const;
    void SetDefault(bool value);
    bool ElevationRequired() const { return m_elevationRequired; }
    void SetElevationRequired(bool value) { m_elevationRequired = value; }
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int value) { m_modalResult = value; }

    int Index() const;
    QString GetDisplayName() const { return m_caption; }
    TnvxTaskDialogButtons* Collection() const { return m_collection; }

private:
    TnvxTaskDialogButtons* m_collection;
    QString m_caption;
    bool m_elevationRequired = false;
    int m_modalResult = 0;
};

// The own buttons of a task dialog, in the order shown.
class TnvxTaskDialogButtons {
public:
    TnvxTaskDialogButtons() = default;
    TnvxTaskDialogButtons(const TnvxTaskDialogButtons&) = delete;
    TnvxTaskDialogButtons& operator=(const TnvxTaskDialogButtons&) = delete;

    TnvxTaskDialogButtonItem* Add();
    int Count() const { return int(m_items.size()); }
    TnvxTaskDialogButtonItem* Items(int index) const { return m_items.at(index).get(); }
    int IndexOf(const TnvxTaskDialogButtonItem* item) const;
    void Delete(int index);
    void Clear();

    TnvxTaskDialogButtonItem* DefaultButton() const { return m_default; }
    void SetDefaultButton(TnvxTaskDialogButtonItem* item) { m_default = item; }

private:
    std::vector<std::unique_ptr<TnvxTaskDialogButtonItem>> m_items;
    TnvxTaskDialogButtonItem* m_default = nullptr;
};

// A message dialog with freely defined buttons before the standard ones;
// an own button can carry the shield of actions that need administrator
// rights. There is no system task dialog on this platform, so Execute
// shows the program's own message dialog.
class TnvxTaskDialog : public QObject {
    Q_OBJECT
public:
    explicit TnvxTaskDialog(QObject* owner = nullptr);

    TnvxTaskDialogButtons& Buttons() { return m_buttons; }
    const TnvxTaskDialogButtons& Buttons() const { return m_buttons; }
    // Window caption; empty: the standard caption of MainIcon (custom: the application title).
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }
    TMsgDlgButtons CommonButtons() const { return m_commonButtons; }
    void SetCommonButtons(TMsgDlgButtons buttons) { m_commonButtons = buttons; }
    TMsgDlgBtn DefaultButton() const { return m_defaultButton; }
    void SetDefaultButton(TMsgDlgBtn b) { m_defaultButton = b; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }
    TMsgDlgType MainIcon() const { return m_mainIcon; }
    void SetMainIcon(TMsgDlgType t) { m_mainIcon = t; }
    // The message, one entry per line.
    QStringList& Text() { return m_text; }
    const QStringList& Text() const { return m_text; }

    // Shows the dialog modally; the modal result of the button pressed
    // (an own button's ModalResult, a standard button's result).
    int Execute();

    // The dialog Execute shows (the caller owns it).
    TMessageForm* CreateDialog(QWidget* parent = nullptr) const;

signals:
    // The Help button was pressed.
    void helpRequested(int context);

private:
    TnvxTaskDialogButtons m_buttons;
    QString m_caption;
    TMsgDlgButtons m_commonButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
    TMsgDlgBtn m_defaultButton = TMsgDlgBtn::mbOK;
    int m_helpContext = 0;
    TMsgDlgType m_mainIcon = TMsgDlgType::mtInformation;
    QStringList m_text;
};

} // namespace nvx
