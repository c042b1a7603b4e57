#pragma once
#include "blattwerkbasis.h"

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

protected:
    // Takes the main window's state or bounds (called by the constructor).
    void FormCreate();
    void changeEvent(QEvent* event) override;

private:
    QWidget* m_mainWindow;
    bool m_minimizing = false;
};
