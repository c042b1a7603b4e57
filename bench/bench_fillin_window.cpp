// Opening the fill-in window on a stored 10-page form whose pages carry
// scanned backgrounds (A4 at 300 dpi, JPEG) and 30 fields each, until its
// first page is on the screen: the form read from the database and
// decoded, the window built with its tabs and table, shown, and the first
// page painted with its background. Beside it, in the same run, the parts
// any opening has to pay: reading and decoding the stored form alone, and
// painting its first page once into an image of the window's size.
// At the end the ratios of the window to these parts are printed.
#include "benchdatamodule.h"
#include "benchguard.h"
#include "benchpages.h"
#include "data/blwrecords.h"
#include "designer/surface/formularworkspace.h"
#include "fillin/window/frminhalt.h"
#include <QApplication>
#include <QStackedWidget>
#include <memory>
#include <stdexcept>

using namespace blw;

namespace {

constexpr int kPages = 10;
constexpr int kFields = 30;

struct Bench : ScannedFormBench {
    Bench() : ScannedFormBench(QStringLiteral("Zehn Seiten"), kPages, kFields) { }
};

std::unique_ptr<Bench> g_bench;

Bench& bench()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_OpenFillInWindow(benchmark::State& state)
{
    const int id = bench().formularId;
    bool shown = true;
    timed(state, "window", [&] {
        TfrmInhalt w;
        PaintCounter paints;
        w.Workspace->installEventFilter(&paints);
        w.LoadFormularTable(id);
        w.Record().SetFormularID(id);
        w.resize(1000, 700);
        w.show();
        while (paints.count == 0 && w.isVisible())
            QCoreApplication::processEvents();
        shown = shown && w.pnlClient->currentWidget() == w.ScrollBox && w.Workspace->Page() == w.Formular().Pages(0);
        w.Workspace->removeEventFilter(&paints);
    });
    if (!shown)
        state.SkipWithError("the first page was not shown");
    state.SetLabel("10 pages, 300 dpi: load, build, show, first page painted");
}

void BM_LoadFormOnly(benchmark::State& state)
{
    const int id = bench().formularId;
    timed(state, "load", [&] {
        TBLWFormular f;
        f.Load(id);
        TFormular def;
        def.LoadFromText(f.Daten());
        benchmark::DoNotOptimize(def.PageCount());
    });
    state.SetLabel("read and decode the stored form");
}

void BM_PaintFirstPageOnly(benchmark::State& state)
{
    TBLWFormular f;
    f.Load(bench().formularId);
    TFormular def;
    def.LoadFromText(f.Daten());
    QImage screen(1000, 700, QImage::Format_ARGB32_Premultiplied);
    timed(state, "paint", [&] {
        // A fresh copy of the picture, so that it is decoded as on opening.
        TFormularPage* page = def.Pages(0);
        page->Picture.SetData(QByteArray(page->Picture.Data().constData(), page->Picture.Data().size()));
        TFormularWorkspace ws;
        ws.SetPage(page);
        ws.render(&screen, QPoint(), QRegion(0, 0, 1000, 700));
    });
    state.SetLabel("decode and paint the first page once");
}

} // namespace

#define BLW_FILLIN_WINDOW_BENCHMARKS(round)                                                                            \
    BENCHMARK_CAPTURE(guarded, OpenFillInWindow##round, BM_OpenFillInWindow)                                           \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3);                                                                                               \
    BENCHMARK_CAPTURE(guarded, LoadFormOnly##round, BM_LoadFormOnly)->Unit(benchmark::kMillisecond)->Iterations(3);    \
    BENCHMARK_CAPTURE(guarded, PaintFirstPageOnly##round, BM_PaintFirstPageOnly)                                       \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Iterations(3)

BLW_FILLIN_WINDOW_BENCHMARKS(_1);
BLW_FILLIN_WINDOW_BENCHMARKS(_2);

int main(int argc, char** argv)
{
    return runBenchmarks(
        argc, argv,
        [] {
            printRatio("window / load+decode", "window", "load");
            printRatio("window / first paint", "window", "paint");
        },
        [] { g_bench.reset(); });
}
