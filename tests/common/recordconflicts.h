#pragma once
// Two users on one database: the program's records on the data module's
// connection, and another user's connection beside it. Shared by the tests
// on the embedded engine and on the test server.

#include "data/blwrecords.h"
#include "datatestutil.h"

#include <functional>
#include <iterator>
#include <memory>

namespace datatest {

inline QString recordChangedText(const QString& noun, const QString& name, int id)
{
    return QStringLiteral(
               "%1 \"%2\" (Nr. %3) wurde inzwischen von einem anderen Anwender geändert.\r"
               "Ihre Änderungen wurden nicht gespeichert, damit die des anderen Anwenders nicht verloren "
               "gehen; sie bleiben im Fenster erhalten. Öffnen Sie den Datensatz erneut, um die neue Fassung "
               "zu sehen, und übertragen Sie Ihre Änderungen dorthin.")
        .arg(noun, name)
        .arg(id);
}

// Saves record and expects the refusal for a changed row, with the record's
// values and its change flag kept.
inline void expectSaveRefused(TBLWBasis& record, const QString& noun)
{
    const QString name = record.Bezeichnung();
    try {
        record.Save();
        ADD_FAILURE() << "the save must not overwrite the other user's change";
    } catch (const EBLWRecordChanged& e) {
        EXPECT_EQ(e.message(), recordChangedText(noun, name, record.ID));
    }
    EXPECT_TRUE(record.Modified);
    EXPECT_EQ(record.Bezeichnung(), name);
}

// For each kind of record: own saves follow one another; a save after the
// other user changed the row, or while the other user's change of it is
// not yet committed, is refused; a record loaded anew saves again. A
// delete likewise.
inline void expectNoLostUpdate(TdmMain& dm, Probe& other)
{
    TBLWGruppe group;
    group.SetBezeichnung(QStringLiteral("Gruppe"));
    group.SetProgrammID(dm.ProgrammID());
    group.Save();
    TBLWFormular form;
    form.SetGruppeID(group.ID);
    form.SetBezeichnung(QStringLiteral("Formular"));
    form.Save();
    TBLWInhalt copy;
    copy.SetFormularID(form.ID);
    copy.SetBezeichnung(QStringLiteral("Kopie"));
    copy.Save();

    struct Kind {
        QString table;
        QString noun;
        int id;
        std::function<std::unique_ptr<TBLWBasis>()> make;
    };
    const Kind kinds[] = {
        {QStringLiteral("BLW_GRUPPE"), QStringLiteral("Die Gruppe"), group.ID,
         [] { return std::make_unique<TBLWGruppe>(); }},
        {QStringLiteral("BLW_FORMULAR"), QStringLiteral("Das Formular"), form.ID,
         [] { return std::make_unique<TBLWFormular>(); }},
        {QStringLiteral("BLW_INHALT"), QStringLiteral("Das ausgefüllte Formular"), copy.ID,
         [] { return std::make_unique<TBLWInhalt>(); }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.table.toStdString());
        const QString stored = QStringLiteral("SELECT BEZEICHNUNG FROM %1 WHERE ID = %2").arg(k.table).arg(k.id);
        const QString otherUpdate =
            QStringLiteral("UPDATE %1 SET BEZEICHNUNG = '%3' WHERE ID = %2").arg(k.table).arg(k.id);

        auto mine = k.make();
        mine->Load(k.id);
        for (const QString& name : {QStringLiteral("eins"), QStringLiteral("zwei")}) {
            mine->SetBezeichnung(name);
            ASSERT_NO_THROW(mine->Save()) << "a record's own saves follow one another";
        }

        // Changed and committed by the other user.
        other.exec(otherUpdate.arg(QStringLiteral("anders")));
        mine->SetBezeichnung(QStringLiteral("drei"));
        expectSaveRefused(*mine, k.noun);
        EXPECT_EQ(other.value(stored), QStringLiteral("anders"));
        EXPECT_FALSE(dm.Transaction().inTransaction());

        // Loaded anew while the other user's next change is not yet committed.
        auto reopened = k.make();
        reopened->Load(k.id);
        EXPECT_EQ(reopened->Bezeichnung(), QStringLiteral("anders"));
        other.tr.start();
        other.db.executeImmediate(other.tr, otherUpdate.arg(QStringLiteral("noch offen")));
        reopened->SetBezeichnung(QStringLiteral("vier"));
        expectSaveRefused(*reopened, k.noun);
        other.tr.rollback();

        // The other user gave up: the reopened record saves.
        ASSERT_NO_THROW(reopened->Save());
        EXPECT_FALSE(reopened->Modified);
        EXPECT_EQ(other.value(stored), QStringLiteral("vier"));
    }

    // A delete follows the same rule: only the row as it was loaded goes.
    // Copy, form, group: each before what it hangs below.
    for (auto k = std::rbegin(kinds); k != std::rend(kinds); ++k) {
        SCOPED_TRACE(k->table.toStdString());
        const QString exists = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2").arg(k->table).arg(k->id);
        const QString otherUpdate =
            QStringLiteral("UPDATE %1 SET BEZEICHNUNG = '%3' WHERE ID = %2").arg(k->table).arg(k->id);
        const QString refused = QStringLiteral("%1 (Nr. %2) wurde inzwischen von einem anderen Anwender geändert und "
                                               "darum nicht gelöscht.\rDie Übersicht zeigt jetzt die neue Fassung; "
                                               "löschen Sie erneut, wenn es dabei bleiben soll.")
                                    .arg(k->noun)
                                    .arg(k->id);
        const auto expectDeleteRefused = [&](TBLWBasis& record) {
            try {
                record.Delete();
                ADD_FAILURE() << "the delete must not remove the other user's change";
            } catch (const EBLWRecordChanged& e) {
                EXPECT_EQ(e.message(), refused);
            }
            EXPECT_FALSE(dm.Transaction().inTransaction());
        };

        // Changed and committed by the other user after the load.
        auto shown = k->make();
        shown->Load(k->id);
        other.exec(otherUpdate.arg(QStringLiteral("umbenannt")));
        expectDeleteRefused(*shown);
        EXPECT_EQ(other.value(exists), QStringLiteral("1"));

        // Loaded anew while the other user's change is not yet committed.
        auto reopened = k->make();
        reopened->Load(k->id);
        other.tr.start();
        other.db.executeImmediate(other.tr, otherUpdate.arg(QStringLiteral("noch offen")));
        expectDeleteRefused(*reopened);
        other.tr.rollback();
        EXPECT_EQ(other.value(exists), QStringLiteral("1"));

        // The other user gave up: the row as loaded is deleted.
        ASSERT_NO_THROW(reopened->Delete());
        EXPECT_EQ(other.value(exists), QStringLiteral("0"));
    }
}

} // namespace datatest
