#pragma once
// The stored records: a group, a form and a filled copy of a form. Each loads
// one row by its identifier, carries its values while a window edits them,
// knows whether they changed, and stores them with one INSERT or UPDATE
// through the data module's general statement and its one transaction.

#include "support/exception.h"
#include "support/formatsettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace fb {
class Statement;
class EFbClientError;
} // namespace fb

// The current local date and time to the millisecond.
nvx::TDateTime CurrentDateTime();

// The kinds of stored records, numbered like the TYP of the overview rows.
enum class TBLWKind { Gruppe = 0, Formular = 1, Inhalt = 2 };

// A record that no longer exists (deleted meanwhile by another user).
class EBLWRecordNotFound : public nvx::Exception {
public:
    using nvx::Exception::Exception;
};

// A save that would overwrite what another user stored after this record
// was loaded: refused, the record keeps the user's values.
class EBLWRecordChanged : public nvx::Exception {
public:
    using nvx::Exception::Exception;
};

// A name that exists already where it must be unique: a group's name, a
// form's within its group, a copy's within its form.
class EBLWDuplicateName : public nvx::Exception {
public:
    using nvx::Exception::Exception;
};

// One stored record in the list for scripts (blattwerk-export --list).
struct TBLWListEntry {
    TBLWKind Kind = TBLWKind::Gruppe;
    int ID = -1;
    QString Bezeichnung;
    int ParentID = -1; // the group of a form, the form of a copy; -1 for a group
    nvx::TDateTime Erstellt = 0; // a copy's creation; the first save of a group or form
};

class TBLWBatchTransaction;

class TBLWBasis {
public:
    virtual ~TBLWBasis() = default;

    bool Modified = false;

    QString TableName() const { return m_tableName; }
    int ID = -1;
    QString Bezeichnung() const { return m_bezeichnung; }
    void SetBezeichnung(const QString& value);

    bool IsNew() const { return ID == -1; }

    // The version of the row this record was loaded from or last stored as
    // (-1: unknown). A record given an older version is refused on Save when
    // the row changed since (work restored after a crash).
    qint64 RecordVersion() const { return m_recordVersion; }
    void SetRecordVersion(qint64 version) { m_recordVersion = version; }

    // Reads the row of identifier into the record; EBLWRecordNotFound when
    // there is none. The row's version is kept for the next Save.
    virtual void Load(int identifier) = 0;
    // Inserts a new record (drawing its identifier), updates a stored one.
    // The update only succeeds on the row as it was loaded or last saved:
    // EBLWRecordChanged when another user changed it in the meantime,
    // EBLWRecordNotFound when it was deleted. Either way the values stay.
    // The database's refusals come in German: EBLWDuplicateName for a name
    // that exists, a name too long for its column, and any other as an
    // nvx::EDetailedError with the engine's words as details.
    virtual void Save() = 0;
    // Deletes the record's row (the database's cascades remove what hangs
    // below). With the row's version known (loaded, saved, or given to
    // DeleteByID) only that version is deleted: EBLWRecordChanged when
    // another user changed the row since, EBLWRecordNotFound when it is gone.
    void Delete();

    // version: the row's RDB$RECORD_VERSION when it was shown, -1 when unknown.
    static void DeleteByID(TBLWKind kind, int identifier, qint64 version = -1);

    // The groups of the program, each followed by its forms, each form by
    // its copies, in the order of the overview. With formularID only that
    // form and its copies; EBLWRecordNotFound when there is no such form.
    static QList<TBLWListEntry> ListRecords(int programmID, int formularID = -1);

    // The most characters the database takes for a name of the kind, read
    // from the schema; 32767 (no limit of its own) without a connection.
    static int NameLength(TBLWKind kind);

protected:
    explicit TBLWBasis(const QString& tableName) : m_tableName(tableName) { }

    // "Die Gruppe", "Das Formular", ...: how messages name the record.
    virtual QString Noun() const = 0;
    virtual TBLWKind Kind() const = 0;
    // The refusal of a name that exists: "Es gibt schon eine Gruppe „X“." and the like.
    virtual QString DuplicateText() const = 0;
    // The name of a parent row, for messages; its number when it cannot be read.
    static QString NameOf(TBLWKind kind, int identifier);

    // Runs f inside the shared transaction: start, f, commit; on any
    // exception rollback and pass it on.
    template <typename F>
    void inTransaction(F&& f);
    // The common part of Load: the row is current in the statement afterwards.
    void loadRow(int identifier);
    // The common part of Save: runs insert or update with the kind's
    // parameters set by bind.
    template <typename Bind>
    void saveRow(const QString& insertText, const QString& updateText, Bind&& bind);
    void checkOneRow(const QString& action);
    [[noreturn]] void refuseMissingRow(const QString& action);

private:
    static const QString kRecordVersion;
    void checkSavedRow();
    [[noreturn]] void refuseChangedRow();
    [[noreturn]] void refuseSave(const fb::EFbClientError& e);
    [[noreturn]] void refuseChangedDelete();

    QString m_tableName;
    QString m_bezeichnung;
    // The row's RDB$RECORD_VERSION when it was loaded or last saved; -1 when
    // unknown (the update then checks nothing).
    qint64 m_recordVersion = -1;
};

class TBLWGruppe : public TBLWBasis {
public:
    TBLWGruppe() : TBLWBasis(QStringLiteral("BLW_GRUPPE")) { }

    int ProgrammID() const { return m_programmID; }
    void SetProgrammID(int value);

    void Load(int identifier) override;
    void Save() override;

protected:
    QString Noun() const override { return QStringLiteral("Die Gruppe"); }
    TBLWKind Kind() const override { return TBLWKind::Gruppe; }
    QString DuplicateText() const override;

private:
    int m_programmID = -1;
};

class TBLWFormular : public TBLWBasis {
public:
    TBLWFormular() : TBLWBasis(QStringLiteral("BLW_FORMULAR")) { }

    QString Daten() const { return m_daten; }
    void SetDaten(const QString& value);
    int GruppeID() const { return m_gruppeID; }
    void SetGruppeID(int value) { m_gruppeID = value; } // does not mark the record changed

    void Load(int identifier) override;
    void Save() override;

protected:
    QString Noun() const override { return QStringLiteral("Das Formular"); }
    TBLWKind Kind() const override { return TBLWKind::Formular; }
    QString DuplicateText() const override;

private:
    QString m_daten;
    int m_gruppeID = -1;
};

class TBLWInhalt : public TBLWBasis {
public:
    TBLWInhalt();

    QString Daten() const { return m_daten; }
    void SetDaten(const QString& value);
    int FormularID() const { return m_formularID; }
    void SetFormularID(int value);
    // Local date and time, days since 30.12.1899.
    nvx::TDateTime Erstellt() const { return m_erstellt; }
    void SetErstellt(nvx::TDateTime value);

    void Load(int identifier) override;
    void Save() override;

    // The stored copies of a form, by identifier and name.
    struct TCopyName {
        int ID = -1;
        QString Bezeichnung;
    };
    static QList<TCopyName> CopiesOfFormular(int formularID);
    // The names of the stored copies of a form.
    static QStringList NamesOfFormular(int formularID);

protected:
    QString Noun() const override { return QStringLiteral("Das ausgefüllte Formular"); }
    TBLWKind Kind() const override { return TBLWKind::Inhalt; }
    QString DuplicateText() const override;

private:
    QString m_daten;
    int m_formularID = -1;
    nvx::TDateTime m_erstellt = 0;
};

// Many records stored as one: while it lives, every operation of the
// records runs inside its one transaction, each under a savepoint of its
// own. A record the database refuses is rolled back to its savepoint and
// leaves no trace; the others go on. Nothing is stored until Commit: an
// exception, a stop or the end of the process before it leave the database
// as it was. One at a time; the shared transaction must be idle.
class TBLWBatchTransaction {
public:
    TBLWBatchTransaction();
    ~TBLWBatchTransaction(); // rolls back unless committed
    TBLWBatchTransaction(const TBLWBatchTransaction&) = delete;
    TBLWBatchTransaction& operator=(const TBLWBatchTransaction&) = delete;

    // Stores everything the records did meanwhile. A failure rolls back.
    void Commit();
    // The batch the records work in, or nullptr.
    static TBLWBatchTransaction* Active();

private:
    friend class TBLWBasis;
    // Runs f under a savepoint: rolled back to it when f throws.
    void underSavepoint(const std::function<void()>& f);

    std::unique_ptr<fb::Statement> m_savepoint;
    std::unique_ptr<fb::Statement> m_release;
    std::unique_ptr<fb::Statement> m_undo;
    bool m_broken = false;
};
