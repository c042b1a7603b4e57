// Filling a form with the rows of a CSV file: one stored copy per row in a
// transaction of its own, bad rows reported by number and skipped without a
// trace, the rows in one PDF, stopping, and the fields matched without case.
#include "export/csvbatch.h"
#include "export/inhaltexport.h"
#include "exporttestutil.h"

using namespace blw;

namespace {

QByteArray ThousandRows()
{
    QByteArray csv = "Name;Betrag;Ort\n";
    for (int i = 1; i <= 1000; ++i)
        csv += QStringLiteral("Nr %1;%1,50;Ort %1\n").arg(i).toUtf8();
    return csv;
}

qint64 NextTransaction(const QString& database)
{
    datatest::Probe probe(database);
    return probe.value("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE").toLongLong();
}

} // namespace

// 1000 rows give 999 copies when the database refuses one: that row is
// reported by its number, nothing of it is stored, and every other copy
// holds its own values complete.
TEST(CsvBatch, ThousandRowsOneTransactionEachNoneHalfStoredWhenOneIsRefused)
{
    exporttest::ExportDb db;
    db.WithoutForcedWrites();
    {
        datatest::Probe probe(db.Path());
        probe.exec("ALTER TABLE BLW_INHALT ADD CONSTRAINT KEIN_NR_500 CHECK (BEZEICHNUNG <> 'Nr 500')");
    }
    const qint64 before = NextTransaction(db.Path());
    TCsvBatch batch(db.FormularID, ReadCsv(ThousandRows()));
    TCsvBatchOptions options;
    options.NameColumn = "name";
    const TCsvBatchResult result = batch.Run(options);
    const qint64 after = NextTransaction(db.Path());

    EXPECT_EQ(result.Stored, 999);
    EXPECT_EQ(result.Done, 999);
    EXPECT_FALSE(result.PdfWritten);
    ASSERT_EQ(result.Errors.size(), 1u);
    EXPECT_EQ(result.Errors[0].Number, 501);
    EXPECT_TRUE(result.Errors[0].Message.startsWith("Zeile 501: ")) << result.Errors[0].Message.toStdString();
    EXPECT_TRUE(result.Errors[0].Message.contains("KEIN_NR_500")) << result.Errors[0].Message.toStdString();
    EXPECT_GE(after - before, 1000);

    datatest::Probe probe(db.Path());
    const QStringList rows = probe.rows(
        QString("SELECT BEZEICHNUNG, DATEN FROM BLW_INHALT WHERE FORMULARID = %1 ORDER BY ID").arg(db.FormularID));
    ASSERT_EQ(rows.size(), 999);
    int expected = 1;
    for (const QString& row : rows) {
        if (expected == 500)
            ++expected;
        const QString n = QString::number(expected++);
        ASSERT_EQ(row,
                  "Nr " + n + "|" + WriteInhalt({{"Name", "Nr " + n}, {"Betrag", n + ",50"}, {"Ort", "Ort " + n}}));
    }
}

// Each kind of bad row is reported by its row number and skipped, in the
// stored copies and in the PDF alike; the good rows are complete in both.
TEST(CsvBatch, BadRowsAreSkippedByNumberGoodRowsStoredAndPrinted)
{
    exporttest::ExportDb db;
    db.AddCopy("Anna", {});
    const QByteArray csv = "NAME;ort;Unbekannt\r\n"
                           "Anna;Bonn;x\r\n" // 2: "Anna" is taken
                           "Berta;Köln\r\n" // 3: too few values
                           "\"Carl\nCarlsen\";\"Ulm\nDonau\";y\r\n" // 4: line breaks become blanks
                           "Dora;\xce\xa9 Athen;z\r\n" // 5: a character the database cannot hold
                           ";Kiel;z\r\n" // 6: no name
                           "anna;Trier;z\r\n"; // 7: taken twice now
    TCsvBatch batch(db.FormularID, ReadCsv(csv));
    EXPECT_EQ(batch.MatchedFields(), QStringList({"Name", "Ort"}));
    EXPECT_EQ(batch.UnmatchedFields(), QStringList({"Betrag"}));
    EXPECT_EQ(batch.UnusedColumns(), QStringList({"Unbekannt"}));

    TCsvBatchOptions options;
    options.NameColumn = "Name";
    options.PdfFile = testenv::root() + "/batch.pdf";
    const TCsvBatchResult result = batch.Run(options);
    EXPECT_EQ(result.Stored, 4);
    EXPECT_TRUE(result.PdfWritten);
    ASSERT_EQ(result.Errors.size(), 2u);
    EXPECT_EQ(result.Errors[0].Number, 3);
    EXPECT_TRUE(result.Errors[0].Message.startsWith("Zeile 3: "));
    EXPECT_EQ(result.Errors[1].Number, 5);
    EXPECT_TRUE(result.Errors[1].Message.startsWith("Zeile 5: "));
    EXPECT_TRUE(result.Errors[1].Message.contains(QChar(0x03A9))) << result.Errors[1].Message.toStdString();

    datatest::Probe probe(db.Path());
    EXPECT_EQ(
        probe.rows(
            QString("SELECT BEZEICHNUNG, DATEN FROM BLW_INHALT WHERE FORMULARID = %1 ORDER BY ID").arg(db.FormularID)),
        QStringList({"Anna|", "Anna (2)|Name=Anna\r\nBetrag=\r\nOrt=Bonn\r\n",
                     "Carl Carlsen|Name=Carl Carlsen\r\nBetrag=\r\nOrt=Ulm Donau\r\n",
                     "Zeile 6|Name=\r\nBetrag=\r\nOrt=Kiel\r\n", "anna (3)|Name=anna\r\nBetrag=\r\nOrt=Trier\r\n"}));

    const auto pages = rt::ReadPdf(options.PdfFile);
    ASSERT_EQ(pages.size(), 8u);
    const QStringList names = {"Anna", "Carl Carlsen", "", "anna"};
    const QStringList orte = {"Bonn", "Ulm Donau", "Kiel", "Trier"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (!names[i].isEmpty()) {
            const QRectF name = rt::FindText(pages[2 * i], names[i]);
            ASSERT_FALSE(name.isNull()) << rt::PageText(pages[2 * i]).toStdString();
            EXPECT_NEAR(name.left(), 20, 0.3);
            EXPECT_NEAR(name.top(), 30, 0.3);
        }
        EXPECT_FALSE(rt::FindText(pages[2 * i + 1], orte[i]).isNull()) << rt::PageText(pages[2 * i + 1]).toStdString();
        EXPECT_FALSE(rt::FindText(pages[2 * i + 1], "Grüße aus " + orte[i]).isNull());
    }
}

// Stopping keeps the copies stored so far, each complete, and writes no
// PDF: an older file of that name stays as it was.
TEST(CsvBatch, StopKeepsWhatIsStoredAndWritesNoPdf)
{
    exporttest::ExportDb db;
    const QString pdf = testenv::root() + "/alt.pdf";
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    TCsvBatch batch(db.FormularID, ReadCsv("Name\nA\nB\nC\nD\n"));
    TCsvBatchOptions options;
    options.NameColumn = "Name";
    options.PdfFile = pdf;
    std::vector<std::pair<int, int>> calls;
    const TCsvBatchResult result = batch.Run(options, [&](int done, int total) {
        calls.emplace_back(done, total);
        return done < 2;
    });
    EXPECT_TRUE(result.Cancelled);
    EXPECT_FALSE(result.PdfWritten);
    EXPECT_EQ(result.Stored, 2);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}}));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "alt");
    datatest::Probe probe(db.Path());
    EXPECT_EQ(probe.value(QString("SELECT COUNT(*) FROM BLW_INHALT WHERE FORMULARID = %1").arg(db.FormularID)), "2");
}

// A missing name column, a file without rows and an output that cannot be
// written fail before anything is stored.
TEST(CsvBatch, FaultsBeforeAnythingIsStored)
{
    exporttest::ExportDb db;
    struct Case {
        QByteArray csv;
        QString nameColumn;
        QString pdf;
        QString message;
    };
    const QString folder = testenv::makeDir("ordner.pdf");
    const Case cases[] = {
        {"Name\nA\n", "Nummer", "", "Die CSV-Datei hat keine Spalte \"Nummer\"."},
        {"Name\n", "Name", "", "Die CSV-Datei enthält keine Zeile mit Werten."},
        {"Name\nA\n", "Name", folder, QString("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(folder)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        TCsvBatch batch(db.FormularID, ReadCsv(c.csv));
        TCsvBatchOptions options;
        options.NameColumn = c.nameColumn;
        options.PdfFile = c.pdf;
        try {
            batch.Run(options);
            ADD_FAILURE() << "no error";
        } catch (const nvx::Exception& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    datatest::Probe probe(db.Path());
    EXPECT_EQ(probe.value("SELECT COUNT(*) FROM BLW_INHALT"), "0");
}
