// The product client's start and end against a scripted server: the greeting in its order
// with the IDE's description, the server's own messages answered or logged, a product
// request on the registered types, and the goodbye (shutdown, then exit; no exit when the
// shutdown raised).
#include "quillstone/client.h"

#include <thread>

#include <gtest/gtest.h>

#include "corvane/log/log.h"
#include "corvane/threading/thread_registry.h"
#include "fennick/testing/fake_ide.h"
#include "quillstone/doc_provider.h"
#include "quillstone/workspace_host.h"
#include "scripted_peer.h"
#include "support/log.h"

namespace quillstone {
namespace {

using corvane::jsonrpc::TJsonRpcConnection;
using corvane::jsonrpc::testing::ScriptedPeer;
using corvane::threading::TCancellationToken;
using nlohmann::json;

// Stands in for the launch of a server process: it records the command line and returns a client
// wired to the scripted peer's two descriptors. It keeps a reference, so the peer must outlive it.
class ScriptedLauncher final : public ILanguageServerLauncher {
public:
  explicit ScriptedLauncher(ScriptedPeer &peer) : peer_(peer) {}
  std::unique_ptr<TLanguageClient> Launch(const TCommandLine &command_line) override {
    launched = command_line;
    return std::make_unique<TLanguageClient>(
        std::make_unique<TJsonRpcConnection>(peer_.client_read_fd(), peer_.client_write_fd()));
  }
  TCommandLine launched;

private:
  ScriptedPeer &peer_;
};

class ProductClientScriptTest : public ::testing::Test {
protected:
  // Logging is opened up to Trace so that even the most detailed lines reach the sink. The planted
  // QS_SECRET value gives the tests something to search the log for.
  ProductClientScriptTest() {
    kestrine::set_log_sink(sink);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Trace);
    ide.environment_block = {{"PATH", "/usr/bin"}, {"QS_SECRET", "qs-planted-6602"}};
  }
  ~ProductClientScriptTest() override {
    // This body runs before the members are destroyed, so registered threads are joined while the
    // sink and the peer still exist. JoinAll must return an empty result within kPatienceMs.
    EXPECT_TRUE(corvane::threading::ThreadRegistry::Instance()
                    .JoinAll(std::chrono::milliseconds(corvane::jsonrpc::testing::kPatienceMs))
                    .empty());
    kestrine::set_log_sink(nullptr);
    corvane::log::SetLogLevel(corvane::log::TLogLevel::Info);
  }

  // Plays the server's greeting: a request of its own and a notice before the answer.
  void Greet(json &initialize) {
    // Blocks until the client writes, so the greeting runs on a thread of its own while Start
    // waits on the test's thread.
    initialize = peer.ReadMessage();
    // Sent while initialize is still open, so the client has to answer a foreign request before it
    // gets its own answer. The next read would hang otherwise.
    peer.Send(R"({"jsonrpc":"2.0","id":"s1","method":"workspace/configuration","params":{}})");
    unknown_answer = peer.ReadMessage();
    peer.Send(
        R"({"jsonrpc":"2.0","method":"window/showMessage","params":{"type":1,"message":"x"}})");
    // The id is fixed, not copied from the request: the script relies on initialize being the
    // client's first request, with the string id "1".
    peer.Send(R"({"jsonrpc":"2.0","id":"1","result":{"capabilities":{"textDocumentSync":1}}})");
    initialized = peer.ReadMessage();
  }

  std::shared_ptr<kestrine::TestLogSink> sink = std::make_shared<kestrine::TestLogSink>();
  fennick::testing::FakeIde ide;
  ScriptedPeer peer;
  // Written by the server thread in Greet; read them after that thread is joined.
  json unknown_answer, initialized;
};

TEST_F(ProductClientScriptTest, GreetsInOrderAndSaysGoodbyeInOrder) {
  auto launcher = std::make_shared<ScriptedLauncher>(peer);
  auto client = std::make_unique<TQuillstoneClient>(launcher, TCommandLine{"quillstone", "server"});
  EXPECT_EQ(client->LanguageClient(), nullptr);
  json initialize;
  // Must be running before Start, which doesn't return until the greeting is answered.
  std::thread server([&] { Greet(initialize); });
  client->Start(workspace::CreateInitializeParams(ide));
  // The join makes the launcher's record and the messages stored by Greet complete and free of
  // races for the checks below.
  server.join();
  EXPECT_EQ(launcher->launched, (TCommandLine{"quillstone", "server"}));
  EXPECT_EQ(initialize["method"], "initialize");
  EXPECT_EQ(initialize["params"]["clientInfo"]["name"], "Delphi 12 (x64)");
  EXPECT_EQ(initialize["params"]["rootUri"], nullptr);
  // Inside the raw string the doubled backslash is a JSON escape, so the parsed regKey holds
  // single backslashes.
  EXPECT_EQ(initialize["params"]["initializationOptions"]["toolchain"],
            json::parse(R"({"kind":"delphi","version":"12","arch":"x64",)"
                        R"("regKey":"Software\\Embarcadero\\BDS\\23.0"})"));
  EXPECT_EQ(unknown_answer["id"], "s1");
  // -32601 is JSON-RPC's "method not found". The client must answer with an error instead of
  // leaving the server waiting.
  EXPECT_EQ(unknown_answer["error"]["code"], -32601);
  EXPECT_EQ(initialized["method"], "initialized");
  // A notification gets no answer to wait for, so the log is polled until the line appears.
  EXPECT_TRUE(corvane::jsonrpc::testing::Eventually(
      [&] { return sink->count_containing("\"window/showMessage\" not found") > 0; }));
  // The environment value must not show up even at Trace level.
  EXPECT_EQ(sink->count_containing("qs-planted-6602"), 0u);
  // A client that is already started refuses a second Start.
  EXPECT_THROW(client->Start(workspace::CreateInitializeParams(ide)), corvane::EInvalidOpException);

  // A product request goes out under its method; an unknown member of the answer is dropped.
  TDocProvider docs(client.get());
  // The call returns before there is an answer, so this same thread can go on to play the server.
  auto structure = docs.GetStructure({"file:///p/U.pas"}, TCancellationToken());
  json request = peer.ReadMessage();
  EXPECT_EQ(request["method"], "quillStone/structure");
  // The id is echoed through dump(), which keeps the quotes of a string id; the doubled braces are
  // fmt's escape for single ones.
  peer.Send(fmt::format(R"({{"jsonrpc":"2.0","id":{},"result":[{{"name":"A","kind":5,)"
                        R"("visibility":4,"isOverload":false,"tags":[1]}}]}})",
                        request["id"].dump()));
  EXPECT_EQ(structure->GetResult().at(0).Name, "A");

  std::vector<std::string> goodbye;
  // Destroying the client waits for the shutdown answer, so another thread has to give it. After
  // that it collects methods until ReadFrame returns nothing at the end of the stream.
  std::thread ending([&] {
    json shutdown = peer.ReadMessage();
    goodbye.push_back(shutdown["method"]);
    peer.Send(fmt::format(R"({{"jsonrpc":"2.0","id":{},"result":null}})", shutdown["id"].dump()));
    while (auto frame = peer.ReadFrame())
      goodbye.push_back(json::parse(*frame)["method"]);
  });
  // Runs the goodbye. docs was built on this raw pointer and must not be called from here on.
  client.reset();
  // Comes after the reset, since closing earlier could cut off the shutdown answer.
  peer.CloseWrite();
  ending.join();
  EXPECT_EQ(goodbye, (std::vector<std::string>{"shutdown", "exit"}));
}

TEST_F(ProductClientScriptTest, AnEndOffTheMainThreadSendsNoExitAndFreesTheClient) {
  auto launcher = std::make_shared<ScriptedLauncher>(peer);
  // Held by pointer so that a different thread can run the destructor.
  auto client = std::make_unique<TQuillstoneClient>(launcher, TCommandLine{"quillstone"});
  json initialize;
  std::thread server([&] { Greet(initialize); });
  client->Start(workspace::CreateInitializeParams(ide));
  server.join();
  // Off the main thread the shutdown raises: the rest of the goodbye is skipped, nothing
  // escapes the destructor and the client goes.
  std::thread([&] { client.reset(); }).join();
  peer.CloseWrite();
  std::vector<std::string> sent;
  // Reads what is left up to the end of the stream. value() with a default tolerates frames
  // without a method, such as answers.
  while (auto frame = peer.ReadFrame())
    sent.push_back(json::parse(*frame).value("method", ""));
  // Just "exit" is counted; whether a shutdown frame went out first is left open.
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "exit"), 0)
      << fmt::format("{}", fmt::join(sent, ","));
}

TEST_F(ProductClientScriptTest, AFailedInitializeRaisesOutOfStart) {
  auto launcher = std::make_shared<ScriptedLauncher>(peer);
  TQuillstoneClient client(launcher, TCommandLine{"quillstone"});
  std::thread server([&] {
    json initialize = peer.ReadMessage();
    // -32603 is JSON-RPC's "internal error", sent as the answer to the client's first request.
    peer.Send(R"({"jsonrpc":"2.0","id":"1","error":{"code":-32603,"message":"no toolchain"}})");
  });
  EXPECT_ANY_THROW(client.Start(workspace::CreateInitializeParams(ide)));
  server.join();
  // A failed start leaves no language client behind, the same state as before Start.
  EXPECT_EQ(client.LanguageClient(), nullptr);
}

} // namespace
} // namespace quillstone
