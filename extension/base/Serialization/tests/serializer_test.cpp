// Records become the JSON the server expects, and come back from it.
#include "corvane/json/serializer.h"

#include <gtest/gtest.h>

#include "fixture_records.h"

namespace fixture {
namespace {

// Returns the full text including any inner exception, or an empty string if nothing was raised.
// Exceptions of other families pass through and fail the test.
std::string Raised(const std::function<void()> &call) {
  try {
    call();
  } catch (const corvane::Exception &e) {
    return e.ToString();
  }
  return "";
}

TEST(JsonSerializer, WritesEveryMemberKind) {
  TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
  TEverything e;
  e.Uri = "file:///a/b";
  e.Kind = TKind::kThree;
  e.Flag = true;
  e.Nested = {{1, 2}, {3}};
  e.Env = {{"A", "1"}, {"B", "2"}};
  e.Big = int64_t{1} << 40;
  e.Unsigned = 4000000000u;
  e.Skipped = "never";
  e.Pos = {3, 7};
  // The exact text also fixes the member order. Params is missing because it is empty and not
  // required, while the empty Data appears as null; Skipped does not appear at all. Big is 2 to
  // the power of 40, and Unsigned shows that a value above the signed 32-bit range stays positive.
  EXPECT_EQ(
      s.Serialize(e),
      R"({"uri":"file:\/\/\/a\/b","kind":2,"flag":true,"count":null,"data":null,"empty":[],"nil":null,)"
      R"("void":{},"nested":[[1,2],[3]],"env":{"A":"1","B":"2"},"big":1099511627776,)"
      R"("unsigned":4000000000,"pos":{"line":3,"character":7}})");
  e.Params = Value::From(TPosition{1, 2});
  e.Count = 5;
  std::string text = s.Serialize(e);
  // Once it holds a position, Params appears in its declared place between Count and Data.
  EXPECT_NE(text.find(R"("count":5,"params":{"line":1,"character":2},"data":null)"),
            std::string::npos)
      << text;
}

TEST(JsonSerializer, NamingModesChangeTheFirstLetterOnly) {
  EXPECT_EQ(TJsonSerializer(TJsonNamingMode::AsDeclared).Serialize(TPosition{1, 2}),
            R"({"Line":1,"character":2})");
  EXPECT_EQ(TJsonSerializer(TJsonNamingMode::UpperFirstLetter).Serialize(TNode{"x"}),
            R"({"Name":"x"})");
  // Only the U changes; the rest of the capital run stays.
  EXPECT_EQ(ApplyNamingMode("URIValue", TJsonNamingMode::LowerFirstLetter), "uRIValue");
  // The first letter takes two bytes, C3 89, and becomes C3 A9, so the change has to work on whole
  // characters.
  EXPECT_EQ(ApplyNamingMode("\xC3\x89t\xC3\xA9", TJsonNamingMode::LowerFirstLetter),
            "\xC3\xA9t\xC3\xA9"); // Été
  EXPECT_EQ(TJsonSerializer(TJsonNamingMode::LowerFirstLetter).Serialize(TVoid{}), "{}");
}

TEST(JsonSerializer, ReadsWhatTheServerSends) {
  TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
  // "Uri" differs in case from the member "uri" and is ignored like "unknown"; otherwise it would
  // replace "u". The object for "void" may hold any member.
  auto e = s.Deserialize<TEverything>(ParseJson(
      R"({"uri":"u","kind":1,"flag":true,"count":4,"Uri":"case differs","unknown":[1],"nested":[[5],[6,7]],)"
      R"("pos":{"line":9},"big":-3,"void":{"x":1}})"));
  EXPECT_EQ(e.Uri, "u");
  EXPECT_EQ(e.Kind, TKind::kTwo);
  EXPECT_TRUE(e.Flag);
  EXPECT_EQ(e.Count, 4);
  EXPECT_EQ(e.Nested, (std::vector<std::vector<int32_t>>{{5}, {6, 7}}));
  EXPECT_EQ(e.Pos.Line, 9);
  // The JSON gives only "line", so the other field of the position has its default.
  EXPECT_EQ(e.Pos.fCharIndex, 0);
  EXPECT_EQ(e.Big, -3);

  // Null: no value for an optional, empty for an array, the default elsewhere.
  auto n = s.Deserialize<TEverything>(
      ParseJson(R"({"count":null,"nested":null,"uri":null,"kind":null,"pos":null})"));
  EXPECT_FALSE(n.Count.has_value());
  EXPECT_TRUE(n.Nested.empty());
  EXPECT_EQ(n.Uri, "");
  EXPECT_EQ(n.Kind, TKind::kOne);

  // Uses the enumeration converter and the shared name: the text goes to First, and Second stays
  // empty.
  auto named = s.Deserialize<TNamed>(ParseJson(R"({"kind":"kThree","same":"first wins"})"));
  EXPECT_EQ(named.Kind, TKind::kThree);
  EXPECT_EQ(named.First, "first wins");
  EXPECT_EQ(named.Second, "");
}

// Each case pairs a bad input with the whole message, so the path to the fault is checked as well
// as the reason.
TEST(JsonSerializer, RefusesWhatItCannotRead) {
  TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
  struct {
    const char *json;
    const char *expected;
  } cases[] = {
      {R"({"kind":3})",
       "Deserialize error.\r\nmember \"kind\": 3 is not a value of fixture::TKind"},
      {R"({"kind":-1})",
       "Deserialize error.\r\nmember \"kind\": -1 is not a value of fixture::TKind"},
      {R"({"count":"4"})",
       "Deserialize error.\r\nmember \"count\": a JSON string cannot be read as Integer"},
      {R"({"count":4.5})",
       "Deserialize error.\r\nmember \"count\": a JSON number cannot be read as Integer"},
      {R"({"count":3000000000})",
       "Deserialize error.\r\nmember \"count\": 3000000000 is out of the range of Integer"},
      {R"({"flag":1})",
       "Deserialize error.\r\nmember \"flag\": a JSON number cannot be read as Boolean"},
      {R"({"nested":[[1],["x"]]})", "Deserialize error.\r\nmember \"nested\": [1]: [0]: a JSON "
                                    "string cannot be read as Integer"},
      {R"({"pos":{"line":true}})", "Deserialize error.\r\nmember \"pos\": member \"line\": a JSON "
                                   "boolean cannot be read as Integer"},
      {R"({"pos":[]})",
       "Deserialize error.\r\nmember \"pos\": a JSON array cannot be read as fixture::TPosition"},
  };
  // The serializer is shared by all cases; a failed read must not affect the next one.
  for (const auto &c : cases)
    EXPECT_EQ(Raised([&] { s.Deserialize<TEverything>(ParseJson(c.json)); }), c.expected) << c.json;
  EXPECT_EQ(Raised([&] { s.Deserialize<TNamed>(ParseJson(R"({"kind":"kFour"})")); }),
            "Deserialize error.\r\nmember \"kind\": \"kFour\" is not a value of fixture::TKind");
  // There is no "Deserialize error." in front, because the type is refused before any JSON is
  // read.
  EXPECT_EQ(Raised([&] { s.Deserialize(ParseJson("{}"), TypeOf<std::shared_ptr<TNode>>()); }),
            "Unsupported type kind: tkClass");
  // Only the first 20 characters are compared, 18 of text plus the line break, since the rest is
  // the JSON library's wording.
  EXPECT_EQ(Raised([] { ParseJson("{\"a\":"); }).substr(0, 20), "Deserialize error.\r\n");
  // The brackets are balanced, so the depth of 300 against the limit of 256 is the sole reason for
  // refusal.
  EXPECT_EQ(Raised([] { ParseJson(std::string(300, '[') + std::string(300, ']')); }),
            "Deserialize error.\r\nJSON nested deeper than 256");
}

TEST(JsonSerializer, ConvertersRefuseTheDirectionTheyLack) {
  TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
  TJsonWriter w;
  // This converter only reads and the next one only writes, so the opposite call reaches the base
  // method.
  EXPECT_THROW(TEnumStringConverter().WriteJson(w, Value::From(TKind::kOne)), EAbstractError);
  EXPECT_THROW(TMapConverter().ReadJson(ParseJson("{}"), TypeOf<std::vector<TNameValue>>()),
               EAbstractError);
  // A string is a valid member value but has no contract, so it cannot be the outermost value.
  EXPECT_EQ(Raised([&] { s.Serialize(Value::From(std::string("x"))); }),
            "Cannot resolve JSON contract for the type.");
  std::vector<Value> values{Value::From(1)};
  // The element type alone causes the refusal; what the vector holds is not looked at.
  EXPECT_EQ(Raised([&] { s.WriteValue(w, TypeOf<std::vector<Value>>(), &values); }),
            "TValue is not allowed in WriteValue.");
}

TEST(JsonSerializer, RoundTripKeepsEveryValue) {
  TJsonSerializer s(TJsonNamingMode::LowerFirstLetter);
  TEverything e;
  // The line break has to survive escaping by the writer and unescaping by the parser.
  e.Uri = "x\r\ny";
  e.Kind = TKind::kTwo;
  e.Count = -7;
  e.Nested = {{}, {1}};
  e.Big = -(int64_t{1} << 50);
  e.Unsigned = 4000000000u;
  e.Pos = {1, 2};
  auto sent = ParseJson(s.Serialize(e));
  // Left in, this member would reach the converter's missing read method and raise.
  sent.erase("env"); // the map converter only writes
  // The null "data" and "nil" members stay in the JSON and are accepted, because null leaves such
  // fields unchanged.
  auto back = s.Deserialize<TEverything>(sent);
  EXPECT_EQ(back.Uri, e.Uri);
  EXPECT_EQ(back.Kind, e.Kind);
  EXPECT_EQ(back.Count, e.Count);
  EXPECT_EQ(back.Nested, e.Nested);
  // The value, minus 2 to the power of 50, would be lost if either direction narrowed it to 32
  // bits.
  EXPECT_EQ(back.Big, e.Big);
  EXPECT_EQ(back.Unsigned, e.Unsigned);
  EXPECT_EQ(back.Pos.fCharIndex, 2);
}

} // namespace
} // namespace fixture
