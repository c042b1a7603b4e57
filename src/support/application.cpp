/*
 * Sets up a German-speaking application object, shows exceptions that escape event handlers in the
 * error box, and keeps the application title used as that box's caption.
 */
#include "application.h"
#include "exception.h"
#include "messages.h"
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace nvx {

namespace {
// Stays empty until SetTitle is called; Title falls back to Qt's application name.
QString g_title;

// Qt's German texts, from Qt's own translation folder; by file name, since
// a lookup by locale would follow LANGUAGE and LANG.
void installGermanQtTexts(QCoreApplication* app)
{
    // The application parents the translator. A failed load deletes it, so no empty translator is
    // installed.
    auto* translator = new QTranslator(app);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    setAttribute(Qt::AA_DontUseNativeDialogs);
    installGermanQtTexts(this);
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
    // After the box is shown, the event counts as not handled and the event loop goes on.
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
    // Compares the last character's code. "Fehler" ends in r, which sorts above '.', and becomes
    // "Fehler."; "Fehler!" and "Fehler)" sort below and stay as they are; an empty message stays
    // empty.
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
