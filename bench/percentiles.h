// Per-call times of a benchmark as counters: p50_us and p95_us, the median and the 95th
// percentile of the calls' microseconds.
//
//   std::vector<double> micros;   // one entry per timed call
//   set_percentile_counters(state, micros);
#pragma once

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

/// Sorts `micros` and sets the two counters; does nothing for an empty list.
inline void set_percentile_counters(benchmark::State &state, std::vector<double> &micros) {
  if (micros.empty())
    return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) {
    return micros[std::min(micros.size() - 1, static_cast<size_t>(q * micros.size()))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p95_us"] = at(0.95);
}
