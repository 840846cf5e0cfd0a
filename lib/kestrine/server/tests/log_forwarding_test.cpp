// Log records reach the client as "$/logTrace" once the handshake is done, and only
// when the settings carry a record channel.
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "kestrine/server/server_state.h"
#include "lsp_transport/framing.h"

using namespace kestrine;
using namespace kestrine::server;

namespace {

json message(int id, std::string method) {
  return json{
      {"jsonrpc", "2.0"}, {"id", id}, {"method", std::move(method)}, {"params", json::object()}};
}
json notification(std::string method) {
  return json{{"jsonrpc", "2.0"}, {"method", std::move(method)}};
}

// A server over pipes. `until` is called with each frame the server writes; the
// shutdown is sent once it has returned true (or at once when it is null).
std::vector<json> converse(std::optional<channel::Receiver<LogTraceParams>> records,
                           std::function<bool(const json &)> until) {
  int to_server[2], from_server[2];
  EXPECT_EQ(pipe(to_server), 0);
  EXPECT_EQ(pipe(from_server), 0);
  std::thread server([&] {
    ServerSettings settings;
    settings.capabilities = json{{"textDocumentSync", 1}};
    settings.version = "6.2.0.1027";
    settings.log_records = std::move(records);
    ServerState state(std::move(settings));
    auto conn = lsp_transport::Connection::open(to_server[0], from_server[1]);
    EXPECT_TRUE(state.run(conn, Router{}).has_value());
    conn.close();
    close(from_server[1]);
  });
  lsp_transport::write_frame(to_server[1], message(1, "initialize").dump());
  lsp_transport::write_frame(to_server[1], notification("initialized").dump());
  auto finish = [&] {
    lsp_transport::write_frame(to_server[1], message(2, "shutdown").dump());
    lsp_transport::write_frame(to_server[1], notification("exit").dump());
    close(to_server[1]);
  };
  bool finished = false;
  if (!until) {
    finish();
    finished = true;
  }
  std::vector<json> sent;
  auto frames = lsp_transport::FrameReader::from_fd(from_server[0]);
  while (auto body = frames.next()) {
    if (!*body)
      break;
    sent.push_back(json::parse(**body));
    if (!finished && until(sent.back())) {
      finish();
      finished = true;
    }
  }
  if (!finished)
    close(to_server[1]);
  server.join();
  close(from_server[0]);
  close(to_server[0]);
  return sent;
}

bool is_log_trace(const json &m) { return m.value("method", "") == "$/logTrace"; }

TEST(LogForwarding, RecordsBecomeLogTraceNotifications) {
  auto [sender, receiver] = channel::unbounded<LogTraceParams>();
  sender.send({"m", std::nullopt});
  sender.send({"second", "details"});
  sender.release(); // the forwarding ends after the queued records
  int seen = 0;
  auto sent =
      converse(std::move(receiver), [&](const json &m) { return is_log_trace(m) && ++seen == 2; });
  std::vector<std::string> traces;
  for (const auto &m : sent)
    if (is_log_trace(m))
      traces.push_back(m.dump());
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0], R"({"jsonrpc":"2.0","method":"$/logTrace","params":{"message":"m"}})");
  EXPECT_EQ(
      traces[1],
      R"({"jsonrpc":"2.0","method":"$/logTrace","params":{"message":"second","verbose":"details"}})");
  // Nothing is forwarded before the handshake's answer.
  EXPECT_EQ(sent.front().value("id", 0), 1);
}

TEST(LogForwarding, WithoutAChannelNothingIsForwarded) {
  auto sent = converse(std::nullopt, nullptr);
  for (const auto &m : sent)
    EXPECT_FALSE(is_log_trace(m)) << m.dump();
  EXPECT_EQ(sent.size(), 2u); // the answers to initialize and shutdown
}

} // namespace
