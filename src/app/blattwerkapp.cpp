#include "blattwerkapp.h"
#include "blattwerkmain.h"
#include "data/dmmain.h"
#include "support/application.h"
#include <memory>

int RunBlattwerk(nvx::TApplication& app)
{
    nvx::TApplication::SetTitle(QStringLiteral("NVX-Blattwerk"));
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
