// A connection to a scripted peer, with the test protocol registered and the log kept.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/jsonrpc/connection.h"
#include "corvane/log/log.h"
#include "corvane/threading/thread_registry.h"
#include "scripted_peer.h"
#include "test_protocol.h"

namespace corvane::jsonrpc::testing {

class ConnectionTest : public ::testing::Test {
protected:
  ConnectionTest() {
    kestrine::set_log_sink(sink);
    log::SetLogLevel(log::TLogLevel::Trace);
    connection =
        std::make_unique<TJsonRpcConnection>(peer.client_read_fd(), peer.client_write_fd());
    for (auto type : {MessageType<TEchoRequest>(), MessageType<TTextRequest>(),
                      MessageType<TPingNotification>(), MessageType<TEnvironmentNotification>(),
                      MessageType<TCancelNotification>()})
      connection->RegisterProtocol(type);
    connection->RegisterNotificationHandler(
        "test/ping", [this](const Value &params, const TCancellationToken &) {
          std::lock_guard lock(mu);
          pings.push_back(params.IsEmpty() ? -1 : params.As<TNumber>().N);
        });
  }
  ~ConnectionTest() override {
    connection.reset();
    // No task of this test logs once the sink goes.
    EXPECT_TRUE(threading::ThreadRegistry::Instance()
                    .JoinAll(std::chrono::milliseconds(kPatienceMs))
                    .empty());
    kestrine::set_log_sink(nullptr);
    log::SetLogLevel(log::TLogLevel::Info);
  }

  std::vector<int> Pings() {
    std::lock_guard lock(mu);
    return pings;
  }
  /// Waits until more than `before` log lines containing `text` have been written.
  bool Logged(std::string_view text, size_t before = 0) {
    return Eventually([&] { return sink->count_containing(text) > before; });
  }

  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  ScriptedPeer peer;
  std::unique_ptr<TJsonRpcConnection> connection;
  std::mutex mu;
  std::vector<int> pings; // the "n" of each test/ping the connection dispatched
};

} // namespace corvane::jsonrpc::testing
