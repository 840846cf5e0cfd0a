// The product client with `quillstone server` as the extension starts it, the fake IDE
// describing the IDE: from the launch to the answer of `initialize` (p50/p95 of 20), and
// the round trip of `quillStone/enclosingElement` through the documentation provider on
// Spring4D's Delphi 11 group (p50/p95), the unit already parsed.
//
// QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "fennick/testing/fake_ide.h"
#include "group_tables.h"
#include "language_server_protocol/messages/message_types.h"
#include "language_server_protocol/uri.h"
#include "percentiles.h"
#include "quillstone/client.h"
#include "quillstone/doc_provider.h"
#include "quillstone/workspace_host.h"

using namespace quillstone;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// The two benchmarks run a real server process behind TQuillstoneClient while the fake IDE stands
// in for the host. Each takes its own samples with a steady clock, because percentiles need the
// individual times, and passes them to set_percentile_counters after the loop. The start benchmark
// builds a client per iteration, while the round trip keeps one client. Its order matters: open
// the group in the IDE, start the client, announce the group, ask for the structure once, then
// time.
double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

const language_server_protocol::client::TCommandLine kServer = {QUILLSTONE_EXE, "server", "-v"};

// An unset variable gives the default path; one set to an empty string is returned as it is.
std::string GroupFile() {
  const char *env = std::getenv("QS_SPRING4D_GROUP");
  return env ? env : "/work/shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
}

// The launcher gets a bare pointer to the factory, so both benchmarks declare the factory before
// the client, which makes it go out of scope last.
std::shared_ptr<language_server_protocol::client::TLanguageServerLauncher>
Launcher(corvane::jsonrpc::TPipeJsonRpcConnectionFactory &factory) {
  return std::make_shared<language_server_protocol::client::TLanguageServerLauncher>(&factory);
}

} // namespace

static void BM_ProductClientStart(benchmark::State &state) {
  fennick::testing::FakeIde ide;
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    auto client = std::make_unique<TQuillstoneClient>(Launcher(factory), kServer);
    client->Start(workspace::CreateInitializeParams(ide));
    // The sample is taken before the client is torn down, and the pause keeps the teardown out of
    // the library's own time as well.
    micros.push_back(MicrosecondsSince(start));
    state.PauseTiming();
    client.reset();
    state.ResumeTiming();
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_ProductClientStart)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_EnclosingElementRoundTrip(benchmark::State &state) {
  std::vector<std::string> problems;
  fennick::testing::FakeIde ide;
  fennick::testing::ProjectGroupSpec spec =
      quillstone::testing::DescribeGroup(GroupFile(), problems);
  // A reported problem or a group without projects skips the run here, before a server is launched
  // and before the active project is read below.
  if (!problems.empty() || spec.projects.empty()) {
    state.SkipWithError(("cannot describe " + GroupFile()).c_str());
    return;
  }
  ide.open_project_group(spec);
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  TQuillstoneClient client(Launcher(factory), kServer);
  client.Start(workspace::CreateInitializeParams(ide));
  fennick::host::ProjectGroup *group = ide.module_services()->project_group();
  language_server_protocol::messages::TDidOpenProjectGroupParams params;
  params.ProjectGroup = workspace::CreateProjectGroupInfo(group);
  params.ActiveProject = language_server_protocol::TProjectIdentifier::Create(
      language_server_protocol::FilePathToUri(group->active_project()->file_name()));
  // Waiting for the send puts the group notification ahead of the requests that depend on it.
  client.LanguageClient()
      ->Connection()
      .SendNotificationAsync(
          corvane::jsonrpc::MessageType<
              language_server_protocol::messages::TDidOpenProjectGroupNotification>(),
          corvane::json::serialization::Value::From(params))
      ->Wait();
  TDocProvider docs(&client);
  // The group file must lie below a Packages folder:
  // /work/shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj is cut to
  // /work/shared/corpus/spring4d, and the unit's path is added to that.
  std::string unit = GroupFile().substr(0, GroupFile().rfind("/Packages/")) +
                     "/Source/Base/Spring.ValueConverters.pas";
  TTextDocumentPositionParams at{{language_server_protocol::FilePathToUri(unit)},
                                 language_server_protocol::TPosition::Create(57, 15)};
  docs.GetStructure(at.TextDocument, {})->GetResult(); // parses the unit once
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    // GetResult blocks until the answer is there, so a sample covers the request, the server's
    // work and the decoded result.
    benchmark::DoNotOptimize(docs.GetEnclosingElement(at, {})->GetResult());
    micros.push_back(MicrosecondsSince(start));
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_EnclosingElementRoundTrip)
    ->Iterations(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
