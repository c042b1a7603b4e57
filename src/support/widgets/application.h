#pragma once
#include "support/messages.h"
#include <QApplication>
#include <memory>

namespace nvx {

// The application object: installs the windows of the dialog service,
// catches exceptions that escape an event handler and shows them in the
// default error box, after which the program goes on.
// The program speaks German whatever the session's language variables say:
// the application object makes German the default locale, loads Qt's own
// German texts (file, print and font dialogs, standard buttons, context
// menus of edits) and keeps to Qt's own dialogs, which speak them, rather
// than the desktop's, which follow the session's language.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;
    bool notify(QObject* receiver, QEvent* event) override;

    // The application title ("NVX-Blattwerk" once set by start-up).
    static QString Title() { return ApplicationTitle(); }
    static void SetTitle(const QString& title) { SetApplicationTitle(title); }

private:
    std::unique_ptr<DialogBackend> m_dialogs;
};

} // namespace nvx
