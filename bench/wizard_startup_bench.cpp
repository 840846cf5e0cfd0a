// The wizard's start-up to its window shown (offscreen), in process: the command line
// read, the project opened (or made from the sample group and written), the window built
// with its lists and shown. The first start also reads the system's languages, which
// later starts take from memory; QApplication's own start is printed before the runs.
//
//   build/bin/wizard_startup_bench
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include "docgen/forms/wizard_startup.h"

namespace {

namespace fs = std::filesystem;
using docgen::forms::StartWizard;

fs::path WorkFolder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / "qs-wizard-bench";
    fs::remove_all(f);
    fs::create_directories(f);
    fs::copy(QS_SAMPLE_DIR, f / "sample", fs::copy_options::recursive);
    return f;
  }();
  return folder;
}

void ShowAndClose(const std::vector<std::string> &args, benchmark::State &state) {
  auto started = StartWizard(args, {});
  if (!started.Form) {
    state.SkipWithError("the wizard did not start");
    return;
  }
  started.Form->show();
  if (!QTest::qWaitForWindowExposed(started.Form.get()))
    state.SkipWithError("the window was not shown");
  started.Form->close();
}

void BM_FirstStartOpeningTheSample(benchmark::State &state) {
  std::vector<std::string> args = {(WorkFolder() / "sample/Sample.qsproj").string()};
  for (auto _ : state)
    ShowAndClose(args, state);
}
BENCHMARK(BM_FirstStartOpeningTheSample)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartOpeningTheSample(benchmark::State &state) {
  std::vector<std::string> args = {(WorkFolder() / "sample/Sample.qsproj").string()};
  for (auto _ : state)
    ShowAndClose(args, state);
}
BENCHMARK(BM_StartOpeningTheSample)->Unit(benchmark::kMillisecond);

void BM_StartImportingTheSampleGroup(benchmark::State &state) {
  fs::path project = WorkFolder() / "New.qsproj";
  std::vector<std::string> args = {project.string(),
                                   "-import:" + (WorkFolder() / "sample/Sample.groupproj").string(),
                                   "-compiler:27"};
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(project);
    state.ResumeTiming();
    ShowAndClose(args, state);
  }
}
BENCHMARK(BM_StartImportingTheSampleGroup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  auto before = std::chrono::steady_clock::now();
  QApplication app(argc, argv);
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - before;
  std::printf("QApplication started in %.1f ms\n", took.count());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(WorkFolder());
  return 0;
}
