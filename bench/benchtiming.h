#pragma once
// Wall-clock and CPU time of comparison runs, kept per key so that a
// benchmark program can report the ratio of two runs at its end.
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <map>
#include <string>

// Seconds per iteration of each benchmark (wall clock and CPU time of the
// whole process, engine threads included), for the ratios.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

inline std::map<std::string, Timing>& timings()
{
    static std::map<std::string, Timing> t;
    return t;
}

inline double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

template <typename F>
void timed(benchmark::State& state, const std::string& key, F&& body)
{
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processCpuSeconds();
        body();
        cpu += processCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Each comparison runs twice in turns; the faster run of each side counts.
    const double n = static_cast<double>(state.iterations());
    Timing& t = timings()[key];
    if (t.wall == 0 || wall / n < t.wall)
        t.wall = wall / n;
    if (t.cpu == 0 || cpu / n < t.cpu)
        t.cpu = cpu / n;
}
