#include "application.h"
#include "exception.h"
#include "messages.h"

namespace nvx {

namespace {
QString g_title;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowExceptionMessage(QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

QString TApplication::Title()
{
    if (g_title.isEmpty())
        return QApplication::applicationName();
    return g_title;
}

void TApplication::SetTitle(const QString& title)
{
    g_title = title;
}

QString DefaultErrorText(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar('.'))
        return message + '.';
    return message;
}

void ShowExceptionMessage(const QString& message)
{
    ShowErrorCaption(TApplication::Title(), DefaultErrorText(message));
}

void ShowException(const std::exception& e)
{
    ShowExceptionMessage(ExceptionMessage(e));
}

} // namespace nvx
