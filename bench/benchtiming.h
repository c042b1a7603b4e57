#pragma once
// Wall-clock and CPU time of comparison runs, kept per key so that a
// benchmark program can report the ratio of two runs at its end.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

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

// The middle value (the mean of the middle two for an even count).
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// For paths that wait on the machine as much as on the code (a commit per
// row): ours and the limit run in turns, round by round, on the same
// database as it grows, so that a busy moment of the machine, the engine's
// own work in the background or a bigger file falls on both alike. In even
// rounds ours goes first, in odd ones second, so that neither always finds
// the other's after-effects at its start. A first round of each side warms
// up and is not counted. Each round is timed on the wall clock and in the
// process's CPU time. A round's two sides ran under the same conditions, so
// it is the ratio of a round that counts: the round with the median ratio
// (rounds should be odd) is kept under the two keys, for the wall clock and
// for the CPU time each. The medians of either side alone are printed
// beside it; they can fall into different moods of a machine that swings
// between two speeds and are not compared.
template <typename Ours, typename Base>
void timedInTurns(benchmark::State& state, int rounds, const std::string& oursKey, Ours&& ours,
                  const std::string& baseKey, Base&& base)
{
    struct Side {
        std::vector<double> wall, cpu;
        void run(bool counted, const std::function<void()>& body)
        {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = processCpuSeconds();
            body();
            const double cpuSpent = processCpuSeconds() - c0;
            const double wallSpent = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (counted) {
                wall.push_back(wallSpent);
                cpu.push_back(cpuSpent);
            }
        }
    };
    // The round whose ratio ours / base is the median one.
    const auto medianRound = [rounds](const std::vector<double>& o, const std::vector<double>& b) {
        std::vector<int> order(static_cast<size_t>(rounds));
        for (int r = 0; r < rounds; ++r)
            order[r] = r;
        std::sort(order.begin(), order.end(), [&](int x, int y) { return o[x] / b[x] < o[y] / b[y]; });
        return order[order.size() / 2];
    };
    for (auto _ : state) {
        Side o, b;
        o.run(false, ours);
        b.run(false, base);
        for (int r = 0; r < rounds; ++r) {
            if (r % 2 == 0) {
                o.run(true, ours);
                b.run(true, base);
            } else {
                b.run(true, base);
                o.run(true, ours);
            }
        }
        const int w = medianRound(o.wall, b.wall), c = medianRound(o.cpu, b.cpu);
        timings()[oursKey] = {o.wall[w], o.cpu[c]};
        timings()[baseKey] = {b.wall[w], b.cpu[c]};
        std::vector<double> wallRatio, cpuRatio;
        for (int r = 0; r < rounds; ++r) {
            wallRatio.push_back(o.wall[r] / b.wall[r]);
            cpuRatio.push_back(o.cpu[r] / b.cpu[r]);
        }
        const auto [wallLow, wallHigh] = std::minmax_element(wallRatio.begin(), wallRatio.end());
        const auto [cpuLow, cpuHigh] = std::minmax_element(cpuRatio.begin(), cpuRatio.end());
        std::printf("turns %s / %s, %d rounds: ratio of a round: median %.3f (%.3f-%.3f) wall, %.3f (%.3f-%.3f) "
                    "CPU; median round of each side: %.2f / %.2f ms wall, %.2f / %.2f ms CPU\n",
                    oursKey.c_str(), baseKey.c_str(), rounds, o.wall[w] / b.wall[w], *wallLow, *wallHigh,
                    o.cpu[c] / b.cpu[c], *cpuLow, *cpuHigh, median(o.wall) * 1e3, median(b.wall) * 1e3,
                    median(o.cpu) * 1e3, median(b.cpu) * 1e3);
    }
}
