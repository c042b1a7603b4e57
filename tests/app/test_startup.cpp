// The program's run after the guard: title, main window, data module, event
// loop, and the shut-down order (data module first, settings written, then
// the window); a database that the data module refuses; the about box.
#include "app/about.h"
#include "app/blattwerkapp.h"
#include "apptestutil.h"
#include "buildinfo.h"
#include "data/nvxibdb.h"
#include "support/nvxbitbtn.h"
#include "support/settingsstore.h"
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

using namespace apptest;

namespace {

nvx::TApplication& application()
{
    return *static_cast<nvx::TApplication*>(QCoreApplication::instance());
}

// What the running program showed, looked at from inside its event loop.
struct Seen {
    bool window = false;
    QString title;
    QString status;
    bool connected = false;
    int rows = -1;
    bool maximised = false;
    bool windowAliveWhenDataModuleWent = false;
    QList<QSize> iconSizes;
};

// Runs the program; once its window is on screen (the data module may pump
// events while it creates the database, before the window is shown), looks
// at it and closes it.
int runAndClose(Seen& seen)
{
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&seen, &poll] {
        TfrmBlattwerkMain* w = frmBlattwerkMain();
        if (!w || !w->isVisible() || !w->isMaximized())
            return;
        poll.stop();
        seen.window = true;
        seen.title = w->windowTitle();
        seen.status = w->StatusText();
        seen.connected = dmMain && dmMain->Connected();
        seen.rows = w->Model()->rowCount();
        seen.maximised = w->isMaximized();
        seen.iconSizes = w->windowIcon().availableSizes();
        if (dmMain)
            QObject::connect(dmMain, &QObject::destroyed, [&seen] { seen.windowAliveWhenDataModuleWent = frmBlattwerkMain() != nullptr; });
        w->actClose->trigger();
    });
    poll.start();
    return RunBlattwerk(application());
}

} // namespace

TEST(Startup, FreshStartRunsAndShutsDownInOrder)
{
    ScriptedResponder responder;  // nothing may be asked
    Seen seen;
    EXPECT_EQ(runAndClose(seen), 0);
    EXPECT_TRUE(responder.asked().empty());
    EXPECT_TRUE(seen.window);
    EXPECT_EQ(seen.title, "NVX-Blattwerk");
    EXPECT_EQ(nvx::TApplication::Title(), "NVX-Blattwerk");
    EXPECT_TRUE(seen.connected);
    EXPECT_EQ(seen.status, " Datenbank: " + TdmMain::DefaultDatabaseName());
    EXPECT_EQ(seen.rows, 0);
    EXPECT_TRUE(seen.maximised);
    EXPECT_TRUE(seen.windowAliveWhenDataModuleWent);
    // the program icon, from the task bar's size up to the largest of the icon theme
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        EXPECT_TRUE(seen.iconSizes.contains(QSize(size, size))) << size;
    EXPECT_EQ(dmMain, nullptr);
    EXPECT_EQ(frmBlattwerkMain(), nullptr);

    // The settings were written at the end.
    nvx::TSettingsStore store(nvx::TSettingsStore::ReadOnly);
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(store.readString("Database").value_or(QString()), TdmMain::DefaultDatabaseName());
}

TEST(Startup, RefusedDatabaseIsReportedAndTheWindowOpensEmpty)
{
    // A Firebird database of another program's kind.
    const QString foreign = testenv::makeDir("fremd") + "/Fremd.fdb";
    const nvx::TBlattwerkSettings defaults;
    {
        fb::Database db;
        fb::ConnectParams params;
        params.user = defaults.DatabaseUser;
        params.password = defaults.DatabasePassword;
        db.create(foreign, params);
        fb::Transaction tr(&db);
        tr.start();
        db.executeImmediate(tr, "CREATE GENERATOR DATABASE_NUMBER");
        tr.commit();
        tr.start();
        db.executeImmediate(tr, "SET GENERATOR DATABASE_NUMBER TO 5");
        tr.commit();
        db.detach();
    }
    nvx::TBlattwerkSettings s;
    s.Database = foreign;
    nvx::WriteSettings(s);

    ScriptedResponder responder;
    responder.answer(nvx::mrOk);
    Seen seen;
    EXPECT_EQ(runAndClose(seen), 0);
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().caption, "NVX-Blattwerk");
    EXPECT_EQ(responder.last().type, nvx::TMsgDlgType::mtError);
    EXPECT_TRUE(seen.window);
    EXPECT_FALSE(seen.connected);
    EXPECT_EQ(seen.rows, 0);
    EXPECT_EQ(seen.status, " Datenbank: " + foreign);
}

TEST(Startup, RaiseMainWindowRestoresAMinimisedWindow)
{
    EXPECT_NO_FATAL_FAILURE(RaiseMainWindow());  // no window yet: nothing happens
    TfrmBlattwerkMain w;
    w.show();
    w.showMinimized();
    processEvents();
    ASSERT_TRUE(w.isMinimized());
    RaiseMainWindow();
    processEvents();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
}

TEST(AboutBox, ShowsDescriptionVersionBuildDateAndMaker)
{
    ScriptedResponder responder;
    QString description, version, date, company;
    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* about = qobject_cast<TfrmAbout*>(q.dialog);
        EXPECT_NE(about, nullptr);
        description = about->lblDescription->text();
        version = about->lblVersion->text();
        date = about->lblBuildDate->text();
        company = about->lblCompany->text();
        about->btnSchliessen->click();
        return answerOf(about->result());
    });
    TfrmBlattwerkMain w;
    w.actInfo->trigger();
    ASSERT_EQ(responder.asked().size(), 1u);
    EXPECT_EQ(responder.last().kind, nvx::DialogRequest::Window);
    EXPECT_EQ(description, QString::fromUtf8(BLW_DESCRIPTION));
    EXPECT_TRUE(version.contains(QString::fromUtf8(BLW_VERSION_STRING)));
    EXPECT_TRUE(date.contains(QString::fromUtf8(BLW_BUILD_DATE)));
    EXPECT_TRUE(company.contains(QString::fromUtf8(BLW_COMPANY)));
}
