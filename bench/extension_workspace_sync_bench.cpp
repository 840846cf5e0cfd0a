// The workspace synchronisation over a pipe to a reader that counts what it gets:
// - a flush of one 300 KB unit: the main thread's time to read the buffer, build and
//   write the didChange;
// - didChange bytes per minute of typing with the inspector visible: a key every 150 ms,
//   a rest of 400 ms after each word, and the inspector's lookup (a request, which flushes
//   first) once a rest reaches 350 ms; for a 30 KB and a 300 KB unit.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "corvane/jsonrpc/connection.h"
#include "fennick/testing/fake_ide.h"
#include "fennick/workspace_sync.h"
#include "language_server_protocol/messages/message_types.h"
#include "quillstone/workspace_host.h"

namespace {

using fennick::workspace_sync::TLanguageClient;
using fennick::workspace_sync::TWorkspaceSync;

// A peer that reads frames and counts the bytes of the didChange bodies.
class CountingPeer {
public:
  CountingPeer() {
    int to_client[2], to_peer[2];
    if (pipe2(to_client, O_CLOEXEC) != 0 || pipe2(to_peer, O_CLOEXEC) != 0)
      std::abort();
    client_read = to_client[0];
    write_end = to_client[1];
    client_write = to_peer[1];
    read_end = to_peer[0];
    reader = std::thread([this] { Read(); });
  }
  ~CountingPeer() {
    reader.join();
    close(read_end);
    close(write_end);
  }
  int client_read, client_write;
  std::atomic<uint64_t> change_bytes{0}, changes{0};

private:
  void Read() {
    std::string buffer;
    char chunk[65536];
    for (;;) {
      ssize_t got = read(read_end, chunk, sizeof chunk);
      if (got <= 0)
        return;
      buffer.append(chunk, static_cast<size_t>(got));
      for (;;) {
        size_t head = buffer.find("\r\n\r\n");
        if (head == std::string::npos)
          break;
        size_t length = std::stoul(buffer.substr(buffer.find(':') + 1, head));
        if (buffer.size() < head + 4 + length)
          break;
        std::string_view body(buffer.data() + head + 4, length);
        if (body.find("didChange") != std::string_view::npos) {
          change_bytes += length;
          ++changes;
        }
        buffer.erase(0, head + 4 + length);
      }
    }
  }
  int read_end, write_end;
  std::thread reader;
};

std::string Unit(size_t bytes) {
  std::string text = "unit Big;\r\n\r\ninterface\r\n\r\n";
  for (int i = 0; text.size() < bytes; ++i)
    text += "  /// <summary>Value " + std::to_string(i) + "</summary>\r\n  function F" +
            std::to_string(i) + ": Integer;\r\n";
  return text;
}

void BM_FlushOf300KBUnit(benchmark::State &state) {
  fennick::testing::FakeIde ide;
  CountingPeer peer;
  {
    TLanguageClient client(std::make_unique<corvane::jsonrpc::TJsonRpcConnection>(
        peer.client_read, peer.client_write));
    TWorkspaceSync sync(client, quillstone::workspace::WorkspaceDescriber());
    auto registration = sync.Start();
    auto *unit = ide.open_file("/p/Big.pas", Unit(300 * 1024));
    std::string text = unit->text();
    int n = 0;
    for (auto _ : state) {
      state.PauseTiming();
      text[100] = static_cast<char>('a' + (n++ % 26));
      unit->type_text(text);
      state.ResumeTiming();
      sync.Flush();
    }
    registration->Dispose();
  }
  state.counters["didChanges"] = static_cast<double>(peer.changes.load());
}
BENCHMARK(BM_FlushOf300KBUnit)->Unit(benchmark::kMillisecond);

void BM_ChangeBytesPerMinuteOfTyping(benchmark::State &state) {
  const size_t size = static_cast<size_t>(state.range(0)) * 1024;
  uint64_t per_minute = 0, flushes = 0;
  for (auto _ : state) {
    fennick::testing::FakeIde ide;
    CountingPeer peer;
    {
      TLanguageClient client(std::make_unique<corvane::jsonrpc::TJsonRpcConnection>(
          peer.client_read, peer.client_write));
      TWorkspaceSync sync(client, quillstone::workspace::WorkspaceDescriber());
      auto registration = sync.Start();
      auto *unit = ide.open_file("/p/Big.pas", Unit(size));
      std::string text = unit->text();
      uint32_t elapsed = 0;
      size_t at = text.size() / 2;
      while (elapsed < 60000) {
        for (int key = 0; key < 5; ++key) {
          text.insert(at++, 1, 'x');
          unit->type_text(text);
          ide.advance(150);
          elapsed += 150;
        }
        ide.advance(350); // the inspector's lookup after 350 ms of rest
        client.Connection().SendNotificationAsync(
            corvane::jsonrpc::MessageType<
                language_server_protocol::messages::TCancelRequestNotificationType>(),
            corvane::jsonrpc::Value::From(language_server_protocol::messages::TCancelParams{"0"}));
        ide.advance(50);
        elapsed += 400;
      }
      registration->Dispose();
    }
    per_minute = peer.change_bytes.load();
    flushes = peer.changes.load();
  }
  state.counters["didChange_bytes_per_min"] = static_cast<double>(per_minute);
  state.counters["didChanges_per_min"] = static_cast<double>(flushes);
}
BENCHMARK(BM_ChangeBytesPerMinuteOfTyping)
    ->Arg(30)
    ->Arg(300)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
