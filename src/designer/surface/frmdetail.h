#pragma once
#include "frmblattwerkbasis.h"
#include <functional>
#include <optional>

class QKeyEvent;
class TBLWBasis;

// The base of the large editing windows (designer and fill-in window). On
// creation it takes the main window's maximised or minimised state, or
// otherwise exactly its position and size. Minimising it minimises the
// whole application. Its title bar offers the system menu and the maximise
// button.
class TfrmDetail : public TfrmBlattwerkBasis {
    Q_OBJECT
public:
    explicit TfrmDetail(QWidget* owner = nullptr);

    // The program's main window: the owner's window when it is a main
    // window, otherwise the application's first visible main window.
    static QWidget* MainWindow(QWidget* owner = nullptr);
    // Minimises every visible top-level window of the application.
    static void MinimizeApplication();

    // The close check: true when the window may close. done() runs it; a
    // failure inside it is shown and keeps the window open with everything
    // the user made.
    virtual bool FormCloseQuery() { return true; }
    void done(int result) override;

    // Ctrl+Page Up and Ctrl+Page Down turn the pages round, on the press:
    // many users let go of Ctrl before the page key, and the release then
    // comes without Ctrl. For such a press the page to show out of count
    // pages (current itself for a held key or no pages); nothing for any
    // other key event.
    static std::optional<int> TurnedPage(const QKeyEvent* event, int current, int count);

protected:
    // False, after telling the user and moving the focus to nameEdit, for an
    // empty name (a name of blanks is a name).
    static bool CheckNameNotEmpty(const QString& name, QWidget* nameEdit);
    // The question before a window with changes closes: Yes stores them and
    // lets the window close only when the record holds no changes afterwards,
    // No lets it close without them, Cancel keeps it open. Unchanged: true.
    static bool AskStoreChanges(const TBLWBasis& record, const std::function<void()>& store);

    // Takes the main window's state and bounds (called by the constructor).
    void FormCreate();
    void changeEvent(QEvent* event) override;

private:
    QWidget* m_mainWindow;
    bool m_minimizing = false;
};
