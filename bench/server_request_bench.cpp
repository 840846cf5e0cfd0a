// The standard requests through the server, in process, on Spring4D's Delphi 11 group
// loaded by `corvane/workspace/load`, with settings that advertise every provider: 200
// hover and 200 definition requests at two positions of Spring.pas, 100 document-symbol
// requests on Spring.pas and 100 workspace-symbol requests. Each server figure has the
// analysis library's own figure beside it (the same call without the server: cursor,
// snapshot, entry); the target is the server within 2 ms of the library at p95, and a
// hover p95 under 20 ms on Spring.pas. Counters p50_us and p95_us per benchmark.
//
//   build/bin/server_request_bench [--benchmark_filter=hover]
//   QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "percentiles.h"
#include "spring4d_group.h"

#include "kestrine/analysis/navigation.h"
#include "kestrine/analysis/symbol_search.h"
#include "kestrine/db/project_model.h"
#include "kestrine/server/server_state.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "kestrine/utils/identifier_bounds.h"

namespace {

using namespace kestrine;
using namespace kestrine::server;

constexpr const char *kSpringUnit = "Base/Spring.pas";
constexpr int kCursorRequests = 200;
constexpr int kSymbolRequests = 100;
constexpr const char *kSymbolQuery = "TList";

struct Place {
  const char *name;
  uint32_t line, column; ///< 1-based: a position just after a name
};
// The positions fit one text of Spring.pas; a group file with a different text needs new ones. The
// array has static storage, so the registered benchmarks can keep pointers to its entries.
constexpr Place kPlaces[] = {
    {"spring_end", 9920, 19},   // "Result := fItems" near the end
    {"spring_start", 2925, 34}, // a call early in the implementation
};

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "server_request_bench: %s\n", what.c_str());
  std::exit(1);
}

/// One server over the loaded group, with the loop's router.
struct Workspace {
  ServerState state{settings()};
  Router router;
  whatwg_url::Url spring = file_url(source_path(kSpringUnit));
  types::SourceFileId file;
  types::ProjectId project;
  int64_t ids = 0;

  // Static, because the initializer of `state` calls it before the rest of the object exists. The
  // constructor passes these capabilities to register_core_methods along with the router.
  static ServerSettings settings() {
    ServerSettings s;
    s.capabilities = json{{"textDocumentSync", 1}};
    for (const char *p :
         {"hoverProvider", "definitionProvider", "typeDefinitionProvider", "implementationProvider",
          "completionProvider", "documentSymbolProvider", "workspaceSymbolProvider"})
      s.capabilities[p] = true;
    s.version = "6.2.0.1027";
    return s;
  }

  // The order matters: the group is loaded into an initialized state, and only then is the URI of
  // Spring.pas resolved to its project and file. A failure to load or resolve ends the program, so
  // no benchmark runs on a half-built workspace.
  Workspace() {
    register_core_methods(router, state.settings().capabilities);
    initialize_delphi11(state, R"({"general":{"positionEncodings":["utf-8"]}})");
    if (!load_group(state))
      die("cannot load " + group_path());
    auto target = state.project_file_for_uri(TextDocumentIdentifier{spring});
    if (!target)
      die(target.error().display());
    project = target->first;
    file = target->second;
    // Asks for the module of Spring.pas once, so that its plain parse is not charged to the first
    // timed call.
    auto a = state.analysis();
    (void)a.db().unit_module(
        a.db().unit(db::unit_info_for_file(a.db(), project, file))); // the plain parse
  }

  // Goes straight to the router, with no framing, pipe or second process. Ids are raised before
  // use, so the first is 1.
  lsp_transport::Response request(std::string_view method, json params) {
    return router.handle_request(state,
                                 lsp_transport::Request{lsp_transport::RequestId(++ids),
                                                        std::string(method), std::move(params)});
  }
  json position(const Place &p) const {
    return json{{"textDocument", {{"uri", spring.href()}}},
                {"position", {{"line", p.line - 1}, {"character", p.column - 1}}}};
  }
};

// Built on the first call, which each benchmark makes before timing starts, then shared and never
// deleted. Server and library figures thus come from the same loaded database.
Workspace *workspace() {
  static Workspace *w = new Workspace;
  return w;
}

/// Times `call` `count` times (the iterations are fixed to one pass of `count` calls).
template <class Call> void timed(benchmark::State &bench, int count, Call &&call) {
  // One entry per call, kept across passes: a run of 200 calls takes p95 from sorted index 190.
  std::vector<double> micros;
  size_t answer = 0;
  for (auto _ : bench) {
    for (int i = 0; i < count; ++i) {
      auto start = std::chrono::steady_clock::now();
      answer = call();
      micros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  set_percentile_counters(bench, micros);
  bench.counters["answer"] = static_cast<double>(answer);
}

// An error ends the program, so a failed request is never reported as a fast one. No result or
// null gives 0, an array its number of elements, anything else the length of its JSON text. The
// callers time this function too, including that dump.
size_t answer_size(const lsp_transport::Response &r) {
  if (r.error)
    die(r.error->message);
  if (!r.result || r.result->is_null())
    return 0;
  return r.result->is_array() ? r.result->size() : r.result->dump().size();
}

// ---- Through the server ----

void BM_ServerCursor(benchmark::State &bench, const char *method, const Place *place) {
  Workspace *w = workspace();
  timed(bench, kCursorRequests,
        [&] { return answer_size(w->request(method, w->position(*place))); });
}

void BM_ServerDocumentSymbols(benchmark::State &bench) {
  Workspace *w = workspace();
  json params{{"textDocument", {{"uri", w->spring.href()}}}};
  timed(bench, kSymbolRequests,
        [&] { return answer_size(w->request("textDocument/documentSymbol", params)); });
}

void BM_ServerWorkspaceSymbols(benchmark::State &bench) {
  Workspace *w = workspace();
  timed(bench, kSymbolRequests, [&] {
    return answer_size(w->request("workspace/symbol", json{{"query", kSymbolQuery}}));
  });
}

// ---- The analysis library alone ----

void BM_LibraryCursor(benchmark::State &bench, db::KibitzMode mode, const Place *place) {
  // Measures hover or definition without JSON or the router. The place is resolved to an offset
  // and a unit once, before timing, so each call pays only for the cursor scope, the snapshot and
  // the query.
  Workspace *w = workspace();
  analysis::AnalysisHost &host = w->state.analysis_host();
  uint32_t offset = 0;
  types::UnitInfoId unit;
  {
    auto a = host.snapshot();
    offset =
        a.file_offset({w->project, w->file, place->line - 1, place->column - 1}).value().offset;
    offset = utils::identifier_end(a.db().source_file_text(w->file), offset);
    unit = db::unit_info_for_file(a.db(), w->project, w->file);
  }
  timed(bench, kCursorRequests, [&]() -> size_t {
    // Declared before the snapshot, so the cursor is in place when the snapshot is taken and goes
    // away only after the snapshot is gone.
    db::KibitzScope cursor(host.db(), {mode, unit, {SourceFile{w->file.as_u32()}, offset}});
    analysis::Analysis a(host);
    analysis::OffsetPosition at{w->project, w->file, offset};
    // Hover gives the length of its text, 0 when there is none; definition gives the size of its
    // result list. The server side may size a hover answer as JSON text instead, so the two hover
    // counters need not match.
    return mode == db::KibitzMode::Hover ? a.hover(at).value_or("").size()
                                         : a.definition(at).size();
  });
}

void BM_LibraryDocumentSymbols(benchmark::State &bench) {
  Workspace *w = workspace();
  timed(bench, kSymbolRequests, [&]() -> size_t {
    analysis::Analysis a(w->state.analysis_host());
    return analysis::document_symbols(a, w->project, w->file).value().size();
  });
}

void BM_LibraryWorkspaceSymbols(benchmark::State &bench) {
  Workspace *w = workspace();
  timed(bench, kSymbolRequests, [&]() -> size_t {
    analysis::Analysis a(w->state.analysis_host());
    // Nothing sets this flag, so the search is never asked to stop.
    std::atomic<bool> stop{false};
    return analysis::workspace_symbols(a, {w->project, kSymbolQuery, 256}, &stop).value()->size();
  });
}

// The initializer registers the benchmarks as a side effect of static initialization; the bool
// exists only to give it a place to run.
[[maybe_unused]] const bool registered = [] {
  auto once = [](benchmark::internal::Benchmark *b) {
    // One iteration, because timed() already repeats the call; more would multiply the samples,
    // 200 calls becoming 400 with two.
    b->Unit(benchmark::kMillisecond)->Iterations(1);
  };
  for (const Place &p : kPlaces) {
    std::string name = p.name;
    once(benchmark::RegisterBenchmark(("hover/library/" + name).c_str(), BM_LibraryCursor,
                                      db::KibitzMode::Hover, &p));
    once(benchmark::RegisterBenchmark(("hover/server/" + name).c_str(), BM_ServerCursor,
                                      "textDocument/hover", &p));
    once(benchmark::RegisterBenchmark(("definition/library/" + name).c_str(), BM_LibraryCursor,
                                      db::KibitzMode::Definition, &p));
    once(benchmark::RegisterBenchmark(("definition/server/" + name).c_str(), BM_ServerCursor,
                                      "textDocument/definition", &p));
  }
  once(benchmark::RegisterBenchmark("document_symbols/library/spring", BM_LibraryDocumentSymbols));
  once(benchmark::RegisterBenchmark("document_symbols/server/spring", BM_ServerDocumentSymbols));
  once(benchmark::RegisterBenchmark("workspace_symbols/library/TList", BM_LibraryWorkspaceSymbols));
  once(benchmark::RegisterBenchmark("workspace_symbols/server/TList", BM_ServerWorkspaceSymbols));
  return true;
}();

} // namespace
