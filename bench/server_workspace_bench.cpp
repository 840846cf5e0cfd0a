// The server's workspace methods on Spring4D's Delphi 11 group: `corvane/workspace/load`
// of the group from a fresh server (target: under 300 ms), and a `textDocument/didChange`
// inside a routine body of Spring.pas followed by a request on another unit (the module
// of Spring.Collections.Lists), counting the parse stages that run again (target: none of
// the units that use Spring.pas) and the time to the answer.
//
//   build/bin/server_workspace_bench
//   QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "spring4d_group.h"

#include "kestrine/db/project_model.h"
#include "kestrine/parser/parse_queries.h"
#include "kestrine/server/workspace/open_documents.h"
#include "kestrine/server/workspace/workspace_methods.h"

namespace {

using namespace kestrine;
using namespace kestrine::server;

constexpr const char *kEditedUnit = "Base/Spring.pas";
constexpr const char *kRequestedUnit = "Base/Collections/Spring.Collections.Lists.pas";

int g_intf_runs = 0;
int g_module_runs = 0;
void count_stage(db::Database &db, db::UnitId unit, const SemaResults &) {
  ++(db.unit_intf(unit) ? g_module_runs : g_intf_runs);
}

ServerSettings settings() {
  ServerSettings s;
  s.capabilities = json{{"textDocumentSync", 1}};
  s.version = "6.2.0.1027";
  return s;
}

void load(ServerState &state) {
  if (!load_group(state)) {
    std::fprintf(stderr, "server_workspace_bench: cannot load %s\n", group_path().c_str());
    std::exit(1);
  }
}

void BM_WorkspaceLoad(benchmark::State &bench) {
  size_t projects = 0, failures = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto state = std::make_unique<ServerState>(settings());
    initialize_delphi11(*state);
    bench.ResumeTiming();
    auto loaded = load_workspace(*state, protocol::LoadWorkspaceParams{{{file_url(group_path())}}});
    benchmark::DoNotOptimize(loaded);
    bench.PauseTiming();
    if (loaded) {
      projects =
          std::get<protocol::ProjectGroupInfo>(loaded->workspace.projects.at(0)).projects.size();
      failures = loaded->failures.size();
    }
    state.reset();
    bench.ResumeTiming();
  }
  bench.counters["projects"] = static_cast<double>(projects);
  bench.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_WorkspaceLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The module of `unit` seen from its project, on a snapshot, as a request asks for it.
void request_module(ServerState &state, const whatwg_url::Url &uri) {
  auto target = state.project_file_for_uri(TextDocumentIdentifier{uri});
  if (!target) {
    std::fprintf(stderr, "server_workspace_bench: %s\n", target.error().display().c_str());
    std::exit(1);
  }
  auto snapshot = state.analysis();
  db::Database &db = snapshot.db();
  (void)db.unit_module(db.unit(db::unit_info_for_file(db, target->first, target->second)));
}

void BM_BodyEditThenRequest(benchmark::State &bench) {
  ServerState state(settings());
  initialize_delphi11(state);
  load(state);
  set_stage_observer(count_stage);
  const auto edited = file_url(source_path(kEditedUnit));
  const auto requested = file_url(source_path(kRequestedUnit));
  request_module(state, requested);
  const std::string text =
      state.analysis_host().db().source_file_text(*state.file_id_for_uri(edited));
  const size_t body = text.rfind("begin\n") + 6;
  int edits = 0, intf = 0, module = 0;
  for (auto _ : bench) {
    std::string changed = text;
    changed.insert(body, "    // edit " + std::to_string(++edits) + "\n");
    json params{{"textDocument", {{"uri", edited.href()}, {"version", edits}}},
                {"contentChanges", {{{"text", changed}}}}};
    g_intf_runs = g_module_runs = 0;
    did_change_text_document(state, *read_did_change_text_document_params(params));
    request_module(state, requested);
    intf += g_intf_runs;
    module += g_module_runs;
  }
  set_stage_observer(nullptr);
  bench.counters["intf_runs"] = static_cast<double>(intf) / edits;
  bench.counters["module_runs"] = static_cast<double>(module) / edits;
}
BENCHMARK(BM_BodyEditThenRequest)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
