// The settings dialog pointing the program at a database on the private
// Firebird server: server and file are joined, the new database is created
// after the question, and the tree and status line show it.
#include "app/frmblattwerkmain.h"
#include "app/frmsettings.h"
#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "fbtestserver.h"
#include "scriptedresponder.h"
#include "support/widgets/application.h"
#include "support/widgets/editex.h"
#include "support/widgets/nvxbitbtn.h"
#include "support/settingsstore.h"
#include "testenv.h"
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(SettingsServer, DatabaseOnTheServerChosenThroughTheDialog)
{
    BLW_REQUIRE_FBSERVER(srv);
    nvx::TBlattwerkSettings s;
    s.Database = testenv::makeDir("lokal") + "/Blattwerk.gdb";
    s.DatabaseUser = srv.user;
    s.DatabasePassword = srv.password;
    nvx::WriteSettings(s);

    ScriptedResponder responder;
    responder.answer(nvx::mrYes); // the local start database is created
    TfrmBlattwerkMain window;
    TdmMain dm;
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dm.Connected());

    const QString file = testenv::makeDir("server") + "/Kunden";
    QString server, rest;
    TfrmSettings::SplitConnectionString(srv.connectionString(file), server, rest);
    ASSERT_FALSE(server.isEmpty());
    responder.answerWith([&](const nvx::DialogRequest& q) {
        auto* d = qobject_cast<TfrmSettings*>(q.dialog);
        d->edtServer->setText(server);
        d->edtFile->setText(rest);
        QTest::mouseClick(d->btnUbernehmen, Qt::LeftButton);
        return nvx::DialogAnswer{d->result(), {}, {}};
    });
    responder.answer(nvx::mrYes); // create it on the server
    window.actSettings->trigger();
    QCoreApplication::processEvents();

    const QString expected = server + ":" + file + ".fdb";
    EXPECT_EQ(responder.last().text,
              QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.\rJetzt erstellen?").arg(expected));
    ASSERT_TRUE(dm.Connected());
    EXPECT_EQ(dm.DatabaseName(), expected);
    EXPECT_EQ(window.StatusText(), " Datenbank: " + expected);

    TBLWGruppe g;
    g.SetBezeichnung("Auf dem Server");
    g.SetProgrammID(9);
    g.Save();
    window.LoadTree();
    EXPECT_EQ(window.Model()->rowCount({}), 1);
}
