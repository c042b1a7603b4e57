#pragma once
// The overview read in parts, for a tree that reads a form's filled copies
// only when they are wanted: the groups with their forms at once (a few
// thousand rows even in a large database), the copies of one form when it
// is opened, searched or selected. The order is the overview procedure's:
// groups by name, each followed by its forms by name, copies by name.
// Each read runs in a read-only transaction of its own, so that it neither
// waits for nor ends the data module's transaction.

#include <QSet>
#include <QString>
#include <vector>

class TdmMain;

struct TUebersichtRow {
    int Typ = 0; // 0 group, 1 form, 2 filled copy
    int ID = -1;
    QString Bezeichnung;
    double Erstellt = 0; // a filled copy's ERSTELLT, else 0
    qint64 Version = -1; // the row's RDB$RECORD_VERSION
    bool HasCopies = false; // a form with at least one filled copy

    bool operator==(const TUebersichtRow&) const = default;
};

// The statements of the two reads that fill the overview: the groups with
// their forms (parameter PROGRAMMID; columns GID, GBEZ, GRV, FID, FBEZ, FRV,
// HASCOPIES) and the copies of one form (parameter FORMULARID; columns ID,
// BEZEICHNUNG, ERSTELLT, RV).
extern const char* const kGroupsAndFormsSelect;
extern const char* const kCopiesOfSelect;

// The groups of the program (its ProgrammID) and their forms. Empty without
// a connection. Throws the client's error.
std::vector<TUebersichtRow> ReadGroupsAndForms(TdmMain& dm);
// The filled copies of a form. Throws the client's error.
std::vector<TUebersichtRow> ReadCopiesOf(TdmMain& dm, int formularId);
// The form a filled copy belongs to; -1 when there is no such copy.
int FormularOfInhalt(TdmMain& dm, int inhaltId);
// The forms holding a filled copy whose name starts with text, ignoring
// case as the database's collation does, for the type-ahead of the tree.
QSet<int> FormsWithCopiesStartingWith(TdmMain& dm, const QString& text);
