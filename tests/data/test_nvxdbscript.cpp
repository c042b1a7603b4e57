// The script runner: the object script creates only what is missing, the
// change script runs its version blocks, the procedure script runs whole,
// "DELETE DEPENDENCIES " drops and re-creates dependents, and failures are
// logged with pass name and line number.

#include "data/nvxdbscript.h"
#include "data/nvxibdb.h"
#include "datatestutil.h"

using datatest::Probe;
using nvx::TScriptStatementClass;

namespace {

// The word ends at a blank or a parenthesis, and that terminator and the blanks after it are taken
// off the text as well.
TEST(ScriptWords, NextWordSkipsBlanksAndParentheses)
{
    QString text = QStringLiteral("  CREATE TABLE  T1( ID D_INT_NN)");
    EXPECT_EQ(nvx::NextWord(text), QStringLiteral("CREATE"));
    EXPECT_EQ(nvx::NextWord(text), QStringLiteral("TABLE"));
    EXPECT_EQ(nvx::NextWord(text), QStringLiteral("T1"));
    // After "T1" both the "(" and the blank behind it are gone, so the rest starts at the column
    // definition.
    EXPECT_EQ(text, QStringLiteral("ID D_INT_NN)"));
    QString empty;
    EXPECT_EQ(nvx::NextWord(empty), QString());
}

// Each object-script statement gets a rule and a key built from a type prefix and the object's
// name; statements whose object has no name, or that the classifier does not know (views,
// procedures, unnamed constraints, DROP TABLE, INSERT), get Always with no key.
TEST(ScriptWords, Classification)
{
    using R = TScriptStatementClass;
    // pending is the table a preceding CREATE TABLE left open; only an ADD of a column to that
    // same table becomes MergeColumn.
    struct Case {
        const char* statement;
        const char* pending;
        R::Rule rule;
        const char* key;
    };
    // A column key joins table and column, "ALTER TABLE T ADD a" giving fld_TA; a named constraint
    // stays keyed even when its table is pending.
    const Case cases[] = {
        {"CREATE DOMAIN d_x AS INTEGER", "", R::Absent, "dom_D_X"},
        {"create generator nextid", "", R::Absent, "gen_NEXTID"},
        {"CREATE EXCEPTION E_X 'x'", "", R::Absent, "exc_E_X"},
        {"CREATE TABLE blw_x (ID INTEGER)", "", R::CreateTable, "tbl_BLW_X"},
        {"CREATE INDEX I1 ON T (A)", "", R::Absent, "idx_I1"},
        {"CREATE UNIQUE INDEX I2 ON T (A)", "", R::Absent, "idx_I2"},
        {"CREATE UNIQUE DESCENDING INDEX I3 ON T (A)", "", R::Absent, "idx_I3"},
        {"CREATE ASC INDEX I4 ON T (A)", "", R::Absent, "idx_I4"},
        {"CREATE UNIQUE VIEW_X", "", R::Always, ""},
        {"CREATE VIEW V AS SELECT 1 FROM RDB$DATABASE", "", R::Always, ""},
        {"CREATE PROCEDURE P AS BEGIN END", "", R::Always, ""},
        {"DECLARE EXTERNAL FUNCTION f_x RETURNS INTEGER", "", R::Absent, "fun_F_X"},
        {"DECLARE FILTER X", "", R::Always, ""},
        {"ALTER EXCEPTION E_X 'neu'", "", R::Present, "exc_E_X"},
        {"ALTER TABLE T ADD CONSTRAINT pk_t PRIMARY KEY (ID)", "T", R::Absent, "con_PK_T"},
        {"ALTER TABLE T ADD PRIMARY KEY (ID)", "", R::Always, ""},
        {"ALTER TABLE T ADD UNIQUE (A)", "", R::Always, ""},
        {"ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES U (ID)", "", R::Always, ""},
        {"ALTER TABLE T ADD CHECK (A > 0)", "", R::Always, ""},
        {"ALTER TABLE t ADD a INTEGER", "T", R::MergeColumn, ""},
        {"ALTER TABLE T ADD a INTEGER", "U", R::Absent, "fld_TA"},
        {"ALTER TABLE T DROP CONSTRAINT fk_x", "", R::PresentAndRemove, "con_FK_X"},
        {"ALTER TABLE T DROP a", "", R::PresentAndRemove, "fld_TA"},
        {"ALTER TABLE T ALTER A TYPE BIGINT", "", R::Always, ""},
        {"ALTER PROCEDURE P AS BEGIN END", "", R::Always, ""},
        {"DROP TRIGGER trg", "", R::PresentAndRemove, "trg_TRG"},
        {"DROP VIEW v", "", R::PresentAndRemove, "tbl_V"},
        {"DROP EXCEPTION e", "", R::PresentAndRemove, "exc_E"},
        {"DROP PROCEDURE p", "", R::PresentAndRemove, "prc_P"},
        {"DROP INDEX i", "", R::PresentAndRemove, "idx_I"},
        {"DROP EXTERNAL FUNCTION f", "", R::PresentAndRemove, "fun_F"},
        {"DROP TABLE T", "", R::Always, ""},
        {"DROP GENERATOR G", "", R::Always, ""},
        {"INSERT INTO T VALUES (1)", "", R::Always, ""},
        {"SET GENERATOR G TO 5", "", R::Always, ""},
    };
    for (const Case& c : cases) {
        const TScriptStatementClass k = nvx::ClassifyScriptStatement(QString::fromLatin1(c.statement),
                                                                     QString::fromLatin1(c.pending), 1);
        EXPECT_EQ(k.rule, c.rule) << c.statement;
        // Both sides are upper-cased, so only the letters of the key are checked, not the case of
        // its prefix.
        EXPECT_EQ(k.key.toUpper(), QString::fromLatin1(c.key).toUpper()) << c.statement;
    }
    // The pending name "t" still matches table T; rest keeps the whole column definition after
    // ADD, type parentheses and NOT NULL included.
    const TScriptStatementClass merge = nvx::ClassifyScriptStatement(
        QStringLiteral("ALTER TABLE T ADD X NUMERIC(15,2) NOT NULL"), QStringLiteral("t"), 1);
    EXPECT_EQ(merge.rest, QStringLiteral("X NUMERIC(15,2) NOT NULL"));
    // The table name keeps the case it was written in; rest starts after the opening parenthesis
    // and keeps the closing one.
    const TScriptStatementClass table = nvx::ClassifyScriptStatement(
        QStringLiteral("CREATE TABLE Blw_Gruppe (ID D_INT_NN)"), QString(), 1);
    EXPECT_EQ(table.tableName, QStringLiteral("Blw_Gruppe"));
    EXPECT_EQ(table.rest, QStringLiteral("ID D_INT_NN)"));
}

// Each test works on its own copy of the empty database: db is the connection the scripts run on,
// probe a second access to the same file for setting up and checking, and holder carries the three
// scripts.
class Runner : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = datatest::copyOfEmptyDatabase(QStringLiteral("run"));
        db.SetSQLDialect(1);
        db.SetDatabaseName(path);
        db.SetUpdateOnConnect(false);
        nvx::TDBCredentials c;
        const fb::ConnectParams p = datatest::connectParams();
        c.UserName = p.user;
        c.Password = p.password;
        nvx::OpenWithCredentials(db, c);
        probe = std::make_unique<Probe>(path);
        // The name appears in the header the run writes, "Update (VER) von Version 0 nach 1".
        holder.SetGeneratorVersionName(QStringLiteral("VER"));
    }

    // RunUpdate takes the target version before the starting one. The log stays empty unless a
    // statement fails; the first failure adds a header and a blank line, and each failure adds
    // four lines: the pass name with the line number, one more line, the statement, and a blank.
    QStringList run(qint64 from, qint64 to)
    {
        QStringList log;
        nvx::RunUpdate(&holder, &db, nullptr, to, from, log);
        // Whatever failed, the run leaves no transaction open.
        EXPECT_FALSE(db.DefaultTransaction()->inTransaction());
        return log;
    }
    // Going from version 0 to 1 runs the object script with no change blocks set.
    QStringList runObjects(const QStringList& script)
    {
        holder.SetSqlScript(script);
        return run(0, 1);
    }
    // Returns the count as text, "0" or "1" for these lookups; the values are substituted into the
    // SQL unquoted, which holds only for names without a quote.
    QString exists(const QString& table, const QString& column, const QString& name)
    {
        return probe->value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = '%3'").arg(table, column, name));
    }
    // The entries "pass + line" of a log.
    static QStringList entries(const QStringList& log)
    {
        QStringList out;
        for (const QString& line : log)
            if (line.startsWith(QLatin1String("SQLScript: ")) || line.startsWith(QLatin1String("UpdateScript: "))
                || line.startsWith(QLatin1String("ProcScript: ")))
                out << line;
        return out;
    }

    QString path;
    nvx::TNVXIbDb db;
    nvx::TNVXDBUpdate holder;
    std::unique_ptr<Probe> probe;
};

// A second run of the same object script executes no keyed statement of
// existing objects; statements without a key run again.
TEST_F(Runner, ObjectScriptRunTwice)
{
    const QStringList script = {
        QStringLiteral("// Objekte"),
        QStringLiteral("CREATE DOMAIN D_N AS INTEGER NOT NULL;"),
        QStringLiteral("CREATE GENERATOR G1;"),
        QStringLiteral("CREATE EXCEPTION E1 'Fehler';"),
        QStringLiteral(""),
        QStringLiteral("CREATE TABLE T (ID D_N);"),
        QStringLiteral("ALTER TABLE T ADD NAME VARCHAR(40);"),
        QStringLiteral("ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);"),
        QStringLiteral("CREATE UNIQUE INDEX I_T_NAME ON T (NAME);"),
        QStringLiteral("   /* Sicht */"),
        QStringLiteral("CREATE VIEW V (ID) AS SELECT ID FROM T;"),
        QStringLiteral("INSERT INTO T (ID, NAME) SELECT COUNT(*) + 1, 'Zeile' FROM T;"),
    };
    // On the empty database every object is missing, so everything runs and nothing fails.
    EXPECT_TRUE(runObjects(script).isEmpty());
    // The second time the keyed objects exist and are skipped; the view has no key and fails
    // because V exists, and the INSERT has no key and tries ID 2 with the same NAME, which the
    // unique index rejects.
    const QStringList second = runObjects(script);
    // The view exists, and the INSERT runs again into the unique index.
    EXPECT_EQ(entries(second), (QStringList{QStringLiteral("SQLScript: 11"), QStringLiteral("SQLScript: 12")}))
        << second.join('\n').toStdString();
    EXPECT_EQ(second.at(0), QStringLiteral("Update (VER) von Version 0 nach 1"));
    // With the header at 0 and the blank at 1, each failure's statement sits two lines after its
    // entry: 4 and 8. It is logged without its ";".
    EXPECT_EQ(second.at(4), QStringLiteral("CREATE VIEW V (ID) AS SELECT ID FROM T"));
    EXPECT_EQ(second.at(8), QStringLiteral("INSERT INTO T (ID, NAME) SELECT COUNT(*) + 1, 'Zeile' FROM T"));
    EXPECT_EQ(probe->value(QStringLiteral("SELECT COUNT(*) FROM T")), QStringLiteral("1"));
}

// A new table with its ALTER TABLE ... ADD lines is one statement.
TEST_F(Runner, NewTableIsCreatedByOneStatement)
{
    // CREATE TABLE and its four ADD lines become one statement, so the table gets five fields; the
    // constraint line is keyed and runs on its own.
    EXPECT_TRUE(runObjects({QStringLiteral("CREATE TABLE BLW_GRUPPE (ID INTEGER NOT NULL);"),
                            QStringLiteral("ALTER TABLE BLW_GRUPPE ADD PROGRAMMID INTEGER;"),
                            QStringLiteral("ALTER TABLE BLW_GRUPPE ADD BEZEICHNUNG VARCHAR(50);"),
                            QStringLiteral("ALTER TABLE BLW_GRUPPE ADD BEARBEITER VARCHAR(2);"),
                            QStringLiteral("ALTER TABLE BLW_GRUPPE ADD GEAENDERT TIMESTAMP;"),
                            QStringLiteral("ALTER TABLE BLW_GRUPPE ADD CONSTRAINT PK_BLW_GRUPPE PRIMARY KEY (ID);")})
                    .isEmpty());
    EXPECT_EQ(
        probe->value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'BLW_GRUPPE'")),
        QStringLiteral("5"));
    EXPECT_EQ(exists(QStringLiteral("RDB$RELATION_CONSTRAINTS"), QStringLiteral("RDB$CONSTRAINT_NAME"),
                     QStringLiteral("PK_BLW_GRUPPE")),
              QStringLiteral("1"));

    // A bad column makes the whole statement fail: it is logged once, with
    // the line that completed it (after the last line: the count + 1).
    const QStringList log = runObjects(
        {QStringLiteral("CREATE TABLE T2 (ID INTEGER);"), QStringLiteral("ALTER TABLE T2 ADD A INTEGER;"),
         QStringLiteral("ALTER TABLE T2 ADD B KEINTYP;"), QStringLiteral("CREATE GENERATOR G2;"),
         QStringLiteral("CREATE TABLE T3 (ID INTEGER);"), QStringLiteral("ALTER TABLE T3 ADD C KEINTYP;")});
    ASSERT_EQ(entries(log), (QStringList{QStringLiteral("SQLScript: 4"), QStringLiteral("SQLScript: 7")}));
    // The merged columns are joined with ", " before the closing parenthesis of the CREATE TABLE.
    EXPECT_EQ(log.at(4), QStringLiteral("CREATE TABLE T2 (ID INTEGER, A INTEGER, B KEINTYP)\r\n"));
    EXPECT_EQ(log.at(8), QStringLiteral("CREATE TABLE T3 (ID INTEGER, C KEINTYP)\r\n"));
    // The failed statement created nothing, not even the table without column B.
    EXPECT_EQ(exists(QStringLiteral("RDB$RELATIONS"), QStringLiteral("RDB$RELATION_NAME"), QStringLiteral("T2")),
              QStringLiteral("0"));
    // A failure does not stop the script: the generator on the line after it was created.
    EXPECT_EQ(exists(QStringLiteral("RDB$GENERATORS"), QStringLiteral("RDB$GENERATOR_NAME"), QStringLiteral("G2")),
              QStringLiteral("1"));
}

TEST_F(Runner, ColumnOfExistingTableIsAddedOnlyWhenMissing)
{
    // T already has ID and A, so the CREATE TABLE is skipped and leaves no table open; the ADD
    // lines are then keyed columns: A exists and is skipped, b is added, stored by the engine as
    // B.
    probe->exec(QStringLiteral("CREATE TABLE T (ID INTEGER, A INTEGER)"));
    EXPECT_TRUE(
        runObjects({QStringLiteral("CREATE TABLE T (ID INTEGER);"), QStringLiteral("ALTER TABLE T ADD A INTEGER;"),
                    QStringLiteral("ALTER TABLE t ADD b INTEGER;")})
            .isEmpty());
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' "
                                         "ORDER BY RDB$FIELD_POSITION")),
              (QStringList{QStringLiteral("ID"), QStringLiteral("A"), QStringLiteral("B")}));
}

// The inventory is taken before the run: a DROP of something created in the
// same run is skipped; a successful DROP removes the key, a failed one keeps it.
TEST_F(Runner, DropsFollowTheInventory)
{
    // The inventory before the run holds T, V, W and W2, but no trigger TRG.
    probe->exec(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    probe->exec(QStringLiteral("CREATE VIEW V (ID) AS SELECT ID FROM T"));
    probe->exec(QStringLiteral("CREATE VIEW W (ID) AS SELECT ID FROM T"));
    probe->exec(QStringLiteral("CREATE VIEW W2 (ID) AS SELECT ID FROM W")); // W cannot be dropped
    const QStringList log = runObjects({
        QStringLiteral("CREATE TRIGGER TRG FOR T BEFORE INSERT AS BEGIN NEW.ID = NEW.ID + 1; END;"),
        QStringLiteral("DROP TRIGGER TRG;"),
        QStringLiteral("DROP VIEW V;"),
        QStringLiteral("CREATE VIEW V (ID) AS SELECT ID + 100 FROM T;"),
        QStringLiteral("DROP VIEW V;"),
        QStringLiteral("DROP VIEW W;"),
        QStringLiteral("DROP VIEW W;"),
    });
    EXPECT_EQ(entries(log), (QStringList{QStringLiteral("SQLScript: 6"), QStringLiteral("SQLScript: 7")}));
    EXPECT_EQ(exists(QStringLiteral("RDB$TRIGGERS"), QStringLiteral("RDB$TRIGGER_NAME"), QStringLiteral("TRG")),
              QStringLiteral("1"));
    EXPECT_EQ(exists(QStringLiteral("RDB$RELATIONS"), QStringLiteral("RDB$RELATION_NAME"), QStringLiteral("V")),
              QStringLiteral("1"))
        << "the second DROP VIEW V is skipped: the first one removed the key";
    probe->exec(QStringLiteral("INSERT INTO T VALUES (1)"));
    // The value 102 shows both that the trigger still runs (1 becomes 2) and that V is the view
    // re-created with + 100.
    EXPECT_EQ(probe->value(QStringLiteral("SELECT ID FROM V")), QStringLiteral("102"));
}

// Blocks run when FromVersion < block <= ToVersion; every "!" is removed.
TEST_F(Runner, VersionBlocks)
{
    probe->exec(QStringLiteral("CREATE TABLE M (WHAT VARCHAR(30))"));
    // The statement before the first block belongs to no version and never runs, and the last
    // statement has no "!" and never runs either; the "//" line is skipped, and the block 2
    // statement spans two lines.
    holder.SetUpdateScript({
        QStringLiteral("INSERT INTO M VALUES ('vor dem ersten Block')!"),
        QStringLiteral("1!"),
        QStringLiteral("INSERT INTO M VALUES ('eins')!"),
        QStringLiteral("// INSERT INTO M VALUES ('Kommentar')!"),
        QStringLiteral("2!"),
        QStringLiteral("INSERT INTO M"),
        QStringLiteral("VALUES ('zwei')!"),
        QStringLiteral("3!"),
        QStringLiteral("INSERT INTO M VALUES ('drei: Achtung!')!"),
        QStringLiteral("INSERT INTO M VALUES ('drei b')!"),
        QStringLiteral("INSERT INTO M VALUES ('ohne Ende')"),
    });
    struct Case {
        qint64 from, to;
        QStringList expected;
    };
    // From 2 to 3 only block 3 runs; from 3 to 5 no block exists past 3; from 0 to 2 blocks 1 and
    // 2; from 1 to 7 blocks 2 and 3. The "!" inside the literal is removed too, giving "drei:
    // Achtung". Rows are sorted by WHAT, and "drei b" comes first because a blank sorts before
    // ':'.
    const Case cases[] = {
        {2, 3, {QStringLiteral("drei b"), QStringLiteral("drei: Achtung")}},
        {3, 5, {}},
        {0, 2, {QStringLiteral("eins"), QStringLiteral("zwei")}},
        {1, 7, {QStringLiteral("drei b"), QStringLiteral("drei: Achtung"), QStringLiteral("zwei")}},
    };
    for (const Case& c : cases) {
        probe->exec(QStringLiteral("DELETE FROM M"));
        // None of these statements fails, so the log stays empty.
        EXPECT_TRUE(run(c.from, c.to).isEmpty());
        EXPECT_EQ(probe->rows(QStringLiteral("SELECT WHAT FROM M ORDER BY WHAT")), c.expected)
            << c.from << ".." << c.to;
    }
}

// A comment line with leading blanks is skipped in the object script but is
// part of the statement in the change script.
TEST_F(Runner, IndentedCommentBelongsToTheChangeStatement)
{
    // Were this line run, the object pass would log "SQLScript: 1"; it is skipped.
    holder.SetSqlScript({QStringLiteral("   // CREATE GENERATOR NIE;")});
    holder.SetUpdateScript(
        {QStringLiteral("1!"), QStringLiteral("  // Kommentar"), QStringLiteral("CREATE GENERATOR G!")});
    const QStringList log = run(0, 1);
    EXPECT_EQ(entries(log), QStringList{QStringLiteral("UpdateScript: 3")});
    // Change-script statements are logged line by line, each line ending in "\r\n".
    EXPECT_EQ(log.at(4), QStringLiteral("  // Kommentar\r\nCREATE GENERATOR G\r\n"));
}

// All three passes run in one call, object script, then change blocks, then the procedure script,
// and each logs its failures under its own name.
TEST_F(Runner, EveryPassLogsWithItsNameAndLine)
{
    holder.SetSqlScript(
        {QStringLiteral("CREATE GENERATOR G;"), QStringLiteral(""), QStringLiteral("INSERT INTO FEHLT VALUES (1);")});
    holder.SetUpdateScript({QStringLiteral("4!"), QStringLiteral("UPDATE FEHLT"), QStringLiteral("SET X = 1!")});
    // The procedure script has no version blocks; a line holding only "!" ends a statement, so the
    // ";" inside the procedure body does not split it, and P is created.
    holder.SetProcScript({QStringLiteral("CREATE PROCEDURE P AS"), QStringLiteral("BEGIN"), QStringLiteral("  EXIT;"),
                          QStringLiteral("END"), QStringLiteral("!"), QStringLiteral("SELECT * FROM FEHLT"),
                          QStringLiteral("!")});
    QStringList log = {QStringLiteral("schon da")};
    // From 3 to 4 only block 4 of the change script runs.
    nvx::RunUpdate(&holder, &db, nullptr, 4, 3, log);
    // The entry already in the log is kept: one line, then header and blank, then four lines for
    // each of the three failures.
    ASSERT_EQ(log.size(), 1 + 2 + 3 * 4);
    EXPECT_EQ(
        log.mid(0, 3),
        (QStringList{QStringLiteral("schon da"), QStringLiteral("Update (VER) von Version 3 nach 4"), QString()}));
    EXPECT_EQ(entries(log),
              (QStringList{QStringLiteral("SQLScript: 3"), QStringLiteral("UpdateScript: 3"),
                           QStringLiteral("ProcScript: 7")}));
    EXPECT_EQ(log.at(5), QStringLiteral("INSERT INTO FEHLT VALUES (1)"));
    EXPECT_EQ(log.at(9), QStringLiteral("UPDATE FEHLT\r\nSET X = 1\r\n"));
    // The "!" line of the failing statement is logged as an empty line, hence the second "\r\n".
    EXPECT_EQ(log.at(13), QStringLiteral("SELECT * FROM FEHLT\r\n\r\n"));
    EXPECT_EQ(log.last(), QString());
    EXPECT_EQ(exists(QStringLiteral("RDB$PROCEDURES"), QStringLiteral("RDB$PROCEDURE_NAME"), QStringLiteral("P")),
              QStringLiteral("1"));
}

// "DELETE DEPENDENCIES T" drops the procedures, views and triggers that use
// T (and what uses them), lets the block change T, and re-creates them after
// the procedure script from their stored source.
TEST_F(Runner, DeleteDependenciesDropsAndRecreates)
{
    // V_T and P_T and the trigger use T directly; P_V uses T only through V_T. The trigger's
    // position 3 is checked after it comes back.
    const char* setup[] = {
        "CREATE TABLE T (ID INTEGER, NAME VARCHAR(20))",
        "CREATE TABLE PROTOKOLL (WAS VARCHAR(40))",
        "CREATE VIEW V_T (ID, NAME) AS SELECT ID, NAME FROM T",
        "CREATE PROCEDURE P_T (AB INTEGER) RETURNS (ID INTEGER, NAME VARCHAR(20)) AS BEGIN "
        "FOR SELECT ID, NAME FROM T WHERE ID >= :AB INTO :ID, :NAME DO SUSPEND; END",
        "CREATE PROCEDURE P_V RETURNS (ANZAHL INTEGER) AS BEGIN SELECT COUNT(*) FROM V_T INTO :ANZAHL; SUSPEND; END",
        "CREATE TRIGGER TR_T FOR T BEFORE INSERT POSITION 3 AS BEGIN NEW.NAME = UPPER(NEW.NAME); END",
    };
    for (const char* s : setup)
        probe->exec(QString::fromLatin1(s));
    probe.reset(); // the objects must not be in use by another attachment

    const QStringList procScript = {QStringLiteral("INSERT INTO PROTOKOLL VALUES ('Prozedurskript')!")};
    holder.SetProcScript(procScript);
    // Block 2 runs from 1 to 2. The insert after DELETE DEPENDENCIES records how many dependencies
    // on T or V_T are left at that moment, and the ALTER widens NAME while nothing uses T.
    holder.SetUpdateScript({
        QStringLiteral("2!"),
        QStringLiteral("DELETE DEPENDENCIES T!"),
        QStringLiteral("INSERT INTO PROTOKOLL SELECT 'abhaengig: ' || COUNT(*) FROM RDB$DEPENDENCIES "
                       "WHERE RDB$DEPENDED_ON_NAME IN ('T', 'V_T')!"),
        QStringLiteral("ALTER TABLE T ALTER NAME TYPE VARCHAR(40)!"),
    });
    const QStringList log = run(1, 2);
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(holder.ProcScript(), procScript) << "statements appended by DELETE DEPENDENCIES vanish after the run";

    probe = std::make_unique<Probe>(path);
    // The change block ran with every dependent of T and V_T already dropped, P_V included, and
    // the procedure script ran as well.
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT WAS FROM PROTOKOLL")),
              (QStringList{QStringLiteral("abhaengig: 0"), QStringLiteral("Prozedurskript")}));
    // A re-created object records its dependencies again, so at least one row per name shows it
    // exists.
    for (const char* name : {"V_T", "P_T", "P_V", "TR_T"}) {
        const QString n = QString::fromLatin1(name);
        EXPECT_EQ(
            probe->value(QStringLiteral("SELECT COUNT(*) FROM RDB$DEPENDENCIES WHERE RDB$DEPENDENT_NAME = '%1'").arg(n))
                    .toInt()
                > 0,
            true)
            << name << " is back";
    }
    // The re-created trigger keeps the position of its stored source.
    EXPECT_EQ(
        probe->value(QStringLiteral("SELECT RDB$TRIGGER_SEQUENCE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TR_T'")),
        QStringLiteral("3"));
    // The name has 27 characters and fits only because the column was widened to 40.
    probe->exec(QStringLiteral("INSERT INTO T VALUES (1, 'eine ganz lange Bezeichnung')"));
    probe->exec(QStringLiteral("INSERT INTO T VALUES (2, 'zwei')"));
    // P_T returns rows with ID of at least 2, one row here, its columns joined with "|"; the
    // trigger has upper-cased the name.
    EXPECT_EQ(probe->rows(QStringLiteral("SELECT ID, NAME FROM P_T(2)")), QStringList{QStringLiteral("2|ZWEI")});
    EXPECT_EQ(probe->value(QStringLiteral("SELECT NAME FROM V_T WHERE ID = 1")),
              QStringLiteral("EINE GANZ LANGE BEZEICHNUNG"));
    // P_V counts both rows through V_T, so the chain procedure, view, table works again.
    EXPECT_EQ(probe->value(QStringLiteral("SELECT ANZAHL FROM P_V")), QStringLiteral("2"));
}

TEST_F(Runner, DeleteDependenciesTakesTheNameAsWritten)
{
    probe->exec(QStringLiteral("CREATE TABLE T (ID INTEGER)"));
    probe->exec(QStringLiteral("CREATE VIEW V (ID) AS SELECT ID FROM T"));
    probe.reset();
    QStringList list;
    // The name is matched exactly as written, and the engine stores T upper-case, so lower-case
    // "t" finds nothing.
    nvx::DeleteDependencies(&db, QStringLiteral("t"), list); // no object is named "t"
    EXPECT_TRUE(list.isEmpty());
    // A name with a quote finds nothing and raises nothing.
    nvx::DeleteDependencies(&db, QStringLiteral("O'T"), list); // a quote is no SQL
    EXPECT_TRUE(list.isEmpty());
    // Dropped dependents are appended to the list as re-create statements; V is the only one.
    nvx::DeleteDependencies(&db, QStringLiteral("T"), list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].startsWith(QStringLiteral("CREATE VIEW V\r\n(ID )\r\nAS\r\n"))) << list[0].toStdString();
    // Each statement ends in "!" and a blank line, the terminator the procedure script splits on.
    EXPECT_TRUE(list[0].endsWith(QStringLiteral("!\r\n\r\n")));
}

} // namespace
