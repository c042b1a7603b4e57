// Reading CSV files of values: separators, encodings, quotes, bad rows.
#include "export/csvreader.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace blw;

namespace {

// One case of the table test: the raw bytes given to ReadCsv and everything the returned table
// must hold for them, with the name shown by SCOPED_TRACE when the case fails.
struct CsvCase {
    const char* what;
    QByteArray input;
    QChar separator;
    TCsvEncoding encoding;
    QStringList header;
    // Numbers count records, not physical lines: a blank line still takes a number (see "single
    // column", where B is row 4), while a quoted value spanning several lines takes only one (see
    // the case with "1\n2\n3").
    std::vector<std::pair<int, QStringList>> rows; // row number, values
    // Numbers of the rows that were skipped with a message, in file order; rows with no value at
    // all never appear here.
    std::vector<int> errorRows;
};

// One expected value for the byte-order-mark and Windows-1252 cases, whose inputs spell the ü as
// two UTF-8 bytes and as the single byte 0xFC.
const QString kUml = QString::fromUtf8("Müller");

std::vector<CsvCase> cases()
{
    // Rules the table fixes: the separator is the one counted most often in the first row outside
    // quotes, with ';' when there is none. Header names are trimmed, values keep their blanks. CR,
    // LF and CRLF inside quotes all become "\n". A quote only counts at the start of a value. A
    // byte order mark gives Utf8Bom, and bytes that are not UTF-8 give Windows1252, where 0x80
    // reads as the euro sign.
    return {
        {"semicolon",
         "Name;Ort\r\nA;Bonn\r\nB;Köln\r\n",
         u';',
         TCsvEncoding::Utf8,
         {"Name", "Ort"},
         {{2, {"A", "Bonn"}}, {3, {"B", QString::fromUtf8("Köln")}}},
         {}},
        {"comma, last line break missing",
         "Name,Ort\nA,Bonn",
         u',',
         TCsvEncoding::Utf8,
         {"Name", "Ort"},
         {{2, {"A", "Bonn"}}},
         {}},
        {"comma wins by count, a semicolon is a value",
         "a,b,c\n1;2,3,4\n",
         u',',
         TCsvEncoding::Utf8,
         {"a", "b", "c"},
         {{2, {"1;2", "3", "4"}}},
         {}},
        {"separator inside quotes of the first row does not count",
         "\"a;b\",c\n1,2\n",
         u',',
         TCsvEncoding::Utf8,
         {"a;b", "c"},
         {{2, {"1", "2"}}},
         {}},
        {"single column", "Name\nA\n\nB\n", u';', TCsvEncoding::Utf8, {"Name"}, {{2, {"A"}}, {4, {"B"}}}, {}},
        {"UTF-8 with byte order mark",
         "\xEF\xBB\xBFName;Ort\nM\xC3\xBCller;Bonn\n",
         u';',
         TCsvEncoding::Utf8Bom,
         {"Name", "Ort"},
         {{2, {kUml, "Bonn"}}},
         {}},
        {"Windows-1252",
         "Name;Betrag\nM\xFCller;\x80 5\n",
         u';',
         TCsvEncoding::Windows1252,
         {"Name", "Betrag"},
         {{2, {kUml, QString::fromUtf8("€ 5")}}},
         {}},
        {"quotes, doubled quotes, separator and line breaks inside",
         "Name;Text\n\"A;B\";\"sagte \"\"ja\"\"\"\n\"x\";\"Zeile 1\r\nZeile 2\rZeile 3\"\nC;\"\"\n",
         u';',
         TCsvEncoding::Utf8,
         {"Name", "Text"},
         {{2, {"A;B", "sagte \"ja\""}}, {3, {"x", "Zeile 1\nZeile 2\nZeile 3"}}, {4, {"C", ""}}},
         {}},
        {"values keep their blanks, names lose them",
         " Name ; Ort \n A ; B \n",
         u';',
         TCsvEncoding::Utf8,
         {"Name", "Ort"},
         {{2, {" A ", " B "}}},
         {}},
        {"a quote inside an unquoted value is a character",
         "a;b\n5\" Rohr;x\n",
         u';',
         TCsvEncoding::Utf8,
         {"a", "b"},
         {{2, {"5\" Rohr", "x"}}},
         {}},
        {"short and long rows are skipped by number",
         "a;b;c\n1;2;3\n1;2\n\n1;2;3;4\n7;8;9\n",
         u';',
         TCsvEncoding::Utf8,
         {"a", "b", "c"},
         {{2, {"1", "2", "3"}}, {6, {"7", "8", "9"}}},
         {3, 5}},
        {"rows without any value are skipped silently",
         "a;b\n;\n1;2\n;;\n",
         u';',
         TCsvEncoding::Utf8,
         {"a", "b"},
         {{3, {"1", "2"}}},
         {}},
        {"text after a closing quote",
         "a;b\n\"x\"y;1\n2;3\n",
         u';',
         TCsvEncoding::Utf8,
         {"a", "b"},
         {{3, {"2", "3"}}},
         {2}},
        {"row numbers count a value with line breaks once",
         "a;b\n\"1\n2\n3\";x\nbad\n4;y\n",
         u';',
         TCsvEncoding::Utf8,
         {"a", "b"},
         {{2, {"1\n2\n3", "x"}}, {4, {"4", "y"}}},
         {3}},
        {"quote not closed until the end",
         "a;b\n1;2\n\"3;4\n5;6\n",
         u';',
         TCsvEncoding::Utf8,
         {"a", "b"},
         {{2, {"1", "2"}}},
         {3}},
        {"blank lines before the names",
         "\r\n\r\nName,Ort\r\nA,B\r\n",
         u',',
         TCsvEncoding::Utf8,
         {"Name", "Ort"},
         {{4, {"A", "B"}}},
         {}},
        {"a first row of blanks names nothing",
         " ; \t\f\r\nName;Ort\r\nA;B\r\n",
         u';',
         TCsvEncoding::Utf8,
         {"Name", "Ort"},
         {{3, {"A", "B"}}},
         {}},
    };
}

} // namespace

// Every case runs through ReadCsv alone, so one failing case does not stop the others.
TEST(CsvReader, TableOfInputs)
{
    for (const CsvCase& c : cases()) {
        SCOPED_TRACE(c.what);
        const TCsvTable t = ReadCsv(c.input);
        EXPECT_EQ(t.Separator, c.separator);
        EXPECT_EQ(t.Encoding, c.encoding);
        EXPECT_EQ(t.Header, c.header);
        // Rows are turned into (number, values) pairs so that a single EXPECT_EQ compares order,
        // numbering and content together and prints the whole list on a mismatch.
        std::vector<std::pair<int, QStringList>> rows;
        for (const TCsvRow& r : t.Rows)
            rows.emplace_back(r.Number, r.Values);
        EXPECT_EQ(rows, c.rows);
        std::vector<int> errorRows;
        for (const TCsvRowError& e : t.Errors) {
            errorRows.push_back(e.Number);
            // Each message must begin with "Zeile N: " carrying its own row number; for example a
            // skipped row 3 needs a message starting "Zeile 3: ".
            EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Zeile %1: ").arg(e.Number))) << e.Message.toStdString();
        }
        EXPECT_EQ(errorRows, c.errorRows);
    }
}

// Three faulty rows in one file, checked for their exact wording. The unclosed quote in row 4 runs
// to the end of the input, so it is necessarily the last error.
TEST(CsvReader, MessagesOfSkippedRows)
{
    const TCsvTable t = ReadCsv("a;b;c\n1;2\n\"x\"y;1;2\n\"offen;1;2\n");
    // ASSERT rather than EXPECT, so that the indexing below never reads past the end when fewer
    // errors came back.
    ASSERT_EQ(t.Errors.size(), 3u);
    EXPECT_EQ(t.Errors[0].Message, "Zeile 2: Die Zeile hat 2 statt 3 Werte.");
    EXPECT_EQ(
        t.Errors[1].Message,
        QString::fromUtf8("Zeile 3: Nach dem schließenden Anführungszeichen eines Werts folgt kein Trennzeichen."));
    EXPECT_EQ(t.Errors[2].Message,
              QString::fromUtf8("Zeile 4: Das Anführungszeichen eines Werts wird bis zum Ende der "
                                "Datei nicht geschlossen."));
}

// Faults that throw ECsvError instead of yielding a table: no header row (empty input, or only
// blank lines and value-less rows after a byte order mark), a column name repeated when case is
// ignored ("Name" and "NAME"), and an unclosed quote already in the first row.
TEST(CsvReader, FilesThatAreNoTable)
{
    const std::vector<std::pair<QByteArray, QString>> bad = {
        {"", "Die CSV-Datei enthält keine Zeile mit Spaltennamen."},
        {"\xEF\xBB\xBF\r\n;;\r\n", "Die CSV-Datei enthält keine Zeile mit Spaltennamen."},
        {"Name;Ort;NAME\n1;2;3\n", "Die Spalte \"NAME\" steht in der ersten Zeile der CSV-Datei mehr als einmal."},
        {"\"Name;Ort\n", "Zeile 1: Das Anführungszeichen eines Werts wird bis zum Ende der Datei nicht geschlossen."},
    };
    for (const auto& [input, message] : bad) {
        SCOPED_TRACE(input.toStdString());
        try {
            ReadCsv(input);
            // ADD_FAILURE, unlike FAIL, does not return from the test, so the remaining inputs are
            // still tried.
            ADD_FAILURE() << "no error";
        } catch (const ECsvError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

// ColumnOf matches names whatever their case and gives -1 for any name not in the header. The
// trailing ';' of the first row makes a third column with an empty name.
TEST(CsvReader, ColumnsByNameWithoutCase)
{
    const TCsvTable t = ReadCsv("Name;PLZ;\nA;1;x\n");
    EXPECT_EQ(t.ColumnOf("name"), 0);
    EXPECT_EQ(t.ColumnOf("plz"), 1);
    EXPECT_EQ(t.ColumnOf("Ort"), -1);
    // An unnamed column is read but never matches a field.
    EXPECT_EQ(t.Header, QStringList({"Name", "PLZ", ""}));
    EXPECT_EQ(t.ColumnOf("Feld"), -1);
}

// A name inside a fresh temporary directory is certain not to exist; the message must quote that
// path exactly as it was passed.
TEST(CsvReader, MissingFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("fehlt.csv");
    try {
        ReadCsvFile(name);
        FAIL() << "no error";
    } catch (const ECsvError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die CSV-Datei \"%1\" konnte nicht gelesen werden.").arg(name));
    }
}
