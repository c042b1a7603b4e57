#include "blattwerkapp.h"
#include "app/frmblattwerkmain.h"
#include "instanceguard.h"
#include "recovery.h"
#include "data/dmmain.h"
#include "data/fb/fb.h"
#include "updatelauncher.h"
#include "support/messages.h"
#include "support/processprotection.h"
#include "support/sharedengine.h"
#include "support/widgets/application.h"
#include "support/terminationsignals.h"
#include <QDir>
#include <QIcon>
#include <QTimer>
#include <memory>

void DispatchInstanceMessage(const QString& line)
{
    if (line == QLatin1String("raise"))
        RaiseMainWindow();
    else
        updatelauncher::HandleNoticeMessage(line);
}

void ServeInstanceMessages(TInstanceGuard& guard)
{
    guard.listen(&DispatchInstanceMessage);
    updatelauncher::SetNoticeSocket(guard.socketPath());
}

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
    mainWindow->StartUpdateTimer();

    // A signal to end during start-up (a question, the creation of the
    // database) ends the program here, in the same order as the close command.
    int rc = 0;
    if (!nvx::TerminationRequested()) {
        mainWindow->show();
        // What the last run could not store, once the window is up.
        QTimer::singleShot(0, mainWindow.get(), [window = mainWindow.get()] { OfferRecoveryFiles(window); });
        rc = app.exec();
    }

    dataModule.reset();
    mainWindow.reset();
    return rc;
}

int BlattwerkMain(int argc, char** argv)
{
    // The database password is held from the settings on to the end.
    nvx::ProtectProcessMemory();

    // Before the database client is used: blattwerk-export and other
    // sessions may use the embedded database while the program runs.
    const nvx::SharedEngine engine = nvx::UseSharedEmbeddedEngine();
    nvx::ReportSharedEngineProblem(engine);

    // Before the application object or any window exists: a second start
    // asks the running one to come to the front and ends, touching nothing.
    TInstanceGuard guard(TInstanceGuard::LockName(QString::fromLocal8Bit(argv[0])));
    if (!guard.acquire()) {
        guard.askFirstToRaise();
        return 0;
    }

    nvx::TApplication app(argc, argv);
    if (!engine.message.isEmpty())
        nvx::ShowInformation(engine.message);
    // Before the database client installs its own handlers, which then
    // chain to these; and the client must not stop the engine on a signal.
    nvx::InstallTerminationSignals();
    fb::KeepEngineOnSignals();
    ServeInstanceMessages(guard);
    return RunBlattwerk(app);
}
