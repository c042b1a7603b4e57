#pragma once
#include <QDialog>
#include <QPointer>
#include <functional>

class QFrame;
class QKeyEvent;
class QLineEdit;

namespace nvx {

// Base of the small pop-ups of the drop-down edit (calculator, number pad,
// calendar): no frame of its own, one panel with a thin border, placed below
// the edit that opened it (above it when there is no room below), closed
// when the user takes a result, cancels, or clicks elsewhere.
class TPopupForm : public QDialog {
    Q_OBJECT
public:
    // asPopup: the usual way, as a pop-up that closes itself when the user
    // clicks elsewhere and is destroyed on closing. Otherwise an ordinary
    // frameless window that a caller may run modally.
    TPopupForm(QLineEdit* target, bool asPopup);

    QLineEdit* Target() const { return m_target; }
    QFrame* Panel() const { return m_panel; }

    // Places the pop-up at the target's lower left corner and shows it.
    void Popup();

    // The target takes text (modified, all selected) and the window closes with OK.
    void Take(const QString& text);
    // Closes with Cancel; the target stays as it was.
    void Cancel();

    // Where a pop-up of this height goes for an edit whose lower left corner
    // is at lowerLeft (screen) and whose height is editHeight: below it, or
    // above it when the desktop ends before the pop-up does.
    static QPoint PopupPosition(QPoint lowerLeft, int editHeight, int popupHeight, int desktopBottom);

protected:
    void changeEvent(QEvent* event) override;
    // The keys of the pads: Escape without modifier keys cancels, Enter
    // goes to enter (told whether modifier keys were held), a character of
    // keys goes to typed; every other key is ignored, Backspace included.
    void PadKeyPress(QKeyEvent* event, const QString& keys, const std::function<void(bool plain)>& enter,
                     const std::function<void(QChar)>& typed);
    // The "<-" of the pads.
    static void DeleteLastChar(QLineEdit* display);
    // Runs f; an exception goes to the default error box. That box takes
    // the activation from the pop-up, which stays open behind it with its
    // state all the same and is active again once the box is closed.
    void RunShowingErrors(const std::function<void()>& f);
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QLineEdit> m_target;
    QFrame* m_panel;
    bool m_asPopup;
    int m_showingError = 0;
};

} // namespace nvx
