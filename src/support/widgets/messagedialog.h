#pragma once
#include "support/dialogservice.h"
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

class QLabel;
class QPushButton;
class QKeyEvent;

namespace nvx {

// A button of the program's own before the standard buttons of a message
// dialog (the task dialog's buttons).
struct TMessageOwnButton {
    QString caption;
    int modalResult = 0;
    bool isDefault = false;
    bool elevationRequired = false;
};

// The standard message dialog: icon, wrapped message and one centred row
// of buttons, laid out in dialog units of its font (a horizontal unit is a
// quarter, a vertical unit an eighth of the average letter width and
// height). Ctrl+C copies its text to the clipboard. Esc presses the cancel
// button (Cancel, else No, else OK); closing the window gives Cancel.
class TMessageForm : public QDialog {
    Q_OBJECT
public:
    // Dialog-unit measures of the layout.
    static constexpr int mcHorzMargin = 8;
    static constexpr int mcVertMargin = 8;
    static constexpr int mcHorzSpacing = 10;
    static constexpr int mcVertSpacing = 10;
    static constexpr int mcButtonWidth = 50;
    static constexpr int mcButtonHeight = 14;
    static constexpr int mcButtonSpacing = 4;

    // defaultButton: the standard button that becomes the default unless an
    // own button is marked so; without one, OK, else Yes, else Retry.
    TMessageForm(const QString& message, TMsgDlgType type, TMsgDlgButtons buttons,
                 std::optional<TMsgDlgBtn> defaultButton = std::nullopt,
                 const QList<TMessageOwnButton>& ownButtons = {}, QWidget* parent = nullptr);

    // The text Ctrl+C copies.
    virtual QString GetFormText() const;

    QString message() const { return m_message; }
    QLabel* messageLabel() const { return m_messageLabel; }
    QLabel* iconImage() const { return m_image; }
    // All buttons in their row order (own buttons first).
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    // The standard button of that kind, or null when not shown.
    QPushButton* standardButton(TMsgDlgBtn b) const;
    QPushButton* defaultPushButton() const { return m_default; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Captions of all buttons in row order, accelerators kept.
    QStringList buttonCaptions() const;

    // The modal result a button closes the dialog with; 0 keeps it open.
    int modalResultOf(QPushButton* button) const;
    void setModalResultOf(QPushButton* button, int result);

    // Help topic of the Help button.
    int helpContext() const { return m_helpContext; }
    void setHelpContext(int context) { m_helpContext = context; }

    // Measures of this dialog in pixels.
    int horzMargin() const { return m_horzMargin; }
    int vertMargin() const { return m_vertMargin; }
    int buttonHeight() const { return m_buttonHeight; }
    int standardButtonWidth() const { return m_buttonWidth; }

    // Changes the client size (the dialog is not resizable by the user).
    void setClientSize(int width, int height);
    void centerOnScreen(bool horizontally = true, bool vertically = true);

signals:
    // The Help button was pressed; the topic is helpContext().
    void helpRequested(int context);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;
    void showEvent(QShowEvent* e) override;
    // Keys seen before any control of the dialog; true when consumed.
    virtual bool previewKey(QKeyEvent* e);
    // Routes the keys of every control to previewKey (again after adding controls).
    void installKeyPreview();

private:
    QPushButton* addButton(const QString& caption, int modalResult, const QString& name);
    void buttonClicked();

    QString m_message;
    QLabel* m_messageLabel = nullptr;
    QLabel* m_image = nullptr;
    QList<QPushButton*> m_buttons;
    QList<std::pair<TMsgDlgBtn, QPushButton*>> m_standard;
    QPushButton* m_default = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_helpContext = 0;
    int m_horzMargin = 0;
    int m_vertMargin = 0;
    int m_buttonHeight = 0;
    int m_buttonWidth = 0;
};

// Average width and height of the letters A-Z and a-z in a font.
QPoint GetAveCharSize(const QFont& font);
// a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c);
// Size of the shield symbol on a button of that size: 16, 24 or 32.
int ShieldSize(int buttonWidth, int buttonHeight);
// The shield symbol of actions that need administrator rights.
QIcon ShieldIcon();
// The standard button names "Yes", "No", "OK", ...
QString ButtonName(TMsgDlgBtn b);
// The standard buttons in their fixed order.
const QList<TMsgDlgBtn>& AllMsgDlgButtons();
// 27 "-" and CR LF: the divider of the copied dialog text.
QString DividerLine();
// Puts plain text on the clipboard; "Zwischenablage kann nicht geöffnet
// werden" when that fails.
void WriteToClipBoard(const QString& text);

} // namespace nvx
