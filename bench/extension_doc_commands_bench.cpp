// The check command over `quillstone server` as the IDE runs it, the fake IDE holding
// Spring4D's Delphi 11 group: the check of the Spring.Base project from the command to
// the message view filled with its nodes (the request, the findings turned into nodes,
// the group cleared and filled). Counters p50_us and p95_us of the repeated checks, and
// first_us of the first, which parses the project.
//
//   build/bin/extension_doc_tools_bench [--benchmark_filter=Check]
//   QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <benchmark/benchmark.h>

#include "doc_tools_bench_server.h"
#include "percentiles.h"
#include "quillstone/commands/doc_commands.h"

namespace {

using namespace quillstone;
using bench::Clock;
using bench::MicrosecondsSince;

} // namespace

static void BM_CheckProjectToMessageView(benchmark::State &state) {
  bench::ServerSession session;
  if (!session.Start(state))
    return;
  std::string group_file = bench::ServerSession::GroupFile();
  std::string project = std::filesystem::weakly_canonical(
                            group_file.substr(0, group_file.rfind('/')) + "/Spring.Base.dproj")
                            .string();
  commands::TScope scope;
  scope.Projects.push_back(language_server_protocol::TProjectIdentifier::Create(
      language_server_protocol::FilePathToUri(project)));
  commands::TDocCommands check(session.docs, {}, {});
  auto &group = session.ide.message_groups[std::string(commands::kMessageGroup)];
  auto first = Clock::now();
  check.Check(scope); // the first check parses the project: its time is a counter of its own
  state.counters["first_us"] = MicrosecondsSince(first);
  if (group.messages.empty()) {
    state.SkipWithError("the check listed nothing");
    return;
  }
  std::vector<double> micros;
  for (auto _ : state) {
    group = {};
    auto start = Clock::now();
    check.Check(scope);
    micros.push_back(MicrosecondsSince(start));
    if (group.messages.empty() || !group.shown) {
      state.SkipWithError("the message view was not filled");
      return;
    }
  }
  state.counters["documents"] = static_cast<double>(group.messages.size());
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_CheckProjectToMessageView)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
