// The main window's overview reload (LoadTree) on a database of 1,000
// groups x 10 forms x 10 filled copies (111,000 nodes), beside a bare fetch
// of the same procedure rows over the Firebird interface (bench/fbbare.h)
// and the data layer's own fetch of them, in the same run on the same
// database. LoadTree is measured as the user waits for it: the query, the
// tree model, the groups expanded, the remembered copy (in the middle of
// the tree) centred, and the repaint of the shown window.
// At the end the ratios (LoadTree / bare fetch, LoadTree / layer fetch) are
// printed.

#include "app/frmblattwerkmain.h"
#include "benchguard.h"
#include "benchdatamodule.h"
#include "benchtiming.h"
#include "data/dmmain.h"
#include "fbbare.h"
#include "support/widgets/application.h"
#include "support/settingsstore.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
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
        // Remember a copy in the middle of the tree.
        const int middle = window->Model()->nodeCount() / 2;
        int node = middle;
        while (node < window->Model()->nodeCount() && window->Model()->node(node).Typ != ntInhalt)
            ++node;
        window->SelectByID(window->Model()->node(node).ID);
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
    if (w.Model()->nodeCount() != kNodes || w.SelectedNode() < 0 || w.Model()->node(w.SelectedNode()).Typ != ntInhalt)
        state.SkipWithError("the tree is not as expected");
    state.SetItemsProcessed(state.iterations() * kNodes);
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
    BENCHMARK_CAPTURE(guarded, Fetch_Layer##round, BM_Fetch_Layer)->Unit(benchmark::kMillisecond)->Iterations(3);      \
    BENCHMARK_CAPTURE(guarded, Fetch_Bare##round, BM_Fetch_Bare)->Unit(benchmark::kMillisecond)->Iterations(3)

BLW_LOADTREE_BENCHMARKS(_1);
BLW_LOADTREE_BENCHMARKS(_2);

int main(int argc, char** argv)
{
    return runBenchmarks(
        argc, argv,
        [] {
            printRatio("LoadTree/fetch/bare ", "loadtree", "fetch/bare");
            printRatio("LoadTree/fetch/layer", "loadtree", "fetch/layer");
        },
        [] { g_bench.reset(); });
}
