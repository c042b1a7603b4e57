#pragma once
// Runs a benchmark body and turns a Firebird or program error into a
// skipped benchmark with its message instead of a crash.
#include "fbbare.h"
#include <benchmark/benchmark.h>
#include <exception>

template <typename F>
void guarded(benchmark::State& state, F f)
{
    try {
        f(state);
    } catch (const Firebird::FbException& e) {
        state.SkipWithError(fbbare::message(e).c_str());
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}
