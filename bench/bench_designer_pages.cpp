// A stored 40-page form whose pages carry scanned A4 backgrounds at 300 dpi
// (2480 x 3508 JPEG), in the designer at 300 % zoom:
//   - turning to the next page, from the tab change until the page is
//     painted, after the user has looked at the page before (time enough
//     for the neighbours to be decoded ahead), against the limit of 100 ms;
//   - the peak resident size of a program process that opens the form in
//     the designer and pages through it from the first to the last page,
//     against the limit of 400 MB. The process is this program started
//     again with --page-through, so that nothing of the benchmark's own
//     making (the 40 scans) counts.
#include "benchdatamodule.h"
#include "benchguard.h"
#include "benchpages.h"
#include "benchsummary.h"
#include "data/blwrecords.h"
#include "designer/frmformular.h"
#include "designer/surface/zoombox.h"
#include <QCoreApplication>
#include <QProcess>
#include <QTabBar>
#include <QThreadPool>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

using namespace blw;

namespace {

constexpr int kPages = 40;
constexpr int kZoom = 300;
constexpr double kTurnLimitMs = 100;
constexpr double kResidentLimitMB = 400;
const char* const kChildOption = "--page-through=";

// The designer on the stored form, shown at 300 %.
struct Designer {
    TfrmFormular window;
    PaintCounter paints;

    explicit Designer(int formularId)
    {
        window.LoadFormular(formularId);
        window.resize(1280, 960);
        window.show();
        window.Zoom->Apply(kZoom);
        window.Workspace->installEventFilter(&paints);
        settle();
    }
    ~Designer() { window.Workspace->removeEventFilter(&paints); }

    // The user looks at the page: what was started in the background ends.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }

    // Turns to page and returns when it is painted.
    void turnTo(int page)
    {
        paints.count = 0;
        window.TabSet->setCurrentIndex(page);
        while (paints.count == 0 && window.isVisible())
            QCoreApplication::processEvents();
    }
};

struct Bench : ScannedFormBench {
    Bench() : ScannedFormBench(QStringLiteral("Vierzig Seiten"), kPages, 20) { }
};

std::unique_ptr<Bench> g_bench;

Bench& bench()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

double g_turnMs = 0; // mean of the better round
double g_turnWorstMs = 0; // worst turn of that round
long g_residentMB = 0;

void BM_TurnPage300(benchmark::State& state)
{
    Designer d(bench().formularId);
    if (d.window.TabSet->count() != kPages)
        throw std::runtime_error("the designer does not show the 40 pages");
    int page = 0;
    double total = 0, worst = 0;
    for (auto _ : state) {
        d.settle(); // the user reads the page before turning on
        const auto t0 = std::chrono::steady_clock::now();
        page = (page + 1) % kPages;
        d.turnTo(page);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(ms / 1e3);
        total += ms;
        worst = std::max(worst, ms);
    }
    const double mean = total / double(state.iterations());
    if (g_turnMs == 0 || mean < g_turnMs) {
        g_turnMs = mean;
        g_turnWorstMs = worst;
    }
    state.counters["worst_ms"] = worst;
    state.SetLabel("40 pages, 300 dpi, zoom 300 %: tab change to painted page");
}

// The program process paging through the form; its peak resident size.
void BM_PageThroughResident(benchmark::State& state)
{
    const int id = bench().formularId;
    // The database is this process's while it is connected.
    bench().dm->dbMandant.Close();
    long peak = 0;
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildOption) + QString::number(id)});
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            throw std::runtime_error("the paging process failed");
        const QByteArray out = child.readAllStandardOutput();
        const qsizetype at = out.indexOf("peak-rss-mb ");
        if (at < 0)
            throw std::runtime_error("the paging process reported no figure");
        peak = std::max(peak, out.mid(at + 12).trimmed().toLong());
    }
    bench().dm->OpenDatabase(bench().dm->DatabaseName());
    g_residentMB = peak;
    state.counters["peak_rss_MB"] = double(peak);
    state.SetLabel("designer, 40 pages, 300 dpi, zoom 300 %: open and page through");
}

// The child: the designer on the form, every page shown in turn, then the
// peak resident size on standard output.
int pageThrough(int argc, char** argv, int formularId)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    nvx::TApplication app(argc, argv);
    TdmMain dm;
    if (!dm.Connected())
        return 2;
    {
        Designer d(formularId);
        for (int p = 1; p < d.window.TabSet->count(); ++p) {
            d.turnTo(p);
            d.settle();
        }
    }
    std::printf("peak-rss-mb %ld\n", peakRssMB());
    return 0;
}

} // namespace

#define BLW_DESIGNER_PAGES_BENCHMARKS(round)                                                                           \
    BENCHMARK_CAPTURE(guarded, TurnPage300##round, BM_TurnPage300)                                                     \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(39)

BLW_DESIGNER_PAGES_BENCHMARKS(_1);
BLW_DESIGNER_PAGES_BENCHMARKS(_2);
BENCHMARK_CAPTURE(guarded, PageThroughResident, BM_PageThroughResident)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kChildOption, std::strlen(kChildOption)) == 0)
            return pageThrough(argc, argv, std::atoi(argv[i] + std::strlen(kChildOption)));
    return runBenchmarks(
        argc, argv,
        [] {
            if (g_turnMs > 0) {
                blw::bench::SummaryRow("designer page turn at 300 %, 300-dpi A4, mean", g_turnMs, kTurnLimitMs, "ms",
                                       1.0);
                blw::bench::SummaryRow("designer page turn at 300 %, 300-dpi A4, worst", g_turnWorstMs, kTurnLimitMs,
                                       "ms", 1.0);
            }
            if (g_residentMB > 0)
                blw::bench::SummaryRow("designer paging 40 pages of 300-dpi A4, peak resident", double(g_residentMB),
                                       kResidentLimitMB, "MB", 1.0);
        },
        [] { g_bench.reset(); });
}
