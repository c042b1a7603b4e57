#pragma once
// The main of a benchmark program that needs a Qt application (widgets,
// fonts, PDF writing): offscreen unless a platform is set. beforeRuns and
// report (the summary rows) run while the application exists.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <functional>

inline int runQtBenchmarks(int argc, char** argv, const std::function<void()>& report = {},
                           const std::function<void()>& beforeRuns = {})
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (beforeRuns)
        beforeRuns();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (report)
        report();
    return 0;
}
