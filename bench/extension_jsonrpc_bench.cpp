// The extension's JSON-RPC client over pipes against an in-process echo peer: one
// request's round trip (p50/p95), the same with 8 threads sending at once, and small
// frames from the peer read and dispatched per second.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "corvane/jsonrpc/connection.h"
#include "percentiles.h"
#include "support/write_all.h"

using namespace corvane;
using namespace corvane::jsonrpc;
using json::serialization::Field;
using json::serialization::RecordFields;

namespace {

// A TJsonRpcConnection and an EchoPeer in the same process talk through two pipes, one per
// direction. Requests travel to the peer's thread, which cuts them out of its buffer and sends
// their params back as results; the notification benchmark leaves that thread unstarted and writes
// prepared frames straight into the pipe. Each connection lives in an inner block so that it is
// gone before the peer's destructor joins the echo thread, which returns only when its input ends
// or fails.
struct TNumber {
  int32_t N = 0;
};
RecordFields DescribeJson(TNumber *) { return {Field("N", &TNumber::N)}; }
struct TEchoRequest final : TRequestType<TNumber, TNumber> {
  std::string_view Method() const override { return "bench/echo"; }
};
// This name also appears in the handler registration and in the hand-written frames below; the
// three must stay equal.
struct TTickNotification final : TNotificationType<TNumber> {
  std::string_view Method() const override { return "bench/tick"; }
};

// The length counts the bytes of the body without the header, so a body of {"a":1} is announced as
// 7.
void SendFrame(int fd, std::string_view body) {
  kestrine::write_all(fd, fmt::format("Content-Length: {}\r\n\r\n{}", body.size(), body));
}

// A peer that answers every request with its params as the result, until its input ends.
class EchoPeer {
public:
  EchoPeer() {
    int to_client[2], to_peer[2];
    // In each pair, index 0 is the read end and index 1 the write end.
    if (pipe2(to_client, O_CLOEXEC) != 0 || pipe2(to_peer, O_CLOEXEC) != 0)
      std::abort();
    client_read = to_client[0];
    write_fd = to_client[1];
    read_fd = to_peer[0];
    client_write = to_peer[1];
  }
  void StartEchoing() {
    echo = std::thread([this] {
      std::string buffer;
      char chunk[65536];
      for (;;) {
        ssize_t n = read(read_fd, chunk, sizeof chunk);
        // Zero means the write end was closed and a negative value means an error; both end the
        // thread.
        if (n <= 0)
          return;
        buffer.append(chunk, static_cast<size_t>(n));
        // One read can bring several frames or only part of one, so whole frames are taken until
        // none is left and the rest waits in the buffer.
        for (;;) {
          size_t end = buffer.find("\r\n\r\n");
          if (end == std::string::npos)
            break;
          // Content-Length must be the first header, as its name, colon and space fill the first
          // 16 characters. With a length of 52 the blank line is found at 18, the digits are the 2
          // characters from 16, and the frame is whole at 18 + 4 + 52 = 74 bytes.
          size_t length = std::stoul(buffer.substr(16, end - 16));
          if (buffer.size() < end + 4 + length)
            break;
          auto request = nlohmann::json::parse(buffer.substr(end + 4, length));
          buffer.erase(0, end + 4 + length);
          // The id goes back unchanged, so that the client can match the answer to its request.
          SendFrame(write_fd, nlohmann::json{{"jsonrpc", "2.0"},
                                             {"id", request["id"]},
                                             {"result", request["params"]}}
                                  .dump());
        }
      }
    });
  }
  ~EchoPeer() {
    // The thread may never have been started. It is joined before the closes because it still uses
    // both descriptors.
    if (echo.joinable())
      echo.join();
    close(write_fd);
    close(read_fd);
  }
  // The destructor closes only read_fd and write_fd; the client ends are handed to the connection.
  int client_read = -1, client_write = -1, read_fd = -1, write_fd = -1;
  std::thread echo;
};

} // namespace

static void BM_RoundTrip(benchmark::State &state) {
  EchoPeer peer;
  peer.StartEchoing();
  std::vector<double> micros;
  {
    TJsonRpcConnection connection(peer.client_read, peer.client_write);
    connection.RegisterProtocol(MessageType<TEchoRequest>());
    connection.Start();
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      auto task =
          connection.SendRequestAsync<TNumber, TNumber>(MessageType<TEchoRequest>(), TNumber{7});
      benchmark::DoNotOptimize(task->GetResult());
      micros.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count());
    }
  }
  set_percentile_counters(state, micros);
}
BENCHMARK(BM_RoundTrip)->UseRealTime();

// Per request, while 8 threads each send one request after another.
static void BM_EightConcurrentRequesters(benchmark::State &state) {
  EchoPeer peer;
  peer.StartEchoing();
  // One iteration is 8 * 50 = 400 requests, and starting and joining the threads is part of its
  // time.
  constexpr int kThreads = 8, kEach = 50;
  {
    TJsonRpcConnection connection(peer.client_read, peer.client_write);
    connection.RegisterProtocol(MessageType<TEchoRequest>());
    connection.Start();
    for (auto _ : state) {
      std::vector<std::thread> senders;
      for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&] {
          for (int i = 0; i < kEach; ++i)
            connection.SendRequestAsync<TNumber, TNumber>(MessageType<TEchoRequest>(), TNumber{i})
                ->GetResult();
        });
      for (auto &s : senders)
        s.join();
    }
  }
  state.SetItemsProcessed(state.iterations() * kThreads * kEach);
}
BENCHMARK(BM_EightConcurrentRequesters)->UseRealTime()->Unit(benchmark::kMillisecond);

// Small notifications from the peer, read, decoded and dispatched to a handler.
static void BM_SmallFramesPerSecond(benchmark::State &state) {
  constexpr int kFrames = 20000;
  EchoPeer peer;
  std::string batch;
  // The frames are formatted once, outside the timing. The first body, with n 0, is 56 bytes long.
  for (int i = 0; i < kFrames; ++i) {
    std::string body =
        fmt::format(R"({{"jsonrpc":"2.0","method":"bench/tick","params":{{"n":{}}}}})", i);
    batch += fmt::format("Content-Length: {}\r\n\r\n{}", body.size(), body);
  }
  {
    TJsonRpcConnection connection(peer.client_read, peer.client_write);
    connection.RegisterProtocol(MessageType<TTickNotification>());
    std::atomic<int> seen{0};
    threading::TManualResetEvent all(false);
    connection.RegisterNotificationHandler("bench/tick",
                                           [&](const Value &, const TCancellationToken &) {
                                             // The count runs on across iterations, so the event
                                             // is set at 20000, 40000 and so on, once per batch.
                                             if (++seen % kFrames == 0)
                                               all.SetEvent();
                                           });
    connection.Start();
    for (auto _ : state) {
      // The reset must come before the writer starts, or it could wipe out the signal of a batch
      // already handled and leave the wait hanging.
      all.ResetEvent();
      std::thread writer([&] { kestrine::write_all(peer.write_fd, batch); });
      all.WaitFor();
      writer.join();
    }
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_SmallFramesPerSecond)->UseRealTime()->Unit(benchmark::kMillisecond);
