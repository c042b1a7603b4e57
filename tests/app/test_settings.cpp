// The settings dialog: the connection string split into server and file
// and joined again, the file name made complete, OK reopening the database
// (the tree and the status line follow), Cancel changing nothing, and the
// settings file written at the end.
#include "app/frmsettings.h"
#include "apptestutil.h"
#include "support/widgets/editex.h"
#include "support/folders.h"
#include "support/widgets/nvxedit.h"
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QGroupBox>

using namespace apptest;
using namespace nvx;

TEST(Settings, ConnectionStringSplitAndJoined)
{
    const struct {
        const char* connection;
        const char* server;
        const char* file;
    } cases[] = {
        {"/home/anna/.local/share/NVX-Software/Daten/Blattwerk.gdb", "",
         "/home/anna/.local/share/NVX-Software/Daten/Blattwerk.gdb"},
        {"C:\\Daten\\Blattwerk.gdb", "", "C:\\Daten\\Blattwerk.gdb"}, // a drive letter is no server
        {"x:/db/a.fdb", "", "x:/db/a.fdb"},
        {"db:/srv/a.fdb", "db", "/srv/a.fdb"},
        {"dbserver:/srv/a.fdb", "dbserver", "/srv/a.fdb"},
        {"127.0.0.1/3065:/srv/a:b.fdb", "127.0.0.1/3065", "/srv/a:b.fdb"}, // the first colon counts
        {":x", "", ":x"},
        {"", "", ""},
    };
    // For example "db:/srv/a.fdb" gives "db" and "/srv/a.fdb", and these two must join back to
    // "db:/srv/a.fdb". An empty server joins back to the bare file name.
    for (const auto& c : cases) {
        QString server, file;
        TfrmSettings::SplitConnectionString(c.connection, server, file);
        EXPECT_EQ(server, c.server) << c.connection;
        EXPECT_EQ(file, c.file) << c.connection;
        EXPECT_EQ(TfrmSettings::JoinConnectionString(server, file), c.connection);
    }
}

// Relative names are resolved against GetDataFolder(), never against the working folder. Because
// data is joined without a separator, it already ends with one. ".fdb" is added only when the last
// path component has no extension: "/srv/db.alt/Kunden" gets it despite the dot in the folder
// name, while "Kunden.dat" keeps its own extension. An empty name stays empty.
TEST(Settings, FileNameNormalised)
{
    const QString data = GetDataFolder();
    const struct {
        QString typed;
        QString result;
    } cases[] = {
        {"", ""},
        {"x", data + "x.fdb"},
        {"Kunden.gdb", data + "Kunden.gdb"},
        {"Kunden.dat", data + "Kunden.dat"},
        {"/srv/db/Kunden", "/srv/db/Kunden.fdb"},
        {"/srv/db.alt/Kunden", "/srv/db.alt/Kunden.fdb"},
        {"/srv/db/Kunden.fdb", "/srv/db/Kunden.fdb"},
        // nothing depends on the folder the program was started from
        {"unter/Kunden.fdb", data + "unter/Kunden.fdb"},
        {"../Daten/Kunden", data + "Kunden.fdb"},
        {"~/Kunden.fdb", QDir::homePath() + "/Kunden.fdb"},
        {"~/Ablage/Kunden", QDir::homePath() + "/Ablage/Kunden.fdb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmSettings::NormaliseFileName(c.typed), c.result) << c.typed.toStdString();

    // A file on a server is the server's: no home folder of this computer.
    EXPECT_EQ(TfrmSettings::NormaliseFileName("~/Kunden.fdb", true), "~/Kunden.fdb");
    // On a server "~" is not expanded, but the missing extension is still added.
    EXPECT_EQ(TfrmSettings::NormaliseFileName("/srv/db/Kunden", true), "/srv/db/Kunden.fdb");
}

namespace {

// Every test here opens the dialog through the main window's action, so the dialog is reached the
// same way a user reaches it.
class SettingsDialog : public ProgramFixture {
protected:
    // Runs "Einstellungen..." and lets act work the dialog before it ends with button.
    void runSettings(std::function<void(TfrmSettings&)> act, bool ok)
    {
        // The handler runs while the dialog is modal, so act works the live dialog before the
        // button is clicked. act and ok are captured by value, so the handler holds its own
        // copies.
        responder.answerWith([act, ok](const DialogRequest& q) {
            auto* dlg = qobject_cast<TfrmSettings*>(q.dialog);
            // When the request is not the settings dialog, the test fails and the request is
            // answered with 0 instead of crashing on a null pointer.
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return answerOf(0);
            EXPECT_EQ(q.caption, "Einstellungen bearbeiten");
            act(*dlg);
            // The answer is the dialog's own result after the click. A refused OK therefore comes
            // back as 0 rather than as an accepted dialog.
            QTest::mouseClick(ok ? static_cast<QWidget*>(dlg->btnUbernehmen) : dlg->btnAbbrechen, Qt::LeftButton);
            return answerOf(dlg->result());
        });
        // processEvents lets the reopen and the tree reload that follow the dialog finish before
        // the checks run.
        window->actSettings->trigger();
        processEvents();
    }
};

} // namespace

// EnterAsTab and the raster are set before the dialog opens, so the dialog must take its values
// from the data module. The 80 and the unchecked boxes are the fixture's defaults. The dialog is
// left with Cancel, so nothing is written.
TEST_F(SettingsDialog, ShowsTheCurrentValues)
{
    dataModule->EnterAsTab = true;
    dataModule->DesignerRaster = 5;
    runSettings(
        [&](TfrmSettings& d) {
            EXPECT_EQ(d.edtServer->text(), "");
            EXPECT_EQ(d.edtFile->text(), dataModule->DatabaseName());
            EXPECT_TRUE(d.cbxEnterAsTab->isChecked());
            EXPECT_FALSE(d.cbxShowFillOutTable->isChecked());
            EXPECT_FALSE(d.cbxCheckForUpdate->isChecked());
            EXPECT_EQ(d.edtSnap->text(), "5");
            EXPECT_EQ(d.edtCompression->text(), "80");
            EXPECT_EQ(d.edtSnap->Max(), 100);
            EXPECT_EQ(d.edtCompression->Max(), 100);
            EXPECT_EQ(d.grbxDatabase->title(), " Datenbank ");
        },
        false);
}

// The bare name "Neu" becomes the data folder plus "Neu.fdb". The mrYes queued inside act answers
// the "create it?" question that comes after OK. The two requests are the dialog itself and that
// question. The new database is empty, so the tree is empty. Switching back to old brings back
// both the group and the status line.
TEST_F(SettingsDialog, NewFileIsCreatedAndTheWayBack)
{
    const QString old = dataModule->DatabaseName();
    addGruppe("Steuern");
    window->LoadTree();
    ASSERT_EQ(treeLines(*window), QStringList({"Steuern"}));

    const QString fresh = GetDataFolder() + "Neu.fdb";
    QFile::remove(fresh);
    runSettings(
        [&](TfrmSettings& d) {
            d.edtFile->setText("Neu"); // a bare name goes into the data folder
            responder.answer(mrYes); // create it
        },
        true);
    EXPECT_EQ(responder.asked().size(), 2u);
    EXPECT_EQ(responder.last().text,
              QString::fromUtf8("Die Datenbank \"%1\" wurde nicht gefunden.\rJetzt erstellen?").arg(fresh));
    EXPECT_TRUE(dataModule->Connected());
    EXPECT_EQ(dataModule->DatabaseName(), fresh);
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_TRUE(treeLines(*window).isEmpty());
    EXPECT_EQ(window->StatusText(), " Datenbank: " + fresh);

    runSettings([&](TfrmSettings& d) { d.edtFile->setText(old); }, true);
    EXPECT_EQ(dataModule->DatabaseName(), old);
    EXPECT_EQ(treeLines(*window), QStringList({"Steuern"}));
    EXPECT_EQ(window->StatusText(), " Datenbank: " + old);
}

// "Nachher" is stored after LoadTree has run. It can only show up if OK reopens the database and
// reloads the tree even when nothing changed. Both groups are then listed, in the order shown.
TEST_F(SettingsDialog, OkWithoutChangeStillReopensAndReloads)
{
    addGruppe("Vorher");
    window->LoadTree();
    addGruppe("Nachher"); // stored behind the tree's back
    runSettings([](TfrmSettings&) {}, true);
    EXPECT_TRUE(dataModule->Connected());
    EXPECT_EQ(treeLines(*window), QStringList({"Nachher", "Vorher"}));
}

// Answering No leaves the program disconnected. The new name is still kept as the database name
// and shown in the status line, and no file is created.
TEST_F(SettingsDialog, MissingDatabaseRefusedLeavesAnEmptyTree)
{
    const QString missing = GetDataFolder() + "Fehlt.fdb";
    QFile::remove(missing);
    runSettings(
        [&](TfrmSettings& d) {
            d.edtFile->setText(missing);
            responder.answer(mrNo);
        },
        true);
    EXPECT_FALSE(dataModule->Connected());
    EXPECT_EQ(dataModule->DatabaseName(), missing);
    EXPECT_TRUE(treeLines(*window).isEmpty());
    EXPECT_EQ(window->StatusText(), " Datenbank: " + missing);
    EXPECT_FALSE(QFile::exists(missing));
}

// The only request is the dialog itself. Every value typed into it is dropped, and 8 and 80 are
// the fixture's defaults.
TEST_F(SettingsDialog, CancelChangesNothing)
{
    const QString old = dataModule->DatabaseName();
    runSettings(
        [](TfrmSettings& d) {
            d.edtServer->setText("dbserver");
            d.edtFile->setText("/srv/anders.fdb");
            d.cbxEnterAsTab->setChecked(true);
            d.cbxShowFillOutTable->setChecked(true);
            d.cbxCheckForUpdate->setChecked(true);
            d.edtSnap->setZahl(3);
            d.edtCompression->setZahl(50);
        },
        false);
    EXPECT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(dataModule->DatabaseName(), old);
    EXPECT_TRUE(dataModule->Connected());
    EXPECT_FALSE(dataModule->EnterAsTab);
    EXPECT_FALSE(dataModule->ShowFillOutTable);
    EXPECT_FALSE(dataModule->CheckForUpdates);
    EXPECT_EQ(dataModule->DesignerRaster, 8);
    EXPECT_EQ(dataModule->DesignerImageCompression, 80);
}

// Resetting dataModule ends it, and that is when the settings file is written. Only after that
// does the read-only store see the values. ShowFillOutTable was not touched and stays false.
TEST_F(SettingsDialog, ValuesReachTheSettingsFileAtTheEnd)
{
    const QString db = dataModule->DatabaseName();
    runSettings(
        [](TfrmSettings& d) {
            d.cbxEnterAsTab->setChecked(true);
            d.cbxCheckForUpdate->setChecked(true);
            d.edtSnap->setZahl(4);
            d.edtCompression->setZahl(55);
        },
        true);
    EXPECT_TRUE(dataModule->EnterAsTab);
    EXPECT_EQ(dataModule->DesignerRaster, 4);
    dataModule.reset();

    TSettingsStore store(TSettingsStore::ReadOnly);
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(store.readString("Database"), db);
    EXPECT_EQ(store.readBool("EnterAsTab"), true);
    EXPECT_EQ(store.readBool("ShowFillOutTable"), false);
    EXPECT_EQ(store.readBool("CheckForUpdates"), true);
    EXPECT_EQ(store.readInteger("DesignerRaster"), 4);
    EXPECT_EQ(store.readInteger("DesignerImageCompression"), 55);
}

// The file chosen with answerFile is queued before the click that opens the chooser. The chooser
// proposes the current database and also accepts a name that does not exist yet. The server button
// shows only a message, answered with OK, and leaves the field as it was.
TEST_F(SettingsDialog, FileAndServerButtons)
{
    runSettings(
        [&](TfrmSettings& d) {
            responder.answerFile("/srv/gewaehlt.gdb");
            QTest::mouseClick(d.edtFile->EditButton(), Qt::LeftButton);
            EXPECT_EQ(d.edtFile->text(), "/srv/gewaehlt.gdb");
            const DialogRequest& file = responder.last();
            EXPECT_EQ(file.kind, DialogRequest::OpenOrNewFile); // a new name is taken as well
            EXPECT_EQ(file.caption, "Datenbank einstellen");
            EXPECT_EQ(file.proposedFile, dataModule->DatabaseName());

            d.edtServer->setText("vorher");
            responder.answer(mrOk);
            QTest::mouseClick(d.edtServer->EditButton(), Qt::LeftButton);
            EXPECT_EQ(responder.last().text, QString::fromUtf8("Computerauswahldialog wird nicht unterstützt."));
            EXPECT_EQ(d.edtServer->text(), "vorher");
        },
        false);
}

// The file button takes the name of a file that does not exist yet: the
// database is created there when the dialog closes.
TEST_F(SettingsDialog, NewFileChosenWithTheFileButtonIsCreated)
{
    // A new folder makes sure the file does not exist yet. The three requests are the dialog, the
    // file chooser and the "create it?" question.
    const QString fresh = testenv::makeDir("gewaehlt") + "/Neu.fdb";
    runSettings(
        [&](TfrmSettings& d) {
            responder.answerFile(fresh);
            QTest::mouseClick(d.edtFile->EditButton(), Qt::LeftButton);
            EXPECT_EQ(d.edtFile->text(), fresh);
            responder.answer(mrYes); // create it
        },
        true);
    ASSERT_EQ(responder.asked().size(), 3u);
    EXPECT_EQ(responder.last().text,
              QString::fromUtf8("Die Datenbank \"%1\" wurde nicht gefunden.\rJetzt erstellen?").arg(fresh));
    EXPECT_TRUE(dataModule->Connected());
    EXPECT_EQ(dataModule->DatabaseName(), fresh);
    EXPECT_TRUE(QFile::exists(fresh));
}

// An empty file name is refused with a message; the dialog stays open and
// the database stays as it was.
TEST_F(SettingsDialog, EmptyFileNameIsRefused)
{
    // The file name "  " counts as empty whether or not a server is given. Each OK click shows an
    // error, answered with mrOk, and the result stays 0. That makes three requests: the dialog and
    // the two errors.
    const QString old = dataModule->DatabaseName();
    bool stayedOpen = false;
    responder.answerWith([&](const DialogRequest& q) {
        auto* d = qobject_cast<TfrmSettings*>(q.dialog);
        if (!d)
            return answerOf(0);
        for (const QString& server : {QString(), QStringLiteral("dbserver")}) {
            d->edtServer->setText(server);
            d->edtFile->setText("  ");
            responder.answer(mrOk);
            QTest::mouseClick(d->btnUbernehmen, Qt::LeftButton);
            EXPECT_EQ(responder.last().type, TMsgDlgType::mtError);
            EXPECT_EQ(responder.last().text, QString::fromUtf8("Bitte geben Sie den Dateinamen der Datenbank an."));
            // stayedOpen keeps the result of the last of the two attempts only.
            stayedOpen = d->result() == 0;
        }
        QTest::mouseClick(d->btnAbbrechen, Qt::LeftButton);
        return answerOf(d->result());
    });
    window->actSettings->trigger();
    processEvents();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(responder.asked().size(), 3u);
    EXPECT_EQ(dataModule->DatabaseName(), old);
    EXPECT_TRUE(dataModule->Connected());
}

// The two numbers are typed (digits only) and checked against 0..100: on
// leaving the field, and when Enter takes the default button while the
// field still has the focus; a refused number keeps the dialog open.
TEST_F(SettingsDialog, NumbersAreTypedAndCheckedAgainstTheirRange)
{
    const QString rangeMessage = QString::fromUtf8("Der eingegebene Wert liegt nicht im vorbestimmten Werteberech. "
                                                   "Geben Sie einen Wert im Bereich von 0 bis 100 ein.");
    bool stayedOpen = false;
    runSettings(
        [&](TfrmSettings& d) {
            // Tab, focus and the default button behave as they do for a user only in a shown,
            // active window, so the test waits until the dialog is active.
            d.show();
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d; }));
            // Leaving the field with a number out of range keeps the focus there.
            d.edtSnap->setFocus();
            d.edtSnap->selectAll();
            // Only digits are taken, so the "x" is dropped and "1x50" becomes "150", which is out
            // of range.
            QTest::keyClicks(d.edtSnap, "1x50");
            EXPECT_EQ(d.edtSnap->text(), "150");
            responder.answer(mrOk);
            // Tab out of the field brings up the range message, the second request after the
            // dialog, and the focus stays in the field.
            QTest::keyClick(d.edtSnap, Qt::Key_Tab);
            ASSERT_EQ(responder.asked().size(), 2u);
            EXPECT_EQ(responder.last().text, rangeMessage);
            EXPECT_TRUE(d.edtSnap->hasFocus());

            // Enter on the default button checks it as well.
            d.edtSnap->selectAll();
            // "6" replaces the refused 150 and lies inside the range.
            QTest::keyClicks(d.edtSnap, "6");
            d.edtCompression->setFocus();
            d.edtCompression->selectAll();
            QTest::keyClicks(d.edtCompression, "101");
            responder.answer(mrOk);
            // Return takes the default button, but 101 is checked first. The message comes up and
            // the dialog stays open with result 0.
            QTest::keyClick(d.edtCompression, Qt::Key_Return);
            ASSERT_EQ(responder.asked().size(), 3u);
            EXPECT_EQ(responder.last().text, rangeMessage);
            stayedOpen = d.isVisible() && d.result() == 0;
            EXPECT_TRUE(d.edtCompression->hasFocus());

            d.edtCompression->selectAll();
            // 100 is the inclusive upper bound, so no new message is shown and the count stays at
            // 3. The final OK stores 6 and 100.
            QTest::keyClicks(d.edtCompression, "100");
        },
        true);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(responder.asked().size(), 3u);
    EXPECT_EQ(dataModule->DesignerRaster, 6);
    EXPECT_EQ(dataModule->DesignerImageCompression, 100);
}
