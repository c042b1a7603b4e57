// The main window's overview reload (LoadTree) on a database of 1,000
// groups x 10 forms x 10 filled copies (111,000 nodes), beside a bare fetch
// of the same procedure rows over the Firebird interface (bench/fbbare.h)
// and the data layer's own fetch of them, in the same run on the same
// database. LoadTree is measured as the user waits for it: the groups and
// forms read, the tree model, the groups expanded, the remembered copy (in
// the middle of the tree) found with its form's copies and centred, and the
// repaint of the shown window. The tree reads the other forms' copies only
// when they are opened, so it reads far fewer rows than the fetches beside it.
// At the end the ratios (LoadTree / bare fetch, LoadTree / layer fetch) are
// printed.
// Beside it, the start of the program on that database, against the limit
// of half a second: from starting the process to the main window showing
// groups and forms and taking input (its tree painted and the event loop
// idle). The process is this program started again with --start-program,
// which runs the program's own main (BlattwerkMain) and reports when the
// window is ready.

#include "app/blattwerkapp.h"
#include "app/frmblattwerkmain.h"
#include "app/uebersichtview.h"
#include "benchguard.h"
#include "benchsummary.h"
#include "benchdatamodule.h"
#include "benchtiming.h"
#include "data/dmmain.h"
#include "fbbare.h"
#include "support/widgets/application.h"
#include "support/settingsstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int kGroups = 1000;
constexpr int kFormsPerGroup = 10;
constexpr int kCopiesPerForm = 10;
constexpr long kNodes = kGroups + kGroups * kFormsPerGroup + kGroups * kFormsPerGroup * kCopiesPerForm;

// Every row drawn from NEXTID as the program does, in one block on the server.
const char* const kFill = R"(EXECUTE BLOCK AS
DECLARE G INTEGER; DECLARE F INTEGER; DECLARE C INTEGER; DECLARE GID INTEGER; DECLARE FID INTEGER;
BEGIN
  G = 0;
  WHILE (G < 1000) DO BEGIN
    GID = GEN_ID(NEXTID, 1);
    INSERT INTO BLW_GRUPPE (ID, PROGRAMMID, BEZEICHNUNG) VALUES (:GID, 9, 'Gruppe ' || (10000 + :G));
    F = 0;
    WHILE (F < 10) DO BEGIN
      FID = GEN_ID(NEXTID, 1);
      INSERT INTO BLW_FORMULAR (ID, GRUPPEID, BEZEICHNUNG) VALUES (:FID, :GID, 'Formular ' || :F);
      C = 0;
      WHILE (C < 10) DO BEGIN
        INSERT INTO BLW_INHALT (ID, BEZEICHNUNG, FORMULARID, ERSTELLT)
          VALUES (GEN_ID(NEXTID, 1), 'Ausgefuelltes Formular ' || :C, :FID, CURRENT_TIMESTAMP);
        C = C + 1;
      END
      F = F + 1;
    END
    G = G + 1;
  END
END)";

// The main window and the data module on a new, filled database.
struct Bench {
    std::unique_ptr<TfrmBlattwerkMain> window;
    std::unique_ptr<TdmMain> dm;
    std::string path;

    Bench()
    {
        nvx::TApplication::SetTitle(QStringLiteral("NVX-Blattwerk"));
        window = std::make_unique<TfrmBlattwerkMain>();
        dm = std::make_unique<TdmMain>();
        if (!dm->Connected())
            throw std::runtime_error("the data module could not create its database");
        path = dm->DatabaseName().toStdString();
        dm->dbMandant.Close();
        fbbare::setForcedWrites(path, credential(false), credential(true), false);
        fbbare::Bare(path, credential(false), credential(true)).exec(kFill);
        dm->OpenDatabase(QString::fromStdString(path));

        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
        // Remember a copy in the middle of the tree: its form's copies are
        // read, as they are for the selection at every reload.
        const TUebersichtModel& model = *window->Model();
        int form = model.nodeCount() / 2;
        while (form < model.nodeCount() && model.node(form).Typ != ntFormular)
            ++form;
        model.FetchCopies(form);
        window->SelectByID(model.node(model.nodeOf(model.index(0, 0, model.indexOf(form)))).ID);
    }
};

std::unique_ptr<Bench> g_bench;

Bench& bench()
{
    if (!g_bench)
        g_bench = std::make_unique<Bench>();
    return *g_bench;
}

void BM_LoadTree(benchmark::State& state)
{
    TfrmBlattwerkMain& w = *bench().window;
    timed(state, "loadtree", [&] {
        w.LoadTree();
        QCoreApplication::processEvents(); // layout and repaint
    });
    // Groups and forms, and the copies of the selected copy's form.
    if (w.Model()->nodeCount() != kGroups + kGroups * kFormsPerGroup + kCopiesPerForm || w.SelectedNode() < 0
        || w.Model()->node(w.SelectedNode()).Typ != ntInhalt)
        state.SkipWithError("the tree is not as expected");
    state.SetItemsProcessed(state.iterations() * kNodes);
}

// The database's word of the program's own save, a moment after the save
// reloaded the tree: nothing changed since, so the tree is only compared.
void BM_OverviewEcho(benchmark::State& state)
{
    TfrmBlattwerkMain& w = *bench().window;
    w.LoadTree();
    int resets = 0;
    const QMetaObject::Connection counting = QObject::connect(w.Model(), &QAbstractItemModel::modelReset,
                                                              [&resets] { ++resets; });
    timed(state, "echo", [&] {
        w.ReloadTreeIfChanged();
        QCoreApplication::processEvents();
    });
    QObject::disconnect(counting);
    if (resets != 0)
        state.SkipWithError("the unchanged tree was loaded again");
}

constexpr double kStartLimitMs = 500;
const char* const kStartOption = "--start-program";
double g_startMs = 0;

// Starts the program on the database and returns the milliseconds until it
// said it is ready.
double startProgram()
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kStartOption)});
    QByteArray out;
    double ready = -1;
    while (program.waitForReadyRead(30000)) {
        out += program.readAllStandardOutput();
        if (ready < 0 && out.contains("ready"))
            ready = double(clock.nsecsElapsed()) / 1e6;
    }
    program.waitForFinished(30000);
    if (ready < 0 || program.exitCode() != 0)
        throw std::runtime_error("the program did not start: " + out.toStdString());
    if (!out.contains("groups 1000"))
        throw std::runtime_error("the program did not show the groups: " + out.toStdString());
    return ready;
}

void BM_StartProgram(benchmark::State& state)
{
    Bench& b = bench();
    // The program's own connection; the benchmark's comes back afterwards.
    b.dm->dbMandant.Close();
    startProgram(); // the engine's files in the cache, as at any later start
    double best = 0;
    for (auto _ : state) {
        const double ms = startProgram();
        state.SetIterationTime(ms / 1e3);
        if (best == 0 || ms < best)
            best = ms;
    }
    b.dm->OpenDatabase(QString::fromStdString(b.path));
    if (g_startMs == 0 || best < g_startMs)
        g_startMs = best;
    state.counters["best_ms"] = best;
    state.SetLabel("111,000 nodes: process start to the window taking input");
}

// The child: the program's main, told to say when its main window is
// ready: the tree painted, and the event loop back for input.
class ReadyProbe : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->parent()
            && watched->parent()->objectName() == QLatin1String("vstUebersicht")) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                TfrmBlattwerkMain* w = frmBlattwerkMain();
                std::printf("ready groups %d\n", w ? w->Model()->rowCount() : -1);
                std::fflush(stdout);
                if (w)
                    w->close();
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installReadyProbe()
{
    QCoreApplication::instance()->installEventFilter(new ReadyProbe);
}

void BM_Fetch_Layer(benchmark::State& state)
{
    layerOverview(state, *bench().dm, "fetch/layer", kNodes);
}

void BM_Fetch_Bare(benchmark::State& state)
{
    bareOverview(state, bench().path, "fetch/bare", kNodes);
}

} // namespace

#define BLW_LOADTREE_BENCHMARKS(round)                                                                                 \
    BENCHMARK_CAPTURE(guarded, LoadTree##round, BM_LoadTree)->Unit(benchmark::kMillisecond)->Iterations(3);            \
    BENCHMARK_CAPTURE(guarded, OverviewEcho##round, BM_OverviewEcho)->Unit(benchmark::kMillisecond)->Iterations(3);    \
    BENCHMARK_CAPTURE(guarded, Fetch_Layer##round, BM_Fetch_Layer)->Unit(benchmark::kMillisecond)->Iterations(3);      \
    BENCHMARK_CAPTURE(guarded, Fetch_Bare##round, BM_Fetch_Bare)->Unit(benchmark::kMillisecond)->Iterations(3)

BLW_LOADTREE_BENCHMARKS(_1);
BLW_LOADTREE_BENCHMARKS(_2);
BENCHMARK_CAPTURE(guarded, StartProgram, BM_StartProgram)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kStartOption) == 0) {
        qAddPreRoutine(installReadyProbe);
        return BlattwerkMain(argc, argv);
    }
    return runBenchmarks(
        argc, argv,
        [] {
            printRatio("LoadTree/fetch/bare ", "loadtree", "fetch/bare");
            printRatio("echo/LoadTree       ", "echo", "loadtree");
            printRatio("LoadTree/fetch/layer", "loadtree", "fetch/layer");
            if (g_startMs > 0)
                blw::bench::SummaryRow("app start, 111,000 nodes, to a window taking input", g_startMs, kStartLimitMs,
                                       "ms", 1.0);
        },
        [] { g_bench.reset(); });
}
