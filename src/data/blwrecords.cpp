/*
 * Loads, saves and deletes the three kinds of stored records through the data module's one general
 * statement and its transaction. Every update and delete is tied to the row's RDB$RECORD_VERSION,
 * so a row that another user changed since loading is refused rather than overwritten. Each
 * operation goes through inTransaction. On its own, that starts, runs and commits the shared
 * transaction; while a TBLWBatchTransaction is active, it runs under the batch's savepoint and
 * nothing is stored before the batch's Commit. saveRow builds the insert or update text, lets each
 * kind bind its parameters, and turns the engine's refusals into German exceptions.
 */
#include "blwrecords.h"

#include "databaseproblem.h"
#include "dmmain.h"
#include "support/messages.h"

#include <ctime>
#include <memory>

namespace {

const QString kNotConnected = QStringLiteral("Es besteht keine Verbindung zur Datenbank.");

// The engine's answers to an update of a row that another running
// transaction has changed (the transaction does not wait).
bool isUpdateConflict(const fb::EFbClientError& e)
{
    constexpr std::intptr_t deadlock = 335544336, lockConflict = 335544345, updateConflict = 335544451;
    return e.IBErrorCode() == deadlock || e.IBErrorCode() == lockConflict || e.IBErrorCode() == updateConflict;
}

// Every database step starts here, so a missing or closed connection shows up as an nvx::Exception
// before any statement is touched.
TdmMain& dataModule()
{
    if (!dmMain || !dmMain->Connected())
        throw nvx::Exception(kNotConnected);
    return *dmMain;
}

// The general statement with text; prepared again only when the text changed.
fb::Statement& statementFor(const QString& text)
{
    fb::Statement& q = dataModule().Statement();
    // Closing first drops whatever result the previous user of the shared statement left open.
    // Callers set parameters only after this returns.
    q.close();
    if (q.sql() != text || q.isRaw())
        q.setSql(text);
    return q;
}

} // namespace

// localtime_r keeps the time zone it has read, where QDateTime's local time
// asks the system again on every call: that would cost more than the rest
// of saving a copy.
nvx::TDateTime CurrentDateTime()
{
    // clock_gettime supplies the milliseconds that localtime_r's whole seconds lack.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections before building the date
    // part.
    const double days = nvx::ToDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    const qint64 ms = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + now.tv_nsec / 1000000;
    return days + static_cast<double>(ms) / 86400000.0;
}

// ---------------------------------------------------------------------------
// TBLWBasis

void TBLWBasis::SetBezeichnung(const QString& value)
{
    // Only a real change marks the record; the Load methods reset Modified after filling it
    // through these setters.
    if (value != m_bezeichnung) {
        m_bezeichnung = value;
        Modified = true;
    }
}

template <typename F>
void TBLWBasis::inTransaction(F&& f)
{
    // Inside a batch nothing is committed here: the batch's savepoint takes the place of start,
    // commit and rollback.
    if (TBLWBatchTransaction* batch = TBLWBatchTransaction::Active()) {
        batch->underSavepoint([&] {
            f();
            dataModule().Statement().close();
        });
        return;
    }
    fb::Transaction& tr = dataModule().Transaction();
    // The shared transaction must be idle here, which is why a batch routes around this path.
    tr.start();
    try {
        f();
        dataModule().Statement().close();
        tr.commit();
    } catch (...) {
        // dmMain is tested instead of calling dataModule(), because with the connection gone that
        // would throw from inside the handler and replace the original exception.
        if (dmMain) {
            dmMain->Statement().close();
            tr.rollbackQuietly();
        }
        throw;
    }
}

void TBLWBasis::loadRow(int identifier)
{
    // The record version is selected under its own alias so that the following Save can compare
    // against it. The identifier is written into the text, so each new identifier prepares the
    // statement again.
    fb::Statement& q = statementFor(QStringLiteral("SELECT %1.*, %1.RDB$RECORD_VERSION AS %2 FROM %1 WHERE ID = %3")
                                        .arg(TableName(), kRecordVersion)
                                        .arg(identifier));
    q.execute();
    // Nothing is assigned before this check, so a missing row leaves the record as it was.
    if (q.eof())
        throw EBLWRecordNotFound(QStringLiteral("%1 (Nr. %2) ist nicht mehr in der Datenbank vorhanden. Vermutlich "
                                                "wurde der Datensatz inzwischen von einem anderen Anwender gelöscht.")
                                     .arg(Noun())
                                     .arg(identifier));
    // After this the row stays current in the statement, and each kind's Load reads its own
    // columns from it.
    ID = q.asInt(QStringLiteral("ID"));
    SetBezeichnung(q.asString(QStringLiteral("BEZEICHNUNG")));
    m_recordVersion = q.asInt64(kRecordVersion);
}

void TBLWBasis::checkOneRow(const QString& action)
{
    // Reads rowsAffected of whatever the shared statement executed last, so it must directly
    // follow that statement.
    if (dataModule().Statement().rowsAffected() == 0)
        refuseMissingRow(action);
}

void TBLWBasis::refuseMissingRow(const QString& action)
{
    throw EBLWRecordNotFound(QStringLiteral("%1 (Nr. %2) konnte nicht %3 werden, weil der Datensatz nicht mehr in "
                                            "der Datenbank vorhanden ist. Vermutlich wurde er inzwischen von einem "
                                            "anderen Anwender gelöscht.")
                                 .arg(Noun())
                                 .arg(ID)
                                 .arg(action));
}

// The row as its writer left it: the database's number of the transaction
// that wrote this version of the row.
const QString TBLWBasis::kRecordVersion = QStringLiteral("BLW_RECORD_VERSION");

template <typename Bind>
void TBLWBasis::saveRow(const QString& insertText, const QString& updateText, Bind&& bind)
{
    // The version check applies only to stored records whose version is known; with -1, the update
    // matches on ID alone.
    const bool isNew = IsNew();
    const bool versionKnown = !isNew && m_recordVersion >= 0;
    // The condition is appended after the whole text, so each update text must end with its WHERE
    // clause. Example: "UPDATE BLW_GRUPPE SET ... WHERE ID = :ID AND RDB$RECORD_VERSION = :BLW_RV
    // RETURNING RDB$RECORD_VERSION".
    QString text = (isNew ? insertText : updateText).arg(TableName());
    if (versionKnown)
        text += QStringLiteral(" AND RDB$RECORD_VERSION = :BLW_RV");
    text += QStringLiteral(" RETURNING RDB$RECORD_VERSION");
    qint64 savedVersion = -1;
    // A first save that fails leaves the record new, so that the next save
    // inserts again.
    try {
        inTransaction([&] {
            // The identifier is drawn inside the transaction and before bind, because bind puts it
            // into :ID for the insert.
            if (isNew)
                ID = dataModule().GetNextID();
            fb::Statement& q = statementFor(text);
            bind(q, isNew);
            if (versionKnown)
                q.setInt64(QStringLiteral("BLW_RV"), m_recordVersion);
            try {
                q.execute();
            } catch (const fb::EFbClientError& e) {
                // Another user's save of the row is still running.
                if (!isNew && isUpdateConflict(e))
                    refuseChangedRow();
                throw;
            }
            // No row updated means the row is either gone or has another version; checkSavedRow
            // throws the matching refusal.
            if (!isNew && q.rowsAffected() == 0)
                checkSavedRow();
            // Column 0 is the RETURNING value: the version the row has after this write.
            savedVersion = q.asInt64(0);
        });
    } catch (const fb::EFbClientError& e) {
        // EFbClientError goes to refuseSave for a German message. The record's own refusals are
        // nvx exceptions and pass on unchanged through the second handler.
        if (isNew)
            ID = -1;
        refuseSave(e);
    } catch (...) {
        if (isNew)
            ID = -1;
        throw;
    }
    // Version and Modified change only after the transaction committed or the savepoint was
    // released, so a failed save leaves the values of the last successful one.
    m_recordVersion = savedVersion;
    Modified = false;
}

// The database refused the row: said in German, the engine's own words as
// details where there is no German for them.
void TBLWBasis::refuseSave(const fb::EFbClientError& e)
{
    constexpr std::intptr_t noDuplicate = 335544349, uniqueKey = 335544665;
    constexpr std::intptr_t stringTruncation = 335544914, truncationLimits = 335545033;
    // HasCode is used here, not IBErrorCode as in isUpdateConflict. Duplicates are tested before
    // truncation; anything else gets the general refusal.
    if (e.HasCode(noDuplicate) || e.HasCode(uniqueKey))
        throw EBLWDuplicateName(DuplicateText());
    if (e.HasCode(stringTruncation) || e.HasCode(truncationLimits))
        throw nvx::EDetailedError(QStringLiteral("Der Name „%1“ ist zu lang: die Datenbank nimmt höchstens %2 Zeichen.")
                                      .arg(Bezeichnung())
                                      .arg(NameLength(Kind())),
                                  nvx::DatabaseErrorDetails(e));
    throw nvx::EDetailedError(QStringLiteral("%1 „%2“ konnte nicht gespeichert werden: die Datenbank hat es abgelehnt.")
                                  .arg(Noun(), Bezeichnung()),
                              nvx::DatabaseErrorDetails(e));
}

namespace {

// Indexed with int(TBLWKind), so the order must stay Gruppe, Formular, Inhalt as the enum numbers
// them.
const char* const kTables[] = {"BLW_GRUPPE", "BLW_FORMULAR", "BLW_INHALT"};

} // namespace

QString TBLWBasis::NameOf(TBLWKind kind, int identifier)
{
    // This "Nr. N" form is what the message shows when the query fails or finds no row.
    QString name = QStringLiteral("Nr. %1").arg(identifier);
    try {
        // A throwaway group serves only to reach the protected inTransaction; the table queried
        // comes from kind.
        TBLWGruppe reader;
        reader.inTransaction([&] {
            fb::Statement& q = statementFor(
                QStringLiteral("SELECT BEZEICHNUNG FROM %1 WHERE ID = :ID").arg(QLatin1String(kTables[int(kind)])));
            q.setInt(QStringLiteral("ID"), identifier);
            q.execute();
            if (!q.eof())
                name = q.asString(0);
        });
    } catch (const std::exception&) {
        // The message names the number instead.
    }
    return name;
}

int TBLWBasis::NameLength(TBLWKind kind)
{
    int length = 32767;
    // Without a connection it returns early, since dataModule() would throw instead.
    if (!dmMain || !dmMain->Connected())
        return length;
    TBLWGruppe reader;
    reader.inTransaction([&] {
        fb::Statement& q = statementFor(
            QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH FROM RDB$RELATION_FIELDS R "
                           "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                           "WHERE R.RDB$RELATION_NAME = :T AND R.RDB$FIELD_NAME = 'BEZEICHNUNG'"));
        q.setString(QStringLiteral("T"), QLatin1String(kTables[int(kind)]));
        q.execute();
        if (!q.eof())
            length = q.isNull(0) ? q.asInt(1) : q.asInt(0);
    });
    return length;
}

// An update that found no row: the row is gone, or it is no longer the
// version this record was loaded from.
void TBLWBasis::checkSavedRow()
{
    // The count shows whether the row still exists under this ID.
    fb::Statement& q = statementFor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2").arg(TableName()).arg(ID));
    q.execute();
    // Still there means another version of it, because the version-bound update matched nothing.
    if (q.asInt64(0) > 0)
        refuseChangedRow();
    checkOneRow(QStringLiteral("gespeichert"));
}

void TBLWBasis::refuseChangedRow()
{
    throw EBLWRecordChanged(
        QStringLiteral("%1 \"%2\" (Nr. %3) wurde inzwischen von einem anderen Anwender geändert.\r"
                       "Ihre Änderungen wurden nicht gespeichert, damit die des anderen Anwenders nicht verloren "
                       "gehen; sie bleiben im Fenster erhalten. Öffnen Sie den Datensatz erneut, um die neue Fassung "
                       "zu sehen, und übertragen Sie Ihre Änderungen dorthin.")
            .arg(Noun(), Bezeichnung())
            .arg(ID));
}

void TBLWBasis::Delete()
{
    // The version alone decides the check here, so DeleteByID can pass -1 to delete whatever
    // version exists.
    const bool versionKnown = m_recordVersion >= 0;
    try {
        inTransaction([&] {
            QString text = QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(TableName()).arg(ID);
            if (versionKnown)
                text += QStringLiteral(" AND RDB$RECORD_VERSION = :BLW_RV");
            fb::Statement& q = statementFor(text);
            if (versionKnown)
                q.setInt64(QStringLiteral("BLW_RV"), m_recordVersion);
            try {
                q.execute();
            } catch (const fb::EFbClientError& e) {
                // Another user's save of the row is still running.
                if (isUpdateConflict(e))
                    refuseChangedDelete();
                throw;
            }
            // This distinguishes the two cases itself rather than using checkSavedRow, because a
            // delete has its own wording for a changed row.
            if (q.rowsAffected() == 0) {
                fb::Statement& c = statementFor(
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = %2").arg(TableName()).arg(ID));
                c.execute();
                if (c.asInt64(0) > 0)
                    refuseChangedDelete();
                refuseMissingRow(QStringLiteral("gelöscht"));
            }
        });
    } catch (const fb::EFbClientError& e) {
        throw nvx::EDetailedError(QStringLiteral("%1 (Nr. %2) konnte nicht gelöscht werden: die Datenbank hat es "
                                                 "abgelehnt.")
                                      .arg(Noun())
                                      .arg(ID),
                                  nvx::DatabaseErrorDetails(e));
    }
}

void TBLWBasis::refuseChangedDelete()
{
    throw EBLWRecordChanged(QStringLiteral("%1 (Nr. %2) wurde inzwischen von einem anderen Anwender geändert und "
                                           "darum nicht gelöscht.\rDie Übersicht zeigt jetzt die neue Fassung; "
                                           "löschen Sie erneut, wenn es dabei bleiben soll.")
                                .arg(Noun())
                                .arg(ID));
}

void TBLWBasis::DeleteByID(TBLWKind kind, int identifier, qint64 version)
{
    // The bare record needs only kind, ID and version: the delete messages name it by Noun and
    // number, never by Bezeichnung.
    std::unique_ptr<TBLWBasis> record;
    switch (kind) {
    case TBLWKind::Gruppe:
        record = std::make_unique<TBLWGruppe>();
        break;
    case TBLWKind::Formular:
        record = std::make_unique<TBLWFormular>();
        break;
    case TBLWKind::Inhalt:
        record = std::make_unique<TBLWInhalt>();
        break;
    }
    record->ID = identifier;
    // Example: a row shown with version 120 that another user has since saved no longer matches,
    // and Delete refuses it as changed.
    record->m_recordVersion = version;
    record->Delete();
}

// ---------------------------------------------------------------------------
// TBLWGruppe

void TBLWGruppe::SetProgrammID(int value)
{
    if (value != m_programmID) {
        m_programmID = value;
        Modified = true;
    }
}

void TBLWGruppe::Load(int identifier)
{
    inTransaction([&] {
        // The same current row then gives PROGRAMMID without a second query.
        loadRow(identifier);
        SetProgrammID(dataModule().Statement().asInt(QStringLiteral("PROGRAMMID")));
    });
    // Reset after the setters, so a freshly loaded record counts as unchanged.
    Modified = false;
}

void TBLWGruppe::Save()
{
    // Both texts use :ID: the insert as the new key, the update in its WHERE clause. This binder
    // ignores the new flag.
    saveRow(QStringLiteral("INSERT INTO %1 (ID, BEZEICHNUNG, PROGRAMMID) VALUES (:ID, :BEZ, :PID)"),
            QStringLiteral("UPDATE %1 SET BEZEICHNUNG=:BEZ, PROGRAMMID=:PID WHERE ID = :ID"),
            [this](fb::Statement& q, bool) {
                q.setInt(QStringLiteral("ID"), ID);
                q.setString(QStringLiteral("BEZ"), Bezeichnung());
                q.setInt(QStringLiteral("PID"), m_programmID);
            });
}

QString TBLWGruppe::DuplicateText() const
{
    return QStringLiteral("Es gibt schon eine Gruppe „%1“.").arg(Bezeichnung());
}

// ---------------------------------------------------------------------------
// TBLWFormular

void TBLWFormular::SetDaten(const QString& value)
{
    if (value != m_daten) {
        m_daten = value;
        Modified = true;
    }
}

void TBLWFormular::Load(int identifier)
{
    inTransaction([&] {
        loadRow(identifier);
        fb::Statement& q = dataModule().Statement();
        // SetGruppeID does not touch Modified; the reset after the lambda covers the other
        // setters.
        SetGruppeID(q.asInt(QStringLiteral("GRUPPEID")));
        SetDaten(q.asString(QStringLiteral("DATEN")));
    });
    Modified = false;
}

void TBLWFormular::Save()
{
    saveRow(QStringLiteral("INSERT INTO %1 (ID, BEZEICHNUNG, GRUPPEID, DATEN) VALUES (:ID, :BEZ, :GID, :DATEN)"),
            QStringLiteral("UPDATE %1 SET BEZEICHNUNG=:BEZ, GRUPPEID=:GID, DATEN=:DATEN WHERE ID = :ID"),
            [this](fb::Statement& q, bool) {
                q.setInt(QStringLiteral("ID"), ID);
                q.setString(QStringLiteral("BEZ"), Bezeichnung());
                q.setInt(QStringLiteral("GID"), m_gruppeID);
                q.setString(QStringLiteral("DATEN"), m_daten);
            });
}

QString TBLWFormular::DuplicateText() const
{
    // NameOf runs its own query, so the message shows the group's name or "Nr. N" when it cannot
    // be read.
    return QStringLiteral("In der Gruppe „%1“ gibt es schon ein Formular „%2“.")
        .arg(NameOf(TBLWKind::Gruppe, m_gruppeID), Bezeichnung());
}

// ---------------------------------------------------------------------------
// TBLWInhalt

void TBLWInhalt::SetDaten(const QString& value)
{
    if (value != m_daten) {
        m_daten = value;
        Modified = true;
    }
}

void TBLWInhalt::SetFormularID(int value)
{
    if (value != m_formularID) {
        m_formularID = value;
        Modified = true;
    }
}

// Until the first save, m_erstellt holds the time the object was made; Save replaces it for a new
// record.
TBLWInhalt::TBLWInhalt() : TBLWBasis(QStringLiteral("BLW_INHALT")), m_erstellt(CurrentDateTime()) { }

void TBLWInhalt::SetErstellt(nvx::TDateTime value)
{
    if (value != m_erstellt) {
        m_erstellt = value;
        Modified = true;
    }
}

void TBLWInhalt::Load(int identifier)
{
    inTransaction([&] {
        loadRow(identifier);
        fb::Statement& q = dataModule().Statement();
        SetFormularID(q.asInt(QStringLiteral("FORMULARID")));
        SetDaten(q.asString(QStringLiteral("DATEN")));
        SetErstellt(q.asTDateTime(QStringLiteral("ERSTELLT")));
    });
    Modified = false;
}

void TBLWInhalt::Save()
{
    // Kept so that a failed first save can undo the creation time bind wrote.
    const nvx::TDateTime previousErstellt = m_erstellt;
    try {
        saveRow(
            QStringLiteral("INSERT INTO %1 (ID, BEZEICHNUNG, FORMULARID, DATEN, ERSTELLT) VALUES (:ID, :BEZ, :FID, "
                           ":DATEN, :ERSTELLT)"),
            QStringLiteral("UPDATE %1 SET BEZEICHNUNG=:BEZ, FORMULARID=:FID, DATEN=:DATEN, ERSTELLT=:ERSTELLT WHERE "
                           "ID = :ID"),
            [this](fb::Statement& q, bool isNew) {
                // A new copy is stamped with the time of its save. An update writes back the
                // stored time unchanged unless SetErstellt was called.
                if (isNew)
                    SetErstellt(CurrentDateTime());
                q.setInt(QStringLiteral("ID"), ID);
                q.setString(QStringLiteral("BEZ"), Bezeichnung());
                q.setInt(QStringLiteral("FID"), m_formularID);
                q.setString(QStringLiteral("DATEN"), m_daten);
                q.setTDateTime(QStringLiteral("ERSTELLT"), m_erstellt);
            });
    } catch (...) {
        // saveRow has already reset ID to -1 after a failed insert, so IsNew() is true exactly in
        // that case. A failed update keeps its time, since bind did not change it.
        if (IsNew())
            m_erstellt = previousErstellt;
        throw;
    }
}

QString TBLWInhalt::DuplicateText() const
{
    return QStringLiteral("Unter dem Formular „%1“ gibt es schon eine Kopie „%2“.")
        .arg(NameOf(TBLWKind::Formular, m_formularID), Bezeichnung());
}

QList<TBLWInhalt::TCopyName> TBLWInhalt::CopiesOfFormular(int formularID)
{
    QList<TCopyName> copies;
    TBLWInhalt reader;
    reader.inTransaction([&] {
        fb::Statement& q = statementFor(
            QStringLiteral("SELECT ID, BEZEICHNUNG FROM BLW_INHALT WHERE FORMULARID = :FID ORDER BY ID"));
        q.setInt(QStringLiteral("FID"), formularID);
        q.execute();
        for (; !q.eof(); q.next())
            copies.append({q.asInt(0), q.asString(1)});
    });
    return copies;
}

QStringList TBLWInhalt::NamesOfFormular(int formularID)
{
    QStringList names;
    for (const TCopyName& copy : CopiesOfFormular(formularID))
        names << copy.Bezeichnung;
    return names;
}

QList<TBLWListEntry> TBLWBasis::ListRecords(int programmID, int formularID)
{
    QList<TBLWListEntry> list;
    if (formularID >= 0)
        TBLWFormular().Load(formularID); // EBLWRecordNotFound when there is none
    TBLWGruppe reader;
    reader.inTransaction([&] {
        // The LEFT JOINs keep groups without forms and forms without copies. :FID < 0 switches the
        // form filter off; with a filter, the F.ID test also drops groups that have no forms.
        fb::Statement& q = statementFor(
            QStringLiteral("SELECT G.ID, G.BEZEICHNUNG, G.GEAENDERT, F.ID, F.BEZEICHNUNG, F.GEAENDERT, I.ID, "
                           "I.BEZEICHNUNG, I.ERSTELLT FROM BLW_GRUPPE G "
                           "LEFT JOIN BLW_FORMULAR F ON F.GRUPPEID = G.ID "
                           "LEFT JOIN BLW_INHALT I ON I.FORMULARID = F.ID "
                           "WHERE G.PROGRAMMID = :PID AND (:FID < 0 OR F.ID = :FID) "
                           "ORDER BY G.BEZEICHNUNG, G.ID, F.BEZEICHNUNG, F.ID, I.BEZEICHNUNG, I.ID"));
        q.setInt(QStringLiteral("PID"), programmID);
        q.setInt(QStringLiteral("FID"), formularID);
        q.execute();
        // The ORDER BY keeps all rows of a group, and of a form, together, so comparing with the
        // last emitted ID is enough to emit each group and form once.
        int group = -1, form = -1;
        for (; !q.eof(); q.next()) {
            // Example: group 5 with form 7 (copies 9 and 10) and form 8 (no copies) yields rows
            // (5,7,9), (5,7,10), (5,8,null). That becomes Gruppe 5, Formular 7, Inhalt 9, Inhalt
            // 10, Formular 8. With a form filter, group entries are left out.
            if (q.asInt(0) != group && formularID < 0) {
                group = q.asInt(0);
                list.append({TBLWKind::Gruppe, group, q.asString(1), -1, q.asTDateTime(2)});
            }
            if (!q.isNull(3) && q.asInt(3) != form) {
                form = q.asInt(3);
                list.append({TBLWKind::Formular, form, q.asString(4), q.asInt(0), q.asTDateTime(5)});
            }
            if (!q.isNull(6))
                list.append({TBLWKind::Inhalt, q.asInt(6), q.asString(7), form, q.asTDateTime(8)});
        }
    });
    return list;
}

// ---------------------------------------------------------------------------
// TBLWBatchTransaction

namespace {

// The one batch in progress, which inTransaction consults on every record operation.
TBLWBatchTransaction* activeBatch = nullptr;

std::unique_ptr<fb::Statement> batchStatement(TdmMain& dm, const char* text)
{
    // Each savepoint step gets its own statement on the shared transaction. It is prepared once
    // and does not disturb the general statement the records use.
    auto q = std::make_unique<fb::Statement>(&dm.dbMandant, &dm.Transaction());
    q->prepare(QString::fromLatin1(text), true);
    return q;
}

} // namespace

TBLWBatchTransaction::TBLWBatchTransaction()
{
    // Refused before anything starts, so the running batch's transaction is left alone.
    if (activeBatch)
        throw nvx::Exception(QStringLiteral("Es läuft schon eine Sammelspeicherung."));
    TdmMain& dm = dataModule();
    dm.Transaction().start();
    try {
        m_savepoint = batchStatement(dm, "SAVEPOINT BLW_SATZ");
        m_release = batchStatement(dm, "RELEASE SAVEPOINT BLW_SATZ");
        m_undo = batchStatement(dm, "ROLLBACK TO SAVEPOINT BLW_SATZ");
    } catch (...) {
        // The constructor throws, so the destructor never runs; the transaction it started is
        // rolled back here instead.
        dm.Transaction().rollbackQuietly();
        throw;
    }
    activeBatch = this;
}

TBLWBatchTransaction::~TBLWBatchTransaction()
{
    // The statements go before the transaction's end, and that before the
    // records stop working in it.
    m_savepoint.reset();
    m_release.reset();
    m_undo.reset();
    // After Commit, activeBatch is already null, so a committed batch is not rolled back.
    if (activeBatch == this) {
        activeBatch = nullptr;
        if (dmMain) {
            dmMain->Statement().close();
            dmMain->Transaction().rollbackQuietly();
        }
    }
}

TBLWBatchTransaction* TBLWBatchTransaction::Active()
{
    return activeBatch;
}

void TBLWBatchTransaction::Commit()
{
    TdmMain& dm = dataModule();
    dm.Statement().close();
    // activeBatch stays set when this throws, as it does when commit fails, so the destructor then
    // rolls back everything.
    if (m_broken)
        throw nvx::Exception(QStringLiteral("Die Datenbank hat einen abgelehnten Datensatz nicht zurückgenommen; "
                                            "darum wurde nichts gespeichert."));
    dm.Transaction().commit();
    // Cleared only after a successful commit.
    activeBatch = nullptr;
}

void TBLWBatchTransaction::underSavepoint(const std::function<void()>& f)
{
    // Every record reuses the one savepoint name; the release after success lets the next record
    // set it afresh.
    m_savepoint->execute();
    try {
        f();
    } catch (...) {
        if (dmMain)
            dmMain->Statement().close();
        // What the refused record did goes; the batch goes on without it.
        try {
            // On success of the undo, the batch's earlier records stay intact and the exception
            // still reaches the caller of Save or Delete.
            m_undo->execute();
        } catch (...) {
            // The record's traces may remain: nothing of the batch is stored.
            m_broken = true;
        }
        throw;
    }
    // Reached only when f succeeded; a failed f leaves by the rethrow without a release.
    m_release->execute();
}
