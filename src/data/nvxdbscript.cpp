/*
 * Interprets the three scripts of a TNVXDBUpdate holder against a TNVXIbDb and rebuilds the
 * objects it has to drop on the way. RunUpdate first reads an Inventory of existing user objects
 * from the system tables. It then runs three passes. The object script is classified line by line
 * by ClassifyScriptStatement and skipped where the inventory says it is not needed. The change
 * script runs its "!"-ended blocks that fall inside the version range. The procedure script runs
 * whole. Each statement goes through executeLogged, which commits it alone and appends any failure
 * to the shared log list. A "DELETE DEPENDENCIES " block calls DeleteDependencies, whose
 * re-creation texts are appended to the procedure script that the last pass runs.
 */
#include "nvxdbscript.h"

#include "nvxibdb.h"

#include <QCoreApplication>
#include "support/dialogservice.h"
#include <QSet>
#include <cstdlib>

namespace nvx {

namespace {

// Joins the lines of multi-line statements and log entries, and marks the end of the first line
// when DeleteDependencies checks for duplicates.
const QString CRLF = QStringLiteral("\r\n");

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// "(" counts as a separator, so "T(A INTEGER" splits into the word "T" and the rest "A INTEGER"
// without needing a blank before the parenthesis.
bool isWordSeparator(QChar c)
{
    return isBlank(c) || c == QLatin1Char('(');
}

// Inventory of the user objects of the database: kind prefix + name, upper-cased.
class Inventory {
public:
    // Keys are upper-cased on every add, lookup and remove, so "tbl_Emp" and "TBL_EMP" are one
    // entry, and adding a key twice leaves a single entry.
    void add(const QString& key) { m_keys.insert(key.toUpper()); }
    bool contains(const QString& key) const { return m_keys.contains(key.toUpper()); }
    void remove(const QString& key) { m_keys.remove(key.toUpper()); }

private:
    QSet<QString> m_keys;
};

// Strips only trailing whitespace, e.g. "EMP   " becomes "EMP"; leading characters are kept as
// they are.
QString trimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// Runs one query per entry of sources and adds prefix plus name for each row. For fields, the
// relation name and field name are joined with no separator: relation "EMP" and field "NAME" give
// "fld_EMPNAME", the same key ClassifyScriptStatement builds from "ALTER TABLE EMP ADD NAME ...".
// Any error rolls back a transaction started here and is rethrown, so RunUpdate stops before any
// script runs.
Inventory takeInventory(TNVXIbDb* db)
{
    struct Source {
        const char* prefix;
        const char* table;
        const char* column;
    };
    static const Source sources[] = {
        {"dom_", "RDB$FIELDS", "RDB$FIELD_NAME"},
        {"tbl_", "RDB$RELATIONS", "RDB$RELATION_NAME"},
        {"fld_", "RDB$RELATION_FIELDS", "RDB$RELATION_NAME"},
        {"con_", "RDB$RELATION_CONSTRAINTS", "RDB$CONSTRAINT_NAME"},
        {"idx_", "RDB$INDICES", "RDB$INDEX_NAME"},
        {"gen_", "RDB$GENERATORS", "RDB$GENERATOR_NAME"},
        {"fun_", "RDB$FUNCTIONS", "RDB$FUNCTION_NAME"},
        {"prc_", "RDB$PROCEDURES", "RDB$PROCEDURE_NAME"},
        {"trg_", "RDB$TRIGGERS", "RDB$TRIGGER_NAME"},
        {"exc_", "RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME"},
    };

    Inventory inv;
    fb::Transaction* tr = db->DefaultTransaction();
    // A transaction that is already running is used as it is and left open; only one started here
    // is committed or rolled back.
    const bool started = !tr->inTransaction();
    if (started)
        tr->start();
    try {
        fb::Statement q(db, tr);
        for (const Source& s : sources) {
            const QString prefix = QLatin1String(s.prefix);
            const bool fields = prefix == QLatin1String("fld_");
            // For the fields entry this gives "SELECT RDB$RELATION_NAME, RDB$FIELD_NAME FROM
            // RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME NOT STARTING WITH 'RDB$'". Every other
            // entry selects only its one column. The filter always applies to the first column,
            // which keeps the system objects out.
            QString sql = QStringLiteral("SELECT %1%2 FROM %3 WHERE %1 NOT STARTING WITH 'RDB$'")
                              .arg(QLatin1String(s.column), fields ? QStringLiteral(", RDB$FIELD_NAME") : QString(),
                                   QLatin1String(s.table));
            q.prepare(sql, true);
            q.execute();
            for (; !q.eof(); q.next()) {
                QString name = trimRight(q.asString(0));
                if (fields)
                    name += trimRight(q.asString(1));
                inv.add(prefix + name);
            }
            // The cursor is closed before the same statement object is prepared for the next
            // source.
            q.close();
        }
        q.unprepare();
        if (started)
            tr->commit();
    } catch (...) {
        if (started)
            tr->rollbackQuietly();
        throw;
    }
    return inv;
}

// Runs one script statement in the default transaction on its own. A failure
// is rolled back and logged; the run goes on.
bool executeLogged(TNVXIbDb* db, const QString& sql, QStringList& log, const QString& passName, int lineNo,
                   const QString& logText)
{
    fb::Transaction* tr = db->DefaultTransaction();
    try {
        // Each statement is committed on its own. A later failure therefore cannot undo an earlier
        // statement that succeeded.
        if (!tr->inTransaction())
            tr->start();
        db->executeImmediate(*tr, sql);
        tr->commit();
        return true;
    } catch (const std::exception& e) {
        // The log gets four lines per failure: the pass name with the line number, the exception
        // text, the statement text and an empty separator line. Only std::exception is caught
        // here; any other exception leaves the run.
        tr->rollbackQuietly();
        log << passName + QString::number(lineNo) << ExceptionMessage(e) << logText << QString();
        return false;
    }
}

// Moves the optional progress display on by one script line and lets the event loop repaint while
// skipping user input. It works without a display and without an application object.
class Progress {
public:
    explicit Progress(ProgressDisplay* display) : m_display(display) { }
    void step()
    {
        if (m_display)
            m_display->step();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    ProgressDisplay* m_display;
};

// --- object script pass

void runObjectScript(TNVXDBUpdate* holder, TNVXIbDb* db, Inventory& inv, Progress& progress, QStringList& log)
{
    static const QString pass = QStringLiteral("SQLScript: ");
    const QStringList lines = holder->SqlScript();
    const int dialect = db->SQLDialect();

    // A CREATE TABLE is not run at once but held in pendingText. Later "ALTER TABLE <same table>
    // ADD <column>" lines are appended to it as extra column definitions. The table is created
    // when another statement comes, when another CREATE TABLE comes, or when the script ends.
    bool pending = false;
    QString pendingText;
    QString pendingTable;
    // Does nothing when no table is pending, so it is safe to call before every statement that is
    // not merged. Otherwise it closes the column list with ")" and runs it, logging under the line
    // number where the flush happened.
    auto completePending = [&](int lineNo) {
        if (!pending)
            return;
        pending = false;
        pendingText += QLatin1Char(')');
        executeLogged(db, pendingText, log, pass, lineNo, pendingText + CRLF);
    };

    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(QStringLiteral("//")) || line.startsWith(QStringLiteral("/*")))
            continue;
        QString statement = line;
        // The trailing ";" is dropped only for classification and for the log text. The raw line
        // is what executeLogged runs.
        if (statement.endsWith(QLatin1Char(';')))
            statement.chop(1);

        bool run = true;
        bool consumed = false;
        QString remembered;
        // The pending table is passed only while one is collected, so MergeColumn can only come
        // back then.
        const TScriptStatementClass c = ClassifyScriptStatement(statement, pending ? pendingTable : QString(), dialect);
        switch (c.rule) {
        case TScriptStatementClass::Always:
            break;
        case TScriptStatementClass::Absent:
            run = !inv.contains(c.key);
            break;
        case TScriptStatementClass::Present:
            run = inv.contains(c.key);
            break;
        case TScriptStatementClass::PresentAndRemove:
            run = inv.contains(c.key);
            remembered = c.key;
            break;
        case TScriptStatementClass::CreateTable:
            run = !inv.contains(c.key);
            // When the table already exists, run becomes false and consumed stays false. A pending
            // table is then flushed and this line is skipped.
            if (run) {
                completePending(i + 1);
                pending = true;
                pendingTable = c.tableName;
                // Only the text before the first ")" of rest is kept. For "CREATE TABLE T (A
                // INTEGER, B INTEGER)", rest is "A INTEGER, B INTEGER)" and pendingText becomes
                // "CREATE TABLE T (A INTEGER, B INTEGER"; completePending adds the closing
                // parenthesis later.
                const qsizetype close = c.rest.indexOf(QLatin1Char(')'));
                pendingText = QStringLiteral("CREATE TABLE ") + c.tableName + QStringLiteral(" (")
                    + (close >= 0 ? c.rest.left(close) : c.rest);
                consumed = true;
            }
            break;
        case TScriptStatementClass::MergeColumn:
            // After "ALTER TABLE T ADD C VARCHAR(5)", c.rest is "C VARCHAR(5)", so pendingText
            // gains ", C VARCHAR(5)". Nothing runs for this line.
            pendingText += QStringLiteral(", ") + c.rest;
            consumed = true;
            break;
        }

        if (!consumed) {
            // Flushing first makes sure the pending table exists before any later statement that
            // may refer to it.
            completePending(i + 1);
            // A line that was only ";" leaves an empty statement, and nothing is run for it.
            if (run && !statement.trimmed().isEmpty()) {
                const bool ok = executeLogged(db, lines.at(i), log, pass, i + 1, statement);
                // A successful DROP takes its key out of the inventory, so a later CREATE of the
                // same name in this script is no longer skipped as Absent. A failed DROP leaves
                // the key in place.
                if (ok && !remembered.isEmpty())
                    inv.remove(remembered);
            }
        }
        progress.step();
    }
    // Flushes a table still pending at the end of the script, logged one past the last line
    // number.
    completePending(int(lines.size()) + 1);
}

// --- change script pass

void runChangeScript(TNVXDBUpdate* holder, TNVXIbDb* db, qint64 fromVersion, qint64 toVersion, Progress& progress,
                     QStringList& log)
{
    static const QString pass = QStringLiteral("UpdateScript: ");
    static const QString deleteDependencies = QStringLiteral("DELETE DEPENDENCIES ");
    const QStringList lines = holder->UpdateScript();
    // Lines collect in buffer until one contains "!". If that line, with its "!" removed, is a
    // number other than -1 (e.g. "12!"), it only sets blockVersion, and the buffered lines are
    // dropped. Any other "!" line ends a block, which runs only when fromVersion < blockVersion <=
    // toVersion. For example, with fromVersion 10 and toVersion 12, blocks under markers 11 and 12
    // run and those under 10 do not.
    QStringList buffer;
    // Blocks before the first marker count as version 0, which never lies above a fromVersion of 0
    // or more.
    qint64 blockVersion = 0;

    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        // Lines are not trimmed here, so a comment is recognised only when it starts at the very
        // beginning of the line.
        if (line.startsWith(QStringLiteral("//")) || line.startsWith(QStringLiteral("/*")))
            continue;
        buffer << line;
        if (line.contains(QLatin1Char('!'))) {
            QString marker = line;
            marker.remove(QLatin1Char('!'));
            bool isNumber = false;
            const qint64 version = marker.trimmed().toLongLong(&isNumber);
            if (isNumber && version != -1) {
                blockVersion = version;
            } else if (fromVersion < blockVersion && blockVersion <= toVersion) {
                QString text = buffer.join(CRLF) + CRLF;
                // Every "!" in the block is removed, not only the one that ends it.
                text.remove(QLatin1Char('!'));
                // "DELETE DEPENDENCIES " is exactly 20 characters long. For the block "delete
                // dependencies EMP!", the text is "delete dependencies EMP\r\n"; removing CRLF and
                // skipping 20 characters gives "EMP", and the name is capped at 255 characters.
                if (text.left(20).toUpper() == deleteDependencies) {
                    QString name = text;
                    name.remove(CRLF);
                    name = name.mid(20).left(255);
                    QStringList list;
                    DeleteDependencies(db, name, list);
                    // The re-creation statements are appended to the holder's procedure script,
                    // which runProcScript reads after this pass. RunUpdate restores the original
                    // script when it returns.
                    holder->ProcScript() += list;
                } else {
                    executeLogged(db, text, log, pass, i + 1, text);
                }
            }
            buffer.clear();
        }
        progress.step();
    }
}

// --- procedure script pass

void runProcScript(TNVXDBUpdate* holder, TNVXIbDb* db, Progress& progress, QStringList& log)
{
    static const QString pass = QStringLiteral("ProcScript: ");
    // Every run of lines up to and including one that contains "!" is one statement, with no
    // version check and no comment skipping. Lines after the last "!" are not executed.
    const QStringList lines = holder->ProcScript();
    QStringList buffer;
    for (int i = 0; i < lines.size(); ++i) {
        buffer << lines.at(i);
        if (lines.at(i).contains(QLatin1Char('!'))) {
            QString text = buffer.join(CRLF) + CRLF;
            text.remove(QLatin1Char('!'));
            executeLogged(db, text, log, pass, i + 1, text);
            buffer.clear();
        }
        progress.step();
    }
}

// --- re-creation statements from the system tables

QString withName(QString sql, const QString& name)
{
    // Replaces each '%s' placeholder, quotes included, with the name as a literal built by
    // fb::QuotedLiteral. The dependency query has three placeholders, and all get the same name.
    return sql.replace(QStringLiteral("'%s'"), fb::QuotedLiteral(name));
}

QString procedureStatement(TNVXIbDb* db, fb::Transaction& tr, const QString& name)
{
    fb::Statement q(db, &tr);
    q.prepare(withName(QStringLiteral("Select RDB$PROCEDURE_SOURCE as QUELLE,\r\n"
                                      "RDB$PROCEDURE_INPUTS as InPar,\r\n"
                                      "RDB$PROCEDURE_OUTPUTS as OutPar\r\n"
                                      "from RDB$PROCEDURES\r\n"
                                      "where RDB$PROCEDURE_NAME = '%s'"),
                       name),
              true);
    q.execute();
    // Only the current row is read, so the source comes from the first row the query returns.
    const QString source = q.asString(QStringLiteral("QUELLE"));
    q.close();

    q.prepare(withName(QStringLiteral("Select\r\n"
                                      "    P.RDB$PARAMETER_NAME as NAME,\r\n"
                                      "    P.RDB$PARAMETER_NUMBER as FOLGE,\r\n"
                                      "    P.RDB$PARAMETER_TYPE as IO,\r\n"
                                      "    F.RDB$FIELD_TYPE as TYP,\r\n"
                                      "    F.RDB$FIELD_LENGTH as LAENGE,\r\n"
                                      "    F.RDB$FIELD_SCALE as SKALA\r\n"
                                      "From  RDB$PROCEDURE_PARAMETERS P\r\n"
                                      "  join RDB$FIELDS F on (P.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME)\r\n"
                                      "  join RDB$TYPES T on ((F.RDB$FIELD_TYPE = T.RDB$TYPE) and (T.RDB$FIELD_NAME = "
                                      "'RDB$FIELD_TYPE'))\r\n"
                                      "Where P.RDB$PROCEDURE_NAME = '%s'\r\n"
                                      "order BY  RDB$PARAMETER_TYPE , RDB$PARAMETER_NUMBER"),
                       name),
              true);
    q.execute();
    QString inputs, outputs;
    for (; !q.eof(); q.next()) {
        QString type;
        // Maps the field type codes listed here to type names. Any other code leaves type empty,
        // which gives a parameter with no type in the statement.
        switch (q.asInt(QStringLiteral("TYP"))) {
        case 7:
            type = QStringLiteral("SMALLINT");
            break;
        case 8:
            type = QStringLiteral("INTEGER");
            break;
        case 10:
            type = QStringLiteral("FLOAT");
            break;
        case 14:
            type = QStringLiteral("CHAR(%1)").arg(std::abs(q.asInt(QStringLiteral("LAENGE"))));
            break;
        case 27:
            // The precision is written as 15 and the scale is made positive, e.g. a scale of -2
            // gives "NUMERIC(15, 2)".
            type = QStringLiteral("NUMERIC(15, %1)").arg(std::abs(q.asInt(QStringLiteral("SKALA"))));
            break;
        case 35:
            type = QStringLiteral("DATE");
            break;
        case 37:
            type = QStringLiteral("VARCHAR(%1)").arg(std::abs(q.asInt(QStringLiteral("LAENGE"))));
            break;
        default:
            break;
        }
        const QString item = QStringLiteral(", ") + q.asString(QStringLiteral("NAME")).trimmed() + QLatin1Char(' ')
            + type;
        // An IO value of 0 puts the parameter in the input list; every other value puts it in the
        // output list.
        if (q.asInt(QStringLiteral("IO")) == 0)
            inputs += item;
        else
            outputs += item;
    }
    q.close();
    // mid(2) drops the leading ", ", e.g. ", A INTEGER, B DATE" becomes "(A INTEGER, B DATE)". An
    // empty list stays empty but keeps its own line in the result.
    if (!inputs.isEmpty())
        inputs = QStringLiteral("(%1)").arg(inputs.mid(2));
    if (!outputs.isEmpty())
        outputs = QStringLiteral("RETURNS (%1)").arg(outputs.mid(2));
    return QStringLiteral("CREATE PROCEDURE ") + name + CRLF + inputs + CRLF + outputs + CRLF + QStringLiteral("AS")
        + CRLF + source;
}

QString viewStatement(TNVXIbDb* db, fb::Transaction& tr, const QString& name)
{
    fb::Statement q(db, &tr);
    q.prepare(withName(QStringLiteral("SELECT R.RDB$VIEW_SOURCE as QUELLE \r\n"
                                      "from RDB$RELATIONS R \r\n"
                                      "where R.RDB$RELATION_NAME = '%s' "),
                       name),
              true);
    q.execute();
    const QString source = q.asString(QStringLiteral("QUELLE"));
    q.close();
    q.prepare(withName(QStringLiteral("Select F.RDB$FIELD_NAME as FELDNAME\r\n"
                                      "from RDB$RELATION_FIELDS F \r\n"
                                      "where F.RDB$RELATION_NAME = '%s' \r\n"
                                      "Order by F.RDB$FIELD_POSITION"),
                       name),
              true);
    q.execute();
    QString columns;
    // The column names come in order of field position, each followed by a blank, and are put in
    // parentheses after the view name.
    for (; !q.eof(); q.next())
        columns += QStringLiteral(", ") + q.asString(QStringLiteral("FELDNAME")).trimmed() + QLatin1Char(' ');
    q.close();
    if (!columns.isEmpty())
        columns = QStringLiteral("(%1)").arg(columns.mid(2));
    return QStringLiteral("CREATE VIEW ") + name + CRLF + columns + CRLF + QStringLiteral("AS") + CRLF + source;
}

QString triggerStatement(TNVXIbDb* db, fb::Transaction& tr, const QString& name)
{
    fb::Statement q(db, &tr);
    q.prepare(withName(QStringLiteral("Select \r\n"
                                      "  T.RDB$RELATION_NAME as TABNAME, \r\n"
                                      "  T.RDB$TRIGGER_SEQUENCE as POSI, \r\n"
                                      "  T.RDB$TRIGGER_TYPE as TYP, \r\n"
                                      "  T.RDB$TRIGGER_SOURCE as QUELLE, \r\n"
                                      "  T.RDB$TRIGGER_INACTIVE as INAKTIV \r\n"
                                      "from RDB$TRIGGERS T \r\n"
                                      "Where T.RDB$TRIGGER_NAME = '%s'"),
                       name),
              true);
    q.execute();
    static const char* const types[] = {
        "", "BEFORE INSERT", "AFTER INSERT", "BEFORE UPDATE", "AFTER UPDATE", "BEFORE DELETE", "AFTER DELETE"};
    const int type = q.asInt(QStringLiteral("TYP"));
    // Type values from 1 to 6 select a text from types; any other value leaves the event text
    // empty.
    const QString typeText = type >= 1 && type <= 6 ? QLatin1String(types[type]) : QString();
    // A null INAKTIV, or any value other than 1, gives ACTIVE.
    const bool inactive = !q.isNull(QStringLiteral("INAKTIV")) && q.asInt(QStringLiteral("INAKTIV")) == 1;
    // The first arg call fills %1 to %4: name, table, ACTIVE/INACTIVE and event. The later calls
    // fill the position and the source. Example: "CREATE TRIGGER T1 FOR EMP\r\nACTIVE BEFORE
    // INSERT POSITION 0\r\n" followed by the source.
    const QString result = QStringLiteral("CREATE TRIGGER %1 FOR %2\r\n%3 %4 POSITION %5\r\n%6")
                               .arg(name, q.asString(QStringLiteral("TABNAME")).trimmed(),
                                    inactive ? QStringLiteral("INACTIVE") : QStringLiteral("ACTIVE"), typeText)
                               .arg(q.asInt(QStringLiteral("POSI")))
                               .arg(q.asString(QStringLiteral("QUELLE")));
    q.close();
    return result;
}

} // namespace

// ---------------------------------------------------------------------------

QString NextWord(QString& text)
{
    // Example: "  (ABC DEF" returns "ABC" and leaves text as "DEF". An empty or all-separator text
    // gives an empty word and an empty text.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isWordSeparator(text.at(i)))
        ++i;
    const qsizetype start = i;
    while (i < n && !isWordSeparator(text.at(i)))
        ++i;
    const QString word = text.mid(start, i - start);
    while (i < n && isWordSeparator(text.at(i)))
        ++i;
    text = text.mid(i);
    return word;
}

TScriptStatementClass ClassifyScriptStatement(const QString& statement, const QString& pendingTable, int dialect)
{
    using C = TScriptStatementClass;
    // Builds a result with only a rule and a key; tableName and rest are filled in only by the
    // CreateTable and MergeColumn cases.
    auto make = [](C::Rule rule, const QString& key = {}) {
        C c;
        c.rule = rule;
        c.key = key;
        return c;
    };
    // Names are normalized with the attached database's dialect so that they match the upper-cased
    // keys of the inventory.
    auto norm = [dialect](const QString& name) { return NormalizeName(name, dialect); };

    QString rest = statement;
    const QString w1 = NextWord(rest).toUpper();

    if (w1 == QLatin1String("CREATE")) {
        QString w = NextWord(rest).toUpper();
        if (w == QLatin1String("DOMAIN"))
            return make(C::Absent, QStringLiteral("dom_") + norm(NextWord(rest)));
        if (w == QLatin1String("GENERATOR"))
            return make(C::Absent, QStringLiteral("gen_") + norm(NextWord(rest)));
        if (w == QLatin1String("EXCEPTION"))
            return make(C::Absent, QStringLiteral("exc_") + norm(NextWord(rest)));
        if (w == QLatin1String("TABLE")) {
            const QString name = NextWord(rest);
            C c = make(C::CreateTable, QStringLiteral("tbl_") + norm(name));
            c.tableName = name;
            c.rest = rest;
            return c;
        }
        // Skips the optional UNIQUE and ASC/DESC words before INDEX. "CREATE UNIQUE DESCENDING
        // INDEX IX1 ON T(A)" gives "idx_IX1". CREATE VIEW, PROCEDURE, TRIGGER and the other forms
        // fall through to Always.
        if (w == QLatin1String("UNIQUE") || w.startsWith(QLatin1String("ASC")) || w.startsWith(QLatin1String("DESC"))
            || w == QLatin1String("INDEX")) {
            if (w == QLatin1String("UNIQUE"))
                w = NextWord(rest).toUpper();
            if (w.startsWith(QLatin1String("ASC")) || w.startsWith(QLatin1String("DESC")))
                w = NextWord(rest).toUpper();
            if (w == QLatin1String("INDEX"))
                return make(C::Absent, QStringLiteral("idx_") + norm(NextWord(rest)));
        }
        return make(C::Always);
    }

    if (w1 == QLatin1String("DECLARE")) {
        // The && evaluates the second NextWord only when the first word is EXTERNAL, so words are
        // consumed in order.
        if (NextWord(rest).toUpper() == QLatin1String("EXTERNAL")
            && NextWord(rest).toUpper() == QLatin1String("FUNCTION"))
            return make(C::Absent, QStringLiteral("fun_") + norm(NextWord(rest)));
        return make(C::Always);
    }

    if (w1 == QLatin1String("ALTER")) {
        const QString w2 = NextWord(rest).toUpper();
        if (w2 == QLatin1String("EXCEPTION"))
            return make(C::Present, QStringLiteral("exc_") + norm(NextWord(rest)));
        if (w2 != QLatin1String("TABLE"))
            return make(C::Always);
        const QString table = NextWord(rest);
        const QString action = NextWord(rest).toUpper();
        if (action == QLatin1String("ADD")) {
            const QString column = NextWord(rest);
            const QString upper = column.toUpper();
            // A named constraint runs only when its name is absent; unnamed table constraints in
            // the next branch always run.
            if (upper == QLatin1String("CONSTRAINT"))
                return make(C::Absent, QStringLiteral("con_") + norm(NextWord(rest)));
            if (upper == QLatin1String("PRIMARY") || upper == QLatin1String("UNIQUE")
                || upper == QLatin1String("FOREIGN") || upper == QLatin1String("CHECK"))
                return make(C::Always);
            // Table names are compared without regard to case, so "alter table t add ..." merges
            // into a pending "CREATE TABLE T".
            if (!pendingTable.isEmpty() && table.compare(pendingTable, Qt::CaseInsensitive) == 0) {
                C c = make(C::MergeColumn);
                c.tableName = table;
                c.rest = column + QLatin1Char(' ') + rest;
                return c;
            }
            // Only the column is normalized; the table is used as written. Inventory upper-cases
            // the whole key, so "ALTER TABLE emp ADD name ..." in dialect 3 looks up
            // "FLD_EMPNAME".
            return make(C::Absent, QStringLiteral("fld_") + table + norm(column));
        }
        if (action == QLatin1String("DROP")) {
            const QString column = NextWord(rest);
            if (column.toUpper() == QLatin1String("CONSTRAINT"))
                return make(C::PresentAndRemove, QStringLiteral("con_") + norm(NextWord(rest)));
            // Dropping a column uses the same key form as adding one, so a successful drop lets a
            // later ADD of that column run again.
            return make(C::PresentAndRemove, QStringLiteral("fld_") + table + norm(column));
        }
        return make(C::Always);
    }

    if (w1 == QLatin1String("DROP")) {
        const QString w2 = NextWord(rest).toUpper();
        QString prefix;
        if (w2 == QLatin1String("TRIGGER"))
            prefix = QStringLiteral("trg_");
        else if (w2 == QLatin1String("VIEW"))
            prefix = QStringLiteral("tbl_");
        else if (w2 == QLatin1String("EXCEPTION"))
            prefix = QStringLiteral("exc_");
        else if (w2 == QLatin1String("PROCEDURE"))
            prefix = QStringLiteral("prc_");
        else if (w2 == QLatin1String("INDEX"))
            prefix = QStringLiteral("idx_");
        else if (w2 == QLatin1String("EXTERNAL")) {
            if (NextWord(rest).toUpper() != QLatin1String("FUNCTION"))
                return make(C::Always);
            prefix = QStringLiteral("fun_");
        } else
            return make(C::Always);
        return make(C::PresentAndRemove, prefix + norm(NextWord(rest)));
    }

    return make(C::Always);
}

void DeleteDependencies(TNVXIbDb* db, const QString& objectName, QStringList& list)
{
    // Both transactions use the same parameters. readTr holds every read of dependency rows and
    // source texts. dropTr commits each DROP on its own, so a failed drop is rolled back without
    // ending the read transaction.
    const QStringList tpb{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};
    fb::Transaction readTr(db);
    fb::Transaction dropTr(db);
    readTr.setParams(tpb);
    dropTr.setParams(tpb);
    readTr.start();

    struct Dependent {
        QString name;
        int type;
    };
    // The rows are collected and the cursor is closed before the recursive calls below prepare
    // their own statements.
    std::vector<Dependent> dependents;
    {
        fb::Statement q(db, &readTr);
        // Procedures (type 5) come first, then views (type 1), then triggers (type 2) whose names
        // do not match CHECK_%. "order by 3" sorts on the FOLGE column that sets this order.
        q.prepare(withName(QStringLiteral("Select distinct\r\n"
                                          "D.RDB$DEPENDENT_NAME as NAME,\r\n"
                                          "D.RDB$DEPENDENT_TYPE as TYP,\r\n"
                                          "1 AS FOLGE\r\n"
                                          "from RDB$DEPENDENCIES D\r\n"
                                          "where (D.RDB$DEPENDED_ON_NAME = '%s') and\r\n"
                                          "  (D.RDB$DEPENDENT_TYPE = 5)\r\n"
                                          "union\r\n"
                                          "Select distinct\r\n"
                                          "D.RDB$DEPENDENT_NAME as NAME,\r\n"
                                          "D.RDB$DEPENDENT_TYPE as TYP,\r\n"
                                          "2 AS FOLGE\r\n"
                                          "from RDB$DEPENDENCIES D\r\n"
                                          "where (D.RDB$DEPENDED_ON_NAME = '%s') and\r\n"
                                          "  (D.RDB$DEPENDENT_TYPE = 1)\r\n"
                                          "union\r\n"
                                          "Select distinct\r\n"
                                          "D.RDB$DEPENDENT_NAME as NAME,\r\n"
                                          "D.RDB$DEPENDENT_TYPE as TYP,\r\n"
                                          "3 AS FOLGE\r\n"
                                          "from RDB$DEPENDENCIES D\r\n"
                                          "where (D.RDB$DEPENDED_ON_NAME = '%s') and\r\n"
                                          "  (D.RDB$DEPENDENT_TYPE = 2) AND\r\n"
                                          "  Not (D.RDB$DEPENDENT_NAME Like 'CHECK_%')\r\n"
                                          "order by 3"),
                           objectName),
                  true);
        q.execute();
        for (; !q.eof(); q.next())
            dependents.push_back({q.asString(QStringLiteral("NAME")).trimmed(), q.asInt(QStringLiteral("TYP"))});
        q.close();
    }

    for (const Dependent& d : dependents) {
        // The recursion drops and lists the dependents of the dependent first. For X with
        // dependent A, and B depending on A, the list ends up as [A, B], which is the order they
        // must be recreated in.
        DeleteDependencies(db, d.name, list);

        QString kind;
        QString statement;
        try {
            switch (d.type) {
            case 5:
                kind = QStringLiteral("PROCEDURE");
                statement = procedureStatement(db, readTr, d.name);
                break;
            case 1:
                kind = QStringLiteral("VIEW");
                statement = viewStatement(db, readTr, d.name);
                break;
            default:
                kind = QStringLiteral("TRIGGER");
                statement = triggerStatement(db, readTr, d.name);
                break;
            }
        } catch (const std::exception& e) {
            // When the source cannot be read, the error message takes the place of the statement
            // in the list.
            statement = ExceptionMessage(e);
        }
        // The "!" terminator lets runProcScript split the list back into single statements.
        statement += QStringLiteral("!\r\n\r\n");

        const qsizetype eol = statement.indexOf(CRLF);
        const QString firstLine = eol >= 0 ? statement.left(eol) : statement;
        // A statement whose first line (e.g. "CREATE PROCEDURE P1") already appears in the list is
        // not added again. This avoids duplicates when several objects share one dependent.
        if (!list.join(CRLF).contains(firstLine))
            list.prepend(statement);

        try {
            dropTr.start();
            db->executeImmediate(dropTr, QStringLiteral("DROP ") + kind + QLatin1Char(' ') + d.name);
            dropTr.commit();
        } catch (...) {
            dropTr.rollbackQuietly();
        }
    }
    readTr.commit();
}

void RunUpdate(TNVXDBUpdate* holder, TNVXIbDb* db, ProgressDisplay* progressDisplay, qint64 toVersion,
               qint64 fromVersion, QStringList& log)
{
    // The index at which this run's log starts, used to place the heading only when this run added
    // lines.
    const qsizetype logStart = log.size();
    // The inventory is read once. The object pass then removes keys as its DROP statements
    // succeed.
    Inventory inventory = takeInventory(db);

    // Statements appended by "DELETE DEPENDENCIES " belong to this run only.
    struct RestoreProcScript {
        TNVXDBUpdate* holder;
        QStringList lines;
        ~RestoreProcScript() { holder->SetProcScript(lines); }
    } restore{holder, holder->ProcScript()};

    Progress progress(progressDisplay);
    // The order matters: the change pass can append to the procedure script, and the procedure
    // pass that follows runs those additions.
    runObjectScript(holder, db, inventory, progress, log);
    runChangeScript(holder, db, fromVersion, toVersion, progress, log);
    runProcScript(holder, db, progress, log);

    // The heading names the holder's version generator and the version range. It is followed by an
    // empty line and goes before the first failure of this run.
    if (log.size() > logStart) {
        log.insert(logStart,
                   QStringLiteral("Update (%1) von Version %2 nach %3")
                       .arg(holder->GeneratorVersionName())
                       .arg(fromVersion)
                       .arg(toVersion));
        log.insert(logStart + 1, QString());
    }
}

} // namespace nvx
