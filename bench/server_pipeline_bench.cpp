// `quillstone server` under 10,000 pipelined requests over its standard streams: one
// thread writes every request without waiting, another reads the answers. Counters:
// p50_us and p95_us of the round trip of one request (written to answered), and
// msgs_per_s, requests and responses together per second of wall time.
//
// Two mixes: a method without a handler (-32601 from the router alone) and an editor
// request whose document is resolved first ("No active project.", through the URI cache
// after the first request).
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "lsp_transport/framing.h"
#include "percentiles.h"
#include "server_process.h"

namespace {

constexpr int kRequests = 10'000;
using Clock = std::chrono::steady_clock;

std::string frame_of(const nlohmann::json &m) { return m.dump(); }

void run_pipeline(benchmark::State &state, const std::string &method,
                  const nlohmann::json &params) {
  std::vector<double> micros;
  double messages = 0, seconds = 0;
  for (auto _ : state) {
    ServerProcess server;
    if (server.pid < 0) {
      state.SkipWithError("cannot start quillstone");
      return;
    }
    auto frames = lsp_transport::FrameReader::from_fd(server.out);
    lsp_transport::write_frame(
        server.in, frame_of({{"jsonrpc", "2.0"},
                             {"id", -1},
                             {"method", "initialize"},
                             {"params", {{"capabilities", nlohmann::json::object()}}}}));
    (void)frames.next();
    lsp_transport::write_frame(server.in, frame_of({{"jsonrpc", "2.0"},
                                                    {"method", "initialized"},
                                                    {"params", nlohmann::json::object()}}));

    std::vector<std::string> bodies;
    bodies.reserve(kRequests);
    for (int i = 0; i < kRequests; ++i)
      bodies.push_back(
          frame_of({{"jsonrpc", "2.0"}, {"id", i}, {"method", method}, {"params", params}}));
    std::vector<Clock::time_point> sent(kRequests), answered(kRequests);

    auto start = Clock::now();
    std::thread writer([&] {
      for (int i = 0; i < kRequests; ++i) {
        sent[i] = Clock::now();
        lsp_transport::write_frame(server.in, bodies[i]);
      }
    });
    for (int got = 0; got < kRequests;) {
      auto body = frames.next();
      if (!body || !*body)
        break;
      auto id = nlohmann::json::parse(**body)["id"];
      if (id.is_number_integer() && id.get<int>() >= 0 && id.get<int>() < kRequests) {
        answered[id.get<int>()] = Clock::now();
        ++got;
      }
    }
    auto end = Clock::now();
    writer.join();
    lsp_transport::write_frame(
        server.in, frame_of({{"jsonrpc", "2.0"}, {"id", kRequests}, {"method", "shutdown"}}));
    (void)frames.next();
    lsp_transport::write_frame(server.in, frame_of({{"jsonrpc", "2.0"}, {"method", "exit"}}));

    for (int i = 0; i < kRequests; ++i)
      micros.push_back(std::chrono::duration<double, std::micro>(answered[i] - sent[i]).count());
    messages += 2.0 * kRequests;
    seconds += std::chrono::duration<double>(end - start).count();
  }
  set_percentile_counters(state, micros);
  state.counters["msgs_per_s"] = seconds > 0 ? messages / seconds : 0;
}

void BM_PipelinedUnknownMethod(benchmark::State &state) {
  run_pipeline(state, "textDocument/hover",
               {{"textDocument", {{"uri", "file:///tmp/Unit1.pas"}}},
                {"position", {{"line", 0}, {"character", 0}}}});
}
void BM_PipelinedEditorRequest(benchmark::State &state) {
  run_pipeline(state, "quillStone/structure",
               {{"textDocument", {{"uri", "file:///tmp/Unit1.pas"}}}});
}

BENCHMARK(BM_PipelinedUnknownMethod)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PipelinedEditorRequest)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
