// Messages out of JSON, back into JSON, and their diagnostic forms.
#include "lsp_transport/message.h"

#include <gtest/gtest.h>

using namespace lsp_transport;

namespace {

// One message of each kind. The notification has no params and reads as null, and the string id
// must compare equal to one built directly.
TEST(Message, KindsByTheirMembers) {
  auto req =
      parse_message(json::parse(R"({"jsonrpc":"2.0","id":"a7","method":"x/y","params":[1]})"));
  ASSERT_TRUE(req.has_value());
  auto &r = std::get<Request>(*req);
  EXPECT_EQ(r.id, RequestId("a7"));
  EXPECT_EQ(r.params, json::parse("[1]"));

  auto note = parse_message(json::parse(R"({"jsonrpc":"2.0","method":"exit"})"));
  ASSERT_TRUE(note.has_value());
  EXPECT_TRUE(std::get<Notification>(*note).params.is_null());

  auto resp =
      parse_message(json::parse(R"({"jsonrpc":"2.0","id":3,"error":{"code":-1,"message":"no"}})"));
  ASSERT_TRUE(resp.has_value());
  EXPECT_EQ(std::get<Response>(*resp).error->code, -1);
}

// Each text breaks one rule of `parse_message`. A null id is a fault here because "method" makes
// the message a request; a response may have one. The last error object lacks its code.
TEST(Message, FaultsAreNamed) {
  struct Case {
    const char *json;
    const char *error;
  } cases[] = {
      {"[1]", "message is not a JSON object"},
      {R"({"method":5})", "\"method\" is not a string"},
      {R"({"id":1.5,"method":"m"})", "\"id\" is neither an integer nor a string"},
      {R"({"id":null,"method":"m"})", "\"id\" is neither an integer nor a string"},
      {R"({"jsonrpc":"2.0"})", "message has neither \"method\" nor \"id\""},
      {R"({"id":1,"error":{"message":"x"}})", "\"error\" is not a JSON-RPC error object"},
  };
  for (const auto &c : cases) {
    auto m = parse_message(json::parse(c.json));
    ASSERT_FALSE(m.has_value()) << c.json;
    EXPECT_EQ(m.error(), c.error);
  }
}

TEST(Message, WrittenWithVersionFirstAndIdsAsTheyCame) {
  // Compares the written text, not JSON values, so the order of the members is tested too.
  EXPECT_EQ(to_json(Response::failure(RequestId(7), -32601, "Method not found: x")).dump(),
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32601,"message":"Method not found: x"}})");
  // A null result is still written, as a response needs one of the two members.
  EXPECT_EQ(to_json(Response::ok(RequestId("s"), nullptr)).dump(),
            R"({"jsonrpc":"2.0","id":"s","result":null})");
  // Only null params are left out; an empty object stays.
  EXPECT_EQ(to_json(Request{RequestId(0), "client/registerCapability", json::object()}).dump(),
            R"({"jsonrpc":"2.0","id":0,"method":"client/registerCapability","params":{}})");
}

TEST(Message, DiagnosticForms) {
  EXPECT_EQ(describe(Request{RequestId(1), "shutdown", nullptr}),
            R"(Request { id: 1, method: "shutdown", params: null })");
  EXPECT_EQ(describe(Notification{"exit", nullptr}),
            R"(Notification { method: "exit", params: null })");
  // The dumped string has 1002 bytes with its quotes and is cut to 200 plus "...", which makes 241
  // with the text around it.
  std::string long_params = describe(Notification{"m", std::string(1000, 'a')});
  EXPECT_LT(long_params.size(), 300u);
}

} // namespace
