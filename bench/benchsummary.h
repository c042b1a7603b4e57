#pragma once
// The summary table that `make bench` prints at its end: every benchmark
// program adds one row per measured path, with the limit it is measured
// against in the same run and the aim (the largest ratio ours / limit that
// counts as met). The rows go to the file named by $BLW_BENCH_SUMMARY, which
// scripts/run-benchmarks sets and prints; without it they are only printed.
#include "benchtiming.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace blw::bench {

// `ours` and `limit` are in `unit` (for instance "ms" or "MB"); a row with a
// limit of 0 or less is printed as not measured.
inline void SummaryRow(const std::string& path, double ours, double limit, const std::string& unit, double aimRatio)
{
    const double ratio = limit > 0 ? ours / limit : 0;
    const bool met = limit > 0 && ratio <= aimRatio;
    std::printf("summary %s: %.3f %s against %.3f %s, ratio %.3f, aim %.2f, %s\n", path.c_str(), ours, unit.c_str(),
                limit, unit.c_str(), ratio, aimRatio, met ? "met" : "not met");
    const char* file = std::getenv("BLW_BENCH_SUMMARY");
    if (!file || !*file)
        return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\t%.1f %s\t%.1f %s\t%.2f\t%.2f\t%s\n", path.c_str(), ours, unit.c_str(), limit, unit.c_str(),
                     ratio, aimRatio, met ? "met" : "not met");
        std::fclose(f);
    }
}

// Which time of a timed() key a row compares.
enum class Clock { Wall, Cpu };

// A row from two timed() keys of this program: the time of `key` against
// that of `base`, in milliseconds.
inline void SummaryRowOfTimings(const std::string& path, const std::string& key, const std::string& base,
                                double aimRatio, Clock clock = Clock::Wall)
{
    auto& t = timings();
    if (!t.count(key) || !t.count(base))
        return;
    const auto ms = [clock](const Timing& x) { return (clock == Clock::Cpu ? x.cpu : x.wall) * 1e3; };
    SummaryRow(path, ms(t[key]), ms(t[base]), "ms", aimRatio);
}

// Both rows of a comparison: the wall clock, and the CPU time with "(CPU) "
// before the path.
inline void SummaryRowsOfTimings(const std::string& path, const std::string& key, const std::string& base,
                                 double aimRatio)
{
    SummaryRowOfTimings(path, key, base, aimRatio);
    SummaryRowOfTimings("(CPU) " + path, key, base, aimRatio, Clock::Cpu);
}

} // namespace blw::bench
