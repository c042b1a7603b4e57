// The stored records against a database of the data module.

#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "data/inhaltnamen.h"
#include "support/messages.h"
#include "recordconflicts.h"
#include "support/win1252.h"
#include "datatestutil.h"

#include <functional>

using datatest::Probe;

namespace {

// The current local time as the program's date value, with a margin of a
// few milliseconds for the clocks' rounding.
nvx::TDateTime now(int marginMs = 0)
{
    // Converts the current local time into the program's date value, whose unit is one day, so the
    // margin is divided by the 86400000 milliseconds of a day; now(-2) lies about 2.3e-8 days
    // earlier. Tests take now(-2) and now(2) as the window a fresh creation time must fall in.
    return nvx::ToDateTime(QDateTime::currentDateTime()) + marginMs / 86400000.0;
}

// Each test gets a data module connected to a database of its own and a Probe opened on the same
// database name. The Probe reads and writes rows with plain SQL, so the tests check what the
// records really stored.
class Records : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new database per test keeps identifiers, generator values and row counts predictable.
        // ASSERT_TRUE in SetUp ends the test at once if no connection was made.
        dm = datatest::dataModuleOnNewDatabase();
        ASSERT_TRUE(dm->Connected());
        probe = std::make_unique<Probe>(dm->DatabaseName());
    }
    // Runs after every test body, so any operation that left the data module's transaction open
    // fails the test that did it.
    void TearDown() override
    {
        EXPECT_FALSE(dm->Transaction().inTransaction()) << "the shared transaction must be idle after every operation";
        // The probe is released before the data module.
        probe.reset();
        dm.reset();
    }

    // Saves a group and returns the identifier Save assigned. Program number 9 is used unless
    // another is given.
    int newGroup(const QString& name, int programmId = 9)
    {
        TBLWGruppe g;
        g.SetBezeichnung(name);
        g.SetProgrammID(programmId);
        g.Save();
        return g.ID;
    }
    // Saves a form in the given group. Daten stays empty unless passed, which is enough for the
    // tests that only need a parent row.
    int newForm(int groupId, const QString& name, const QString& daten = {})
    {
        TBLWFormular f;
        f.SetGruppeID(groupId);
        f.SetBezeichnung(name);
        f.SetDaten(daten);
        f.Save();
        return f.ID;
    }
    // Saves a copy under the given form and returns its new identifier.
    int newCopy(int formId, const QString& name, const QString& daten = {})
    {
        TBLWInhalt c;
        c.SetFormularID(formId);
        c.SetBezeichnung(name);
        c.SetDaten(daten);
        c.Save();
        return c.ID;
    }
    // Probe returns text, so the count is compared as a string such as "1". The default condition
    // "1=1" counts every row. Table and condition are pasted into the SQL unchanged.
    QString count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return probe->value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where));
    }

    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<Probe> probe;
};

// A copy gets its creation time when it is constructed. That time is checked against now(-2) and
// now(2), taken around the construction.
TEST_F(Records, StartValues)
{
    const nvx::TDateTime before = now(-2);
    TBLWGruppe g;
    TBLWFormular f;
    TBLWInhalt c;
    EXPECT_EQ(g.TableName(), QStringLiteral("BLW_GRUPPE"));
    EXPECT_EQ(f.TableName(), QStringLiteral("BLW_FORMULAR"));
    EXPECT_EQ(c.TableName(), QStringLiteral("BLW_INHALT"));
    // The three records are checked through their common base, so ID -1, IsNew and the empty name
    // are shared start values.
    for (const TBLWBasis* r : {static_cast<TBLWBasis*>(&g), static_cast<TBLWBasis*>(&f), static_cast<TBLWBasis*>(&c)}) {
        EXPECT_EQ(r->ID, -1);
        EXPECT_TRUE(r->IsNew());
        EXPECT_FALSE(r->Modified);
        EXPECT_TRUE(r->Bezeichnung().isEmpty());
    }
    EXPECT_EQ(g.ProgrammID(), -1);
    EXPECT_EQ(f.GruppeID(), -1);
    EXPECT_EQ(c.FormularID(), -1);
    EXPECT_GE(c.Erstellt(), before);
    EXPECT_LE(c.Erstellt(), now(2));
}

// Which setter marks the record changed, and only when the value changes.
TEST_F(Records, SettersMarkModified)
{
    struct Case {
        const char* what;
        std::function<void(TBLWGruppe&, TBLWFormular&, TBLWInhalt&)> change;
        bool marks;
    };
    // One day after now, so setting it always differs from the creation time a new copy already
    // holds.
    const nvx::TDateTime later = now() + 1;
    const std::vector<Case> cases = {
        {"group name", [](auto& g, auto&, auto&) { g.SetBezeichnung(QStringLiteral("Neu")); }, true},
        {"same group name", [](auto& g, auto&, auto&) { g.SetBezeichnung(QStringLiteral("Alt")); }, false},
        {"name in other case", [](auto& g, auto&, auto&) { g.SetBezeichnung(QStringLiteral("ALT")); }, true},
        {"program number", [](auto& g, auto&, auto&) { g.SetProgrammID(9); }, true},
        {"same program number", [](auto& g, auto&, auto&) { g.SetProgrammID(5); }, false},
        {"identifier", [](auto& g, auto&, auto&) { g.ID = 77; }, false},
        {"form text", [](auto&, auto& f, auto&) { f.SetDaten(QStringLiteral("object")); }, true},
        {"form text in other case", [](auto&, auto& f, auto&) { f.SetDaten(QStringLiteral("OBJECT x")); }, true},
        {"group of a form", [](auto&, auto& f, auto&) { f.SetGruppeID(42); }, false},
        {"copy text", [](auto&, auto&, auto& c) { c.SetDaten(QStringLiteral("A=1")); }, true},
        {"form of a copy", [](auto&, auto&, auto& c) { c.SetFormularID(42); }, true},
        {"same form of a copy", [](auto&, auto&, auto& c) { c.SetFormularID(3); }, false},
        {"creation time", [later](auto&, auto&, auto& c) { c.SetErstellt(later); }, true},
    };
    // Every case gets fresh records with the baseline values "Alt", 5, "object x" and form 3.
    // Modified is then cleared, so only the case's own change can set it.
    for (const Case& k : cases) {
        TBLWGruppe g;
        TBLWFormular f;
        TBLWInhalt c;
        g.SetBezeichnung(QStringLiteral("Alt"));
        g.SetProgrammID(5);
        f.SetDaten(QStringLiteral("object x"));
        c.SetFormularID(3);
        g.Modified = f.Modified = c.Modified = false;
        k.change(g, f, c);
        // The table fixes the rules. Setting an equal value leaves Modified false, and a change of
        // letter case counts as a change. Assigning ID directly and setting a form's group leave
        // it false, while setting a copy's form marks it.
        EXPECT_EQ(g.Modified || f.Modified || c.Modified, k.marks) << k.what;
    }
}

TEST_F(Records, GroupInsertLoadUpdate)
{
    TBLWGruppe g;
    g.SetBezeichnung(QStringLiteral("Steuer €"));
    // The row check below expects PROGRAMMID 9, the data module's program number in the test
    // database.
    g.SetProgrammID(dm->ProgrammID());
    g.Save();
    EXPECT_GT(g.ID, 0);
    EXPECT_FALSE(g.IsNew());
    EXPECT_FALSE(g.Modified);
    // Probe::rows joins the columns of each row with '|'. BEARBEITER is expected to hold "##"
    // after the insert.
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT ID, PROGRAMMID, BEZEICHNUNG, BEARBEITER FROM BLW_GRUPPE")),
              QStringList{QStringLiteral("%1|9|Steuer €|##").arg(g.ID)});
    // Kept so that the later update can be shown to leave GEAENDERT alone.
    const QString inserted = probe->value(QStringLiteral("SELECT GEAENDERT FROM BLW_GRUPPE"));

    TBLWGruppe loaded;
    loaded.Load(g.ID);
    EXPECT_EQ(loaded.ID, g.ID);
    EXPECT_EQ(loaded.Bezeichnung(), QStringLiteral("Steuer €"));
    EXPECT_EQ(loaded.ProgrammID(), 9);
    EXPECT_FALSE(loaded.Modified);

    loaded.SetBezeichnung(QStringLiteral("Versicherung"));
    loaded.Save();
    EXPECT_FALSE(loaded.Modified);
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT ID, BEZEICHNUNG, BEARBEITER FROM BLW_GRUPPE")),
              QStringList{QStringLiteral("%1|Versicherung|##").arg(g.ID)});
    EXPECT_EQ(probe->value(QStringLiteral("SELECT GEAENDERT FROM BLW_GRUPPE")), inserted)
        << "an update keeps GEAENDERT";
}

TEST_F(Records, FormAndCopyInsertLoad)
{
    const int group = newGroup(QStringLiteral("G"));
    TBLWFormular f;
    f.SetGruppeID(group);
    f.SetBezeichnung(QStringLiteral("Antrag"));
    // The text holds CR LF line ends and an umlaut, and Load must return it unchanged.
    f.SetDaten(QStringLiteral("object TFormular\r\n  Caption = 'Ä'\r\nend"));
    f.Save();

    TBLWFormular lf;
    lf.Load(f.ID);
    EXPECT_EQ(lf.GruppeID(), group);
    EXPECT_EQ(lf.Bezeichnung(), QStringLiteral("Antrag"));
    EXPECT_EQ(lf.Daten(), f.Daten());
    EXPECT_FALSE(lf.Modified);

    const nvx::TDateTime before = now(-2);
    TBLWInhalt c;
    c.SetFormularID(f.ID);
    c.SetBezeichnung(QStringLiteral("Meier"));
    c.SetDaten(QStringLiteral("Name=Meier"));
    // This creation time from 2001 does not survive. The first save replaces it with the current
    // time, as the window check after Save shows.
    c.SetErstellt(nvx::ToDateTime(QDate(2001, 1, 1)));
    c.Save();
    EXPECT_GE(c.Erstellt(), before) << "the first save sets the creation time";
    EXPECT_LE(c.Erstellt(), now(2));

    TBLWInhalt lc;
    lc.Load(c.ID);
    EXPECT_EQ(lc.FormularID(), f.ID);
    EXPECT_EQ(lc.Bezeichnung(), QStringLiteral("Meier"));
    EXPECT_EQ(lc.Daten(), QStringLiteral("Name=Meier"));
    // The loaded time equals the one in memory, so the stored value round-trips without loss.
    EXPECT_EQ(lc.Erstellt(), c.Erstellt());
    EXPECT_FALSE(lc.Modified);
}

TEST_F(Records, CopySavedTwiceKeepsItsCreationTime)
{
    const int form = newForm(newGroup(QStringLiteral("G")), QStringLiteral("F"));
    TBLWInhalt c;
    c.SetFormularID(form);
    c.SetBezeichnung(QStringLiteral("K"));
    c.Save();
    const nvx::TDateTime first = c.Erstellt();
    // The stored creation time, read as text. Two further saves, one through a freshly loaded
    // record, must leave it exactly as it is.
    const QString stored = probe->value(QStringLiteral("SELECT ERSTELLT FROM BLW_INHALT"));

    c.SetDaten(QStringLiteral("X=1"));
    c.Save();
    EXPECT_EQ(c.Erstellt(), first);
    TBLWInhalt again;
    again.Load(c.ID);
    again.SetBezeichnung(QStringLiteral("K2"));
    again.Save();
    EXPECT_EQ(probe->value(QStringLiteral("SELECT ERSTELLT FROM BLW_INHALT")), stored);
}

// Load and Save without a change still write the row.
TEST_F(Records, SaveWithoutChangesWritesTheRow)
{
    const int group = newGroup(QStringLiteral("G"));
    const int form = newForm(group, QStringLiteral("F"), QStringLiteral("eins"));
    // RDB$RECORD_VERSION changes when a new version of the row is written. A different value after
    // Save proves the row was updated even though Modified was false.
    const QString version = QStringLiteral("SELECT RDB$RECORD_VERSION FROM BLW_FORMULAR");
    const QString before = probe->value(version);
    TBLWFormular f;
    f.Load(form);
    ASSERT_FALSE(f.Modified);
    f.Save();
    EXPECT_NE(probe->value(version), before) << "an UPDATE ran";
    EXPECT_EQ(probe->value(QStringLiteral("SELECT GRUPPEID, BEZEICHNUNG, DATEN FROM BLW_FORMULAR")),
              QStringLiteral("%1|F|eins").arg(group));
}

TEST_F(Records, NullTextReadsEmpty)
{
    const int group = newGroup(QStringLiteral("G"));
    // The insert leaves DATEN out, so it is NULL.
    probe->exec(
        QStringLiteral("INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (5000, %1, 'leer')").arg(group));
    TBLWFormular f;
    // A value set before Load shows that Load replaces it even when the column is NULL.
    f.SetDaten(QStringLiteral("vorher"));
    f.Load(5000);
    EXPECT_EQ(f.Daten(), QString());
    EXPECT_FALSE(f.Modified);
}

// A name that exists already in any group row, whatever its program number,
// is refused by the unique index, in German; the record stays new and can
// be saved again under another name.
TEST_F(Records, DuplicateGroupNameIsRefusedAndRecordStaysNew)
{
    // The existing row has program number 5 and the new group uses 9, so the unique name holds
    // across program numbers.
    probe->exec(QStringLiteral("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (9000, 5, 'Steuern')"));
    // GEN_ID with step 0 reads the generator without advancing it.
    const QString generator = QStringLiteral("SELECT GEN_ID(NEXTID, 0) FROM RDB$DATABASE");
    const int before = probe->value(generator).toInt();
    TBLWGruppe g;
    g.SetBezeichnung(QStringLiteral("Steuern"));
    g.SetProgrammID(9);
    try {
        g.Save();
        ADD_FAILURE() << "a duplicate name must be refused";
    } catch (const EBLWDuplicateName& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Es gibt schon eine Gruppe „Steuern“."));
    }
    // After the refusal the record keeps ID -1 and Modified, so the same object can be saved again
    // under another name.
    EXPECT_EQ(g.ID, -1);
    EXPECT_TRUE(g.IsNew());
    EXPECT_TRUE(g.Modified);
    EXPECT_EQ(count(QStringLiteral("BLW_GRUPPE")), QStringLiteral("1"));
    // The refused insert still drew one identifier. If before is 10, the failed save used 11 and
    // the next successful save gets 12.
    EXPECT_EQ(probe->value(generator).toInt(), before + 1);

    g.SetBezeichnung(QStringLiteral("Steuern 2024"));
    g.Save();
    EXPECT_EQ(g.ID, before + 2) << "the identifier drawn for the failed insert is never used again";
    EXPECT_EQ(count(QStringLiteral("BLW_GRUPPE"), QStringLiteral("BEZEICHNUNG = 'Steuern 2024' AND ID = %1").arg(g.ID)),
              QStringLiteral("1"));
}

TEST_F(Records, NamesUniquePerGroupAndPerForm)
{
    const int g1 = newGroup(QStringLiteral("A"));
    const int g2 = newGroup(QStringLiteral("B"));
    const int f1 = newForm(g1, QStringLiteral("Antrag"));
    EXPECT_NO_THROW(newForm(g2, QStringLiteral("Antrag")));
    // Returns the refusal message, or "gespeichert" when the save went through. An unexpected
    // success then shows as a mismatch in the comparison.
    const auto refusal = [](const std::function<void()>& save) {
        try {
            save();
        } catch (const EBLWDuplicateName& e) {
            return e.message();
        }
        return QStringLiteral("gespeichert");
    };
    EXPECT_EQ(refusal([&] { newForm(g1, QStringLiteral("Antrag")); }),
              QStringLiteral("In der Gruppe „A“ gibt es schon ein Formular „Antrag“."));
    const int f2 = newForm(g1, QStringLiteral("Antrag 2"));

    newCopy(f1, QStringLiteral("Meier"));
    EXPECT_NO_THROW(newCopy(f2, QStringLiteral("Meier")));
    EXPECT_EQ(refusal([&] { newCopy(f1, QStringLiteral("Meier")); }),
              QStringLiteral("Unter dem Formular „Antrag“ gibt es schon eine Kopie „Meier“."));
    // Three forms were stored: A's "Antrag", B's "Antrag" and A's "Antrag 2". There are two
    // copies; the refused rows are not there.
    EXPECT_EQ(count(QStringLiteral("BLW_FORMULAR")), QStringLiteral("3"));
    EXPECT_EQ(count(QStringLiteral("BLW_INHALT")), QStringLiteral("2"));
}

// Any other refusal of the database comes in German, with the engine's
// error numbers and words as details.
TEST_F(Records, MissingParentIsRefused)
{
    try {
        // Group 4711 does not exist in the new database, so the foreign key refuses the insert.
        newForm(4711, QStringLiteral("F"));
        ADD_FAILURE() << "a form without its group must be refused";
    } catch (const nvx::EDetailedError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Das Formular „F“ konnte nicht gespeichert werden: die Datenbank hat es "
                                 "abgelehnt."));
        // The details begin with the SQL error number and the engine's error number, separated by
        // CR characters, followed by the engine's text. The text names the violated constraint.
        EXPECT_TRUE(e.details().startsWith(QStringLiteral("SQL-Fehlernummer: -530\rDB-Fehlernummer: 335544466\r\r")))
            << e.details().toStdString();
        EXPECT_TRUE(e.details().contains(QStringLiteral("FK_BLW_FORMULAR_GRUPPE"))) << e.details().toStdString();
    }
    // A copy whose form is missing is refused the same way.
    EXPECT_THROW(newCopy(4711, QStringLiteral("K")), nvx::EDetailedError);
    EXPECT_EQ(count(QStringLiteral("BLW_FORMULAR")), QStringLiteral("0"));
}

TEST_F(Records, DeletingCascades)
{
    const int g1 = newGroup(QStringLiteral("A"));
    const int g2 = newGroup(QStringLiteral("B"));
    const int f1 = newForm(g1, QStringLiteral("F1"));
    const int f2 = newForm(g1, QStringLiteral("F2"));
    const int f3 = newForm(g2, QStringLiteral("F3"));
    newCopy(f1, QStringLiteral("K1"));
    newCopy(f2, QStringLiteral("K2"));
    const int k3 = newCopy(f3, QStringLiteral("K3"));
    const int k4 = newCopy(f3, QStringLiteral("K4"));

    // Deleting group A also removes its forms F1 and F2 and their copies K1 and K2. Group B with
    // F3, K3 and K4 stays.
    TBLWBasis::DeleteByID(TBLWKind::Gruppe, g1);
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT ID FROM BLW_GRUPPE")), QStringList{QString::number(g2)});
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT ID FROM BLW_FORMULAR")), QStringList{QString::number(f3)});
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT ID FROM BLW_INHALT ORDER BY ID")),
              (QStringList{QString::number(k3), QString::number(k4)}));

    TBLWBasis::DeleteByID(TBLWKind::Inhalt, k3);
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT ID FROM BLW_INHALT")), QStringList{QString::number(k4)});
    TBLWFormular form;
    form.Load(f3);
    // Deleting the loaded form removes its last copy K4 but not its group.
    form.Delete();
    EXPECT_EQ(count(QStringLiteral("BLW_INHALT")), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("BLW_GRUPPE")), QStringLiteral("1"));
}

// A row that is not there (never was, or deleted meanwhile by another user)
// gives a clear German error for every operation, and nothing changes.
TEST_F(Records, MissingRowGivesClearError)
{
    // Pairs each kind with the German noun that starts its not-found message.
    const struct {
        TBLWKind kind;
        const char* noun;
    } kinds[] = {{TBLWKind::Gruppe, "Die Gruppe"},
                 {TBLWKind::Formular, "Das Formular"},
                 {TBLWKind::Inhalt, "Das ausgefüllte Formular"}};
    for (const auto& k : kinds) {
        // The record is created for the kind and used through its base, so Load is called through
        // the base pointer.
        std::unique_ptr<TBLWBasis> r;
        if (k.kind == TBLWKind::Gruppe)
            r = std::make_unique<TBLWGruppe>();
        else if (k.kind == TBLWKind::Formular)
            r = std::make_unique<TBLWFormular>();
        else
            r = std::make_unique<TBLWInhalt>();
        try {
            r->Load(4711);
            ADD_FAILURE() << "Load of a missing row must fail";
        } catch (const EBLWRecordNotFound& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("%1 (Nr. 4711) ist nicht mehr in der Datenbank vorhanden. Vermutlich "
                                     "wurde der Datensatz inzwischen von einem anderen Anwender gelöscht.")
                          .arg(QString::fromUtf8(k.noun)));
        }
        // A failed Load must not leave the shared transaction open.
        EXPECT_FALSE(dm->Transaction().inTransaction());
        try {
            // Deleting a missing row by identifier is refused with the same exception type. Its
            // message says the row could not be deleted.
            TBLWBasis::DeleteByID(k.kind, 4711);
            ADD_FAILURE() << "deleting a missing row must fail";
        } catch (const EBLWRecordNotFound& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("konnte nicht gelöscht werden"))) << e.what();
        }
    }

    // Deleted behind the record's back: the update finds no row.
    const int group = newGroup(QStringLiteral("G"));
    TBLWGruppe g;
    g.Load(group);
    // The probe deletes every group row behind the loaded record's back.
    probe->exec(QStringLiteral("DELETE FROM BLW_GRUPPE"));
    g.SetBezeichnung(QStringLiteral("H"));
    try {
        g.Save();
        ADD_FAILURE() << "an update that finds no row must fail";
    } catch (const EBLWRecordNotFound& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Die Gruppe (Nr. %1) konnte nicht gespeichert werden, weil der Datensatz "
                                 "nicht mehr in der Datenbank vorhanden ist. Vermutlich wurde er inzwischen "
                                 "von einem anderen Anwender gelöscht.")
                      .arg(group));
    }
    // The failed update keeps the record's identifier and pending change, and no row is recreated.
    EXPECT_TRUE(g.Modified);
    EXPECT_EQ(g.ID, group);
    EXPECT_EQ(count(QStringLiteral("BLW_GRUPPE")), QStringLiteral("0"));
}

// Two users edit the same row: the later save never silently overwrites
// the earlier one.
TEST_F(Records, ASaveNeverOverwritesAnotherUsersChange)
{
    // The two-user scenario is run by datatest::expectNoLostUpdate with the data module and the
    // probe.
    datatest::expectNoLostUpdate(*dm, *probe);
}

TEST_F(Records, TooLongOrUnstorableNameStoresNothing)
{
    TBLWGruppe g;
    g.SetProgrammID(9);
    // Both 51 and 83 exceed the 50 characters the column takes. The message quotes the whole name.
    for (const int length : {51, 83}) {
        g.SetBezeichnung(QString(length, QLatin1Char('x')));
        try {
            g.Save();
            ADD_FAILURE() << "a name too long must be refused";
        } catch (const nvx::EDetailedError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Der Name „%1“ ist zu lang: die Datenbank nimmt höchstens 50 Zeichen.")
                          .arg(QString(length, QLatin1Char('x'))));
        }
        // Each refusal leaves the record new and modified, so the same object is retried in the
        // next round.
        EXPECT_EQ(g.ID, -1);
        EXPECT_TRUE(g.Modified);
    }

    // The arrow has no Windows-1252 byte, so conversion fails with EConvertError and nothing is
    // stored.
    g.SetBezeichnung(QStringLiteral("Pfeil → rechts"));
    EXPECT_THROW(g.Save(), nvx::EConvertError);
    EXPECT_EQ(g.ID, -1);
    EXPECT_EQ(count(QStringLiteral("BLW_GRUPPE")), QStringLiteral("0"));

    // Fifty 'ä' are fifty single bytes in Windows-1252, so a name exactly at the limit is
    // accepted.
    g.SetBezeichnung(QString(50, QChar(0x00E4)));
    g.Save();
    TBLWGruppe loaded;
    loaded.Load(g.ID);
    EXPECT_EQ(loaded.Bezeichnung(), QString(50, QChar(0x00E4)));
}

// Umlauts, ß and the euro sign reach the database as their Windows-1252
// bytes and come back unchanged, in names and in texts.
TEST_F(Records, UmlautsAndEuroRoundTrip)
{
    // Collects every character Win1252Char gives for the bytes 0x20 to 0xFF, leaving out 0x7F.
    QString all;
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x7F)
            all += nvx::Win1252Char(static_cast<unsigned char>(b));
    const QString name = QStringLiteral("€ Größe Ärger Übel öäü ß");
    const int group = newGroup(name);
    const int form = newForm(group, name, all + QStringLiteral("\r\nZeile 2 €"));
    const int copy = newCopy(form, name, QStringLiteral("Betrag=12,50 €\r\n") + all);

    TBLWGruppe g;
    g.Load(group);
    TBLWFormular f;
    f.Load(form);
    TBLWInhalt c;
    c.Load(copy);
    EXPECT_EQ(g.Bezeichnung(), name);
    EXPECT_EQ(f.Bezeichnung(), name);
    EXPECT_EQ(c.Bezeichnung(), name);
    EXPECT_EQ(f.Daten(), all + QStringLiteral("\r\nZeile 2 €"));
    EXPECT_EQ(c.Daten(), QStringLiteral("Betrag=12,50 €\r\n") + all);
    // The euro sign is stored as the byte 0x80.
    EXPECT_EQ(probe->value(QStringLiteral("SELECT ASCII_VAL(SUBSTRING(BEZEICHNUNG FROM 1 FOR 1)) FROM BLW_GRUPPE")),
              QStringLiteral("128"));
}

TEST_F(Records, NextIdentifiersIncreaseAndJoinARunningTransaction)
{
    // Outside a transaction each call returns a larger identifier and leaves no transaction open.
    const int a = dm->GetNextID();
    const int b = dm->GetNextID();
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_FALSE(dm->Transaction().inTransaction());

    // Inside a transaction started by the caller, GetNextID uses it and leaves it running.
    dm->Transaction().start();
    const int c = dm->GetNextID();
    EXPECT_GT(c, b);
    EXPECT_TRUE(dm->Transaction().inTransaction()) << "a running transaction is left to its owner";
    dm->Transaction().rollback();
    // Generator values are not transactional, so the rolled-back number is not returned.
    EXPECT_GT(dm->GetNextID(), c) << "a rollback does not give an identifier back";
}

// Reconnecting (as the settings dialog does on OK) leaves the records usable.
TEST_F(Records, RecordsWorkAfterReconnect)
{
    const int group = newGroup(QStringLiteral("vorher"));
    const int form = newForm(group, QStringLiteral("F"));
    newCopy(form, QStringLiteral("K"));
    // The tree query is opened and closed once, so the reconnect happens after the query was in
    // use.
    ASSERT_TRUE(dm->OpenTreeQuery());
    dm->CloseTreeQuery();
    // Reopens the same database, as a reconnect does.
    dm->OpenDatabase(dm->DatabaseName());
    ASSERT_TRUE(dm->Connected());
    TBLWGruppe g;
    g.Load(group);
    g.SetBezeichnung(QStringLiteral("nachher"));
    g.Save();
    newCopy(form, QStringLiteral("K2"));
    EXPECT_EQ(probe->value(QStringLiteral("SELECT BEZEICHNUNG FROM BLW_GRUPPE")), QStringLiteral("nachher"));
    ASSERT_TRUE(dm->OpenTreeQuery());
    int rows = 0;
    // Counts the tree query's rows. The expected 4 matches the one group, one form and two copies
    // now stored.
    for (; !dm->ibsqlTree.eof(); dm->ibsqlTree.next())
        ++rows;
    dm->CloseTreeQuery();
    EXPECT_EQ(rows, 4);
}

TEST_F(Records, WithoutConnectionTheRecordsSaySo)
{
    // Closing the database connection directly makes Save fail with a message and leaves ID at -1.
    dm->dbMandant.Close();
    TBLWGruppe g;
    g.SetBezeichnung(QStringLiteral("x"));
    try {
        g.Save();
        ADD_FAILURE() << "saving without a connection must fail";
    } catch (const nvx::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
    }
    EXPECT_EQ(g.ID, -1);
}

} // namespace

// New copies take the first free name of a series within their form; names
// of other forms do not count, and a long base is shortened so that the
// suffix fits into the 50 characters of a stored name.
TEST_F(Records, FreeNamesOfCopiesWithinTheirForm)
{
    // Copies of "F" and "Anderes" are set up so that only names within the same form clash.
    const int group = newGroup("G");
    const int form = newForm(group, "F");
    const int other = newForm(group, "Anderes");
    const QString long50(50, u'x');
    newCopy(form, "Brief");
    newCopy(form, "BRIEF (2)");
    const int longCopy = newCopy(form, long50, "Feld1=a\r\n");
    newCopy(other, "Antrag");

    // TInhaltNamen takes the names of the copies of one form.
    TInhaltNamen names(form);
    // "Antrag" exists only under the other form, so it is free here.
    EXPECT_EQ(names.Unique("Antrag"), "Antrag");
    // Case is ignored: "brief" clashes with "Brief" and "BRIEF (2)", so the first free number is
    // 3.
    EXPECT_EQ(names.Unique("brief"), "brief (3)");
    // The base plus " (2)" would be 54 characters, so the base is cut to 46 and the result is
    // exactly 50.
    EXPECT_EQ(names.Unique(long50), QString(46, u'x') + " (2)");
    // With given suffixes the first try uses the plain one. Later tries use the numbered pattern,
    // starting at 2.
    EXPECT_EQ(names.Unique("Brief", " (Kopie)", " (Kopie %1)"), "Brief (Kopie)");
    // Add registers a name that is not stored, and Unique then treats it as taken.
    names.Add("Brief (Kopie)");
    EXPECT_EQ(names.Unique("Brief", " (Kopie)", " (Kopie %1)"), "Brief (Kopie 2)");
    // 42 characters plus the 8 of " (Kopie)" give exactly 50.
    EXPECT_EQ(names.Unique(long50, " (Kopie)", " (Kopie %1)"), QString(42, u'x') + " (Kopie)");

    // The duplicate of a copy with a name of 50 characters fits as well.
    TBLWInhalt copy;
    // DuplicateInhalt returns the new copy's identifier. The copy gets the shortened name, the
    // same text and the same form.
    copy.Load(DuplicateInhalt(longCopy));
    EXPECT_EQ(copy.Bezeichnung(), QString(42, u'x') + " (Kopie)");
    EXPECT_EQ(copy.Daten(), "Feld1=a\r\n");
    EXPECT_EQ(copy.FormularID(), form);
}

// The longest name of each kind comes from the schema: a column widened by
// hand takes longer names, and the names made unique fit it.
TEST_F(Records, NameLengthIsReadFromTheSchema)
{
    // NameLength follows the column width in the schema. Widening BLW_INHALT to 80 changes only
    // the copies' limit.
    EXPECT_EQ(TBLWBasis::NameLength(TBLWKind::Gruppe), 50);
    EXPECT_EQ(TBLWBasis::NameLength(TBLWKind::Formular), 50);
    EXPECT_EQ(TBLWBasis::NameLength(TBLWKind::Inhalt), 50);
    probe->exec(QStringLiteral("ALTER TABLE BLW_INHALT ALTER COLUMN BEZEICHNUNG TYPE VARCHAR(80)"));
    EXPECT_EQ(TBLWBasis::NameLength(TBLWKind::Inhalt), 80);
    EXPECT_EQ(TBLWBasis::NameLength(TBLWKind::Gruppe), 50);

    const int form = newForm(newGroup(QStringLiteral("G")), QStringLiteral("F"));
    const QString longName(70, QLatin1Char('k'));
    newCopy(form, longName);
    // The 140-character name has no clash, so it is only cut to 80 characters: 70 plus 10.
    EXPECT_EQ(TInhaltNamen(form).Unique(longName + longName), longName + QString(10, QLatin1Char('k')));
    // The 70-character name exists, and with " (2)" it is 74 characters. That fits within 80, so
    // nothing is cut.
    EXPECT_EQ(TInhaltNamen(form).Unique(longName), longName + QStringLiteral(" (2)"));
}
