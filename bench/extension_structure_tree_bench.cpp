// The structure tree over `quillstone server` as the extension starts it, the fake IDE
// describing Spring4D's Delphi 11 group: the first expand of the group's largest unit (the
// data provider's child count, which asks the server for the unit's structure and builds
// the sorted declarations), on a fresh server each time (p50/p95 of 5), and again on a
// server that has answered for the unit before (a new provider, p50/p95 of 20).
//
// QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <chrono>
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
#include "quillstone/structure/data_provider.h"
#include "quillstone/workspace_host.h"

using namespace quillstone;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

const language_server_protocol::client::TCommandLine kServer = {QUILLSTONE_EXE, "server"};

std::string GroupFile() {
  const char *env = std::getenv("QS_SPRING4D_GROUP");
  return env ? env : "/work/shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
}

// The IDE with the group open, and its largest unit.
struct Group {
  fennick::testing::FakeIde ide;
  std::string largest;
  bool ok = false;

  Group() {
    std::vector<std::string> problems;
    auto spec = quillstone::testing::DescribeGroup(GroupFile(), problems);
    if (!problems.empty() || spec.projects.empty())
      return;
    ide.open_project_group(spec);
    uintmax_t size = 0;
    for (const auto &project : spec.projects)
      for (const std::string &module : project.modules)
        if (module.ends_with(".pas") && fs::exists(module) && fs::file_size(module) > size) {
          size = fs::file_size(module);
          largest = module;
        }
    ok = !largest.empty();
  }
};

// A started server that knows the group.
std::unique_ptr<TQuillstoneClient> Start(Group &group,
                                         corvane::jsonrpc::TPipeJsonRpcConnectionFactory &factory) {
  auto client = std::make_unique<TQuillstoneClient>(
      std::make_shared<language_server_protocol::client::TLanguageServerLauncher>(&factory),
      kServer);
  client->Start(workspace::CreateInitializeParams(group.ide));
  fennick::host::ProjectGroup *open = group.ide.module_services()->project_group();
  language_server_protocol::messages::TDidOpenProjectGroupParams params;
  params.ProjectGroup = workspace::CreateProjectGroupInfo(open);
  params.ActiveProject = language_server_protocol::TProjectIdentifier::Create(
      language_server_protocol::FilePathToUri(open->active_project()->file_name()));
  client->LanguageClient()
      ->Connection()
      .SendNotificationAsync(
          corvane::jsonrpc::MessageType<
              language_server_protocol::messages::TDidOpenProjectGroupNotification>(),
          corvane::json::serialization::Value::From(params))
      ->Wait();
  return client;
}

// The unit's node in a new provider's tree.
structure::TFileNode *FindUnit(structure::TStructureTreeDataProvider &provider,
                               const std::string &file) {
  int projects = provider.GetChildCount(nullptr);
  for (int i = 0; i < projects; ++i) {
    auto *project = static_cast<structure::TProjectNode *>(provider.GetChild(nullptr, i));
    if (structure::TFileNode *unit = project->FindFileNode(file))
      return unit;
  }
  return nullptr;
}

// Times the first child count of the unit in a new provider; false when it gave none.
bool ExpandOnce(std::shared_ptr<IDocProvider> docs, Group &group, std::vector<double> &micros) {
  structure::TStructureTreeDataProvider provider(std::move(docs), &group.ide);
  structure::TFileNode *unit = FindUnit(provider, group.largest);
  if (!unit)
    return false;
  auto start = Clock::now();
  int count = provider.GetChildCount(unit);
  micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  return count > 0;
}

} // namespace

static void BM_FirstExpandOfTheLargestUnit(benchmark::State &state) {
  Group group;
  if (!group.ok) {
    state.SkipWithError(("cannot describe " + GroupFile()).c_str());
    return;
  }
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  std::vector<double> micros;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = Start(group, factory);
    auto docs = std::make_shared<TDocProvider>(client.get());
    state.ResumeTiming();
    if (!ExpandOnce(docs, group, micros)) {
      state.SkipWithError("the unit has no declarations");
      return;
    }
    state.PauseTiming();
    docs.reset();
    client.reset();
    state.ResumeTiming();
  }
  state.SetLabel(fs::path(group.largest).filename().string());
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_FirstExpandOfTheLargestUnit)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

static void BM_ExpandOfTheLargestUnitOnAWarmServer(benchmark::State &state) {
  Group group;
  if (!group.ok) {
    state.SkipWithError(("cannot describe " + GroupFile()).c_str());
    return;
  }
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  auto client = Start(group, factory);
  auto docs = std::make_shared<TDocProvider>(client.get());
  std::vector<double> warm;
  ExpandOnce(docs, group, warm);
  std::vector<double> micros;
  for (auto _ : state)
    if (!ExpandOnce(docs, group, micros)) {
      state.SkipWithError("the unit has no declarations");
      return;
    }
  state.SetLabel(fs::path(group.largest).filename().string());
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_ExpandOfTheLargestUnitOnAWarmServer)
    ->Iterations(20)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
