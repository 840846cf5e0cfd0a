// Messages become the JSON peers expect, and received JSON becomes the right message.
#include "corvane/jsonrpc/message_serializer.h"

#include <gtest/gtest.h>

#include "corvane/threading/task_exceptions.h"
#include "test_protocol.h"

namespace corvane::jsonrpc::testing {
namespace {

using nlohmann::ordered_json;

// Gives each test a codec whose method table knows two requests and one notification.
class Codec : public ::testing::Test {
protected:
  // The table is filled after the codec has been built, so the codec must look methods up in this
  // very table and not in a copy.
  Codec() {
    for (auto type : {MessageType<TEchoRequest>(), MessageType<TTextRequest>(),
                      MessageType<TPingNotification>()})
      methods.Set(type->Method(), type);
  }
  std::unique_ptr<TJsonRpcMessage> Read(std::string_view text) {
    ordered_json json = ordered_json::parse(text);
    // The codec gets a pointer to a local value, so the returned message must not refer into the
    // JSON.
    return codec.Read(&json);
  }
  // Declared before codec because members are initialized in this order and the codec is built
  // from the table.
  TMethodTable methods;
  TJsonRpcMessageSerializer codec{methods};
};

// Covers the difference between absent and null: an empty Params, Result or Data is left out,
// while an unset Error, or an unset Id of a response, is written as null.
TEST_F(Codec, WritesIdsAsStringsLeavesEmptyValuesOutAndAnUnsetErrorNull) {
  TRequestMessage request;
  request.Id = "1";
  request.Method = "test/echo";
  request.Params = Value::From(TNumber{5});
  TNotificationMessage bare;
  bare.Method = "exit";
  TNotificationMessage empty_params;
  empty_params.Method = "initialized";
  // A TVoid value is not an empty Value: it is written as {}, whereas the notification above has
  // no params member.
  empty_params.Params = Value::From(TVoid{});
  TResponseMessage answer;
  answer.Id = "3";
  answer.Result = Value::From(TNumber{2});
  TResponseMessage anonymous;
  struct {
    const TJsonRpcMessage &message;
    ordered_json expected;
  } cases[] = {
      {request, {{"jsonrpc", "2.0"}, {"id", "1"}, {"method", "test/echo"}, {"params", {{"n", 5}}}}},
      {bare, {{"jsonrpc", "2.0"}, {"method", "exit"}}},
      {empty_params,
       {{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", ordered_json::object()}}},
      {answer, {{"jsonrpc", "2.0"}, {"id", "3"}, {"result", {{"n", 2}}}, {"error", nullptr}}},
      {anonymous, {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", nullptr}}},
      {CreateErrorResponse("7", -32601, "gone"),
       {{"jsonrpc", "2.0"}, {"id", "7"}, {"error", {{"code", -32601}, {"message", "gone"}}}}},
  };
  // Parsing the output first makes whitespace irrelevant. Objects of ordered_json compare their
  // members in sequence, so the expected order counts as well.
  for (const auto &c : cases)
    EXPECT_EQ(ordered_json::parse(codec.Write(c.message)), c.expected) << c.expected.dump();
}

TEST_F(Codec, TellsNotificationsRequestsAndResponsesApart) {
  // The upper-case name still finds the type registered as "test/ping"; without that match Params
  // would be empty and the check for 4 would fail.
  auto notification = Read(R"({"jsonrpc":"2.0","method":"TEST/PING","params":{"n":4}})");
  auto *n = dynamic_cast<TNotificationMessage *>(notification.get());
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Params.As<TNumber>().N, 4);

  auto request = Read(R"({"jsonrpc":"2.0","id":5,"method":"test/echo","params":{"n":6}})");
  auto *r = dynamic_cast<TRequestMessage *>(request.get());
  ASSERT_NE(r, nullptr);
  // The number 5 arrives as the text "5", the form in which ids are kept.
  EXPECT_EQ(r->Id, "5");
  EXPECT_EQ(r->Params.As<TNumber>().N, 6);

  // An unregistered method must still come back as a request, so that its id is there to answer.
  // Its params are left unread because no type is known for them.
  auto unknown = Read(R"({"jsonrpc":"2.0","id":"x","method":"test/unknown","params":{"n":6}})");
  ASSERT_NE(dynamic_cast<TRequestMessage *>(unknown.get()), nullptr);
  EXPECT_TRUE(dynamic_cast<TRequestMessage *>(unknown.get())->Params.IsEmpty());
}

// Responses name no method, so the result type comes from the entries recorded first. Each id is
// used by one response below, since reading it removes its entry.
TEST_F(Codec, ReadsResponsesByTheMethodTheirRequestWasSentWith) {
  codec.AddSentRequest("1", "test/echo");
  codec.AddSentRequest("2", "test/echo");
  codec.AddSentRequest("3", "test/echo");
  codec.AddSentRequest("4", "test/text");

  // A numeric id finds the request sent with its text.
  auto numeric = Read(R"({"jsonrpc":"2.0","id":1,"result":{"n":9}})");
  auto &a = dynamic_cast<TResponseMessage &>(*numeric);
  EXPECT_EQ(a.Id, "1");
  EXPECT_EQ(a.Result.As<TNumber>().N, 9);
  EXPECT_EQ(a.Error, nullptr);

  // A response with neither member is accepted and leaves both fields unset; it is not treated as
  // an error.
  auto neither = Read(R"({"jsonrpc":"2.0","id":"2"})");
  auto &b = dynamic_cast<TResponseMessage &>(*neither);
  EXPECT_TRUE(b.Result.IsEmpty());
  EXPECT_EQ(b.Error, nullptr);

  // The data is read with the error data type of test/echo, the method recorded for "3".
  auto failed =
      Read(R"({"jsonrpc":"2.0","id":"3","error":{"code":-32001,"message":"no","data":{"n":8}}})");
  auto &c = dynamic_cast<TResponseMessage &>(*failed);
  ASSERT_NE(c.Error, nullptr);
  EXPECT_EQ(c.Error->Code, -32001);
  EXPECT_EQ(c.Error->Message, "no");
  EXPECT_EQ(c.Error->Data.As<TNumber>().N, 8);

  // The result of test/text is a bare JSON string, which shows that results need not be objects.
  auto text = Read(R"({"jsonrpc":"2.0","id":"4","result":"done"})");
  EXPECT_EQ(dynamic_cast<TResponseMessage &>(*text).Result.As<std::string>(), "done");

  // Without a usable id nothing is looked up.
  auto anonymous =
      Read(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})");
  auto &d = dynamic_cast<TResponseMessage &>(*anonymous);
  EXPECT_FALSE(d.Id.has_value());
  ASSERT_NE(d.Error, nullptr);
  EXPECT_EQ(d.Error->Code, -32700);
}

// Covers three ways to have no matching request: an id that was not sent, one already answered,
// and one recorded with a method that is not a request.
TEST_F(Codec, AResponseToNoSentRequestIsAnError) {
  codec.AddSentRequest("1", "test/echo");
  // This read removes the entry for "1". The second case below sends the number 1, which becomes
  // the same text and so finds nothing.
  Read(R"({"jsonrpc":"2.0","id":"1","result":{"n":1}})");
  struct {
    const char *text;
    const char *expected;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":"9","result":{}})", "No method for the request Id \"9\"."},
      {R"({"jsonrpc":"2.0","id":1,"result":{"n":1}})",
       "No method for the request Id \"1\"."}, // read once already
  };
  for (const auto &c : cases) {
    try {
      Read(c.text);
      // Reached only if Read did not throw; without it a response that is wrongly accepted would
      // go unnoticed.
      ADD_FAILURE() << c.text;
    } catch (const EJsonRpcException &e) {
      EXPECT_EQ(e.Message(), c.expected);
    }
  }
  codec.AddSentRequest("5", "test/ping"); // a notification has no response
  // The id is found this time, but test/ping is not a request type, so the same exception is
  // raised.
  EXPECT_THROW(Read(R"({"id":"5","result":{}})"), EJsonRpcException);
  EXPECT_THROW(codec.Read(nullptr), EArgumentNilException);
}

// rethrow_exception does not return, and an exception of another type leaves the try block and
// fails the test, so no failure call is needed after it.
TEST(ResponseErrors, BecomeTheExceptionsCallersCatch) {
  try {
    // The peer's text "Request canceled" is replaced by the fixed message checked below.
    std::rethrow_exception(ResponseErrorToException(TResponseError(-32800, "Request canceled")));
  } catch (const threading::EOperationCanceled &e) {
    EXPECT_EQ(e.Message(), "Operation Canceled");
  }
  try {
    std::rethrow_exception(
        ResponseErrorToException(TResponseError(-32601, "gone", Value::From(TNumber{3}))));
  } catch (const EJsonRpcResponseError &e) {
    EXPECT_EQ(e.ErrorCode(), -32601);
    EXPECT_EQ(e.Message(), "gone");
    EXPECT_EQ(e.Data().As<TNumber>().N, 3);
  }
}

// Lookup ignores case for ASCII letters and compares other bytes exactly.
TEST(MethodMap, FoldsAsciiLettersOnly) {
  TMethodMap<int> map;
  map.Set("textDocument/didOpen", 1);
  // The é is the two bytes C3 A9 and É is C3 89. "CAF" with the first pair matches because only
  // its ASCII letters differ in case; with the second pair the last byte differs.
  map.Set("caf\xC3\xA9", 2); // "café"
  struct {
    const char *name;
    const int *expected;
  } cases[] = {
      {"TEXTDOCUMENT/DIDOPEN", map.Find("textDocument/didOpen")},
      {"textdocument/didopen", map.Find("textDocument/didOpen")},
      {"CAF\xC3\xA9", map.Find("caf\xC3\xA9")},
      {"CAF\xC3\x89", nullptr}, // "CAFÉ": É is not ASCII
      {"textDocument/didOpen ", nullptr},
  };
  // Find returns a pointer to the stored value, so equal pointers mean that both spellings reach
  // the same entry. The entries are set before the expected pointers are taken.
  for (const auto &c : cases)
    EXPECT_EQ(map.Find(c.name), c.expected) << c.name;
}

} // namespace
} // namespace corvane::jsonrpc::testing
