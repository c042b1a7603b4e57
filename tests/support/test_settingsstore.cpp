#include "scriptedresponder.h"
#include "support/settingsstore.h"
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace nvx;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(TSettingsStore(TSettingsStore::ReadOnly).fileName()); }
};

// Writes raw values into the settings file, as another program or an old
// version might have left them.
void writeRaw(const QList<QPair<QString, QVariant>>& values)
{
    TSettingsStore store(TSettingsStore::ReadWrite);
    QSettings raw(store.fileName(), QSettings::IniFormat);
    for (const auto& v : values)
        raw.setValue(v.first, v.second);
}

TBlattwerkSettings readAll(std::optional<QString>* database = nullptr, bool* existed = nullptr)
{
    TBlattwerkSettings s;
    bool called = false;
    const bool ok = ReadSettings(s, [&](const std::optional<QString>& db) {
        called = true;
        if (database)
            *database = db;
    });
    EXPECT_EQ(ok, called);
    if (existed)
        *existed = ok;
    return s;
}

} // namespace

TEST_F(SettingsStore, MissingStoreReadsNothingAndKeepsDefaults)
{
    bool existed = true;
    const TBlattwerkSettings s = readAll(nullptr, &existed);
    EXPECT_FALSE(existed);
    EXPECT_FALSE(s.CheckForUpdates);
    EXPECT_EQ(s.LastUpdateCheck, 0.0);
    EXPECT_FALSE(s.EnterAsTab);
    EXPECT_FALSE(s.ShowFillOutTable);
    EXPECT_EQ(s.DesignerRaster, 8);
    EXPECT_EQ(s.DesignerImageCompression, 80);
    EXPECT_EQ(s.DatabaseUser.size(), 6);
    EXPECT_EQ(s.DatabasePassword.size(), 9);
}

TEST_F(SettingsStore, RoundTripOfAllValuesOwnerOnly)
{
    TBlattwerkSettings out;
    out.Database = QString::fromUtf8("server:/var/lib/Blattwerk Ä.fdb");
    out.CheckForUpdates = true;
    out.LastUpdateCheck = 45000.75;
    out.EnterAsTab = true;
    out.ShowFillOutTable = true;
    out.DesignerRaster = 5;
    out.DesignerImageCompression = 65;
    out.DatabaseUser = "ANNA";
    out.DatabasePassword = "geheim";
    WriteSettings(out);

    std::optional<QString> db;
    const TBlattwerkSettings in = readAll(&db);
    EXPECT_EQ(db, out.Database);
    EXPECT_TRUE(in.CheckForUpdates);
    EXPECT_EQ(in.LastUpdateCheck, 45000.75);
    EXPECT_TRUE(in.EnterAsTab);
    EXPECT_TRUE(in.ShowFillOutTable);
    EXPECT_EQ(in.DesignerRaster, 5);
    EXPECT_EQ(in.DesignerImageCompression, 65);
    EXPECT_EQ(in.DatabaseUser, "ANNA");
    EXPECT_EQ(in.DatabasePassword, "geheim");

    const QString file = TSettingsStore(TSettingsStore::ReadOnly).fileName();
    EXPECT_TRUE(file.endsWith("NVX-Software/Blattwerk.conf")) << file.toStdString();
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
}

TEST_F(SettingsStore, StoredKindsAreThoseOfTheOriginalStore)
{
    TBlattwerkSettings out;
    out.LastUpdateCheck = 1.5;
    WriteSettings(out);
    QSettings raw(TSettingsStore(TSettingsStore::ReadOnly).fileName(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("LastUpdateCheck").toByteArray().size(), 8); // binary, 8 bytes
    EXPECT_EQ(raw.value("EnterAsTab").toString(), "0");
    EXPECT_EQ(raw.value("DesignerRaster").toString(), "8");
}

TEST_F(SettingsStore, MissingValuesKeepDefaultsAndAnyNonZeroIsTrue)
{
    writeRaw({{"EnterAsTab", 7}, {"DesignerRaster", 3}});
    std::optional<QString> db = QString("x");
    const TBlattwerkSettings s = readAll(&db);
    EXPECT_FALSE(db.has_value()); // "Database" missing: the data module creates the default
    EXPECT_TRUE(s.EnterAsTab);
    EXPECT_EQ(s.DesignerRaster, 3);
    EXPECT_EQ(s.DesignerImageCompression, 80);
}

TEST_F(SettingsStore, WrongTypeIsReportedAndItAndLaterValuesKeepDefaults)
{
    writeRaw({{"CheckForUpdates", 1}, {"LastUpdateCheck", "gestern"}, {"EnterAsTab", 1},
              {"DesignerRaster", 4}});
    ScriptedResponder r;
    r.answer(mrOk);
    const TBlattwerkSettings s = readAll();
    ASSERT_EQ(r.asked().size(), 1u);
    EXPECT_EQ(r.asked()[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(r.asked()[0].text, "Ungültiger Datentyp für 'LastUpdateCheck'");  // no "." after a quote
    EXPECT_TRUE(s.CheckForUpdates);        // before the faulty value
    EXPECT_EQ(s.LastUpdateCheck, 0.0);     // the faulty value
    EXPECT_FALSE(s.EnterAsTab);            // after it
    EXPECT_EQ(s.DesignerRaster, 8);
}

TEST_F(SettingsStore, IntegerExpectedButTextStored)
{
    writeRaw({{"DesignerRaster", "acht"}, {"DesignerImageCompression", 50}});
    ScriptedResponder r;
    r.answer(mrOk);
    const TBlattwerkSettings s = readAll();
    EXPECT_EQ(r.last().text, "Ungültiger Datentyp für 'DesignerRaster'");
    EXPECT_EQ(s.DesignerRaster, 8);
    EXPECT_EQ(s.DesignerImageCompression, 80);
}
