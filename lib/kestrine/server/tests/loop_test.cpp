// Whole conversations with the message loop over pipes: the handshake, the end through
// shutdown and exit, the registration of document symbols, and a broken input.
#include <unistd.h>

#include <gtest/gtest.h>

#include "kestrine/server/server_state.h"
#include "lsp_transport/framing.h"

using namespace kestrine;
using namespace kestrine::server;

namespace {

// Each conversation is played through two pipes, and the tests look at two things afterwards: how
// the loop returned and which frames it wrote. The small builders make the JSON-RPC messages.
// `converse` writes them all before the loop starts, so the input must fit in the pipe's buffer.
// It then runs the loop on the calling thread while a second thread collects the answers. The
// order in `sent` is the order on the wire, which lets the tests tell answers from the server's
// own requests by place as well as by content.
struct Outcome {
  Result<void> result;
  std::vector<json> sent; // what the server wrote, in order
};

json request(int id, std::string method, json params = json::object()) {
  return json{
      {"jsonrpc", "2.0"}, {"id", id}, {"method", std::move(method)}, {"params", std::move(params)}};
}
// Null `params` leaves the member out instead of writing `"params":null`. So
// `notification("exit")` has no params member, while passing `json::object()` sends an empty one.
json notification(std::string method, json params = nullptr) {
  json n{{"jsonrpc", "2.0"}, {"method", std::move(method)}};
  if (!params.is_null())
    n["params"] = std::move(params);
  return n;
}
json initialize(int id, json capabilities = json::object()) {
  return request(id, "initialize", {{"capabilities", std::move(capabilities)}});
}

// With `any` and `number` this makes up a complete handler: a reader, the work and a writer. No
// test here sends the method it is registered for; its presence in the router is what counts.
Result<int> fake_symbols(ServerState &, json) { return 0; }
ReadResult<json> any(const json &v) { return v; }
json number(int n) { return n; }

// Runs a server over pipes: writes `input` (and `raw` bytes after it), closes the input
// when `close_input`, and collects the server's frames once it has returned.
Outcome converse(const std::vector<json> &input, bool close_input = true, Router router = {},
                 std::string raw = "") {
  // In each pair, index 0 is the end to read from and index 1 the end to write to. The server gets
  // `to_server[0]` and `from_server[1]`; the test keeps the other two.
  int to_server[2], from_server[2];
  EXPECT_EQ(pipe(to_server), 0);
  EXPECT_EQ(pipe(from_server), 0);
  for (const auto &m : input) {
    EXPECT_TRUE(lsp_transport::write_frame(to_server[1], m.dump()));
  }
  // These bytes go in without a frame of their own, so a test can break the framing right after
  // well-formed messages.
  if (!raw.empty()) {
    EXPECT_EQ(write(to_server[1], raw.data(), raw.size()), static_cast<ssize_t>(raw.size()));
  }
  // Closing the write end is what gives the loop an end of input. When it stays open, the run must
  // end through `exit`; otherwise `run` would wait for more and `converse` would not return.
  if (close_input)
    close(to_server[1]);
  Outcome out{Result<void>{}, {}};
  // Reading while the server runs keeps it from blocking on a full pipe. Until the join, only this
  // thread touches `out.sent`, and the main thread writes only `out.result`. The loop stops at the
  // end of the stream or at the first frame that fails to read.
  std::thread drain([&] {
    auto frames = lsp_transport::FrameReader::from_fd(from_server[0]);
    while (auto body = frames.next()) {
      if (!*body)
        break;
      out.sent.push_back(json::parse(**body));
    }
  });
  {
    ServerSettings settings;
    settings.capabilities = json{{"textDocumentSync", 1}};
    settings.version = "6.2.0.1027";
    ServerState state(std::move(settings));
    auto conn = lsp_transport::Connection::open(to_server[0], from_server[1]);
    out.result = state.run(conn, std::move(router));
    conn.close();
  }
  // The thread sees the end of the stream only once this write end is closed, so closing comes
  // before the join. The read end stays open until after the join, because the thread still reads
  // from it.
  close(from_server[1]);
  drain.join();
  close(from_server[0]);
  if (!close_input)
    close(to_server[1]);
  close(to_server[0]);
  return out;
}

// Five of the nine messages are requests, and each gets one frame. Request 1 comes too early and
// is refused, yet the handshake goes on; the early `didOpen` gets nothing. The input stays open,
// so the return proves that `exit` itself ends the run.
TEST(MessageLoop, HandshakeServeShutdownExit) {
  auto out =
      converse({request(1, "textDocument/hover", {{"x", 1}}),
                notification("textDocument/didOpen", json::object()), initialize(2),
                notification("initialized", json::object()), request(3, "textDocument/hover"),
                request(4, "textDocument/Hover"), notification("$/cancelRequest", {{"id", 3}}),
                request(5, "shutdown"), notification("exit")},
               false);
  ASSERT_TRUE(out.result.has_value()) << out.result.error().display();
  ASSERT_EQ(out.sent.size(), 5u);
  EXPECT_EQ(out.sent[0]["id"], 1);
  EXPECT_EQ(out.sent[0]["error"]["code"], -32002);
  EXPECT_EQ(
      out.sent[0]["error"]["message"],
      R"(expected initialize request, got Request { id: 1, method: "textDocument/hover", params: {"x":1} })");
  EXPECT_EQ(out.sent[1]["result"]["serverInfo"]["version"], "6.2.0.1027");
  EXPECT_EQ(out.sent[2]["error"]["message"], "Method not found: textDocument/hover");
  // Method names are matched by exact case and quoted as the client sent them.
  EXPECT_EQ(out.sent[3]["error"]["message"], "Method not found: textDocument/Hover");
  // The whole text is compared so that `"result":null` must be present, not left out.
  EXPECT_EQ(out.sent[4].dump(), R"({"jsonrpc":"2.0","id":5,"result":null})");
}

// Every row closes the input after its messages, and the table pins both the error and the number
// of frames. For instance, `shutdown` in place of `initialized` ends the run with one frame, the
// answer to `initialize`: the shutdown request gets none. End of input in the running state is a
// success, whereas before that state or after `shutdown` it is an error.
TEST(MessageLoop, EndingsAndTheirErrors) {
  struct Case {
    const char *name;
    std::vector<json> input;
    std::string error; // "" for success
    size_t answers;
  } cases[] = {
      {"exit without shutdown",
       {initialize(1), notification("initialized"), notification("exit")},
       "the client sent exit without shutdown",
       1},
      {"end of input while running",
       {initialize(1), notification("initialized"), request(2, "a")},
       "",
       2},
      {"end of input before initialize", {notification("x")}, "disconnected channel", 0},
      {"exit before initialize",
       {notification("exit")},
       R"(expected initialize request, got Notification { method: "exit", params: null })",
       0},
      {"a response before initialize",
       {json{{"jsonrpc", "2.0"}, {"id", 9}, {"result", nullptr}}},
       "expected initialize request, got Response { id: 9, result: null }",
       0},
      {"shutdown instead of initialized",
       {initialize(1), request(2, "shutdown")},
       R"(Expect initialized, got Request { id: 2, method: "shutdown", params: {} })",
       1},
      {"end of input after initialize", {initialize(1)}, "Disconnected", 1},
      {"end of input after shutdown",
       {initialize(1), notification("initialized"), request(2, "shutdown")},
       "channel disconnected waiting for exit notification",
       2},
  };
  for (auto &c : cases) {
    auto out = converse(c.input);
    // Success becomes the empty string, so one comparison covers rows that end well and rows that
    // fail.
    EXPECT_EQ(out.result ? std::string() : out.result.error().display(), c.error) << c.name;
    EXPECT_EQ(out.sent.size(), c.answers) << c.name;
  }
}

// The three frames are the answers to requests 1, 2 and 3. The notification between the refusal
// and `exit` produces nothing, and the refusal does not end the run.
TEST(MessageLoop, AfterShutdownRequestsAreRefusedUntilExit) {
  auto out = converse({initialize(1), notification("initialized"), request(2, "shutdown"),
                       request(3, "quillStone/structure"),
                       notification("textDocument/didOpen", json::object()), notification("exit")},
                      false);
  ASSERT_TRUE(out.result.has_value()) << out.result.error().display();
  ASSERT_EQ(out.sent.size(), 3u);
  EXPECT_EQ(out.sent[2]["id"], 3);
  EXPECT_EQ(out.sent[2]["error"]["code"], -32600);
}

TEST(MessageLoop, ASecondInitializeIsServedAgain) {
  auto out = converse(
      {initialize(1), notification("initialized"), initialize(2), notification("initialized")});
  ASSERT_TRUE(out.result.has_value());
  ASSERT_EQ(out.sent.size(), 2u);
  EXPECT_EQ(out.sent[1]["id"], 2);
  EXPECT_TRUE(out.sent[1].contains("result"));
}

// The header announces 5 bytes, but only `{` follows before the input closes, hence "1 of 5". The
// handshake is complete by then, so the error comes from the running loop.
TEST(MessageLoop, BrokenFramingEndsTheRunWithItsReason) {
  auto out = converse({initialize(1), notification("initialized")}, true, {},
                      "Content-Length: 5\r\n\r\n{");
  ASSERT_FALSE(out.result.has_value());
  EXPECT_EQ(out.result.error().display(), "end of input inside a message (1 of 5 bytes read)");
}

TEST(MessageLoop, DocumentSymbolsRegisteredOnlyWithAHandler) {
  json dynamic = {{"textDocument", {{"documentSymbol", {{"dynamicRegistration", true}}}}}};
  std::vector<json> input{initialize(1, dynamic), notification("initialized"),
                          request(2, "corvane/workspace/load"),
                          request(3, "corvane/workspace/load")};
  auto without = converse(input);
  ASSERT_EQ(without.sent.size(), 3u);
  // A frame with `method` would be a request or notification from the server; answers carry only
  // an id with a result or an error.
  for (const auto &m : without.sent) {
    EXPECT_FALSE(m.contains("method"));
  }

  Router router;
  router.requests.insert("textDocument/documentSymbol", request_handler<any, fake_symbols, number>);
  auto with = converse(input, true, std::move(router));
  ASSERT_EQ(with.sent.size(), 6u);
  // The first load is answered and then followed by a registration. The second load withdraws that
  // registration before its answer and registers again after it. The server numbers its own
  // requests from 0, apart from the client's ids, so id 2 occurs twice here: once as the answer to
  // request 2 and once as the server's third request.
  EXPECT_EQ(with.sent[1]["id"], 2);
  EXPECT_EQ(with.sent[2]["method"], "client/registerCapability");
  EXPECT_EQ(with.sent[2]["id"], 0);
  EXPECT_EQ(
      with.sent[2]["params"].dump(),
      R"({"registrations":[{"id":"voltrane-document-symbol","method":"textDocument/documentSymbol",)"
      R"("registerOptions":{"documentSelector":[{"language":"pascal","scheme":"file"}]}}]})");
  EXPECT_EQ(with.sent[3]["method"], "client/unregisterCapability");
  EXPECT_EQ(with.sent[3]["id"], 1);
  EXPECT_EQ(with.sent[4]["id"], 3);
  EXPECT_EQ(with.sent[5]["id"], 2);
  EXPECT_EQ(with.sent[5]["method"], "client/registerCapability");
}

} // namespace
