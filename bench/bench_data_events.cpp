// The live overview, in the same run on a database the data module created:
//   - the time from another connection's commit of a new group to the
//     overview notification of the data module that watches the database
//     (the event through the engine, the client's callback, the 100 ms in
//     which further changes are gathered), against the second the overview
//     may take;
//   - 1,000 filled copies stored in one transaction with the triggers that
//     post the event, beside the same with the triggers inactive.
// Forced writes are off for the file, so that both sides measure the code,
// not the disk's flush.

#include "benchdatamodule.h"
#include "benchguard.h"
#include "benchsummary.h"
#include "benchtiming.h"
#include "data/dmmain.h"
#include "fbbare.h"
#include "support/notifications.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kBatchRows = 1000;
constexpr int kForm = 2000001;

const char* const kTriggers[] = {"BLW_GRUPPE_UEBERSICHT", "BLW_FORMULAR_UEBERSICHT", "BLW_INHALT_UEBERSICHT"};

// Counts the overview notifications that reach the application.
class RefreshSeen : public QObject {
public:
    RefreshSeen() { qApp->installEventFilter(this); }
    ~RefreshSeen() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == nvx::BLW_OVERVIEWCHANGED)
            ++count;
        return false;
    }
};

struct Bench : DataModuleBench {
    Bench()
    {
        fbbare::Bare bare(path, credential(false), credential(true));
        bare.exec("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (2000000, 9, 'Messung')");
        bare.exec("INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (" + std::to_string(kForm)
                  + ", 2000000, 'Messung')");
        open();
        // The watch is set up on a worker after the open.
        QElapsedTimer waited;
        waited.start();
        while (dm->OverviewWatchStarting() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!dm->WatchesOverview())
            throw std::runtime_error("the data module does not watch the database");
    }
};

std::unique_ptr<Bench> g_bench;

Bench& bench()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_ChangeToRefresh(benchmark::State& state)
{
    bench();
    fbbare::Bare other(bench().path, credential(false), credential(true));
    RefreshSeen seen;
    static int number = 0;
    timed(state, "refresh", [&] {
        const int before = seen.count;
        other.exec("INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (GEN_ID(NEXTID, 1), 9, 'Gruppe "
                   + std::to_string(++number) + "')");
        QElapsedTimer t;
        t.start();
        while (seen.count == before && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (seen.count == before)
            throw std::runtime_error("no overview notification within 10 s");
    });
}

void batch(benchmark::State& state, bool triggers, const std::string& key)
{
    bench();
    fbbare::Bare bare(bench().path, credential(false), credential(true));
    for (const char* t : kTriggers)
        bare.exec(std::string("ALTER TRIGGER ") + t + (triggers ? " ACTIVE" : " INACTIVE"));
    const std::string daten(1500, 'x');
    static int number = 0;
    timed(state, key, [&] {
        bare.insertInhalt(kForm, kBatchRows, daten, "Kopie ", number, false);
        number += kBatchRows;
    });
    for (const char* t : kTriggers)
        bare.exec(std::string("ALTER TRIGGER ") + t + " ACTIVE");
    state.SetItemsProcessed(state.iterations() * kBatchRows);
}

void BM_BatchWithTriggers(benchmark::State& state)
{
    batch(state, true, "batch");
}

void BM_BatchWithoutTriggers(benchmark::State& state)
{
    batch(state, false, "batch/none");
}

} // namespace

#define BLW_EVENT_BENCHMARKS(round)                                                                                    \
    BENCHMARK_CAPTURE(guarded, ChangeToRefresh##round, BM_ChangeToRefresh)                                             \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(20);                                                                                              \
    BENCHMARK_CAPTURE(guarded, BatchWithTriggers##round, BM_BatchWithTriggers)                                         \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3);                                                                                               \
    BENCHMARK_CAPTURE(guarded, BatchWithoutTriggers##round, BM_BatchWithoutTriggers)                                   \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3)

BLW_EVENT_BENCHMARKS(_1);
BLW_EVENT_BENCHMARKS(_2);

int main(int argc, char** argv)
{
    return runBenchmarks(
        argc, argv,
        [] {
            printRatio("batch triggers/none", "batch", "batch/none");
            auto& t = timings();
            if (t.count("refresh"))
                blw::bench::SummaryRow("live overview: another connection's change to the notification",
                                       t["refresh"].wall * 1e3, 1000, "ms", 1.0);
            blw::bench::SummaryRowOfTimings("live overview: 1,000 copies in one transaction with the triggers", "batch",
                                            "batch/none", 1.1);
        },
        [] { g_bench.reset(); });
}
