// libquillstone-ide.so as the IDE loads it, on the fake IDE with Spring4D's Delphi 11
// group open: from `dlopen` to the entry point's return, which is the server started and
// `initialize` answered (p50/p95 of 10), and the Restart Quillstone Server command (p50/p95
// of 10). The per-user files go to a fresh temporary folder.
//
// QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "fennick/testing/fake_ide.h"
#include "group_tables.h"
#include "percentiles.h"

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double MicrosecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

std::string GroupFile() {
  const char *env = std::getenv("QS_SPRING4D_GROUP");
  return env ? env : "/work/shared/corpus/spring4d/Packages/Delphi11/Spring4D.groupproj";
}

/// A private data folder for the extension's settings and logs.
struct DataHome {
  DataHome() {
    root = fs::temp_directory_path() / ("quillstone-bootstrap-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    ::setenv("XDG_DATA_HOME", root.c_str(), 1);
  }
  ~DataHome() {
    std::error_code error;
    fs::remove_all(root, error);
  }
  fs::path root;
};

/// Opens the group in the fake IDE; false (and the benchmark skipped) when it cannot.
bool OpenGroup(benchmark::State &state, fennick::testing::FakeIde &ide) {
  std::vector<std::string> problems;
  auto spec = quillstone::testing::DescribeGroup(GroupFile(), problems);
  if (!problems.empty() || spec.projects.empty()) {
    state.SkipWithError(("cannot describe " + GroupFile()).c_str());
    return false;
  }
  ide.open_project_group(spec);
  return true;
}

fennick::host::Action *FindAction(const fennick::host::MenuItem &menu, std::string_view name) {
  for (const auto &item : menu.items) {
    if (item->action && item->action->name == name)
      return item->action.get();
    if (auto *found = FindAction(*item, name))
      return found;
  }
  return nullptr;
}

} // namespace

static void BM_LoadExtensionToServerInitialized(benchmark::State &state) {
  DataHome home;
  fennick::testing::FakeIde ide;
  if (!OpenGroup(state, ide))
    return;
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    auto loaded = ide.load_extension(QS_IDE_LIBRARY);
    micros.push_back(MicrosecondsSince(start));
    state.PauseTiming();
    if (!loaded || !*loaded) {
      state.SkipWithError("the extension did not load");
      break;
    }
    ide.unload_extension();
    state.ResumeTiming();
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_LoadExtensionToServerInitialized)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

static void BM_RestartServer(benchmark::State &state) {
  DataHome home;
  fennick::testing::FakeIde ide;
  if (!OpenGroup(state, ide))
    return;
  auto loaded = ide.load_extension(QS_IDE_LIBRARY);
  if (!loaded || !*loaded) {
    state.SkipWithError("the extension did not load");
    return;
  }
  fennick::host::Action *restart = nullptr;
  for (const auto &item : ide.menu_items)
    if (!restart)
      restart = FindAction(*item, "actRestartQuillstoneServer");
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    restart->execute();
    micros.push_back(MicrosecondsSince(start));
  }
  set_percentile_counters(state, micros);
  if (!ide.exceptions.empty())
    state.SkipWithError(ide.exceptions[0].c_str());
  ide.unload_extension();
}
BENCHMARK(BM_RestartServer)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
