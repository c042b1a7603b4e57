#pragma once
// The interpreter of a holder's three schema scripts: the object script
// creates only what is missing, the change script runs its "n!" blocks of
// the version range, the procedure script runs whole. Failing statements are
// written to the update log and the run goes on.

#include <QString>
#include <QStringList>

namespace nvx {

class ProgressDisplay;

class TNVXIbDb;
class TNVXDBUpdate;

// Brings db from fromVersion to toVersion with the scripts of holder; the
// failures go into log. Raises only when an inventory query or the
// dependency query of a "DELETE DEPENDENCIES " statement fails.
void RunUpdate(TNVXDBUpdate* holder, TNVXIbDb* db, ProgressDisplay* progress, qint64 toVersion, qint64 fromVersion,
               QStringList& log);

// Drops every procedure, view and trigger that depends on objectName,
// dependents first, and puts a re-creation statement for each into list
// (in creation order; each ends with "!" and an empty line).
void DeleteDependencies(TNVXIbDb* db, const QString& objectName, QStringList& list);

// The next word of text: leading blanks and "(" skipped, the word up to the
// next blank or "(", the blanks and "(" after it skipped; text keeps the rest.
QString NextWord(QString& text);

// The inventory key an object-script statement needs, and how.
struct TScriptStatementClass {
    enum Rule {
        Always, // no key: always runs
        Absent, // runs only when key is not in the inventory
        Present, // runs only when key is in the inventory
        PresentAndRemove, // as Present; the key leaves the inventory when it succeeds
        CreateTable, // Absent, and the table becomes the pending table
        MergeColumn // ALTER TABLE <pending> ADD column: merged into the pending table
    };
    Rule rule = Always;
    QString key;
    QString tableName; // CreateTable/MergeColumn: the table name as written
    QString rest; // CreateTable: text after the name; MergeColumn: column + " " + rest
};
// Classifies one trimmed object-script line (without its trailing ";").
// pendingTable is the table being collected ("" when none); dialect is the
// attached database's.
TScriptStatementClass ClassifyScriptStatement(const QString& statement, const QString& pendingTable, int dialect);

} // namespace nvx
