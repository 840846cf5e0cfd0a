// What the client's tests share: the log kept at Trace, a main thread served by the test's
// own thread, and the threads of the extension joined before the log sink goes.
#pragma once

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "corvane/log/log.h"
#include "corvane/threading/main_thread.h"
#include "corvane/threading/thread_registry.h"
#include "scripted_peer.h"
#include "support/log.h"

namespace language_server_protocol::testing {

using corvane::jsonrpc::testing::kPatienceMs;

class ClientTest : public ::testing::Test {
protected:
  ClientTest() {
    kestrine::set_log_sink(sink);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Trace);
    corvane::threading::SetMainThread(&main);
  }
  ~ClientTest() override {
    EXPECT_TRUE(corvane::threading::ThreadRegistry::Instance()
                    .JoinAll(std::chrono::milliseconds(kPatienceMs))
                    .empty());
    corvane::threading::SetMainThread(nullptr);
    kestrine::set_log_sink(nullptr);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
  }

  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  corvane::threading::QueuedMainThread main;
};

/// Milliseconds since `start`.
inline int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

} // namespace language_server_protocol::testing
