// Start-up: the single-instance guard first, then the program.
#include "app/blattwerkapp.h"
#include "app/instanceguard.h"
#include "data/fb/fb.h"
#include "support/messages.h"
#include "support/processprotection.h"
#include "support/sharedengine.h"
#include "support/terminationsignals.h"
#include "support/widgets/application.h"

int main(int argc, char** argv)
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
