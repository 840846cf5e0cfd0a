// A connection to a scripted peer, with the test protocol registered and the log kept.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/jsonrpc/connection.h"
#include "corvane/log/log.h"
#include "scripted_peer.h"
#include "test_protocol.h"

namespace corvane::jsonrpc::testing {

class ConnectionTest : public ::testing::Test {
protected:
  ConnectionTest() {
    kestrine::set_log_sink(sink);
    log::SetLogLevel(log::TLogLevel::Trace);
    connection = std::make_unique<TJsonRpcConnection>(peer.client_read_fd(), peer.client_write_fd());
    for (auto type : {MessageType<TEchoRequest>(), MessageType<TTextRequest>(), MessageType<TPingNotification>(),
                      MessageType<TEnvironmentNotification>(), MessageType<TCancelNotification>()})
      connection->RegisterProtocol(type);
    connection->RegisterNotificationHandler("test/ping", [this](const Value& params, const TCancellationToken&) {
      std::lock_guard lock(mu);
      pings.push_back(params.IsEmpty() ? -1 : params.As<TNumber>().N);
    });
  }
  ~ConnectionTest() override {
    connection.reset();
    kestrine::set_log_sink(nullptr);
    log::SetLogLevel(log::TLogLevel::Info);
  }

  std::vector<int> Pings() {
    std::lock_guard lock(mu);
    return pings;
  }
  /// Waits until a log line containing `text` has been written.
  bool Logged(std::string_view text) {
    return Eventually([&] { return sink->count_containing(text) > 0; });
  }

  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  ScriptedPeer peer;
  std::unique_ptr<TJsonRpcConnection> connection;
  std::mutex mu;
  std::vector<int> pings; // the "n" of each test/ping the connection dispatched
};

} // namespace corvane::jsonrpc::testing
