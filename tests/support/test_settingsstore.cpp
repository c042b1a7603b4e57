/*
 * Checks that settings written with WriteSettings come back through ReadSettings, and that a
 * missing file or missing keys leave the defaults of TBlattwerkSettings. A stored value of the
 * wrong kind is reported in one error box, and reading stops at that key. Each test starts from a
 * removed settings file, and writeRaw plants values through QSettings as another writer might.
 * readAll wraps ReadSettings, whose callback receives the stored database or nullopt. The password
 * test requires that no secret store is reachable, so the password can only land in the owner-only
 * file.
 */
#include "scriptedresponder.h"
#include "support/secretstore.h"
#include "support/settingsstore.h"
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace nvx;

namespace {

class SettingsStore : public ::testing::Test {
protected:
    // A read-only store is opened only to learn the file's path; deleting that file makes each
    // test start as on a first start.
    void SetUp() override { QFile::remove(TSettingsStore(TSettingsStore::ReadOnly).fileName()); }
};

// Writes raw values into the settings file, as another program or an old
// version might have left them.
void writeRaw(const QList<QPair<QString, QVariant>>& values)
{
    // Only the store's file name is used. QSettings keeps its own INI typing (an int is written as
    // a number, text as text) and syncs when raw is destroyed at the end of the function.
    TSettingsStore store(TSettingsStore::ReadWrite);
    QSettings raw(store.fileName(), QSettings::IniFormat);
    for (const auto& v : values)
        raw.setValue(v.first, v.second);
}

TBlattwerkSettings readAll(std::optional<QString>* database = nullptr, bool* existed = nullptr)
{
    TBlattwerkSettings s;
    bool called = false;
    // ReadSettings reports whether a store existed. The callback hands over the "Database" entry,
    // or nullopt when that key is absent.
    const bool ok = ReadSettings(s, [&](const std::optional<QString>& db) {
        called = true;
        if (database)
            *database = db;
    });
    // The callback must run exactly when ReadSettings reports a store, even when a value in it had
    // the wrong type.
    EXPECT_EQ(ok, called);
    if (existed)
        *existed = ok;
    return s;
}

} // namespace

TEST_F(SettingsStore, MissingStoreReadsNothingAndKeepsDefaults)
{
    bool existed = true;
    // existed starts as true, so a readAll that never set it would fail the check.
    const TBlattwerkSettings s = readAll(nullptr, &existed);
    EXPECT_FALSE(existed);
    EXPECT_FALSE(s.CheckForUpdates);
    EXPECT_EQ(s.LastUpdateCheck, 0.0);
    EXPECT_FALSE(s.EnterAsTab);
    EXPECT_FALSE(s.ShowFillOutTable);
    EXPECT_EQ(s.DesignerRaster, 8);
    EXPECT_EQ(s.DesignerImageCompression, 80);
    // The default user and password are checked by length only (6 and 9 characters).
    EXPECT_EQ(s.DatabaseUser.size(), 6);
    EXPECT_EQ(s.DatabasePassword.size(), 9);
}

TEST_F(SettingsStore, RoundTripOfAllValuesOwnerOnly)
{
    TBlattwerkSettings out;
    out.Database = QString::fromUtf8("server:/var/lib/Blattwerk Ä.fdb");
    out.CheckForUpdates = true;
    // The fraction .75 checks that the double comes back exactly and is not rounded.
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
    // No group or other bits may be set, i.e. the file is owner-only after WriteSettings.
    EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              0);
}

TEST_F(SettingsStore, StoredKindsAreThoseOfTheOriginalStore)
{
    TBlattwerkSettings out;
    out.LastUpdateCheck = 1.5;
    WriteSettings(out);
    QSettings raw(TSettingsStore(TSettingsStore::ReadOnly).fileName(), QSettings::IniFormat);
    // The stored kinds: the double as 8 binary bytes (the size of a double), the boolean as "0"
    // and the integer as decimal text "8".
    EXPECT_EQ(raw.value("LastUpdateCheck").toByteArray().size(), 8); // binary, 8 bytes
    EXPECT_EQ(raw.value("EnterAsTab").toString(), "0");
    EXPECT_EQ(raw.value("DesignerRaster").toString(), "8");
}

TEST_F(SettingsStore, MissingValuesKeepDefaultsAndAnyNonZeroIsTrue)
{
    // EnterAsTab holds 7, which reads as true because any non-zero value does.
    // DesignerImageCompression is absent and stays at its default of 80.
    writeRaw({{"EnterAsTab", 7}, {"DesignerRaster", 3}});
    // db is preset to "x", so the check below shows that readAll overwrote it with nullopt.
    std::optional<QString> db = QString("x");
    const TBlattwerkSettings s = readAll(&db);
    EXPECT_FALSE(db.has_value()); // "Database" missing: the data module creates the default
    EXPECT_TRUE(s.EnterAsTab);
    EXPECT_EQ(s.DesignerRaster, 3);
    EXPECT_EQ(s.DesignerImageCompression, 80);
}

TEST_F(SettingsStore, WrongTypeIsReportedAndItAndLaterValuesKeepDefaults)
{
    // Keys are read in a fixed order. CheckForUpdates comes before the faulty key and is taken.
    // "gestern" where a double is expected raises the error. EnterAsTab and DesignerRaster come
    // after it and keep their defaults, although 1 and 4 are stored.
    writeRaw({{"CheckForUpdates", 1}, {"LastUpdateCheck", "gestern"}, {"EnterAsTab", 1}, {"DesignerRaster", 4}});
    ScriptedResponder r;
    // One answer is queued because exactly one error box is expected.
    r.answer(mrOk);
    const TBlattwerkSettings s = readAll();
    ASSERT_EQ(r.asked().size(), 1u);
    EXPECT_EQ(r.asked()[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(r.asked()[0].text, "Ungültiger Datentyp für 'LastUpdateCheck'"); // no "." after a quote
    EXPECT_TRUE(s.CheckForUpdates); // before the faulty value
    EXPECT_EQ(s.LastUpdateCheck, 0.0); // the faulty value
    EXPECT_FALSE(s.EnterAsTab); // after it
    EXPECT_EQ(s.DesignerRaster, 8);
}

TEST_F(SettingsStore, IntegerExpectedButTextStored)
{
    // Text where an integer is expected stops reading at DesignerRaster. The 50 stored for
    // DesignerImageCompression is therefore never read, and 80 remains.
    writeRaw({{"DesignerRaster", "acht"}, {"DesignerImageCompression", 50}});
    ScriptedResponder r;
    r.answer(mrOk);
    const TBlattwerkSettings s = readAll();
    EXPECT_EQ(r.last().text, "Ungültiger Datentyp für 'DesignerRaster'");
    EXPECT_EQ(s.DesignerRaster, 8);
    EXPECT_EQ(s.DesignerImageCompression, 80);
}

// Without a secret store (the tests run without one) the password falls
// back to the owner-only settings file; the default password is never
// written, and a password that an older version wrote is still read.
TEST_F(SettingsStore, PasswordFallsBackToTheOwnerOnlyFileAndTheDefaultIsNeverWritten)
{
    QString secret;
    // If a secret store were reachable, the password would go there, and the file checks below
    // would mean nothing.
    ASSERT_EQ(TSecretStore::Read("DatabasePassword", secret), TSecretStore::Status::Unreachable)
        << "the tests expect no secret store";
    const QString file = TSettingsStore(TSettingsStore::ReadOnly).fileName();
    // The default is taken from a fresh object, so the cases follow it without spelling it out.
    const QString defaultPassword = TBlattwerkSettings().DatabasePassword;
    struct Case {
        const char* what;
        std::optional<QString> inFileBefore; // as an older version left it
        QString written; // what the run ends with
        std::optional<QString> inFileAfter;
    };
    // Each case gives the file's password before, the value written in this run and the file's
    // password after. The default is removed from the file even where an older version stored it.
    // A password of one's own stays in the file.
    const Case cases[] = {
        {"default on a first start", std::nullopt, defaultPassword, std::nullopt},
        {"default an older version wrote", defaultPassword, defaultPassword, std::nullopt},
        {"own password an older version wrote", QStringLiteral("geheim"), QStringLiteral("geheim"),
         QStringLiteral("geheim")},
        {"own password set in this run", std::nullopt, QStringLiteral("Kennwört€"), QStringLiteral("Kennwört€")},
        {"back to the default", QStringLiteral("geheim"), defaultPassword, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh file, so a password left by the previous case cannot leak
        // into the next.
        QFile::remove(file);
        if (c.inFileBefore)
            writeRaw({{"DatabaseUser", "ANNA"}, {"DatabasePassword", *c.inFileBefore}});
        else
            writeRaw({{"DatabaseUser", "ANNA"}});
        TBlattwerkSettings s = readAll();
        // A password missing from the file reads as the default.
        EXPECT_EQ(s.DatabasePassword, c.inFileBefore.value_or(defaultPassword));

        s.DatabasePassword = c.written;
        WriteSettings(s);
        QSettings raw(file, QSettings::IniFormat);
        // The key must be present exactly when the case expects a stored password.
        EXPECT_EQ(raw.contains("DatabasePassword"), c.inFileAfter.has_value());
        if (c.inFileAfter) {
            EXPECT_EQ(raw.value("DatabasePassword").toString(), *c.inFileAfter);
        }
        EXPECT_EQ(raw.value("DatabaseUser").toString(), "ANNA");
        EXPECT_EQ(QFile::permissions(file)
                      & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  0);
        // Reading back yields the written value. When the default was written and the key removed,
        // it comes back through the default.
        EXPECT_EQ(readAll().DatabasePassword, c.written);
    }
}
