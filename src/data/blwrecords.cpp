#include "blwrecords.h"

#include "dmmain.h"

#include <ctime>
#include <memory>

namespace {

const QString kNotConnected = QStringLiteral("Es besteht keine Verbindung zur Datenbank.");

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
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    const double days = nvx::ToDateTime(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    const qint64 ms = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000LL + now.tv_nsec / 1000000;
    return days + static_cast<double>(ms) / 86400000.0;
}

// ---------------------------------------------------------------------------
// TBLWBasis

void TBLWBasis::SetBezeichnung(const QString& value)
{
    if (value != m_bezeichnung) {
        m_bezeichnung = value;
        Modified = true;
    }
}

template <typename F>
void TBLWBasis::inTransaction(F&& f)
{
    fb::Transaction& tr = dataModule().Transaction();
    tr.start();
    try {
        f();
        dataModule().Statement().close();
        tr.commit();
    } catch (...) {
        if (dmMain) {
            dmMain->Statement().close();
            tr.rollbackQuietly();
        }
        throw;
    }
}

void TBLWBasis::loadRow(int identifier)
{
    fb::Statement& q = statementFor(QStringLiteral("SELECT * FROM %1 WHERE ID = %2").arg(TableName()).arg(identifier));
    q.execute();
    if (q.eof())
        throw EBLWRecordNotFound(QStringLiteral("%1 (Nr. %2) ist nicht mehr in der Datenbank vorhanden. Vermutlich "
                                                "wurde der Datensatz inzwischen von einem anderen Anwender gelöscht.")
                                     .arg(Noun())
                                     .arg(identifier));
    ID = q.asInt(QStringLiteral("ID"));
    SetBezeichnung(q.asString(QStringLiteral("BEZEICHNUNG")));
}

void TBLWBasis::checkOneRow(const QString& action)
{
    if (dataModule().Statement().rowsAffected() == 0)
        throw EBLWRecordNotFound(QStringLiteral("%1 (Nr. %2) konnte nicht %3 werden, weil der Datensatz nicht mehr in "
                                                "der Datenbank vorhanden ist. Vermutlich wurde er inzwischen von einem "
                                                "anderen Anwender gelöscht.")
                                     .arg(Noun())
                                     .arg(ID)
                                     .arg(action));
}

template <typename Bind>
void TBLWBasis::saveRow(const QString& insertText, const QString& updateText, Bind&& bind)
{
    const bool isNew = IsNew();
    // A first save that fails leaves the record new, so that the next save
    // inserts again.
    try {
        inTransaction([&] {
            if (isNew)
                ID = dataModule().GetNextID();
            fb::Statement& q = statementFor((isNew ? insertText : updateText).arg(TableName()));
            bind(q, isNew);
            q.execute();
            if (!isNew)
                checkOneRow(QStringLiteral("gespeichert"));
        });
    } catch (...) {
        if (isNew)
            ID = -1;
        throw;
    }
    Modified = false;
}

void TBLWBasis::Delete()
{
    inTransaction([&] {
        fb::Statement& q = statementFor(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(TableName()).arg(ID));
        q.execute();
        checkOneRow(QStringLiteral("gelöscht"));
    });
}

void TBLWBasis::DeleteByID(TBLWKind kind, int identifier)
{
    std::unique_ptr<TBLWBasis> record;
    switch (kind) {
    case TBLWKind::Gruppe: record = std::make_unique<TBLWGruppe>(); break;
    case TBLWKind::Formular: record = std::make_unique<TBLWFormular>(); break;
    case TBLWKind::Inhalt: record = std::make_unique<TBLWInhalt>(); break;
    }
    record->ID = identifier;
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
        loadRow(identifier);
        SetProgrammID(dataModule().Statement().asInt(QStringLiteral("PROGRAMMID")));
    });
    Modified = false;
}

void TBLWGruppe::Save()
{
    saveRow(QStringLiteral("INSERT INTO %1 (ID, BEZEICHNUNG, PROGRAMMID) VALUES (:ID, :BEZ, :PID)"),
            QStringLiteral("UPDATE %1 SET BEZEICHNUNG=:BEZ, PROGRAMMID=:PID WHERE ID = :ID"),
            [this](fb::Statement& q, bool) {
                q.setInt(QStringLiteral("ID"), ID);
                q.setString(QStringLiteral("BEZ"), Bezeichnung());
                q.setInt(QStringLiteral("PID"), m_programmID);
            });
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

TBLWInhalt::TBLWInhalt()
    : TBLWBasis(QStringLiteral("BLW_INHALT"))
    , m_erstellt(CurrentDateTime())
{
}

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
    const nvx::TDateTime previousErstellt = m_erstellt;
    try {
        saveRow(QStringLiteral("INSERT INTO %1 (ID, BEZEICHNUNG, FORMULARID, DATEN, ERSTELLT) VALUES (:ID, :BEZ, :FID, "
                               ":DATEN, :ERSTELLT)"),
                QStringLiteral("UPDATE %1 SET BEZEICHNUNG=:BEZ, FORMULARID=:FID, DATEN=:DATEN, ERSTELLT=:ERSTELLT WHERE "
                               "ID = :ID"),
                [this](fb::Statement& q, bool isNew) {
                    if (isNew)
                        SetErstellt(CurrentDateTime());
                    q.setInt(QStringLiteral("ID"), ID);
                    q.setString(QStringLiteral("BEZ"), Bezeichnung());
                    q.setInt(QStringLiteral("FID"), m_formularID);
                    q.setString(QStringLiteral("DATEN"), m_daten);
                    q.setTDateTime(QStringLiteral("ERSTELLT"), m_erstellt);
                });
    } catch (...) {
        if (IsNew())
            m_erstellt = previousErstellt;
        throw;
    }
}

QStringList TBLWInhalt::NamesOfFormular(int formularID)
{
    QStringList names;
    TBLWInhalt reader;
    reader.inTransaction([&] {
        fb::Statement& q = statementFor(QStringLiteral("SELECT BEZEICHNUNG FROM BLW_INHALT WHERE FORMULARID = :FID"));
        q.setInt(QStringLiteral("FID"), formularID);
        q.execute();
        for (; !q.eof(); q.next())
            names << q.asString(0);
    });
    return names;
}
