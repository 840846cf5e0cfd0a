// A connection over pipes: messages both ways, the transport's own answers to bodies
// that are no messages, the stop after "exit", and that `close` writes everything queued.
#include "lsp_transport/connection.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "lsp_transport/framing.h"

using namespace lsp_transport;

namespace {

// Two pipes standing in for the client's side of a connection. Each test declares it before the
// connection, so the connection is destroyed first, while the descriptors are still open.
struct Pipes {
  int to_server[2];
  int from_server[2];
  Pipes() {
    EXPECT_EQ(pipe(to_server), 0);
    EXPECT_EQ(pipe(from_server), 0);
  }
  ~Pipes() {
    for (int fd : {to_server[0], to_server[1], from_server[0], from_server[1]})
      if (fd >= 0)
        close(fd);
  }
  void send(std::string_view body) { ASSERT_TRUE(write_frame(to_server[1], body)); }
  void end_input() {
    close(to_server[1]);
    // The -1 keeps the destructor from closing the number a second time, when it might already
    // belong to another descriptor.
    to_server[1] = -1;
  }
};

// Returns at the end of input, so the write end must be closed first or the read blocks forever. A
// framing fault ends the loop too, with the bodies read so far.
std::vector<json> read_all(int fd) {
  auto reader = FrameReader::from_fd(fd);
  std::vector<json> out;
  while (auto body = reader.next()) {
    if (!*body)
      break;
    out.push_back(json::parse(**body));
  }
  return out;
}

TEST(Connection, AnswersNonMessagesItselfAndStopsAfterExit) {
  Pipes p;
  auto conn = Connection::open(p.to_server[0], p.from_server[1]);
  p.send(R"({"jsonrpc":"2.0","id":1,"method":"a"})");
  // This body and the next one never reach `receive`: the first is no JSON, the second has neither
  // "method" nor "id".
  p.send("{not json");
  p.send(R"({"jsonrpc":"2.0","params":{}})");
  p.send(R"({"jsonrpc":"2.0","method":"exit"})");
  p.send(R"({"jsonrpc":"2.0","id":2,"method":"after-exit"})");

  auto first = conn.receive();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(std::get<Request>(*first).method, "a");
  auto second = conn.receive();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(std::get<Notification>(*second).method, "exit");
  // The request behind "exit" is already in the pipe, yet nothing more is delivered, and this end
  // is not reported as an input error.
  EXPECT_FALSE(conn.receive().has_value());
  EXPECT_FALSE(conn.input_error().has_value());

  conn.send(Response::ok(RequestId(1), "done"));
  // The connection is closed before its descriptor, so that queued answers still have somewhere to
  // go.
  conn.close();
  close(p.from_server[1]);
  p.from_server[1] = -1;
  auto out = read_all(p.from_server[0]);
  ASSERT_EQ(out.size(), 3u);
  // The transport's own answers come first, in the order of the faulty bodies, then the response
  // sent by the test.
  EXPECT_EQ(out[0]["error"]["code"], -32700);
  EXPECT_TRUE(out[0]["id"].is_null());
  EXPECT_EQ(out[1]["error"]["code"], -32600);
  EXPECT_EQ(out[2]["result"], "done");
}

TEST(Connection, DeepNestingIsRefusedBeforeParsing) {
  // Brackets inside a string do not count: brace, two brackets and brace make 4 levels. The next
  // text opens 5, and in the third an escaped quote does not end the string, leaving 1.
  EXPECT_TRUE(nesting_within(R"({"a":[[{"b":"[[[[[["}]]]})", 4));
  EXPECT_FALSE(nesting_within("[[[[[]]]]]", 4));
  EXPECT_TRUE(nesting_within(R"(["\"[[[[[["])", 1));
  Pipes p;
  auto conn = Connection::open(p.to_server[0], p.from_server[1]);
  std::string deep = R"({"jsonrpc":"2.0","id":1,"method":"m","params":)" +
                     std::string(100000, '[') + std::string(100000, ']') + "}";
  // A pipe holds a limited number of bytes and a write to a full one blocks, so over 200,000 bytes
  // are sent from a second thread while this one receives.
  std::thread feed([&] {
    p.send(deep);
    p.send(R"({"jsonrpc":"2.0","method":"exit"})");
  });
  auto m = conn.receive();
  // Joined before the assertion below, whose early return would otherwise destroy a running thread
  // and terminate the program.
  feed.join();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(std::get<Notification>(*m).method, "exit");
  conn.close();
  close(p.from_server[1]);
  p.from_server[1] = -1;
  auto out = read_all(p.from_server[0]);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]["error"]["message"], "Parse error: the message nests deeper than 256 levels");
}

TEST(Connection, CloseWritesEveryQueuedMessage) {
  Pipes p;
  auto conn = Connection::open(p.to_server[0], p.from_server[1]);
  constexpr int kCount = 2000;
  // Reads while the messages are being queued, since 2000 results of 100 characters may not fit in
  // the pipe.
  std::thread drain([&] {
    auto out = read_all(p.from_server[0]);
    ASSERT_EQ(out.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(out.back()["id"], kCount - 1);
  });
  for (int i = 0; i < kCount; ++i)
    conn.send(Response::ok(RequestId(i), std::string(100, 'r')));
  p.end_input();
  EXPECT_FALSE(conn.receive().has_value()); // the reader has stopped
  conn.close();
  // Only this lets `read_all` see the end of input, so it has to come before the join.
  close(p.from_server[1]);
  p.from_server[1] = -1;
  drain.join();
  // After `close` a message is refused, and the caller learns it from the result.
  EXPECT_FALSE(conn.send(Response::ok(RequestId(0), nullptr)));
}

TEST(Connection, FramingFaultEndsTheInputWithItsReason) {
  Pipes p;
  auto conn = Connection::open(p.to_server[0], p.from_server[1]);
  ASSERT_GT(write(p.to_server[1], "Content-Length: 99999999999\r\n\r\n", 32), 0);
  EXPECT_FALSE(conn.receive().has_value());
  // The receiver just sees the end; the reason, here a length above 64 MiB, has to be asked for
  // separately.
  EXPECT_EQ(conn.input_error(), "Content-Length 99999999999 is over the limit of 67108864 bytes");
}

TEST(Connection, TimedReceive) {
  Pipes p;
  auto conn = Connection::open(p.to_server[0], p.from_server[1]);
  std::optional<Message> m;
  // Nothing was sent yet, so the 20 ms run out. The ten seconds further down are only upper bounds
  // for a slow machine.
  EXPECT_EQ(conn.receive_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20), m),
            ReceiveStatus::TimedOut);
  p.send(R"({"jsonrpc":"2.0","method":"n"})");
  EXPECT_EQ(conn.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(10), m),
            ReceiveStatus::Message);
  p.end_input();
  EXPECT_EQ(conn.receive_until(std::chrono::steady_clock::now() + std::chrono::seconds(10), m),
            ReceiveStatus::Closed);
}

} // namespace
