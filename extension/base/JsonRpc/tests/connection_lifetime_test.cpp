// The connection's end and its boundaries: closing while a handler needs the main thread
// or a write waits for a peer that does not read, hooks cleared while other threads call
// them, and handlers that raise what is no exception of ours.
#include <fcntl.h>
#include <sys/ioctl.h>

#include <chrono>
#include <thread>

#include "connection_fixture.h"
#include "corvane/threading/main_thread.h"
#include "corvane/threading/task_exceptions.h"

namespace corvane::jsonrpc::testing {
namespace {

using threading::EAggregateException;
using threading::TManualResetEvent;

// Runs `close` on a thread of its own; whether it returned within `ms`. When it did not,
// `unblock` is called so that it can end, and the thread is joined all the same.
bool ReturnsWithin(int ms, const std::function<void()> &close,
                   const std::function<void()> &unblock) {
  TManualResetEvent returned(false);
  std::thread closer([&] {
    close();
    returned.SetEvent();
  });
  bool in_time = returned.WaitFor(static_cast<uint32_t>(ms));
  if (!in_time)
    unblock();
  closer.join();
  return in_time;
}

TEST_F(ConnectionTest, CloseOnTheMainThreadServesAHandlerThatInvokesIt) {
  threading::QueuedMainThread main;
  threading::SetMainThread(&main);
  TManualResetEvent entered(false);
  std::atomic<bool> ran_on_main{false};
  connection->RegisterNotificationHandler(
      "test/ping", [&](const Value &, const TCancellationToken &) {
        entered.SetEvent();
        threading::MainThread().invoke([&] { ran_on_main = main.is_current(); });
      });
  connection->Start();
  peer.Send(R"({"jsonrpc":"2.0","method":"test/ping"})");
  ASSERT_TRUE(entered.WaitFor(kPatienceMs));
  // A watchdog: a Close that stopped serving the main thread would wait for the handler
  // for ever; the watchdog then runs the handler's call itself.
  TManualResetEvent closed(false);
  std::thread watchdog([&] {
    if (!closed.WaitFor(5000))
      main.run_pending();
  });
  connection->Close();
  closed.SetEvent();
  watchdog.join();
  threading::SetMainThread(nullptr);
  EXPECT_TRUE(ran_on_main.load());
}

TEST_F(ConnectionTest, CloseGivesUpAWriteToAPeerThatDoesNotRead) {
  connection->Start();
  // More than the pipe holds: the write waits for the peer, which never reads.
  TEnvironment big{std::string(1 << 20, 'x'), {}};
  auto sent =
      connection->SendNotificationAsync(MessageType<TEnvironmentNotification>(), Value::From(big));
  int client_write = peer.client_write_fd();
  int pipe_size = fcntl(client_write, F_GETPIPE_SZ);
  ASSERT_GT(pipe_size, 0);
  // The pipe is full once the write is under way.
  ASSERT_TRUE(Eventually([&] {
    int queued = 0;
    return ioctl(client_write, FIONREAD, &queued) == 0 && queued >= pipe_size;
  }));
  EXPECT_TRUE(ReturnsWithin(
      5000, [&] { connection->Close(); }, [&] { peer.CloseRead(); }));
  sent->Wait();
  EXPECT_TRUE(Logged("Send notification failed"));
}

TEST_F(ConnectionTest, ClearingAHookWaitsForItsCallOnAnotherThread) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "the connection destroyed" : "the hook cleared");
    ScriptedPeer other;
    auto conn =
        std::make_unique<TJsonRpcConnection>(other.client_read_fd(), other.client_write_fd());
    conn->RegisterProtocol(MessageType<TEchoRequest>());
    TManualResetEvent entered(false), release(false);
    std::atomic<bool> finished{false};
    const std::thread::id caller = std::this_thread::get_id();
    conn->OnBeforeSend = [&](TJsonRpcConnection &) {
      if (std::this_thread::get_id() == caller)
        return; // the typed call's own, on this thread
      entered.SetEvent();
      release.WaitFor();
      finished = true;
    };
    conn->Start();
    auto task = conn->SendRequestAsync<TNumber, TNumber>(MessageType<TEchoRequest>(), TNumber{1});
    ASSERT_TRUE(entered.WaitFor(kPatienceMs)); // the hook runs on the request's thread
    std::thread releaser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      release.SetEvent();
    });
    if (destroy)
      conn.reset();
    else
      conn->OnBeforeSend = nullptr;
    // What the hook refers to may go now: its call has ended.
    EXPECT_TRUE(finished.load());
    releaser.join();
    conn.reset();
    EXPECT_THROW(task->GetResult(), EAggregateException);
  }
}

TEST_F(ConnectionTest, HandlersThatRaiseAnythingAnswerAndTheConnectionGoesOn) {
  connection->RegisterRequestHandler("test/echo",
                                     [](Value &, const Value &, const TCancellationToken &) {
                                       throw 42; // not an exception of any library
                                     });
  connection->RegisterNotificationHandler(
      "test/environment", [](const Value &, const TCancellationToken &) { throw 7; });
  connection->Start();
  peer.Send(R"({"jsonrpc":"2.0","method":"test/environment","params":{}})");
  peer.Send(R"({"jsonrpc":"2.0","id":"p1","method":"test/echo","params":{"n":1}})");
  auto response = peer.ReadMessage();
  EXPECT_EQ(response["id"], "p1");
  EXPECT_EQ(response["error"]["code"], -32603);
  EXPECT_TRUE(Logged("Notification \"test/environment\" handler error"));
  peer.Send(R"({"jsonrpc":"2.0","method":"test/ping","params":{"n":5}})");
  ASSERT_TRUE(Eventually([&] { return !Pings().empty(); }));
  EXPECT_EQ(Pings(), std::vector<int>{5});
}

} // namespace
} // namespace corvane::jsonrpc::testing
