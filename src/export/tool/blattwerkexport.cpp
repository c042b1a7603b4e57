// blattwerk-export: writes stored filled copies, or a form filled with the
// rows of a CSV file, to PDF files. No window, no single-instance lock.
#include "export/exportcommand.h"
#include "support/processprotection.h"
#include "support/sharedengine.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTextStream>

int main(int argc, char** argv)
{
    // The database password is held from the settings on to the end.
    nvx::ProtectProcessMemory();
    // Shares an embedded database with the program while it runs.
    nvx::ReportSharedEngineProblem(nvx::UseSharedEmbeddedEngine());
    // Fonts and PDF pages need a GUI application, but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QGuiApplication::setOrganizationName(QStringLiteral("NVX-Software"));
    QGuiApplication::setApplicationName(QStringLiteral("Blattwerk"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return blw::RunExportCommand(QGuiApplication::arguments().mid(1), out, err);
}
