#pragma once
#include <QApplication>
#include <exception>

namespace nvx {

// The application object: catches exceptions that escape an event handler
// and shows them in the default error box, after which the program goes on.
// The program speaks German whatever the session's language variables say:
// the application object makes German the default locale, loads Qt's own
// German texts (file, print and font dialogs, standard buttons, context
// menus of edits) and keeps to Qt's own dialogs, which speak them, rather
// than the desktop's, which follow the session's language.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The application title ("NVX-Blattwerk" once set by start-up).
    static QString Title();
    static void SetTitle(const QString& title);
};

// The default error box: error icon, the application title as caption, the
// message with a "." appended when its last character sorts after ".".
void ShowException(const std::exception& e);
void ShowExceptionMessage(const QString& message);
QString DefaultErrorText(const QString& message);

// Runs f and reports an exception in the default error box; returns whether
// f finished without one.
template <typename F>
bool HandleExceptions(F&& f)
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}

} // namespace nvx
