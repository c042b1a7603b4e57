// Start-up: the single-instance guard first, then the application.
#include "app/instanceguard.h"
#include "support/application.h"
#include <QMainWindow>

int main(int argc, char** argv)
{
    TInstanceGuard guard(TInstanceGuard::LockName(QString::fromLocal8Bit(argv[0])));
    if (!guard.acquire()) {
        guard.askFirstToRaise();
        return 0;
    }

    nvx::TApplication app(argc, argv);
    nvx::TApplication::SetTitle(QStringLiteral("NVX-Blattwerk"));
    QMainWindow window;
    window.setWindowTitle(nvx::TApplication::Title());
    guard.listen([&window] {
        if (window.isMinimized())
            window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.resize(800, 600);
    window.show();
    return app.exec();
}
