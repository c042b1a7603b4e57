#include "toolstart.h"

#include "support/processprotection.h"
#include "support/sharedengine.h"

#include <QGuiApplication>
#include <QLocale>
#include <QTextStream>

namespace blw {

int RunTool(int argc, char** argv, TToolCommand command)
{
    // The database password is held from the settings on to the end.
    nvx::ProtectProcessMemory();
    // Shares an embedded database with the program while it runs.
    nvx::ReportSharedEngineProblem(nvx::UseSharedEmbeddedEngine());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QGuiApplication::setOrganizationName(QStringLiteral("NVX-Software"));
    QGuiApplication::setApplicationName(QStringLiteral("Blattwerk"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return command(QGuiApplication::arguments().mid(1), out, err);
}

} // namespace blw
