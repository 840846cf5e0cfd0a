// From the host's start to an initialized server: the host window is made, the extension
// library loaded (its bootstrap starts `quillstone server` and the client's handshake) and
// the sample group opened, until the server has written its answer to `initialize` (the
// first bytes it writes: the server logs nothing here). Each run unloads again, untimed.
//
//   build/bin/host_start_bench   (offscreen: QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "corvane/components/qt_main_thread.h"
#include "host_qt/qt_host.h"

namespace {

namespace fs = std::filesystem;
using namespace quillstone::host_qt;

/// The pid of the one running `quillstone` child of this process; 0 for none.
pid_t ServerChild() {
  for (const auto &entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.find("(quillstone) ") == std::string::npos)
      continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + line.rfind(')') + 1, " %c %ld", &state, &ppid) == 2 &&
        ppid == getpid() && state != 'Z')
      return static_cast<pid_t>(std::stol(name));
  }
  return 0;
}

/// Bytes the process has written.
long Written(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "wchar:")
      return value;
  return 0;
}

void BM_HostStartToServerInitialized(benchmark::State &state) {
  fs::path data_home = fs::temp_directory_path() / ("host_start_bench_" + std::to_string(getpid()));
  fs::create_directories(data_home);
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    auto host = std::make_unique<QtHost>(HostSettings{fennick::versions::kBuildIdeVersion,
                                                      QS_BIN_DIR, QS_BIN_DIR "/quillstone-host"});
    host->message_boxes().set_recording(true);
    if (!host->load_extension(QS_IDE_LIBRARY) ||
        !host->open_group(QS_SOURCE_DIR "/examples/sample/Sample.groupproj")) {
      state.SkipWithError("the host did not start");
      break;
    }
    bool initialized = false;
    while (clock.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      pid_t server = ServerChild();
      if (server != 0 && Written(server) > 0) {
        initialized = true;
        break;
      }
    }
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    host->unload_extension();
    host.reset();
    if (!initialized) {
      state.SkipWithError("no server answered within 20 s (does the extension start one?)");
      break;
    }
  }
  fs::remove_all(data_home);
}
BENCHMARK(BM_HostStartToServerInitialized)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  corvane::components::TQtMainThread main_thread;
  corvane::threading::SetMainThread(&main_thread);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  corvane::threading::SetMainThread(nullptr);
  return 0;
}
