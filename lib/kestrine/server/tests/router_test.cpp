// The router with fake handlers: lookups by exact name, ids as they came, the three
// error answers of the request frame, and the silent notification frame.
#include <gtest/gtest.h>

#include "kestrine/server/router.h"
#include "kestrine/server/server_state.h"

using namespace kestrine;
using namespace kestrine::server;
using lsp_transport::Notification;
using lsp_transport::Request;
using lsp_transport::RequestId;
using lsp_transport::Response;

// An unwind of a type of its own, as the parser's cursor stop is: no std::exception.
namespace stops {
// Sits in a named namespace because the answer for id 15 spells the type as stops::AtCursor;
// declared in the unnamed namespace below, it would have another name. A catch of const
// std::exception & does not match it, so a separate path has to turn it into an answer.
struct AtCursor {};
} // namespace stops

namespace {

// At namespace scope because the handlers are template arguments, plain functions with no state of
// their own. SetUp puts it back to 0, so a test counts only its own calls.
int g_calls = 0;

// The order of the checks matters. Null params, as id 9 sends them, fail is_object and are
// reported as a missing field, and contains runs before v["n"] because operator[] on a const
// object must not be given an absent key.
ReadResult<int> read_number(const json &v) {
  if (!v.is_object() || !v.contains("n"))
    return std::unexpected(std::string("missing field `n`"));
  if (!v["n"].is_number_integer())
    return std::unexpected(json_read::invalid_type(v["n"], "i32"));
  return v["n"].get<int>();
}
// Turns the operation's text back into a number, so a result of 42 without quotes shows that the
// writer ran on what twice returned.
json write_number(std::string n) { return std::stoi(n); }

Result<std::string> twice(ServerState &, int n) {
  ++g_calls;
  return std::to_string(2 * n);
}
Result<std::string> thrice(ServerState &, int n) { return std::to_string(3 * n); }
Result<std::string> failing(ServerState &, int) {
  // Two levels of error: the answer for id 11 carries the outer text alone, and "file not found"
  // stays out of it.
  return std::unexpected(Error("Failed to load unit `A`").caused_by(Error("file not found")));
}
Result<std::string> canceled_inside(ServerState &, int) {
  // Here the cancellation is only the cause, below another outer text. The expected answer is
  // still -32800, so the causes decide the code and "hover failed" is not sent.
  return std::unexpected(Error("hover failed").caused_by(canceled_error()));
}
// Has no return statement because raise leaves by unwinding. The expected answer equals that of
// canceled_inside, so a cancellation looks the same to the client whichever way it comes.
Result<std::string> unwinding(ServerState &, int) {
  kestrine::incr::Cancelled::raise(kestrine::incr::CancelReason::Requested);
}
// Adds n instead of one, so the sum tells which notification ran, not just that one did.
void note(ServerState &, int n) { g_calls += n; }
void note_throwing_foreign(ServerState &, int) { throw stops::AtCursor{}; }

Result<std::string> throwing_foreign(ServerState &, int) { throw stops::AtCursor{}; }
// Derives from std::exception, so its what() text can be quoted: the answer for id 14 ends in
// map::at.
Result<std::string> throwing_standard(ServerState &, int) { throw std::out_of_range("map::at"); }

struct Fixture : ::testing::Test {
  ServerState state{ServerSettings{}};
  Router router;
  void SetUp() override {
    g_calls = 0;
    router.requests.insert("test/twice", request_handler<read_number, twice, write_number>);
    router.requests.insert("test/fail", request_handler<read_number, failing, write_number>);
    router.requests.insert("test/cancel",
                           request_handler<read_number, canceled_inside, write_number>);
    router.requests.insert("test/unwind", request_handler<read_number, unwinding, write_number>);
    router.requests.insert("test/foreign",
                           request_handler<read_number, throwing_foreign, write_number>);
    router.requests.insert("test/standard",
                           request_handler<read_number, throwing_standard, write_number>);
    // Requests and notifications are two tables. That is why test/note sent as a request is not
    // found, and test/twice sent as a notification is dropped.
    router.notifications.insert("test/note", notification_handler<read_number, note>);
    router.notifications.insert("test/note-foreign",
                                notification_handler<read_number, note_throwing_foreign>);
  }
  json answer(RequestId id, std::string method, json params) {
    return lsp_transport::to_json(
        router.handle_request(state, Request{std::move(id), std::move(method), std::move(params)}));
  }
};

// Answers are compared as dumped text, so member order and the type of the id count too: 7 stays a
// number and "seven" a string. Names match with exact case, which is why test/Twice is not found.
// The codes split the failures: -32601 for an unknown request, -32602 for params that do not read,
// -32603 for an operation that fails or throws, -32800 for a cancellation.
TEST_F(Fixture, RequestAnswers) {
  struct Case {
    RequestId id;
    std::string method;
    json params;
    std::string expected;
  } cases[] = {
      {RequestId(7), "test/twice", {{"n", 21}}, R"({"jsonrpc":"2.0","id":7,"result":42})"},
      {RequestId("seven"),
       "test/twice",
       {{"n", 1}},
       R"({"jsonrpc":"2.0","id":"seven","result":2})"},
      {RequestId(7),
       "test/Twice",
       {{"n", 1}},
       R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found: test/Twice"}})"},
      {RequestId(8),
       "test/note",
       {{"n", 1}},
       R"({"jsonrpc":"2.0","id":8,"error":{"code":-32601,"message":"Method not found: test/note"}})"},
      {RequestId(9), "test/twice", nullptr,
       R"({"jsonrpc":"2.0","id":9,"error":{"code":-32602,"message":"Invalid params. missing field `n`"}})"},
      {RequestId(10),
       "test/twice",
       {{"n", "x"}},
       R"({"jsonrpc":"2.0","id":10,"error":{"code":-32602,"message":"Invalid params. invalid type: string \"x\", expected i32"}})"},
      {RequestId(11),
       "test/fail",
       {{"n", 1}},
       R"({"jsonrpc":"2.0","id":11,"error":{"code":-32603,"message":"Failed to load unit `A`"}})"},
      {RequestId(12),
       "test/cancel",
       {{"n", 1}},
       R"({"jsonrpc":"2.0","id":12,"error":{"code":-32800,"message":"Request canceled"}})"},
      {RequestId(13),
       "test/unwind",
       {{"n", 1}},
       R"({"jsonrpc":"2.0","id":13,"error":{"code":-32800,"message":"Request canceled"}})"},
      {RequestId(14),
       "test/standard",
       {{"n", 1}},
       R"({"jsonrpc":"2.0","id":14,"error":{"code":-32603,"message":"internal error: map::at"}})"},
      {RequestId(15),
       "test/foreign",
       {{"n", 1}},
       R"({"jsonrpc":"2.0","id":15,"error":{"code":-32603,"message":"internal error: exception of type stops::AtCursor"}})"},
  };
  // The cases share one fixture, so g_calls adds up over the loop: the params 21 and 1 for
  // test/twice make the 2 checked below.
  for (auto &c : cases) {
    EXPECT_EQ(answer(c.id, c.method, c.params).dump(), c.expected) << c.method;
  }
  EXPECT_EQ(g_calls, 2); // bad params never reach the operation
}

TEST_F(Fixture, LaterRegistrationWins) {
  // insert hands back the handler it replaced. With n = 2 the new one gives 6, where twice would
  // have given 4.
  auto old =
      router.requests.insert("test/twice", request_handler<read_number, thrice, write_number>);
  EXPECT_TRUE(old.has_value());
  EXPECT_EQ(answer(RequestId(1), "test/twice", {{"n", 2}})["result"], 6);
}

TEST_F(Fixture, NotificationsRunOrAreDroppedAndBadParamsAreOneErrorEvent) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  router.handle_notification(state, Notification{"test/note", {{"n", 5}}});
  // Neither this name nor the next is in the notification table. Both pass without a log event,
  // which the count of one record below proves.
  router.handle_notification(state, Notification{"test/twice", {{"n", 5}}}); // a request's name
  router.handle_notification(state, Notification{"$/cancelRequest", {{"id", 1}}});
  router.handle_notification(state, Notification{"test/note", {{"m", 5}}});
  // Taken out before the checks, because a failed ASSERT returns at once and would leave the sink
  // installed for later tests.
  set_log_sink(nullptr);
  EXPECT_EQ(g_calls, 5);
  auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, Level::Error);
  EXPECT_EQ(records[0].target, "kestrine_server::routing");
  EXPECT_EQ(records[0].message, "Invalid params for method test/note. missing field `n`");
}

// A notification has no answer frame to carry a failure, so the log event is where the exception
// shows. It must not leave handle_notification, or this test would fail on the call itself.
TEST_F(Fixture, ANotificationThatRaisesIsOneErrorEvent) {
  auto sink = std::make_shared<TestLogSink>();
  set_log_sink(sink);
  router.handle_notification(state, Notification{"test/note-foreign", {{"n", 1}}});
  set_log_sink(nullptr);
  auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, Level::Error);
  EXPECT_TRUE(records[0].message.starts_with("test/note-foreign failed: internal error: "))
      << records[0].message;
}

// Not even initialize is built into the router: without registration it gets -32601 like an
// unknown name. The last call has no expectation of its own and only has to return.
TEST(EmptyRouter, AnswersEverythingNotFound) {
  ServerState state{ServerSettings{}};
  Router router;
  auto r = router.handle_request(state, Request{RequestId(1), "initialize", json::object()});
  EXPECT_EQ(r.error->code, -32601);
  EXPECT_FALSE(r.error->data.has_value());
  router.handle_notification(state, Notification{"exit", nullptr});
}

// A provider counts by being present, not by its value: "completionProvider": false still
// registers completionItem/resolve. The rows for initialize and $/setTrace need no provider.
TEST(CoreMethods, CapabilityDependentRowsNeedTheirProvider) {
  Router plain, with_completion;
  register_core_methods(plain, json{{"textDocumentSync", 1}});
  register_core_methods(with_completion,
                        json{{"textDocumentSync", 1}, {"completionProvider", false}});
  EXPECT_TRUE(plain.requests.find("initialize"));
  EXPECT_TRUE(plain.notifications.find("$/setTrace"));
  EXPECT_FALSE(plain.requests.find("completionItem/resolve"));
  EXPECT_FALSE(plain.requests.find("textDocument/hover"));
  EXPECT_TRUE(with_completion.requests.find("completionItem/resolve"));
}

} // namespace
