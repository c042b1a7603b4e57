/*
 * Reads the overview tree's data from the mandant database in small separate queries: the groups
 * with their forms, the filled copies of one form, the form of one copy, and the forms whose
 * copies start with a typed text. Each public function returns its empty or -1 result at once when
 * the data module has no connection. Otherwise it hands an SQL text and a lambda to readOnly,
 * which prepares the statement, lets the lambda bind, execute and walk the rows, and then commits
 * or rolls back. Row results are TUebersichtRow values whose Typ separates group, form and copy.
 */
#include "uebersichtteile.h"
#include "dmmain.h"

namespace {

// Runs read on a statement of sql in a read-only transaction of its own.
template <typename Read>
void readOnly(TdmMain& dm, const QString& sql, Read&& read)
{
    fb::Transaction tr(&dm.dbMandant);
    // Read committed with record versions sees the latest committed rows, and nowait makes a lock
    // conflict fail at once instead of waiting.
    tr.setParams({QStringLiteral("read"), QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                  QStringLiteral("nowait")});
    tr.start();
    try {
        fb::Statement q(&dm.dbMandant, &tr);
        q.prepare(sql);
        // read may bind parameters, execute and step through rows; the statement is closed and the
        // transaction committed only when it returns normally.
        read(q);
        q.close();
        tr.commit();
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
}

} // namespace

// One row per group without forms, one per form otherwise, in the order
// of the tree.
const char* const kGroupsAndFormsSelect = "SELECT G.ID AS GID, G.BEZEICHNUNG AS GBEZ, G.RDB$RECORD_VERSION AS GRV, "
                                          "F.ID AS FID, F.BEZEICHNUNG AS FBEZ, F.RDB$RECORD_VERSION AS FRV, "
                                          "(SELECT FIRST 1 1 FROM BLW_INHALT I WHERE I.FORMULARID = F.ID) AS HASCOPIES "
                                          "FROM BLW_GRUPPE G LEFT JOIN BLW_FORMULAR F ON F.GRUPPEID = G.ID "
                                          "WHERE G.PROGRAMMID = :PROGRAMMID "
                                          "ORDER BY G.BEZEICHNUNG, G.ID, F.BEZEICHNUNG";
const char* const kCopiesOfSelect =
    "SELECT I.ID, I.BEZEICHNUNG, I.ERSTELLT, I.RDB$RECORD_VERSION AS RV FROM BLW_INHALT I "
    "WHERE I.FORMULARID = :FORMULARID ORDER BY I.BEZEICHNUNG";

std::vector<TUebersichtRow> ReadGroupsAndForms(TdmMain& dm)
{
    std::vector<TUebersichtRow> rows;
    // Without a connection the empty vector is returned before any transaction is started.
    if (!dm.Connected())
        return rows;
    // The group's own row comes before its first form.
    readOnly(dm, QString::fromLatin1(kGroupsAndFormsSelect), [&](fb::Statement& q) {
        q.setInt(QStringLiteral("PROGRAMMID"), dm.ProgrammID());
        q.execute();
        // Column positions are looked up once by alias, so the loop reads each field by index.
        const int gid = q.fieldIndex(QStringLiteral("GID")), gbez = q.fieldIndex(QStringLiteral("GBEZ")),
                  grv = q.fieldIndex(QStringLiteral("GRV")), fid = q.fieldIndex(QStringLiteral("FID")),
                  fbez = q.fieldIndex(QStringLiteral("FBEZ")), frv = q.fieldIndex(QStringLiteral("FRV")),
                  copies = q.fieldIndex(QStringLiteral("HASCOPIES"));
        // group holds the ID of the group whose row was emitted last; ORDER BY G.BEZEICHNUNG, G.ID
        // keeps a group's rows together, so a new GID starts a new group row. Example: rows
        // (G1,F3), (G1,F7), (G2,null) give G1, F3, F7, G2.
        int group = -1;
        for (; !q.eof(); q.next()) {
            // rows.empty() starts the first group even if its ID equals the starting value -1.
            if (rows.empty() || q.asInt(gid) != group) {
                group = q.asInt(gid);
                TUebersichtRow& g = rows.emplace_back();
                g.Typ = 0;
                g.ID = group;
                g.Bezeichnung = q.asString(gbez);
                // A null record version becomes -1, the struct's default.
                g.Version = q.isNull(grv) ? -1 : q.asInt64(grv);
            }
            // A group without forms comes from the LEFT JOIN with null form columns, and only its
            // group row is kept.
            if (q.isNull(fid))
                continue;
            TUebersichtRow& f = rows.emplace_back();
            f.Typ = 1;
            f.ID = q.asInt(fid);
            f.Bezeichnung = q.asString(fbez);
            f.Version = q.isNull(frv) ? -1 : q.asInt64(frv);
            // HASCOPIES is 1 when some BLW_INHALT row refers to the form and null otherwise, so
            // non-null means at least one copy.
            f.HasCopies = !q.isNull(copies);
        }
    });
    return rows;
}

std::vector<TUebersichtRow> ReadCopiesOf(TdmMain& dm, int formularId)
{
    std::vector<TUebersichtRow> rows;
    if (!dm.Connected())
        return rows;
    readOnly(dm, QString::fromLatin1(kCopiesOfSelect), [&](fb::Statement& q) {
        q.setInt(QStringLiteral("FORMULARID"), formularId);
        q.execute();
        const int id = q.fieldIndex(QStringLiteral("ID")), bez = q.fieldIndex(QStringLiteral("BEZEICHNUNG")),
                  erstellt = q.fieldIndex(QStringLiteral("ERSTELLT")), rv = q.fieldIndex(QStringLiteral("RV"));
        for (; !q.eof(); q.next()) {
            TUebersichtRow& c = rows.emplace_back();
            c.Typ = 2;
            c.ID = q.asInt(id);
            c.Bezeichnung = q.asString(bez);
            // The creation time is read as a TDateTime value into the row's double.
            c.Erstellt = q.asTDateTime(erstellt);
            c.Version = q.isNull(rv) ? -1 : q.asInt64(rv);
        }
    });
    return rows;
}

int FormularOfInhalt(TdmMain& dm, int inhaltId)
{
    int formular = -1;
    if (!dm.Connected())
        return formular;
    readOnly(dm, QStringLiteral("SELECT FORMULARID FROM BLW_INHALT WHERE ID = :ID"), [&](fb::Statement& q) {
        q.setInt(QStringLiteral("ID"), inhaltId);
        q.execute();
        // Only the first row is read; an inhaltId without a row leaves the result at -1, as does a
        // missing connection.
        if (!q.eof())
            formular = q.asInt(0);
    });
    return formular;
}

QSet<int> FormsWithCopiesStartingWith(TdmMain& dm, const QString& text)
{
    QSet<int> forms;
    // An empty text gives the empty set without running a query.
    if (!dm.Connected() || text.isEmpty())
        return forms;
    // Bound as a parameter: what the user types never becomes SQL.
    readOnly(dm,
             QStringLiteral("SELECT DISTINCT FORMULARID FROM BLW_INHALT "
                            "WHERE UPPER(BEZEICHNUNG) STARTING WITH :TEXT"),
             [&](fb::Statement& q) {
                 // Cut to 50 characters and upper-cased to match UPPER(BEZEICHNUNG): "rech"
                 // becomes "RECH" and finds a copy named "Rechnung 2".
                 q.setString(QStringLiteral("TEXT"), text.left(50).toUpper());
                 q.execute();
                 // The set holds each form once; DISTINCT already leaves no duplicates.
                 for (; !q.eof(); q.next())
                     forms.insert(q.asInt(0));
             });
    return forms;
}
