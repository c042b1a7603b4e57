// "Datensicherung..." and "Datensicherung zurückspielen..." of the main
// window with the real embedded engine: the file dialogs, the progress
// window, the switch to the restored database, and the failures after
// which the program goes on with the database it had.
#include "app/frmdatensicherung.h"
#include "data/datensicherung.h"
#include "apptestutil.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace apptest;
using namespace nvx;

namespace {

// Watches the progress window while the command runs (it feeds the event
// loop with every report line of the engine).
struct ProgressWatch {
    // The 1 ms interval lets the timer fire between the engine's report lines while the command
    // runs. The progress window is only sampled during those ticks.
    QTimer timer;
    bool shown = false;
    int lines = 0;
    QString caption;
    ProgressWatch()
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Every top-level widget is searched for a visible TfrmDatensicherung. Once the
            // command has ended and the window is hidden, further ticks change nothing.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TfrmDatensicherung*>(w); f && f->isVisible()) {
                    shown = true;
                    caption = f->windowTitle();
                    // The largest line count seen across all ticks is kept, so a later sample
                    // cannot lower it.
                    lines = std::max(lines, f->LineCount());
                }
        });
        timer.start();
    }
};

// The result is empty when the file cannot be opened, so a comparison with the expected bytes
// fails instead of the test stopping.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class Datensicherung : public ProgramFixture { };

TEST_F(Datensicherung, BackupThenRestoreSwitchesToTheNewDatabase)
{
    ASSERT_TRUE(dmMain->Connected());
    const QString old = dmMain->DatabaseName();
    addFormular(addGruppe("Gesichert"), "Antrag");
    const QString folder = testenv::makeDir("app-sicherung");
    const QString backup = folder + "/Sicherung.fbk";

    {
        ProgressWatch watch;
        // Answers are used in the order the dialogs come: the save-file dialog gets the backup
        // path, and the message that follows gets OK.
        responder.answerFile(backup).answer(mrOk);
        window->actBackup->trigger();
        EXPECT_TRUE(watch.shown);
        EXPECT_EQ(watch.caption, "Datensicherung");
        EXPECT_GT(watch.lines, 5);
    }
    // Exactly two requests: the save-file dialog, then the message naming the written file.
    ASSERT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(responder.asked()[0].kind, DialogRequest::SaveFile);
    EXPECT_EQ(responder.asked()[0].defaultSuffix, "fbk");
    EXPECT_TRUE(responder.asked()[0].proposedFile.endsWith(".fbk"));
    EXPECT_EQ(responder.asked()[1].text,
              QStringLiteral("Die Datenbank wurde in die Datei \"%1\" gesichert.").arg(backup));
    EXPECT_GT(QFileInfo(backup).size(), 0);

    // A change after the backup is not in the restored database.
    addGruppe("Danach");
    responder.clear();
    const QString restored = folder + "/Zurueck.fdb";
    {
        ProgressWatch watch;
        // Three answers: the open-file dialog picks the backup, the save-file dialog names the new
        // database, and OK closes the message.
        responder.answerFile(backup).answerFile(restored).answer(mrOk);
        window->actRestore->trigger();
        EXPECT_TRUE(watch.shown);
        EXPECT_EQ(watch.caption, QString::fromUtf8("Datensicherung zurückspielen"));
        EXPECT_GT(watch.lines, 5);
    }
    ASSERT_EQ(responder.asked().size(), 3u);
    EXPECT_EQ(responder.asked()[0].kind, DialogRequest::OpenFile);
    EXPECT_EQ(responder.asked()[1].kind, DialogRequest::SaveFile);
    EXPECT_TRUE(responder.asked()[2].text.contains(QString::fromUtf8("bleibt unverändert erhalten")));
    EXPECT_EQ(dmMain->DatabaseName(), restored);
    EXPECT_TRUE(dmMain->Connected());
    EXPECT_EQ(window->StatusText(), " Datenbank: " + restored);
    // Only "Gesichert" with its form shows. The missing "Danach" proves the tree was read from the
    // restored file.
    EXPECT_EQ(treeLines(*window), QStringList({"-Gesichert", "  Antrag"}));
    // Restoring left no extra files in the folder beside the backup and the new database.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"Sicherung.fbk", "Zurueck.fdb"}));

    // The old database stays with both groups.
    dmMain->OpenDatabase(old);
    EXPECT_EQ(countRows("BLW_GRUPPE"), 2);
}

TEST_F(Datensicherung, FailedRestoreKeepsTheConnection)
{
    ASSERT_TRUE(dmMain->Connected());
    const QString old = dmMain->DatabaseName();
    addGruppe("Bleibt");
    window->RefreshMain();
    const QStringList tree = treeLines(*window);
    const QString folder = testenv::makeDir("app-sicherung-fehler");
    const QString backup = folder + "/gut.fbk";
    BackupDatabase(old, dmMain->Credentials(), backup, {});
    const QString broken = folder + "/halb.fbk";
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the first half of the good backup is written, giving a cut-off backup file.
        f.write(readAll(backup).left(int(QFileInfo(backup).size() / 2)));
    }
    const QString existing = folder + "/vorhanden.fdb";
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("andere Daten");
    }

    const struct {
        QString backup;
        QString target;
        const char* reason;
    } cases[] = {
        {broken, folder + "/neu.fdb", "konnte nicht in die neue Datenbank"},
        {backup, existing, "gibt es schon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        responder.clear();
        // Each case queues the backup, the target and OK for the error message, so three requests
        // are expected.
        responder.answerFile(c.backup).answerFile(c.target).answer(mrOk);
        window->actRestore->trigger();
        ASSERT_EQ(responder.asked().size(), 3u);
        EXPECT_EQ(responder.last().type, TMsgDlgType::mtError);
        EXPECT_TRUE(responder.last().text.contains(QString::fromUtf8(c.reason))) << responder.last().text.toStdString();
        // After either failure the connection, status text and tree must still be those of the old
        // database.
        EXPECT_EQ(dmMain->DatabaseName(), old);
        EXPECT_TRUE(dmMain->Connected());
        EXPECT_EQ(window->StatusText(), " Datenbank: " + old);
        EXPECT_EQ(treeLines(*window), tree);
    }
    // The failed restore left no partial "neu.fdb", and the existing target still holds its own
    // bytes.
    EXPECT_FALSE(QFileInfo::exists(folder + "/neu.fdb"));
    EXPECT_EQ(readAll(existing), "andere Daten");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), QStringList({"gut.fbk", "halb.fbk", "vorhanden.fdb"}));

    // Cancelled dialogs change nothing.
    responder.clear();
    // An empty file answer cancels the file dialog, so each command asks only once and the two
    // commands make two requests in all.
    responder.answerFile({});
    window->actRestore->trigger();
    responder.answerFile({});
    window->actBackup->trigger();
    EXPECT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(dmMain->DatabaseName(), old);
}
