/*
 * Sets up the application object with a German default locale, Qt's German texts and Qt's own
 * dialogs, and registers the widget dialog backend with the dialog service for as long as the
 * object lives. notify wraps every event delivery, so an exception that escapes a handler is
 * shown, and the event is then reported as unhandled.
 */
#include "application.h"
#include "support/exception.h"
#include "support/messages.h"
#include "widgetdialogs.h"
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace nvx {

namespace {

// Qt's German texts, from Qt's own translation folder; by file name, since
// a lookup by locale would follow LANGUAGE and LANG.
void installGermanQtTexts(QCoreApplication* app)
{
    // The translator is parented to the application, so a loaded one lives as long as the
    // application does; a failed load deletes it at once.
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
    m_dialogs = std::make_unique<TWidgetDialogs>();
    DialogService::setBackend(m_dialogs.get());
}

TApplication::~TApplication()
{
    // The backend is cleared only while it is still this object's, so a backend installed later by
    // other code is left in place.
    if (DialogService::backend() == m_dialogs.get())
        DialogService::setBackend(nullptr);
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
    // Reached only after a caught exception.
    return false;
}

} // namespace nvx
