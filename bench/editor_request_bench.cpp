// The documentation inspector's requests through the server (in process, through the
// router with the shipped settings) on Source/Base/Spring.pas of Spring4D's Delphi 11
// group loaded by `corvane/workspace/load`: `quillStone/structure` (the first call, which
// parses the unit, and p95 of 100 calls; target under 20 ms), `quillStone/enclosingElement`
// at 1,000 positions spread over the file (p95 target under 5 ms) and
// `quillStone/foldingRange` (p95 of 100 calls). Counters p50_us and p95_us per benchmark.
// `structure_stdio` times the same structure request as an editor meets it: from this
// process through the standard streams of a `quillstone server` child, written to answer
// read (the answer's JSON is parsed after the clock stops), beside the in-process figure.
//
//   build/bin/editor_request_bench [--benchmark_filter=structure]
//   QS_SPRING4D_GROUP=/path/Spring4D.groupproj overrides the group file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lsp_transport/framing.h"
#include "percentiles.h"
#include "server_process.h"
#include "spring4d_group.h"

#include "kestrine/server/server_state.h"
#include "kestrine/server/workspace/workspace_methods.h"
#include "quillstone/server/run.h"

namespace {

using namespace kestrine;
using namespace kestrine::server;

constexpr const char *kSpringUnit = "Base/Spring.pas";
constexpr int kStructureCalls = 100;
constexpr int kPositions = 1000;
constexpr int kFoldingCalls = 100;

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "editor_request_bench: %s\n", what.c_str());
  std::exit(1);
}

/// A server with the editor requests, Spring4D loaded, and Spring.pas's file URI.
struct Server {
  ServerState state{quillstone::server::server_settings("6.2.0.1027")};
  Router router;
  std::string uri = file_url(source_path(kSpringUnit)).href();
  uint32_t lines = 0;

  Server() {
    quillstone::server::register_editor_requests(router);
    initialize_delphi11(state);
    if (!load_group(state))
      die("cannot load " + group_path());
    auto file = state.file_id_for_uri(*whatwg_url::Url::parse(uri));
    if (!file)
      die(file.error().display());
    const std::string &text = state.analysis_host().db().source_file_text(*file);
    for (char c : text)
      lines += c == '\n';
  }

  /// The answer's JSON; a failed request stops the benchmark.
  lsp_transport::json ask(const char *method, json params) {
    auto r = router.handle_request(
        state, lsp_transport::Request{lsp_transport::RequestId(1), method, std::move(params)});
    if (r.error)
      die(std::string(method) + ": " + r.error->message);
    return r.result.value_or(nullptr);
  }
  json document() const { return json{{"textDocument", {{"uri", uri}}}}; }
};

double micros_of(auto &&call) {
  auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

void BM_Structure(benchmark::State &bench) {
  std::vector<double> micros;
  double first = 0;
  size_t nodes = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto server = std::make_unique<Server>();
    bench.ResumeTiming();
    first =
        micros_of([&] { nodes = server->ask("quillStone/structure", server->document()).size(); });
    for (int i = 0; i < kStructureCalls; ++i)
      micros.push_back(micros_of([&] {
        benchmark::DoNotOptimize(server->ask("quillStone/structure", server->document()));
      }));
    bench.PauseTiming();
    server.reset();
    bench.ResumeTiming();
  }
  set_percentile_counters(bench, micros);
  bench.counters["first_ms"] = first / 1000;
  bench.counters["top_nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_Structure)->Name("structure")->Unit(benchmark::kMillisecond)->Iterations(1);

/// A client of a `quillstone server` child: one request at a time, each answered before
/// the next is written.
struct StdioClient {
  ServerProcess process;
  lsp_transport::FrameReader frames = lsp_transport::FrameReader::from_fd(process.out);
  int64_t next_id = 0;

  /// The body of the answer to `method`, skipping the server's notifications; a failed
  /// exchange stops the benchmark.
  std::string call(const char *method, json params) {
    int64_t id = ++next_id;
    json request{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!lsp_transport::write_frame(process.in, request.dump()))
      die(std::string(method) + ": the server's input is closed");
    for (;;) {
      auto body = frames.next();
      if (!body)
        die(std::string(method) + ": " + body.error());
      if (!*body)
        die(std::string(method) + ": the server ended");
      // The server writes an answer's members in the order jsonrpc, id, result or error.
      if ((*body)->starts_with(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + ","))
        return std::move(**body);
    }
  }
  /// The answer's result; an error answer stops the benchmark.
  static json result_of(const char *method, const std::string &body) {
    json answer = json::parse(body);
    if (answer.contains("error"))
      die(std::string(method) + ": " + answer["error"].dump());
    return answer["result"];
  }
};

void BM_StructureThroughStdio(benchmark::State &bench) {
  std::vector<double> micros;
  double first = 0;
  size_t nodes = 0, answer_bytes = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto client = std::make_unique<StdioClient>();
    if (client->process.pid < 0)
      die("cannot start " QUILLSTONE_EXE);
    StdioClient::result_of("initialize",
                           client->call("initialize", json::parse(R"({"capabilities":{},
        "initializationOptions":{"toolchain":{"kind":"delphi","version":"11"},"envVars":{}}})")));
    lsp_transport::write_frame(client->process.in,
                               R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
    json loaded = StdioClient::result_of(
        "corvane/workspace/load",
        client->call("corvane/workspace/load", json{{"uris", {file_url(group_path()).href()}}}));
    if (loaded["workspace"]["projects"].empty())
      die("cannot load " + group_path());
    json document{{"textDocument", {{"uri", file_url(source_path(kSpringUnit)).href()}}}};
    bench.ResumeTiming();
    std::string body;
    first = micros_of([&] { body = client->call("quillStone/structure", document); });
    nodes = StdioClient::result_of("quillStone/structure", body).size();
    answer_bytes = body.size();
    for (int i = 0; i < kStructureCalls; ++i) {
      micros.push_back(micros_of([&] { body = client->call("quillStone/structure", document); }));
      benchmark::DoNotOptimize(StdioClient::result_of("quillStone/structure", body));
    }
    bench.PauseTiming();
    client.reset();
    bench.ResumeTiming();
  }
  set_percentile_counters(bench, micros);
  bench.counters["first_ms"] = first / 1000;
  bench.counters["top_nodes"] = static_cast<double>(nodes);
  bench.counters["answer_kb"] = static_cast<double>(answer_bytes) / 1024;
}
BENCHMARK(BM_StructureThroughStdio)
    ->Name("structure_stdio")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_EnclosingElement(benchmark::State &bench) {
  Server server;
  server.ask("quillStone/structure", server.document()); // the unit is parsed before the timing
  std::vector<double> micros;
  size_t found = 0;
  for (auto _ : bench) {
    for (int i = 0; i < kPositions; ++i) {
      json params = server.document();
      params["position"] = {
          {"line", static_cast<uint32_t>(uint64_t{server.lines} * i / kPositions)},
          {"character", 4}};
      json answer;
      micros.push_back(micros_of(
          [&] { answer = server.ask("quillStone/enclosingElement", std::move(params)); }));
      found += !answer["element"].is_null();
    }
  }
  set_percentile_counters(bench, micros);
  bench.counters["with_element"] = static_cast<double>(found);
}
BENCHMARK(BM_EnclosingElement)
    ->Name("enclosing_element")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_FoldingRange(benchmark::State &bench) {
  Server server;
  server.ask("quillStone/structure", server.document());
  std::vector<double> micros;
  size_t ranges = 0;
  for (auto _ : bench)
    for (int i = 0; i < kFoldingCalls; ++i)
      micros.push_back(micros_of(
          [&] { ranges = server.ask("quillStone/foldingRange", server.document()).size(); }));
  set_percentile_counters(bench, micros);
  bench.counters["ranges"] = static_cast<double>(ranges);
}
BENCHMARK(BM_FoldingRange)->Name("folding_range")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
