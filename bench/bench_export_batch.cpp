// The CSV batch beside single exports, in the same run on the same form (two
// A4 pages, each with a scanned background at 150 dpi, 20 fields):
//   - 1,000 CSV rows filled into one PDF file (the report built once,
//     prepared per row, each background decoded and embedded once);
//   - one stored copy exported 1,000 times, each time loaded, built,
//     prepared and written as its own file, as the command line does.
// At the end the ratio batch / singles is printed (the aim: at most 1).
// Then the rows stored as copies: in the batch's one transaction beside one
// transaction per row, with that ratio.

#include "benchdatamodule.h"
#include "benchscan.h"
#include "benchsummary.h"
#include "data/blwrecords.h"
#include "data/inhaltnamen.h"
#include "export/csvbatch.h"
#include "export/inhaltexport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

using namespace blw;

namespace {

constexpr int kRows = 1000;
constexpr int kPages = 2;
constexpr int kFields = 10; // per page

QString formText()
{
    TFormular form;
    TFontDesc font;
    font.Name = "DejaVu Sans";
    font.SetSize(10);
    font.Color = clBlack;
    for (int p = 0; p < kPages; ++p) {
        TFormularPage* page = form.Pages(form.AddPage());
        page->Name = QStringLiteral("Seite %1").arg(p + 1);
        page->Picture = TPicture::FromImageAsJpeg(scannedPage(p + 1), 80);
        for (int i = 0; i < kFields; ++i) {
            TTextmark* m = page->Textmarks(page->AddTextmark());
            m->Name = QStringLiteral("Feld%1").arg(p * kFields + i + 1);
            m->Font = font;
            m->Left = 20 + (i % 2) * 90;
            m->Top = 30 + 20 * i;
        }
    }
    return form.SaveToText();
}

struct Bench {
    std::unique_ptr<TdmMain> dm = std::make_unique<TdmMain>();
    int formID = -1;
    int copyID = -1;
    QByteArray csv;
    QTemporaryDir out;

    Bench()
    {
        if (!dm->Connected())
            throw std::runtime_error("the data module could not create its database");
        TBLWGruppe g;
        g.SetBezeichnung("Messung");
        g.SetProgrammID(dm->ProgrammID());
        g.Save();
        TBLWFormular f;
        f.SetBezeichnung("Messung");
        f.SetGruppeID(g.ID);
        f.SetDaten(formText());
        f.Save();
        formID = f.ID;

        QStringList header;
        QList<TInhaltRow> rows;
        for (int i = 1; i <= kPages * kFields; ++i) {
            header << QStringLiteral("Feld%1").arg(i);
            rows.append({header.last(), QStringLiteral("Wert %1 mit Umlauten äöü").arg(i)});
        }
        TBLWInhalt c;
        c.SetBezeichnung("Kopie");
        c.SetFormularID(formID);
        c.SetDaten(WriteInhalt(rows));
        c.Save();
        copyID = c.ID;

        csv = header.join(u';').toUtf8() + "\n";
        for (int r = 1; r <= kRows; ++r) {
            QStringList values;
            for (int i = 1; i <= kPages * kFields; ++i)
                values << QStringLiteral("Zeile %1 Wert %2").arg(r).arg(i);
            csv += values.join(u';').toUtf8() + "\n";
        }
    }
};

std::unique_ptr<Bench> g_bench;

Bench& bench()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_CsvBatchToOnePdf(benchmark::State& state)
{
    Bench& b = bench();
    const QString file = b.out.filePath("batch.pdf");
    timed(state, "batch", [&] {
        TCsvBatch batch(b.formID, ReadCsv(b.csv));
        TCsvBatchOptions options;
        options.PdfFile = file;
        if (batch.Run(options).Done != kRows)
            state.SkipWithError("rows were skipped");
    });
    state.counters["pdf_MB"] = double(QFileInfo(file).size()) / (1024 * 1024);
    state.counters["peak_RSS_MB"] = double(peakRssMB());
    state.SetLabel("1000 rows x 2 pages into one PDF");
}

void BM_OneCopyExported1000Times(benchmark::State& state)
{
    Bench& b = bench();
    const QString file = b.out.filePath("single.pdf");
    timed(state, "singles", [&] {
        for (int i = 0; i < kRows; ++i)
            TInhaltExport(b.copyID).ExportToPdf(file, false);
    });
    state.counters["pdf_MB_each"] = double(QFileInfo(file).size()) / (1024 * 1024);
    state.SetLabel("1000 x (load, build, prepare, write 2 pages)");
}

// Storing the 1,000 rows as copies: the batch (one transaction, a
// savepoint per row) beside the way before it, one transaction per row
// (each copy saved on its own, committed and written to disk).
void BM_CsvBatchStoredInOneTransaction(benchmark::State& state)
{
    Bench& b = bench();
    timed(state, "store_one", [&] {
        TCsvBatch batch(b.formID, ReadCsv(b.csv));
        TCsvBatchOptions options;
        options.NameColumn = QStringLiteral("Feld1");
        if (batch.Run(options).Stored != kRows)
            state.SkipWithError("rows were not stored");
    });
    state.SetLabel("1000 rows stored, one transaction");
}

void BM_CsvRowsStoredOneTransactionEach(benchmark::State& state)
{
    Bench& b = bench();
    timed(state, "store_each", [&] {
        const TCsvBatch batch(b.formID, ReadCsv(b.csv));
        TInhaltNamen names(b.formID);
        for (const TCsvRow& row : batch.Table().Rows) {
            TBLWInhalt copy;
            copy.SetFormularID(b.formID);
            copy.SetBezeichnung(names.Unique(row.Values.value(0)));
            copy.SetDaten(WriteInhalt(batch.RowsOf(row)));
            copy.Save();
            names.Add(copy.Bezeichnung());
        }
    });
    state.SetLabel("1000 rows stored, one transaction per row");
}

BENCHMARK(BM_CsvBatchToOnePdf)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_OneCopyExported1000Times)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CsvBatchStoredInOneTransaction)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_CsvRowsStoredOneTransactionEach)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarks(
        argc, argv,
        [] {
            printRatio("batch/singles", "batch", "singles");
            printRatio("stored: one transaction/one per row", "store_one", "store_each");
            blw::bench::SummaryRowOfTimings("batch of 1000 rows to one PDF / 1000 single exports", "batch", "singles",
                                            1.0);
            blw::bench::SummaryRowOfTimings("1000 rows stored in one transaction / one per row", "store_one",
                                            "store_each", 1.0);
        },
        [] { g_bench.reset(); });
}
