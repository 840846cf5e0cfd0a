// Requests at a cursor over the Spring4D project group (Release, Win32): completion,
// hover and definition at positions of Spring.pas (10,000 lines, used by almost every
// unit) and of a leaf unit (one that no unit of the group uses). Each call sets the
// cursor, takes a snapshot, answers and clears the cursor again, as the language server
// does; the group is parsed once before timing. The counters p50_us and p95_us give the
// median and 95th percentile of a call.
//
//   build/bin/cursor_request_bench [--benchmark_filter=completion]
//   QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "percentiles.h"

#include "../tools/kestrine-probe/group_load.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/cursor_requests.h"
#include "kestrine/completion/completion.h"
#include "kestrine/db/project_model.h"
#include "kestrine/utils/identifier_bounds.h"

namespace {

using namespace kestrine;

constexpr const char *kDefaultGroup =
    "/work/shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";

struct Position {
  const char *name;
  const char *file;      ///< below the group's Source folder
  uint32_t line, column; ///< 1-based: a position just after a name
};
constexpr Position kPositions[] = {
    {"spring_end", "Base/Spring.pas", 9920, 19},   // "Result := fItems" near the end
    {"spring_start", "Base/Spring.pas", 2925, 34}, // a call early in the implementation
    {"leaf", "Persistence/Core/Spring.Persistence.Core.DatabaseManager.pas", 188,
     12}, // "fEntities.Remove"
};

struct Workspace {
  analysis::AnalysisHost host;
  std::vector<types::ProjectId> projects;
  std::string source;
};

Workspace *workspace() {
  static Workspace *w = [] {
    auto *w = new Workspace;
    const char *env = std::getenv("QS_SPRING4D_GROUP");
    std::string group = env ? env : kDefaultGroup;
    w->source = group.substr(0, group.rfind("/Packages/")) + "/Source/";
    std::vector<std::string> skipped;
    auto projects = probe::load_group_projects(w->host.db(), group, "Release", "Win32", skipped);
    if (!projects || projects->empty()) {
      std::fprintf(stderr, "cursor_request_bench: cannot load %s\n", group.c_str());
      std::exit(1);
    }
    w->projects = *projects;
    return w;
  }();
  return w;
}

/// The file, project, unit and cursor offset of a position; warms the unit's parse.
struct Target {
  types::SourceFileId file;
  types::ProjectId project;
  types::UnitInfoId unit;
  uint32_t offset = 0;
};

Target target_of(Workspace &w, const Position &p) {
  Target t;
  auto file = w.host.db().source_file_for_path(w.source + p.file);
  if (!file) {
    std::fprintf(stderr, "cursor_request_bench: %s\n", file.error().display().c_str());
    std::exit(1);
  }
  t.file = *file;
  analysis::Analysis a(w.host);
  t.project = a.project_of_file(t.file).value_or(types::ProjectId());
  t.unit = db::unit_info_for_file(a.db(), t.project, t.file);
  t.offset = a.file_offset({t.project, t.file, p.line - 1, p.column - 1}).value().offset;
  (void)a.db().unit_module(a.db().unit(t.unit)); // the plain parse, and everything it uses
  return t;
}

template <class Request>
void timed(benchmark::State &state, const Position &p, db::KibitzMode mode, Request request) {
  Workspace *w = workspace();
  Target t = target_of(*w, p);
  // Completion asks at the start of the name being typed, the others just after the name.
  const std::string &text = w->host.db().source_file_text(t.file);
  uint32_t offset = mode == db::KibitzMode::Completion ? utils::identifier_start(text, t.offset)
                                                       : utils::identifier_end(text, t.offset);
  std::vector<double> micros;
  size_t answer = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      db::KibitzScope cursor(w->host.db(), {mode, t.unit, {SourceFile{t.file.as_u32()}, offset}});
      analysis::Analysis a(w->host);
      answer = request(a, analysis::OffsetPosition{t.project, t.file, offset});
    }
    auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  set_percentile_counters(state, micros);
  state.counters["answer"] = static_cast<double>(answer);
}

void BM_Completion(benchmark::State &state, const Position *p) {
  timed(state, *p, db::KibitzMode::Completion,
        [](analysis::Analysis &a, const analysis::OffsetPosition &at) {
          return a.completions(at, completion::CompletionConfig{}).size();
        });
}
void BM_Hover(benchmark::State &state, const Position *p) {
  timed(state, *p, db::KibitzMode::Hover,
        [](analysis::Analysis &a, const analysis::OffsetPosition &at) {
          return a.hover(at).value_or("").size();
        });
}
void BM_Definition(benchmark::State &state, const Position *p) {
  timed(state, *p, db::KibitzMode::Definition,
        [](analysis::Analysis &a, const analysis::OffsetPosition &at) {
          return a.definition(at).size();
        });
}

[[maybe_unused]] const bool registered = [] {
  for (const Position &p : kPositions) {
    std::string name = p.name;
    benchmark::RegisterBenchmark(("completion/" + name).c_str(), BM_Completion, &p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("hover/" + name).c_str(), BM_Hover, &p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("definition/" + name).c_str(), BM_Definition, &p)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

} // namespace
