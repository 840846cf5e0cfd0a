// The extension's runtime: a task from creation to completion (one thread each, no pool),
// the same with 1,000 tasks alive at once, and the cost of a log call that is written
// (to a file appender) and of one the level filters out.
#include <chrono>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>

#include "corvane/log/file_appender.h"
#include "corvane/threading/task.h"
#include "percentiles.h"

using namespace corvane;
using namespace corvane::threading;

static void BM_TaskCreateToComplete(benchmark::State &state) {
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto task = TTask<int>::Create([] { return 1; });
    task->Start();
    benchmark::DoNotOptimize(task->GetResult());
    micros.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_TaskCreateToComplete);

// Per task, while 1,000 run side by side: started together, awaited together.
static void BM_ThousandLiveTasks(benchmark::State &state) {
  for (auto _ : state) {
    TManualResetEvent release(false);
    std::vector<std::shared_ptr<TTask<int>>> tasks;
    tasks.reserve(1000);
    for (int i = 0; i < 1000; ++i) {
      tasks.push_back(TTask<int>::Create([&release] {
        release.WaitFor();
        return 1;
      }));
      tasks.back()->Start();
    }
    release.SetEvent();
    for (auto &t : tasks)
      benchmark::DoNotOptimize(t->GetResult());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ThousandLiveTasks)->Unit(benchmark::kMillisecond);

static void BM_LogCall(benchmark::State &state, log::TLogLevel level) {
  auto dir = std::filesystem::temp_directory_path() / "corvane-log-bench";
  std::filesystem::create_directories(dir);
  {
    log::TNonBlockingFileAppender appender((dir / "bench.log").string());
    log::SetLogLevel(level);
    int i = 0;
    for (auto _ : state)
      log::LogDebug(log::category::JsonRpc, "Canceling Request Id {}", ++i);
    log::SetLogLevel(log::TLogLevel::Info);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_LogCall, written, corvane::log::TLogLevel::Debug);
BENCHMARK_CAPTURE(BM_LogCall, filtered, corvane::log::TLogLevel::Info);
