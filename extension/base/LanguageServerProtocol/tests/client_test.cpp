// The language client over a scripted peer: the handshake as the server reads it, the
// cancellation notice, the main thread served while it waits, and waits that end.
#include "language_server_protocol/client/language_client.h"

#include <atomic>
#include <set>
#include <thread>

#include "client_fixture.h"
#include "corvane/threading/task_exceptions.h"
#include "golden_records.h"
#include "language_server_protocol/messages/message_types.h"

namespace language_server_protocol::testing {
namespace {

using namespace std::chrono_literals;
using client::ELanguageServerNotResponding;
using client::TLanguageClient;
using client::TLanguageClientTimeouts;
using corvane::jsonrpc::EJsonRpcResponseError;
using corvane::jsonrpc::TJsonRpcConnection;
using corvane::jsonrpc::testing::ScriptedPeer;
using corvane::threading::EAggregateException;
using corvane::threading::EOperationCanceled;
using corvane::threading::TCancellationToken;
using corvane::threading::TCancellationTokenSource;
using nlohmann::json;

// The base constructor sets the log sink and the main thread before the peer exists. On the way
// out the peer is destroyed first, and then the base destructor joins the extension's threads.
class LanguageClientTest : public ClientTest {
protected:
  // The client is already listening when it is returned, so a test can send at once. With no
  // argument the client keeps its default timeouts.
  std::unique_ptr<TLanguageClient> MakeClient(TLanguageClientTimeouts timeouts = {}) {
    auto client = std::make_unique<TLanguageClient>(
        std::make_unique<TJsonRpcConnection>(peer.client_read_fd(), peer.client_write_fd()),
        timeouts);
    client->StartListening();
    return client;
  }
  // Every frame the client writes until it closes its end.
  std::vector<json> FramesUntilClosed() {
    std::vector<json> frames;
    // The first empty ReadFrame ends the loop, so the client's end must be closed, or about to
    // close, when this is called.
    while (auto body = peer.ReadFrame())
      frames.push_back(json::parse(*body));
    return frames;
  }
  ScriptedPeer peer;
};

// The inner exception of an aggregate, raised again.
void RethrowInner(const EAggregateException &e) {
  // A fatal assertion leaves this helper but not the calling test: with zero or two inner
  // exceptions nothing is raised, and the test is marked as failed.
  ASSERT_EQ(e.InnerExceptions().size(), 1u);
  std::rethrow_exception(e.InnerExceptions()[0]);
}

TEST_F(LanguageClientTest, AMissingConnectionIsRefused) {
  try {
    TLanguageClient client(nullptr);
    FAIL() << "no exception";
  } catch (const corvane::EArgumentNilException &e) {
    EXPECT_EQ(e.Message(), "connection");
  }
}

// Initialize blocks until it is answered, so the server's side of the talk runs on a second
// thread.
TEST_F(LanguageClientTest, TheHandshakeIsWrittenAsTheServerReadsIt) {
  auto client = MakeClient();
  std::thread server([&] {
    json request = peer.ReadMessage();
    EXPECT_EQ(request["id"], "1");
    EXPECT_EQ(request["method"], "initialize");
    // The golden is parsed and dumped again, so its spacing and key order do not matter. Comparing
    // dumps is still stricter than comparing values, since 1 and 1.0 are equal as json but differ
    // as text.
    EXPECT_EQ(request["params"].dump(), json::parse(ReadGolden("initialize_params.json")).dump());
    peer.Send(R"({"jsonrpc":"2.0","id":"1","result":{"capabilities":{"textDocumentSync":1}}})");
    EXPECT_EQ(peer.ReadMessage().dump(), R"({"jsonrpc":"2.0","method":"initialized","params":{}})");
  });
  auto result = client->Initialize(InitializeParams(), TCancellationToken());
  EXPECT_EQ(result.Capabilities.TextDocumentSync, TTextDocumentSyncKind::Full);
  client->Initialized();
  // Joined before the test's own thread reads from the peer, so that two threads never read it at
  // once.
  server.join();
  // The types of the protocol are registered: a request the extension never sends itself
  // can be sent by any caller.
  auto base = client->Connection().SendRequestAsync(
      MessageType<TBaseSymbolsRequestType>(),
      corvane::json::serialization::Value::From(TTextDocumentPositionParams{}));
  // This request gets id "2": initialize took "1", and the initialized notification carries no id.
  EXPECT_EQ(peer.ReadMessage()["method"], "corvane/textDocument/base");
  peer.Send(R"({"jsonrpc":"2.0","id":"2","error":{"code":-32601,"message":"Method not found"}})");
  // The error answer surfaces when the result is asked for, not when the request is sent.
  EXPECT_THROW(base->GetResult(), EAggregateException);
}

TEST_F(LanguageClientTest, AnErrorAnswerToInitializeIsRaised) {
  auto client = MakeClient();
  std::thread server([&] {
    peer.ReadMessage();
    peer.Send(
        R"({"jsonrpc":"2.0","id":"1","error":{"code":-32603,"message":"no toolchain","data":{"retry":true}}})");
  });
  try {
    client->Initialize(InitializeParams(), TCancellationToken());
    ADD_FAILURE() << "no exception";
  } catch (const EAggregateException &e) {
    // The failure comes wrapped: the outer catch takes the aggregate, and the inner one takes the
    // response error with its code, message and data.
    try {
      RethrowInner(e);
    } catch (const EJsonRpcResponseError &error) {
      EXPECT_EQ(error.ErrorCode(), -32603);
      EXPECT_EQ(error.Message(), "no toolchain");
      EXPECT_TRUE(error.Data().As<TInitializeError>().Retry);
    }
  }
  server.join();
}

TEST_F(LanguageClientTest, ACancelledRequestSendsOneCancellationNoticeWithItsId) {
  auto client = MakeClient();
  auto source = TCancellationTokenSource::Create();
  std::thread server([&] {
    json request = peer.ReadMessage();
    // Cancelled after the request has been read, so the request is certainly on the wire and the
    // notice must follow it as a separate message.
    source->Cancel();
    json notice = peer.ReadMessage();
    EXPECT_EQ(notice["method"], "$/cancelRequest");
    EXPECT_EQ(notice["params"], json({{"id", request["id"]}}));
    // The server still answers the cancelled request. The caller must see a cancellation all the
    // same, not a response error with code -32800.
    peer.Send(R"({"jsonrpc":"2.0","id":"1","error":{"code":-32800,"message":"Request canceled"}})");
  });
  try {
    client->Initialize(InitializeParams(), source->GetToken());
    ADD_FAILURE() << "no exception";
  } catch (const EAggregateException &e) {
    EXPECT_THROW(RethrowInner(e), EOperationCanceled);
  }
  server.join();
  // Destroying the client closes its end of the pipe, which lets the reading below come to an end.
  client.reset();
  // Nothing after the one notice: the pipe's end comes next.
  EXPECT_TRUE(FramesUntilClosed().empty());
}

TEST_F(LanguageClientTest, InitializeWithoutAnAnswerEndsWithinItsBound) {
  // Only the bound of initialize is shortened; the other timeouts keep their defaults. No server
  // thread runs, so nothing ever answers.
  auto client = MakeClient({.Initialize = 200ms});
  auto start = std::chrono::steady_clock::now();
  try {
    client->Initialize(InitializeParams(), TCancellationToken());
    ADD_FAILURE() << "no exception";
  } catch (const ELanguageServerNotResponding &e) {
    EXPECT_EQ(e.Message(),
              "The language server did not answer initialize within 200 ms and was stopped.");
  }
  // The lower limit shows that the wait was not cut short, the upper one that it did end.
  EXPECT_GE(MillisecondsSince(start), 200);
  EXPECT_LT(MillisecondsSince(start), kPatienceMs);
  // Without a process to end, the connection is closed: the peer reads the end.
  auto frames = FramesUntilClosed();
  // One frame in all: running out of time adds no cancellation notice, shutdown or exit to the
  // stream.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["method"], "initialize");
}

// The server holds back its answer until a call queued for the main thread has run. If Shutdown
// blocked without serving that queue, the two threads would wait for each other until the bound
// ended it.
TEST_F(LanguageClientTest, ShutdownServesTheMainThreadWhileItWaits) {
  auto client = MakeClient();
  std::atomic<bool> ran{false};
  std::thread server([&] {
    json request = peer.ReadMessage();
    EXPECT_EQ(request["method"], "shutdown");
    EXPECT_EQ(request["params"], json::object());
    // Only a main thread that serves its calls while it waits lets this return.
    corvane::threading::MainThread().invoke([&] { ran = true; });
    peer.Send(R"({"jsonrpc":"2.0","id":"1","result":null})");
  });
  auto start = std::chrono::steady_clock::now();
  client->Shutdown();
  EXPECT_TRUE(ran);
  EXPECT_LT(MillisecondsSince(start), 4000); // answered, not ended by the bound
  server.join();
}

// Two cases on one client: first an answer that is an error, then a peer that has closed its side.
// Neither may throw, and after the close neither call may sit out its full wait.
TEST_F(LanguageClientTest, ShutdownRaisesNeitherAnErrorAnswerNorAClosedPipe) {
  auto client = MakeClient();
  std::thread server([&] {
    peer.ReadMessage();
    peer.Send(R"({"jsonrpc":"2.0","id":"1","error":{"code":-32603,"message":"busy"}})");
  });
  EXPECT_NO_THROW(client->Shutdown());
  server.join();
  peer.CloseWrite(); // the server is gone
  auto start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(client->Shutdown());
  EXPECT_NO_THROW(client->Exit());
  EXPECT_LT(MillisecondsSince(start), 4000);
}

TEST_F(LanguageClientTest, ShutdownWithoutAnAnswerEndsWithinItsBound) {
  auto client = MakeClient({.Shutdown = 200ms});
  auto start = std::chrono::steady_clock::now();
  // Unlike Initialize, which raises ELanguageServerNotResponding when its time is up, Shutdown
  // returns normally; an exception here would fail the test.
  client->Shutdown();
  EXPECT_GE(MillisecondsSince(start), 200);
  EXPECT_LT(MillisecondsSince(start), kPatienceMs);
  auto frames = FramesUntilClosed();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0]["method"], "shutdown");
}

TEST_F(LanguageClientTest, ShutdownAndExitWaitOnTheMainThreadOnly) {
  auto client = MakeClient();
  // Written by the other thread and read after its join, so no lock is needed.
  std::string shutdown_error, exit_error;
  std::thread other([&] {
    try {
      client->Shutdown();
    } catch (const corvane::EAssertionFailed &e) {
      shutdown_error = e.Message();
    }
    try {
      client->Exit();
    } catch (const corvane::EAssertionFailed &e) {
      exit_error = e.Message();
    }
  });
  // The refused calls wrote their messages before their waits refused to start.
  std::set<std::string> methods{peer.ReadMessage()["method"], peer.ReadMessage()["method"]};
  // Compared as a set, so the order in which the two messages arrive is not checked.
  EXPECT_EQ(methods, (std::set<std::string>{"shutdown", "exit"}));
  other.join();
  EXPECT_EQ(shutdown_error, "MainThread");
  EXPECT_EQ(exit_error, "MainThread");
  // The refused Shutdown had already written its request, so an answer is still sent for id "1".
  peer.Send(R"({"jsonrpc":"2.0","id":"1","result":null})");
}

TEST_F(LanguageClientTest, ExitClosesTheConnectionNoSoonerThan100MsAfterWritingExit) {
  auto client = MakeClient();
  // Taken when the peer has read the frame, so the measured gap can be shorter than the real one:
  // a frame read 3 ms late turns 100 ms into 97. The limit of 95 ms leaves room for that.
  std::chrono::steady_clock::time_point written;
  std::thread server([&] {
    EXPECT_EQ(peer.ReadMessage().dump(), R"({"jsonrpc":"2.0","method":"exit","params":{}})");
    written = std::chrono::steady_clock::now();
    EXPECT_FALSE(peer.ReadFrame()); // then the end of the stream
  });
  client->Exit();
  // Taken before the join, so that waiting for the server thread does not lengthen the measured
  // time.
  auto returned = std::chrono::steady_clock::now();
  server.join();
  // The peer reads the frame a little after it was written.
  EXPECT_GE(returned - written, 95ms);
}

TEST_F(LanguageClientTest, TheLogNeverHoldsEnvironmentValues) {
  const std::string secret = "qs-planted-secret-5120";
  auto client = MakeClient();
  TInitializeParams params = InitializeParams();
  params.InitializationOptions.EnvironmentVariables.emplace_back("QS_SECRET", secret);
  std::thread server([&] {
    json request = peer.ReadMessage();
    EXPECT_EQ(request["params"]["initializationOptions"]["envVars"]["QS_SECRET"], secret);
    // A peer that sends the values back: the client's log of what it read hides them too.
    json echo = {{"jsonrpc", "2.0"},
                 {"method", "window/logMessage"},
                 {"params", {{"envVars", {{"QS_SECRET", secret}}}}}};
    // Sent ahead of the answer to initialize, so the client meets the echoed values in its stream
    // before the handshake completes.
    peer.Send(echo.dump());
    peer.Send(R"({"jsonrpc":"2.0","id":"1","result":{"capabilities":{"textDocumentSync":1}}})");
  });
  client->Initialize(params, TCancellationToken());
  server.join();
  // The echo may be logged after Initialize has returned, so the sink is polled. Both spellings
  // are counted because a JSON writer may escape the slash.
  EXPECT_TRUE(corvane::jsonrpc::testing::Eventually([&] {
    return sink->count_containing("window\\/logMessage") +
               sink->count_containing("window/logMessage") >
           0;
  }));
  // Guards the next check, which an empty log would also pass.
  EXPECT_GT(sink->count_containing("initialize"), 0u);
  EXPECT_EQ(sink->count_containing(secret), 0u);
}

} // namespace
} // namespace language_server_protocol::testing
