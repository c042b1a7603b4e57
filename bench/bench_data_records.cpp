// The data module and the stored records beside a bare loop over the
// Firebird interface (bench/fbbare.h), in the same run on the same database
// that the data module created:
//   - saving filled copies through TBLWInhalt::Save (per copy: the shared
//     transaction, an identifier from NEXTID, one INSERT with the text blob,
//     commit), in turns with the bare client, 41 rounds of 1,000 copies each,
//     the round with the median ratio counting (see timedInTurns);
//   - filling the overview of 100,000 rows the way the program's tree
//     reads it (data/uebersichtteile.h): the groups with their forms, then
//     the copies of each of the 100 forms, each read in a read-only
//     transaction of its own, every field of every row taken with the
//     row's record version; the bare client makes the same reads with the
//     same statements;
//   - for comparison only (no summary row), the overview procedure's rows
//     fetched through OpenTreeQuery / CloseTreeQuery, which the tree no
//     longer reads, beside the bare fetch of the same procedure.
// Forced writes are off for the file, so that both sides measure the code,
// not the disk's flush. At the end the ratios (layer / bare) are printed.

#include "benchtiming.h"
#include "benchguard.h"
#include "benchsummary.h"
#include "benchdatamodule.h"
#include "data/blwrecords.h"
#include "data/dmmain.h"
#include "fbbare.h"
#include "support/settingsstore.h"
#include "support/win1252.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>

namespace {

constexpr int kGroups = 10;
constexpr int kFormsPerGroup = 10;
constexpr int kOverviewRows = 100000;
constexpr int kHiddenGroup = 2000000; // program number 5: not in the overview
constexpr int kSaveForm = 2000001;

// A filled copy's text: about 40 fields with umlauts.
QString daten()
{
    QString s;
    for (int i = 0; i < 40; ++i)
        s += QStringLiteral("Feld%1=Größe €%2 Straße\r\n").arg(i).arg(i * 37);
    return s;
}

// The data module on a new database of its own making, filled for the overview.
struct Bench : DataModuleBench {
    Bench()
    {
        fill();
        open();
    }

    void fill()
    {
        fbbare::Bare bare(path, credential(false), credential(true));
        bare.exec("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (" + std::to_string(kHiddenGroup)
                  + ", 5, 'Messung')");
        bare.exec("INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (" + std::to_string(kSaveForm) + ", "
                  + std::to_string(kHiddenGroup) + ", 'Messung')");
        // 10 groups with 10 forms each and 99,890 copies: 100,000 rows.
        int copiesLeft = kOverviewRows - kGroups - kGroups * kFormsPerGroup;
        const int forms = kGroups * kFormsPerGroup;
        for (int g = 0; g < kGroups; ++g) {
            const int groupId = 1000000 + g * 100;
            bare.exec("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (" + std::to_string(groupId)
                      + ", 9, 'Gruppe " + std::to_string(g) + "')");
            for (int f = 0; f < kFormsPerGroup; ++f) {
                const int formId = groupId + 1 + f;
                bare.exec("INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (" + std::to_string(formId)
                          + ", " + std::to_string(groupId) + ", 'Formular " + std::to_string(f) + "')");
                const int formsLeft = forms - (g * kFormsPerGroup + f);
                const int copies = copiesLeft / formsLeft;
                bare.insertInhalt(formId, copies, std::string(), "Ausgefuelltes Formular Nr. ", 1, false);
                copiesLeft -= copies;
            }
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

// --- saving filled copies

// Rows of a round of saving, and the counted rounds.
constexpr int kRoundRows = 1000;
constexpr int kRounds = 41;

// TBLWInhalt::Save and the bare client in turns (timedInTurns), each round
// 1,000 copies of the same form.
void BM_SaveInhalt(benchmark::State& state)
{
    bench();
    int number = 0;
    const QString text = daten();
    fbbare::Bare bare(bench().path, credential(false), credential(true));
    // The record keeps the saved row's version (the lost-update rule): the
    // bare client asks for it too.
    fbbare::InhaltSaver saver(bare, kSaveForm, true);
    const QByteArray bytes = nvx::ToWin1252(text);
    const std::string bareBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
    int bareNumber = 10'000'000;
    timedInTurns(
        state, kRounds, "save",
        [&] {
            for (int i = 0; i < kRoundRows; ++i) {
                TBLWInhalt copy;
                copy.SetFormularID(kSaveForm);
                copy.SetBezeichnung(QStringLiteral("Kopie ")
                                    + QString::number(++number)); // as the bare client makes it
                copy.SetDaten(text);
                copy.Save();
            }
        },
        "save/bare",
        [&] {
            saver.save(kRoundRows, bareBytes, "Kopie ", bareNumber, true);
            bareNumber += kRoundRows;
        });
    state.SetItemsProcessed(state.iterations() * (kRounds + 1) * kRoundRows * 2);
}

// --- fetching the overview

void BM_Overview_Layer(benchmark::State& state)
{
    programOverview(state, *bench().dm, "overview", kOverviewRows);
}

void BM_Overview_Bare(benchmark::State& state)
{
    bareOverviewParts(state, bench().path, "overview/bare", kOverviewRows);
}

void BM_OverviewProcedure_Layer(benchmark::State& state)
{
    layerOverview(state, *bench().dm, "procedure", kOverviewRows);
}

void BM_OverviewProcedure_Bare(benchmark::State& state)
{
    bareOverview(state, bench().path, "procedure/bare", kOverviewRows);
}

} // namespace

BENCHMARK_CAPTURE(guarded, SaveInhalt_InTurns, BM_SaveInhalt)->Unit(benchmark::kMillisecond)->Iterations(1);

#define BLW_RECORD_BENCHMARKS(round)                                                                                   \
    BENCHMARK_CAPTURE(guarded, Overview_Layer##round, BM_Overview_Layer)                                               \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3);                                                                                               \
    BENCHMARK_CAPTURE(guarded, Overview_Bare##round, BM_Overview_Bare)->Unit(benchmark::kMillisecond)->Iterations(3);  \
    BENCHMARK_CAPTURE(guarded, OverviewProcedure_Layer##round, BM_OverviewProcedure_Layer)                             \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3);                                                                                               \
    BENCHMARK_CAPTURE(guarded, OverviewProcedure_Bare##round, BM_OverviewProcedure_Bare)                               \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3)

BLW_RECORD_BENCHMARKS(_1);
BLW_RECORD_BENCHMARKS(_2);

int main(int argc, char** argv)
{
    return runBenchmarks(
        argc, argv,
        [] {
            printRatio("save layer/bare    ", "save", "save/bare");
            printRatio("overview layer/bare", "overview", "overview/bare");
            printRatio("procedure layer/bare", "procedure", "procedure/bare");
            blw::bench::SummaryRowsOfTimings(
                "records: save a filled copy, per row (1,000 rows, the median of 41 rounds in turns)", "save",
                "save/bare", 1.1);
            blw::bench::SummaryRowOfTimings("records: tree's reads of 100,000 rows (groups+forms, copies per form)",
                                            "overview", "overview/bare", 1.1);
        },
        [] { g_bench.reset(); });
}
