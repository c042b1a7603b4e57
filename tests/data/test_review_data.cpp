// Faults found on review of the data layer, each with the case that shows it.

#include "data/dmmain.h"
#include "scriptedresponder.h"
#include "support/widgets/application.h"
#include "support/settingsstore.h"
#include "datatestutil.h"

using datatest::Probe;

namespace {

// A database that is refused at start-up (another kind) must not cost the
// user the settings stored after "Database": the module reads them all the
// same, so that the end of the run writes them back unchanged.
TEST(DataReview, RefusedDatabaseAtStartKeepsTheOtherSettings)
{
    const QString db = datatest::copyOfNewDatabase(QStringLiteral("review-kind"));
    {
        Probe p(db);
        p.exec(QStringLiteral("SET GENERATOR DATABASE_NUMBER TO 2"));
    }
    datatest::storeSettingsNaming(db);
    {
        ScriptedResponder responder;
        responder.answer(nvx::mrOk);
        TdmMain dm;
        ASSERT_EQ(responder.asked().size(), 1u); // the refusal in the default error box
        EXPECT_FALSE(dm.Connected());
        EXPECT_EQ(dm.DatabaseName(), db);
        EXPECT_TRUE(dm.CheckForUpdates);
        EXPECT_EQ(dm.LastUpdateCheck, 45000.5);
        EXPECT_TRUE(dm.EnterAsTab);
        EXPECT_TRUE(dm.ShowFillOutTable);
        EXPECT_EQ(dm.DesignerRaster, 5);
        EXPECT_EQ(dm.DesignerImageCompression, 60);
    }
    nvx::TSettingsStore store(nvx::TSettingsStore::ReadOnly);
    EXPECT_EQ(store.readString(QStringLiteral("Database")), db);
    EXPECT_EQ(store.readBool(QStringLiteral("CheckForUpdates")), true);
    EXPECT_EQ(store.readBinaryDouble(QStringLiteral("LastUpdateCheck")), 45000.5);
    EXPECT_EQ(store.readBool(QStringLiteral("EnterAsTab")), true);
    EXPECT_EQ(store.readBool(QStringLiteral("ShowFillOutTable")), true);
    EXPECT_EQ(store.readInteger(QStringLiteral("DesignerRaster")), 5);
    EXPECT_EQ(store.readInteger(QStringLiteral("DesignerImageCompression")), 60);
}

} // namespace

namespace {

// User names and passwords are settings the user may fill with umlauts and
// the euro sign; the client takes every text of the connection parameters
// as UTF-8 and refused such a name as a malformed string.
TEST(DataReview, UmlautsInUserNameAndPasswordConnect)
{
    const QString db = datatest::copyOfNewDatabase(QStringLiteral("review-user"));
    struct Case {
        const char* what;
        QString user;
        QString password;
    };
    const nvx::TBlattwerkSettings defaults;
    const Case cases[] = {
        {"user name", QStringLiteral("MÜLLER€"), defaults.DatabasePassword},
        {"password", defaults.DatabaseUser, QStringLiteral("Kennwört€")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fb::Database d;
        fb::ConnectParams p = datatest::connectParams();
        p.user = c.user;
        p.password = c.password;
        ASSERT_NO_THROW(d.attach(db, p));
        EXPECT_EQ(d.attachedUserNames(), QStringList{c.user.toUpper()});
        EXPECT_FALSE(fb::ServerVersion(QString(), c.user, c.password).isEmpty());
    }
}

} // namespace
