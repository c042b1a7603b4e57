// Filling a form with the rows of a CSV file: every stored copy in one
// transaction with a savepoint per row, bad rows reported by number and
// skipped without a trace, the rows in one PDF, stopping and failing before
// the end without a trace, rows stored by an earlier run, and the fields
// matched without case.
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
// holds its own values complete. All of it is one transaction.
TEST(CsvBatch, ThousandRowsInOneTransactionTheRefusedRowLeftOut)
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
    // The batch's transaction and those of the probes around it.
    EXPECT_LE(after - before, 10);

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

// Stopping stores nothing, not even the rows done before the stop, and
// writes no PDF: an older file of that name stays as it was.
TEST(CsvBatch, StopStoresNothingAndWritesNoPdf)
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
    EXPECT_EQ(result.Stored, 0);
    EXPECT_EQ(result.Done, 2);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}}));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "alt");
    datatest::Probe probe(db.Path());
    EXPECT_EQ(probe.value(QString("SELECT COUNT(*) FROM BLW_INHALT WHERE FORMULARID = %1").arg(db.FormularID)), "0");

    // A stop while the PDF file is written, after every row: the same.
    const TCsvBatchResult late = batch.Run(options, [](int done, int total) { return done < total; });
    EXPECT_TRUE(late.Cancelled);
    EXPECT_EQ(late.Stored, 0);
    EXPECT_EQ(probe.value(QString("SELECT COUNT(*) FROM BLW_INHALT WHERE FORMULARID = %1").arg(db.FormularID)), "0");
    ASSERT_TRUE(f.seek(0));
    EXPECT_EQ(f.readAll(), "alt");

    // A failure in the middle (here thrown by the progress) leaves nothing
    // either; the data module works on afterwards.
    EXPECT_THROW(batch.Run(options,
                           [](int done, int) {
                               if (done == 3)
                                   throw nvx::Exception("Abbruch");
                               return true;
                           }),
                 nvx::Exception);
    EXPECT_EQ(probe.value(QString("SELECT COUNT(*) FROM BLW_INHALT WHERE FORMULARID = %1").arg(db.FormularID)), "0");
    options.PdfFile.clear();
    EXPECT_EQ(batch.Run(options).Stored, 4);
    EXPECT_EQ(probe.value(QString("SELECT COUNT(*) FROM BLW_INHALT WHERE FORMULARID = %1").arg(db.FormularID)), "4");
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

// A file run a second time: its rows are found as stored before anything
// is stored, each by the name it got the first time (equal names made
// unique, an empty one "Zeile N"), and the run skips them, replaces their
// values or adds them again, in one transaction as always.
// The names in the question and the command line's refusal: up to five,
// then one ellipsis ending the sentence (not "...." after the last name).
TEST(CsvBatch, ExistingNamesEndTheSentenceOnce)
{
    const auto copies = [](int n) {
        std::vector<TExistingCopy> existing;
        for (int i = 1; i <= n; ++i)
            existing.push_back({i + 1, QString("Person %1").arg(i), 100 + i});
        return existing;
    };
    const std::pair<int, QString> cases[] = {
        {1, "„Person 1“."},
        {5, "„Person 1“, „Person 2“, „Person 3“, „Person 4“, „Person 5“."},
        {6, "„Person 1“, „Person 2“, „Person 3“, „Person 4“, „Person 5“, ..."},
        {40, "„Person 1“, „Person 2“, „Person 3“, „Person 4“, „Person 5“, ..."},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(ExistingNamesToEndOfSentence(copies(count)), text) << count;
}

TEST(CsvBatch, RowsOfAnEarlierRunAreFoundAndSkippedReplacedOrAdded)
{
    exporttest::ExportDb db;
    const int other = db.AddCopy("Berta", {}); // stored by hand, not by the file
    const QByteArray first = "Name;Ort\nAnna;Bonn\nanna;Ulm\n;Kiel\nCarl;Trier\n";
    const QByteArray second = "Name;Ort\nAnna;Bonn 2\nanna;Ulm 2\n;Kiel 2\nCarl;Trier 2\nDora;Jena 2\nBerta;Gera 2\n";
    TCsvBatchOptions options;
    options.NameColumn = "Name";
    ASSERT_EQ(TCsvBatch(db.FormularID, ReadCsv(first)).Run(options).Stored, 4);

    datatest::Probe probe(db.Path());
    const QString copies =
        QString("SELECT ID, BEZEICHNUNG, DATEN FROM BLW_INHALT WHERE FORMULARID = %1 ORDER BY ID").arg(db.FormularID);
    const QStringList before = probe.rows(copies);
    ASSERT_EQ(before.size(), 5);

    TCsvBatch rerun(db.FormularID, ReadCsv(second));
    const std::vector<TExistingCopy> existing = rerun.ExistingCopies("name");
    std::vector<std::pair<int, QString>> found;
    for (const TExistingCopy& e : existing)
        found.emplace_back(e.Number, e.Name);
    EXPECT_EQ(found,
              (std::vector<std::pair<int, QString>>{
                  {2, "Anna"}, {3, "anna (2)"}, {4, "Zeile 4"}, {5, "Carl"}, {7, "Berta"}}));

    const auto id = [&](const QString& name) {
        return probe.value(QString("SELECT ID FROM BLW_INHALT WHERE FORMULARID = %1 AND BEZEICHNUNG = '%2'")
                               .arg(db.FormularID)
                               .arg(name));
    };
    const auto daten = [&](const QString& name) {
        return probe.value(QString("SELECT DATEN FROM BLW_INHALT WHERE FORMULARID = %1 AND BEZEICHNUNG = '%2'")
                               .arg(db.FormularID)
                               .arg(name));
    };

    // Skip: only the new row is stored; nothing stored before changes.
    options.Existing = TExistingCopies::Skip;
    TCsvBatchResult r = rerun.Run(options);
    EXPECT_EQ(r.Done, 6);
    EXPECT_EQ(r.Stored, 1);
    EXPECT_EQ(r.ExistingSkipped, 5);
    QStringList expected = before;
    expected << id("Dora") + "|Dora|" + WriteInhalt({{"Name", "Dora"}, {"Betrag", ""}, {"Ort", "Jena 2"}});
    EXPECT_EQ(probe.rows(copies), expected);

    // Replace: the copies keep their numbers and names and take the values.
    options.Existing = TExistingCopies::Replace;
    const QString annaID = id("Anna");
    r = rerun.Run(options);
    // Dora, new to the first rerun, is found as stored by now.
    EXPECT_EQ(r.Stored, 6);
    EXPECT_EQ(r.Replaced, 6);
    EXPECT_EQ(r.ExistingSkipped, 0);
    EXPECT_EQ(id("Anna"), annaID);
    EXPECT_EQ(daten("anna (2)"), WriteInhalt({{"Name", "anna"}, {"Betrag", ""}, {"Ort", "Ulm 2"}}));
    EXPECT_EQ(daten("Zeile 4"), WriteInhalt({{"Name", ""}, {"Betrag", ""}, {"Ort", "Kiel 2"}}));
    EXPECT_EQ(id("Berta"), QString::number(other));
    EXPECT_EQ(daten("Berta"), WriteInhalt({{"Name", "Berta"}, {"Betrag", ""}, {"Ort", "Gera 2"}}));
    EXPECT_EQ(daten("Dora"), WriteInhalt({{"Name", "Dora"}, {"Betrag", ""}, {"Ort", "Jena 2"}}));
    EXPECT_EQ(probe.rows(copies).size(), 6);

    // Add: every row once more, under a name made unique.
    options.Existing = TExistingCopies::Add;
    r = rerun.Run(options);
    EXPECT_EQ(r.Stored, 6);
    EXPECT_EQ(probe.value(QString("SELECT LIST(BEZEICHNUNG, ',') FROM (SELECT BEZEICHNUNG FROM BLW_INHALT WHERE "
                                  "FORMULARID = %1 AND ID > %2 ORDER BY ID)")
                              .arg(db.FormularID)
                              .arg(id("Dora"))),
              "Anna (3),anna (4),Zeile 4 (2),Carl (2),Dora (2),Berta (2)");
}

// A row whose value is too long for its field, or whose values make a
// formula fail, still goes into the PDF whole; the batch names each such
// field by row.
TEST(CsvBatch, FieldsThatDoNotFitAreReportedPerRowAndField)
{
    exporttest::ExportDb db;
    {
        TBLWFormular f;
        f.Load(db.FormularID);
        TFormular form;
        form.LoadFromText(f.Daten());
        TTextmark* name = form.FindTextmark("Name");
        name->CharSpacing = 5;
        name->CharCount = 4;
        form.Pages(1)->Textmarks(1)->Text = "<Betrag> / <Ort>";
        f.SetDaten(form.SaveToText());
        f.Save();
    }
    TCsvBatch batch(db.FormularID, ReadCsv("Name;Betrag;Ort\nAnna;1;2\nBertolt;2;0\nCarl;3;3\n"));
    TCsvBatchOptions options;
    options.PdfFile = testenv::root() + "/warnungen.pdf";
    const TCsvBatchResult result = batch.Run(options);
    EXPECT_EQ(result.Done, 3);
    EXPECT_TRUE(result.Errors.empty());
    ASSERT_EQ(result.Warnings.size(), 2u);
    EXPECT_EQ(result.Warnings[0].Number, 3);
    EXPECT_EQ(result.Warnings[0].Message,
              "Zeile 3: Der Wert \"Bertolt\" passt nicht in sein Feld \"Name\": 7 Zeichen für 4 Kästchen.");
    EXPECT_EQ(result.Warnings[1].Number, 3);
    EXPECT_TRUE(result.Warnings[1].Message.startsWith("Zeile 3: Die Formel des Feldes \"Gruss\" lässt sich"))
        << result.Warnings[1].Message.toStdString();
    const auto pages = rt::ReadPdf(options.PdfFile);
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_FALSE(rt::PageText(pages[2]).isEmpty());
}
