// The language client with `quillstone server` as the extension starts it: from the launch
// to the answer of `initialize` (p50/p95), and from `shutdown` to the process gone after
// `exit` (p50/p95; `exit_returned` adds the 100 ms the client waits before it closes).
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "corvane/jsonrpc/server_process.h"
#include "corvane/threading/main_thread.h"
#include "language_server_protocol/client/server_launcher.h"
#include "percentiles.h"

using namespace language_server_protocol;
using Clock = std::chrono::steady_clock;

namespace {

double MicrosecondsSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
  return std::chrono::duration<double, std::micro>(end - start).count();
}

messages::TInitializeParams Params() {
  messages::TInitializeParams params;
  params.ClientInfo = messages::TClientInfo{"Quillstone - Tessaly", "6.2.0.1027"};
  const char *path = std::getenv("PATH");
  params.InitializationOptions.EnvironmentVariables = {{"PATH", path ? path : "/usr/bin"}};
  return params;
}

// The main thread of this program, for the waits of shutdown and exit.
struct MainThreadScope {
  corvane::threading::QueuedMainThread main;
  MainThreadScope() { corvane::threading::SetMainThread(&main); }
  ~MainThreadScope() { corvane::threading::SetMainThread(nullptr); }
};

const corvane::jsonrpc::TCommandLine kServer = {QUILLSTONE_EXE, "server", "-v"};

} // namespace

static void BM_LaunchToInitialized(benchmark::State &state) {
  MainThreadScope scope;
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  client::TLanguageServerLauncher launcher(&factory);
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = Clock::now();
    auto client = launcher.Launch(kServer);
    client->StartListening();
    benchmark::DoNotOptimize(client->Initialize(Params(), {}));
    micros.push_back(MicrosecondsSince(start));
    state.PauseTiming();
    client->Initialized();
    client->Shutdown();
    client->Exit();
    client.reset();
    state.ResumeTiming();
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_LaunchToInitialized)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_ShutdownExitToGone(benchmark::State &state) {
  MainThreadScope scope;
  corvane::jsonrpc::TPipeJsonRpcConnectionFactory factory;
  client::TLanguageServerLauncher launcher(&factory);
  std::vector<double> gone, returned;
  for (auto _ : state) {
    state.PauseTiming();
    auto client = launcher.Launch(kServer);
    client->StartListening();
    client->Initialize(Params(), {});
    client->Initialized();
    // The moment the process ends, seen through a pidfd on a thread of its own.
    pid_t pid = client->Connection().Process()->Pid();
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    std::atomic<int64_t> ended_at{0};
    std::thread watcher([&] {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, 10000);
      ended_at = Clock::now().time_since_epoch().count();
    });
    state.ResumeTiming();
    auto start = Clock::now();
    client->Shutdown();
    client->Exit();
    auto end = Clock::now();
    state.PauseTiming();
    watcher.join();
    ::close(pidfd);
    gone.push_back(MicrosecondsSince(start, Clock::time_point(Clock::duration(ended_at.load()))));
    returned.push_back(MicrosecondsSince(start, end));
    client.reset();
    state.ResumeTiming();
  }
  set_percentile_counters(state, gone);
  std::sort(returned.begin(), returned.end());
  state.counters["exit_returned_p50_us"] = returned[returned.size() / 2];
}
BENCHMARK(BM_ShutdownExitToGone)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
