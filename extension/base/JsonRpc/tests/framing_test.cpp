// What the peer writes, framed well or badly: good frames are read, bad ones are skipped
// and logged, and reading goes on with the next frame.
#include <string>

#include "connection_fixture.h"
#include "corvane/jsonrpc/message_reader.h"
#include "corvane/jsonrpc/message_serializer.h"

namespace corvane::jsonrpc::testing {
namespace {

using FrameTable = ConnectionTest;

TEST_F(FrameTable, ABadFrameIsLoggedAndTheNextGoodFrameIsRead) {
  // A complete ping placed behind a bad header. If the reader took it for a message, 666 would
  // turn up among the pings and break the count below.
  const std::string junk = R"({"jsonrpc":"2.0","method":"test/ping","params":{"n":666}})";
  // The first three cases are good frames whose empty object is dispatched as a notification with
  // an empty method, which is the line they wait for. The others are bad headers, two of them
  // 16385 bytes long without a blank line to end the block.
  struct {
    const char *name;
    std::string bytes;
    const char *logged;
  } cases[] = {
      {"length 2", "Content-Length: 2\r\n\r\n{}", "Notification method \"\" not found."},
      {"lower-case name", "content-length: 2\r\n\r\n{}", "Notification method \"\" not found."},
      {"Content-Type first",
       "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 2\r\n\r\n{}",
       "Notification method \"\" not found."},
      {"16385 header bytes", std::string(16385, 'a'),
       "Listen error: Bad message format - header size limit"},
      {"16385 CRs", std::string(16385, '\r'),
       "Listen error: Bad message format - header size limit"},
      {"abc", "Content-Length: abc\r\n\r\n" + junk,
       "Received invalid Content-Length \"abc\". Discarded buffers."},
      {"0", "Content-Length: 0\r\n\r\n" + junk,
       "Received invalid Content-Length \"0\". Discarded buffers."},
      {"no length", "Content-Type: text\r\n\r\n" + junk,
       "Received invalid Content-Length \"\". Discarded buffers."},
  };
  connection->Start();
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases share the same log text, so the count is taken before sending; a line left by
    // an earlier case must not satisfy the wait.
    size_t before = sink->count_containing(c.logged);
    peer.SendRaw(c.bytes);
    // The good frame waits for this line, because bytes sent earlier could be discarded together
    // with the bad frame.
    ASSERT_TRUE(Logged(c.logged, before));
    peer.Send(fmt::format(R"({{"jsonrpc":"2.0","method":"test/ping","params":{{"n":{}}}}})", ++n));
    ASSERT_TRUE(Eventually([&] { return Pings().size() == static_cast<size_t>(n); }));
    EXPECT_EQ(Pings().back(), n);
  }
}

TEST_F(FrameTable, ABodyOverTheCapIsSkippedWithoutBeingKept) {
  connection->Start();
  // One byte over the cap, 67108865, the smallest length that must be refused.
  const size_t length = kMaxContentLength + 1;
  // The body is far larger than a pipe holds, so the writes block until the connection drains
  // them. A separate thread leaves the test free to wait with a time limit.
  std::thread writer([&] {
    peer.SendRaw(fmt::format("Content-Length: {}\r\n\r\n", length));
    std::string chunk(1 << 20, ' ');
    for (size_t left = length; left > 0;) {
      // The last chunk may be shorter: 64 chunks of 1 MiB and then a single byte.
      size_t n = std::min(left, chunk.size());
      peer.SendRaw(std::string_view(chunk).substr(0, n));
      left -= n;
    }
    peer.Send(R"({"jsonrpc":"2.0","method":"test/ping","params":{"n":7}})");
  });
  ASSERT_TRUE(Eventually([&] { return !Pings().empty(); }));
  writer.join();
  EXPECT_EQ(Pings(), std::vector<int>{7});
  EXPECT_EQ(sink->count_containing("over the limit of 67108864 bytes"), 1u);
}

TEST_F(FrameTable, ABodyThatIsNoJsonObjectGetsTheParseErrorReply) {
  connection->Start();
  std::string deep = std::string(300, '[') + std::string(300, ']');
  // Balanced brackets inside an object, so neither syntax nor the outer type is at fault: the
  // nesting depth alone has to be refused.
  std::string deep_object = "{\"a\":" + std::string(300, '[') + std::string(300, ']') + "}";
  for (std::string_view body : {std::string_view("[1,2]"), std::string_view("{\"jsonrpc\":"),
                                std::string_view(deep), std::string_view(deep_object)}) {
    peer.Send(body);
    // The raw body is read instead of parsed JSON, because the comparison covers the spacing and
    // the order of the members.
    auto reply = peer.ReadFrame();
    ASSERT_TRUE(reply.has_value()) << body.substr(0, 20);
    EXPECT_EQ(
        *reply,
        R"({"jsonrpc": "2.0", "error": {"code": -32700, "message": "Parse error"}, "id": null})");
    EXPECT_EQ(reply->size(), 83u);
  }
  peer.Send(R"({"jsonrpc":"2.0","method":"test/ping","params":{"n":1}})");
  ASSERT_TRUE(Eventually([&] { return !Pings().empty(); }));
  EXPECT_EQ(Pings(), std::vector<int>{1}); // nothing else was dispatched
  EXPECT_GE(sink->count_containing("Parse error."), 1u);
}

TEST(MessageReader, ReadsTheHeaderBlockAndExactlyTheBody) {
  ScriptedPeer peer;
  TMessageReader reader(peer.client_read_fd());
  // No connection takes over the unused write end here, so the test closes it.
  close(peer.client_write_fd());
  peer.SendRaw("Content-Type: x\r\nContent-Length:  5\r\n\r\nhello!");
  THeaderList headers;
  reader.ReadHeaders(headers);
  // Values keep the spaces after the colon, so code that uses a length has to cope with them.
  EXPECT_EQ(headers, (THeaderList{{"Content-Type", " x"}, {"Content-Length", "  5"}}));
  EXPECT_EQ(reader.ReadBody(5), "hello");
  // The byte behind the first body is still there for the next read, so reading a body takes no
  // more than was asked for.
  EXPECT_EQ(reader.ReadBody(1), "!");
  peer.CloseWrite();
  try {
    reader.ReadBody(1);
    ADD_FAILURE() << "read past the end";
  } catch (const EOSError &e) {
    EXPECT_TRUE(IsPipeClosedError(e.ErrorCode()));
  }
}

} // namespace
} // namespace corvane::jsonrpc::testing
