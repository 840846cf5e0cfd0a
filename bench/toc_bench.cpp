// The tables of contents of both themes and the learn theme's search index over the
// Spring4D documentation project (quillstone/src/cli/tests/corpus/Spring4D.qsproj), after
// the analysis a build runs. The analysis of a fresh workspace is timed three times before
// the benchmarks (`analysis_ms`, the median); each
// benchmark reports its share of it (`of_analysis`, the target being under 0.15), the
// number of topics and, for the search index, its size in bytes.
//
//   build/bin/toc_bench [--benchmark_filter=learn]
//   QS_SPRING4D_QSPROJ=/path/Spring4D.qsproj overrides the project file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kestrine/parser/parse_queries.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/toc_builder.h"
#include "quillstone/docgen/toc_builder_new.h"
#include "quillstone/manifest/load.h"
#include "quillstone/workspace/workspace.h"

#ifndef QS_REPO_DIR
#define QS_REPO_DIR "."
#endif

namespace {

namespace docgen = quillstone::docgen;

constexpr int kAnalysisRuns = 3;

struct Analysed {
  std::optional<quillstone::workspace::Workspace> workspace;
  std::unique_ptr<kestrine::analysis::Analysis> snapshot;
  std::optional<docgen::ProjectAnalysis> analysis;
  double analysis_seconds = 0;
};

Analysed &analysed() {
  static Analysed *a = [] {
    auto *a = new Analysed;
    const char *env = std::getenv("QS_SPRING4D_QSPROJ");
    std::string path = env ? env : QS_REPO_DIR "/quillstone/src/cli/tests/corpus/Spring4D.qsproj";
    auto loaded = quillstone::manifest::load_project(path);
    if (!loaded) {
      std::fprintf(stderr, "toc_bench: %s\n", loaded.error().display_chain().c_str());
      std::exit(1);
    }
    // The analysis of a fresh workspace, three times: its median is the measure.
    std::vector<double> runs;
    for (int run = 0; run < kAnalysisRuns; ++run) {
      auto ws = quillstone::workspace::Workspace::create(loaded->project, loaded->path);
      if (!ws) {
        std::fprintf(stderr, "toc_bench: %s\n", ws.error().display_chain().c_str());
        std::exit(1);
      }
      a->snapshot.reset();
      a->workspace.reset();
      a->workspace.emplace(std::move(*ws));
      a->snapshot.reset(new kestrine::analysis::Analysis(a->workspace->analysis()));
      auto start = std::chrono::steady_clock::now();
      auto result = docgen::analyze_projects(
          *a->snapshot, *a->workspace, false, [](docgen::DocgenEvent) {}, nullptr);
      runs.push_back(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (!result) {
        std::fprintf(stderr, "toc_bench: %s\n", result.error().display_chain().c_str());
        std::exit(1);
      }
      a->analysis.emplace(std::move(*result));
    }
    std::sort(runs.begin(), runs.end());
    a->analysis_seconds = runs[runs.size() / 2];
    return a;
  }();
  return *a;
}

void report(benchmark::State &state, double seconds, uint32_t topics) {
  state.counters["analysis_ms"] = analysed().analysis_seconds * 1e3;
  state.counters["of_analysis"] =
      seconds / static_cast<double>(state.iterations()) / analysed().analysis_seconds;
  state.counters["topics"] = topics;
}

void BM_TocLegacy(benchmark::State &state) {
  Analysed &a = analysed();
  double seconds = 0;
  uint32_t topics = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    docgen::TocBuild toc =
        docgen::toc_builder::build(*a.snapshot, a.workspace->project(), a.analysis->options);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    topics = toc.topic_count;
    benchmark::DoNotOptimize(toc);
  }
  report(state, seconds, topics);
}

// The learn table with the search index written out as the page script embeds it.
void BM_TocLearnWithSearchIndex(benchmark::State &state) {
  Analysed &a = analysed();
  a.analysis->options.set_learn_theme(true);
  double seconds = 0;
  uint32_t topics = 0;
  size_t index_bytes = 0, entries = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    docgen::TocBuild toc =
        docgen::toc_builder_new::build(*a.snapshot, a.workspace->project(), a.analysis->options);
    std::string index = docgen::search_index_json(toc.search_index);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    topics = toc.topic_count;
    index_bytes = index.size();
    entries = toc.search_index.size();
    benchmark::DoNotOptimize(index);
  }
  a.analysis->options.set_learn_theme(false);
  report(state, seconds, topics);
  state.counters["index_bytes"] = static_cast<double>(index_bytes);
  state.counters["index_entries"] = static_cast<double>(entries);
}

BENCHMARK(BM_TocLegacy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TocLearnWithSearchIndex)->Unit(benchmark::kMillisecond);

} // namespace
