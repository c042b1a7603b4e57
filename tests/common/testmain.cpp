// Test main of every suite: a private HOME and XDG folders, the offscreen
// platform, German format settings, and a watchdog that fails a test which
// opens a modal window outside the dialog service instead of hanging on it.
#include "support/widgets/application.h"
#include "support/formatsettings.h"
#include "support/processend.h"
#include "support/sharedengine.h"
#include <QDir>
#include <QLocale>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string makeTempHome()
{
    char templ[] = "/tmp/blw-test-XXXXXX";
    const char* dir = mkdtemp(templ);
    if (!dir) {
        perror("mkdtemp");
        std::exit(2);
    }
    std::string root = dir;
    for (const char* sub : {"/config", "/data", "/cache", "/runtime", "/tmp"})
        QDir().mkpath(QString::fromStdString(root + sub));
    QFile::setPermissions(QString::fromStdString(root + "/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    // No session bus, so no secret store: a test never reaches the user's own.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/runtime/kein-bus").c_str(), 1);
    return root;
}

// Closes a modal window that nobody answers and fails the test. A window a
// test shows itself while it answers a question of the dialog service
// carries the property "blwShownByTheTest" and is left to that test.
class ModalWatchdog : public QObject {
public:
    ModalWatchdog()
    {
        m_timer.setInterval(200);
        connect(&m_timer, &QTimer::timeout, this, [] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && !w->property("blwShownByTheTest").toBool()) {
                ADD_FAILURE() << "a modal window was opened outside the dialog service: "
                              << w->metaObject()->className() << " \"" << w->windowTitle().toStdString() << "\"";
                w->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

} // namespace

int main(int argc, char** argv)
{
    const std::string home = makeTempHome();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("TZ", "Europe/Berlin", 1);
    // As the program does: embedded databases shared between processes.
    nvx::UseSharedEmbeddedEngine();
    ::testing::InitGoogleTest(&argc, argv);
    int rc;
    {
        nvx::TApplication app(argc, argv);
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        nvx::setFormatSettings(nvx::FormatSettings::German());
        ModalWatchdog watchdog;
        rc = RUN_ALL_TESTS();
    }
    QDir(QString::fromStdString(home)).removeRecursively();
    return nvx::EndProcess(rc);
}
