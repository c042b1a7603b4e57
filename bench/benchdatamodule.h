#pragma once
// What the benchmarks of the data module share: the default credentials of
// the settings store, a private home for the run, the bare overview fetch and
// the program frame that runs the benchmarks and prints the ratios.
#include "benchoverview.h"
#include "benchtiming.h"
#include "data/dmmain.h"
#include "data/uebersichtteile.h"
#include "fbbare.h"
#include "support/widgets/application.h"
#include "support/settingsstore.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <cstdint>
#include <stdexcept>
#include <string>

inline std::string credential(bool password)
{
    const nvx::TBlattwerkSettings s;
    return (password ? s.DatabasePassword : s.DatabaseUser).toStdString();
}

// Every run gets a home of its own, so that the data module's settings and
// database never meet the user's.
inline void privateHome(const QString& root)
{
    for (const char* sub : {"config", "data", "cache", "runtime"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("HOME", root.toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    setenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    setenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toLocal8Bit().constData(), 1);
}

// The database that the data module dm created for the run, its connection
// closed and forced writes off (so that both sides of a comparison measure
// the code, not the disk's flush); its path. Fill it, then OpenDatabase.
inline std::string benchDatabase(TdmMain& dm)
{
    if (!dm.Connected())
        throw std::runtime_error("the data module could not create its database");
    const std::string path = dm.DatabaseName().toStdString();
    dm.dbMandant.Close();
    fbbare::setForcedWrites(path, credential(false), credential(true), false);
    return path;
}

// The data module on a database of its own making for the run (see
// benchDatabase): fill the file through path, then open().
struct DataModuleBench {
    std::unique_ptr<TdmMain> dm = std::make_unique<TdmMain>();
    std::string path = benchDatabase(*dm);

    void open() { dm->OpenDatabase(QString::fromStdString(path)); }
};

// The overview procedure's rows fetched by a bare loop over the Firebird
// interface, timed under key.
inline void bareOverview(benchmark::State& state, const std::string& path, const std::string& key, long expectedRows)
{
    fbbare::Bare bare(path, credential(false), credential(true));
    long rows = 0;
    timed(state, key, [&] { rows = bare.fetchOverview(9); });
    benchmark::DoNotOptimize(bare.checksum());
    if (rows != expectedRows)
        state.SkipWithError("wrong number of rows");
    state.SetItemsProcessed(state.iterations() * expectedRows);
}

// The same rows fetched through the data module's overview query.
inline void layerOverview(benchmark::State& state, TdmMain& dm, const std::string& key, long expectedRows)
{
    long rows = 0;
    std::int64_t sum = 0;
    timed(state, key, [&] {
        if (!dm.OpenTreeQuery())
            throw std::runtime_error("the overview query did not open");
        rows = readOverviewRows(dm.ibsqlTree, sum);
        dm.CloseTreeQuery();
    });
    benchmark::DoNotOptimize(sum);
    if (rows != expectedRows)
        state.SkipWithError("wrong number of rows");
    state.SetItemsProcessed(state.iterations() * expectedRows);
}

// The reads by which the program fills its tree (data/uebersichtteile.h):
// the groups with their forms, then the copies of every form that has some,
// as if every form were opened; every field of every row taken as the tree
// takes it. Timed under key.
inline void programOverview(benchmark::State& state, TdmMain& dm, const std::string& key, long expectedRows)
{
    long rows = 0;
    std::int64_t sum = 0;
    auto take = [&](const TUebersichtRow& r) {
        sum += r.Typ + r.ID + r.Bezeichnung.size() + r.Version + static_cast<std::int64_t>(r.Erstellt) + r.HasCopies;
        ++rows;
    };
    timed(state, key, [&] {
        rows = 0;
        for (const TUebersichtRow& r : ReadGroupsAndForms(dm)) {
            take(r);
            if (r.Typ == 1 && r.HasCopies)
                for (const TUebersichtRow& c : ReadCopiesOf(dm, r.ID))
                    take(c);
        }
    });
    benchmark::DoNotOptimize(sum);
    if (rows != expectedRows)
        state.SkipWithError("wrong number of rows");
    state.SetItemsProcessed(state.iterations() * expectedRows);
}

// The same reads by a bare client (fbbare::Bare::fetchOverviewParts).
inline void bareOverviewParts(benchmark::State& state, const std::string& path, const std::string& key,
                              long expectedRows)
{
    fbbare::Bare bare(path, credential(false), credential(true));
    long rows = 0;
    timed(state, key, [&] { rows = bare.fetchOverviewParts(kGroupsAndFormsSelect, kCopiesOfSelect, 9); });
    benchmark::DoNotOptimize(bare.checksum());
    if (rows != expectedRows)
        state.SkipWithError("wrong number of rows");
    state.SetItemsProcessed(state.iterations() * expectedRows);
}

// Prints "ratio <label>: wall ..., cpu ..." of the runs under key and base.
inline void printRatio(const char* label, const std::string& key, const std::string& base)
{
    auto& t = timings();
    if (!t.count(key) || !t.count(base) || t[base].wall <= 0 || t[base].cpu <= 0)
        return;
    std::printf("ratio %s: wall %.3f (%.1f ms / %.1f ms), cpu %.3f (%.1f ms / %.1f ms)\n", label,
                t[key].wall / t[base].wall, t[key].wall * 1e3, t[base].wall * 1e3, t[key].cpu / t[base].cpu,
                t[key].cpu * 1e3, t[base].cpu * 1e3);
}

// Runs the registered benchmarks in a private home on the offscreen
// platform, then report() (ratios) and cleanUp() while the application exists.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& report,
                         const std::function<void()>& cleanUp)
{
    QTemporaryDir home;
    privateHome(home.path());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    nvx::TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    cleanUp();
    return 0;
}
