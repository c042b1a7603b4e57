#include "blattwerkapp.h"
#include "blattwerkmain.h"
#include "data/dmmain.h"
#include "support/application.h"
#include <QDir>
#include <QIcon>
#include <memory>

namespace {

// The program icon in every size drawn; the desktop file of the same name
// lets the task bar match the window to its menu entry and icon.
void setProgramIcon()
{
    QIcon icon;
    for (const QString& file : QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("blattwerk-*.png")}))
        icon.addFile(QStringLiteral(":/icons/") + file);
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QStringLiteral("blattwerk"));
}

} // namespace

int RunBlattwerk(nvx::TApplication& app)
{
    nvx::TApplication::SetTitle(QStringLiteral("NVX-Blattwerk"));
    setProgramIcon();
    auto mainWindow = std::make_unique<TfrmBlattwerkMain>();

    // The data module reads the settings and opens or creates the database;
    // its questions and error boxes come before the main window is visible.
    // A failure is shown and the program goes on with an empty tree.
    std::unique_ptr<TdmMain> dataModule;
    nvx::HandleExceptions([&] { dataModule = std::make_unique<TdmMain>(); });

    mainWindow->show();
    const int rc = app.exec();

    dataModule.reset();
    mainWindow.reset();
    return rc;
}
