// The schema that the data module creates in a new database.

#include "datatestutil.h"

using datatest::Probe;

namespace {

// A new database as the data module creates it on a first start (the shared
// copy); the checks only read.
class DmSchema : public ::testing::Test {
protected:
    // Runs once for the whole suite, so every test reads the same copy named "schema" instead of
    // building a database per test; the tests share that one Probe and must leave the copy as they
    // found it.
    static void SetUpTestSuite() { probe = new Probe(datatest::copyOfNewDatabase(QStringLiteral("schema"))); }
    static void TearDownTestSuite()
    {
        // Deleting the probe and clearing the pointer closes the copy after the last test, so a
        // second run of the suite in the same process starts from a fresh SetUpTestSuite.
        delete probe;
        probe = nullptr;
    }

    static Probe* probe;
};
Probe* DmSchema::probe = nullptr;

TEST_F(DmSchema, DialectAndCharacterSet)
{
    // Probe::value returns the single result as text, so the dialect is compared with the string
    // "1", not the number.
    EXPECT_EQ(probe->value(QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")), QStringLiteral("1"));
    EXPECT_EQ(probe->value(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")),
              QStringLiteral("ISO8859_1"));
}

// Only domains whose names start with "D_" are checked, which keeps the engine's own RDB$ domains
// out of the list while any extra or missing program domain still fails the comparison.
TEST_F(DmSchema, Domains)
{
    // name | type | length | subtype | segment | null flag | default | check | collation
    const QStringList rows = probe->rows(QStringLiteral(
        "SELECT F.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, F.RDB$FIELD_SUB_TYPE, F.RDB$SEGMENT_LENGTH, "
        "COALESCE(F.RDB$NULL_FLAG, 0), F.RDB$DEFAULT_SOURCE, F.RDB$VALIDATION_SOURCE, C.RDB$COLLATION_NAME "
        "FROM RDB$FIELDS F LEFT JOIN RDB$COLLATIONS C ON C.RDB$COLLATION_ID = F.RDB$COLLATION_ID "
        "AND C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID "
        "WHERE F.RDB$FIELD_NAME STARTING WITH 'D_' ORDER BY F.RDB$FIELD_NAME"));
    // Each row joins its columns with "|" and shows NULL as "<null>"; the null flag goes through
    // COALESCE, so a nullable domain reads 0 rather than <null>. The collation join needs both the
    // collation id and the character set id because a collation id alone is only unique within its
    // character set; a domain without a character set gets no collation row and shows <null>.
    const QStringList expected = {
        QStringLiteral("D_BEARBEITER|37|2|0|<null>|1|DEFAULT \"##\"|<null>|ISO8859_1"),
        QStringLiteral("D_BLOB_B|261|8|0|80|0|<null>|<null>|<null>"),
        QStringLiteral("D_BLOB_T|261|8|1|8|0|<null>|<null>|ISO8859_1"),
        QStringLiteral("D_BOOLEAN|7|2|0|<null>|1|DEFAULT 0|CHECK (VALUE BETWEEN 0 AND 1)|<null>"),
        QStringLiteral("D_GEAENDERT|35|8|<null>|<null>|1|DEFAULT \"NOW\"|<null>|<null>"),
        QStringLiteral("D_INT_NN|8|4|0|<null>|1|<null>|<null>|<null>"),
        QStringLiteral("D_TIMESTAMP_NN|35|8|<null>|<null>|1|<null>|<null>|<null>"),
        QStringLiteral("D_VC_50_NN|37|50|0|<null>|1|<null>|<null>|DE_DE"),
    };
    // Comparing the whole ordered list fails on any added, removed or changed domain, not only on
    // the ones named here.
    EXPECT_EQ(rows, expected);
}

// Ordering by RDB$FIELD_POSITION within each table makes the check cover the column order that the
// tables were created with, not only which columns exist.
TEST_F(DmSchema, TablesAndColumnsInOrder)
{
    const QStringList rows = probe->rows(
        QStringLiteral("SELECT RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$FIELD_SOURCE FROM RDB$RELATION_FIELDS "
                       "WHERE RDB$RELATION_NAME STARTING WITH 'BLW_' ORDER BY RDB$RELATION_NAME, RDB$FIELD_POSITION"));
    const QStringList expected = {
        QStringLiteral("BLW_FORMULAR|ID|D_INT_NN"),
        QStringLiteral("BLW_FORMULAR|GRUPPEID|D_INT_NN"),
        QStringLiteral("BLW_FORMULAR|BEZEICHNUNG|D_VC_50_NN"),
        QStringLiteral("BLW_FORMULAR|DATEN|D_BLOB_T"),
        QStringLiteral("BLW_FORMULAR|BEARBEITER|D_BEARBEITER"),
        QStringLiteral("BLW_FORMULAR|GEAENDERT|D_GEAENDERT"),
        QStringLiteral("BLW_GRUPPE|ID|D_INT_NN"),
        QStringLiteral("BLW_GRUPPE|PROGRAMMID|D_INT_NN"),
        QStringLiteral("BLW_GRUPPE|BEZEICHNUNG|D_VC_50_NN"),
        QStringLiteral("BLW_GRUPPE|BEARBEITER|D_BEARBEITER"),
        QStringLiteral("BLW_GRUPPE|GEAENDERT|D_GEAENDERT"),
        QStringLiteral("BLW_INHALT|ID|D_INT_NN"),
        QStringLiteral("BLW_INHALT|FORMULARID|D_INT_NN"),
        QStringLiteral("BLW_INHALT|BEZEICHNUNG|D_VC_50_NN"),
        QStringLiteral("BLW_INHALT|DATEN|D_BLOB_T"),
        QStringLiteral("BLW_INHALT|ERSTELLT|D_TIMESTAMP_NN"),
        QStringLiteral("BLW_INHALT|BEARBEITER|D_BEARBEITER"),
        QStringLiteral("BLW_INHALT|GEAENDERT|D_GEAENDERT"),
    };
    // The next three checks use RDB$SYSTEM_FLAG through COALESCE, because a user object may have
    // NULL there instead of 0; without it such objects would fall out of the list.
    EXPECT_EQ(rows, expected);
    // No other user table, view, procedure or exception; the triggers that
    // tell the open programs of changes to the overview.
    EXPECT_EQ(
        probe->rows(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                   "ORDER BY 1")),
        (QStringList{QStringLiteral("BLW_FORMULAR"), QStringLiteral("BLW_GRUPPE"), QStringLiteral("BLW_INHALT")}));
    // BLW_UEBERSICHT must be the only user procedure; the comparison has no ORDER BY because it
    // expects a single row.
    EXPECT_EQ(probe->rows(QStringLiteral(
                  "SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")),
              QStringList{QStringLiteral("BLW_UEBERSICHT")});
    // Each trigger is paired with its table, so a trigger that sits on the wrong table fails even
    // if its name is right.
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME FROM RDB$TRIGGERS "
                                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")),
              (QStringList{QStringLiteral("BLW_FORMULAR_UEBERSICHT|BLW_FORMULAR"),
                           QStringLiteral("BLW_GRUPPE_UEBERSICHT|BLW_GRUPPE"),
                           QStringLiteral("BLW_INHALT_UEBERSICHT|BLW_INHALT")}));
}

// The left join keeps primary keys, which have no RDB$REF_CONSTRAINTS row, in the list with <null>
// rule columns. Filtering out RDB$ tables drops the engine's own constraints. CASCADE on both
// update and delete means that removing a group removes its forms, and removing a form removes its
// contents.
TEST_F(DmSchema, ConstraintsCascadesAndUniqueIndexes)
{
    EXPECT_EQ(probe->rows(QStringLiteral(
                  "SELECT C.RDB$CONSTRAINT_NAME, C.RDB$RELATION_NAME, C.RDB$CONSTRAINT_TYPE, R.RDB$CONST_NAME_UQ, "
                  "R.RDB$UPDATE_RULE, R.RDB$DELETE_RULE FROM RDB$RELATION_CONSTRAINTS C "
                  "LEFT JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
                  "WHERE C.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY', 'UNIQUE') "
                  "AND C.RDB$RELATION_NAME NOT STARTING WITH 'RDB$' ORDER BY 1")),
              (QStringList{
                  QStringLiteral("FK_BLW_FORMULAR_GRUPPE|BLW_FORMULAR|FOREIGN KEY|PK_BLW_GRUPPE|CASCADE|CASCADE"),
                  QStringLiteral("FK_BLW_INHALT_FORMULAR|BLW_INHALT|FOREIGN KEY|PK_BLW_FORMULAR|CASCADE|CASCADE"),
                  QStringLiteral("PK_BLW_FORMULAR|BLW_FORMULAR|PRIMARY KEY|<null>|<null>|<null>"),
                  QStringLiteral("PK_BLW_GRUPPE|BLW_GRUPPE|PRIMARY KEY|<null>|<null>|<null>"),
                  QStringLiteral("PK_BLW_INHALT|BLW_INHALT|PRIMARY KEY|<null>|<null>|<null>"),
              }));
    // One row per index segment, ordered by segment position, so the composite unique indexes are
    // checked column by column: a form name must be unique within its group, and a content name
    // within its form.
    EXPECT_EQ(
        probe->rows(QStringLiteral("SELECT I.RDB$INDEX_NAME, I.RDB$RELATION_NAME, S.RDB$FIELD_NAME FROM RDB$INDICES I "
                                   "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                                   "WHERE I.RDB$UNIQUE_FLAG = 1 AND I.RDB$INDEX_NAME STARTING WITH 'I_' "
                                   "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION")),
        (QStringList{
            QStringLiteral("I_BLW_FORMULAR_GRUPPE_BEZ|BLW_FORMULAR|GRUPPEID"),
            QStringLiteral("I_BLW_FORMULAR_GRUPPE_BEZ|BLW_FORMULAR|BEZEICHNUNG"),
            QStringLiteral("I_BLW_GRUPPE_BEZEICHNUNG|BLW_GRUPPE|BEZEICHNUNG"),
            QStringLiteral("I_BLW_INHALT_FORMULAR_BEZ|BLW_INHALT|FORMULARID"),
            QStringLiteral("I_BLW_INHALT_FORMULAR_BEZ|BLW_INHALT|BEZEICHNUNG"),
        }));
}

TEST_F(DmSchema, GeneratorsAndOverviewProcedure)
{
    // Reading the generator names here fails if a generator is added or dropped, independent of
    // the value checks that follow.
    EXPECT_EQ(
        probe->rows(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1")),
        (QStringList{QStringLiteral("DATABASE_NUMBER"), QStringLiteral("DBVERSIONBLW"), QStringLiteral("NEXTID")}));
    // GEN_ID with step 0 reads the current value without advancing it, so these reads leave the
    // shared copy unchanged.
    EXPECT_EQ(probe->value(QStringLiteral("SELECT GEN_ID(NEXTID, 0) FROM RDB$DATABASE")), QStringLiteral("0"));
    // The version generator must equal the schema version the data module compiles in; the check
    // follows that constant rather than a fixed number.
    EXPECT_EQ(probe->value(QStringLiteral("SELECT GEN_ID(DBVERSIONBLW, 0) FROM RDB$DATABASE")),
              QString::number(TdmMain::kSchemaVersion));
    EXPECT_EQ(probe->value(QStringLiteral("SELECT GEN_ID(DATABASE_NUMBER, 0) FROM RDB$DATABASE")), QStringLiteral("3"));

    // Input PROGRAMMID INTEGER; outputs TYP, ID, BEZEICHNUNG, ERSTELLT in this order.
    EXPECT_EQ(
        probe->rows(QStringLiteral(
            "SELECT P.RDB$PARAMETER_NAME, P.RDB$PARAMETER_TYPE, F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH "
            "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
            "WHERE P.RDB$PROCEDURE_NAME = 'BLW_UEBERSICHT' ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER")),
        (QStringList{
            QStringLiteral("PROGRAMMID|0|8|4"),
            QStringLiteral("TYP|1|8|4"),
            QStringLiteral("ID|1|8|4"),
            QStringLiteral("BEZEICHNUNG|1|37|50"),
            QStringLiteral("ERSTELLT|1|35|8"),
        }));
    // On an empty database the procedure must return no rows for any program id, here 9, rather
    // than fail.
    EXPECT_TRUE(probe->rows(QStringLiteral("SELECT * FROM BLW_UEBERSICHT(9)")).isEmpty());
}

// This is the one test that writes to the shared copy. It inserts a row and deletes it again;
// because EXPECT_EQ does not abort the test, the DELETE still runs when a check fails.
TEST_F(DmSchema, ColumnDefaultsFillEditorAndTime)
{
    probe->exec(QStringLiteral("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (1000, 9, 'x')"));
    // BEARBEITER is left out of the insert, so "##" can only come from the D_BEARBEITER domain
    // default.
    EXPECT_EQ(probe->value(QStringLiteral("SELECT BEARBEITER FROM BLW_GRUPPE WHERE ID = 1000")), QStringLiteral("##"));
    // In dialect 1 a DATE carries the time of day, and date subtraction counts in days. The 0.01
    // tolerance is about 14.4 minutes, so the "NOW" default must have filled GEAENDERT with the
    // time of the insert.
    EXPECT_EQ(probe->value(QStringLiteral(
                  "SELECT COUNT(*) FROM BLW_GRUPPE WHERE ID = 1000 AND ABS(GEAENDERT - CAST('NOW' AS DATE)) < 0.01")),
              QStringLiteral("1"));
    probe->exec(QStringLiteral("DELETE FROM BLW_GRUPPE WHERE ID = 1000"));
}

} // namespace
