// Workspace symbol search over the Spring4D project group (Release, Win32): ten queries
// against the project of the group whose search reaches the most unit indexes. The
// indexes are built once before timing (they are memoized queries); each call's time is
// recorded, and the counters p50_us and p95_us give its median and 95th percentile.
//
//   build-nav/bin/symbol_search_bench [--benchmark_filter=tlist]
//   QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "percentiles.h"

#include "../tools/kestrine-probe/group_load.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/symbol_search.h"
#include "kestrine/db/symbol_index.h"

namespace {

using namespace kestrine;

constexpr const char *kDefaultGroup =
    "/work/shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
constexpr const char *kQueries[] = {"tlist", "IEnumerable", "getenum", "dict", "ToString",
                                    "tcoll", "Create",      "mw",      "x",    "TObjectDictionary"};

struct Workspace {
  analysis::AnalysisHost host;
  std::unique_ptr<analysis::Analysis> snapshot;
  types::ProjectId project;
  size_t indexes = 0;
};

Workspace *workspace() {
  static Workspace *w = [] {
    auto *w = new Workspace;
    const char *env = std::getenv("QS_SPRING4D_GROUP");
    std::string group = env ? env : kDefaultGroup;
    std::vector<std::string> skipped;
    auto projects = probe::load_group_projects(w->host.db(), group, "Release", "Win32", skipped);
    if (!projects || projects->empty()) {
      std::fprintf(stderr, "symbol_search_bench: cannot load %s\n", group.c_str());
      std::exit(1);
    }
    w->snapshot = std::make_unique<analysis::Analysis>(w->host);
    std::atomic<bool> never{false};
    for (types::ProjectId p : *projects) {
      auto indexes = db::project_symbol_indexes(w->snapshot->db(), p, never);
      if (indexes && indexes->size() > w->indexes) {
        w->indexes = indexes->size();
        w->project = p;
      }
    }
    std::fprintf(stderr, "symbol_search_bench: %zu unit indexes\n", w->indexes);
    return w;
  }();
  return w;
}

void BM_WorkspaceSymbols(benchmark::State &state, const char *query) {
  Workspace *w = workspace();
  std::vector<double> micros;
  size_t results = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto found =
        analysis::symbols::workspace_symbols(w->snapshot->db(), {w->project, query, 256}, nullptr);
    auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(found);
    results = found ? found->size() : 0;
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  set_percentile_counters(state, micros);
  state.counters["results"] = static_cast<double>(results);
  state.counters["units"] = static_cast<double>(w->indexes);
}

[[maybe_unused]] const bool registered = [] {
  for (const char *q : kQueries)
    benchmark::RegisterBenchmark(q, BM_WorkspaceSymbols, q)
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.5);
  return true;
}();

} // namespace
