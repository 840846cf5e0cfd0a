// The writer's text, escaping and order checks.
#include "corvane/json/writer.h"

#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane::json::serialization {
namespace {

using S = TJsonWriter::TState;
using A = TJsonWriter::TWriteAction;

// Drives TJsonWriter through its public calls and compares the text it builds, the state it
// reports and the message of the exception it throws with fixed expectations. The writer is a
// state machine: a call is accepted or refused by the state the calls before it left behind. Tests
// of whole texts cover escaping, nesting and commas, while a table test tries each listed state
// against each listed action. Writers are never shared between cases, so an earlier call cannot
// affect a later check.
TEST(JsonWriter, EscapesAsTheServerReadsIt) {
  struct {
    std::string text;
    // Holds the quoted string only; the array brackets are added at the comparison.
    const char *expected;
  } cases[] = {
      {"\r\n\t/\x01", R"("\r\n\t\/\u0001")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\b\f\x1f", R"("\b\f\u001F")"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""}, // UTF-8 kept as is
      {"bad \xE9 byte", "\"bad \xEF\xBF\xBD byte\""},                       // never raw
      // A lone surrogate in the 3-byte form a lax UTF-16 conversion makes: U+FFFD per byte.
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"", R"("")"},
  };
  for (const auto &c : cases) {
    // The string goes into an array because a fresh writer, in Initial, refuses a bare value.
    TJsonWriter w;
    w.WriteStartArray();
    w.WriteString(c.text);
    w.WriteEndArray();
    EXPECT_EQ(w.ToString(), std::string("[") + c.expected + "]");
    // The server's reader takes every text the writer makes.
    EXPECT_TRUE(nlohmann::json::accept(w.ToString())) << c.expected;
  }
}

TEST(JsonWriter, WritesNestedValuesWithoutWhitespace) {
  TJsonWriter w;
  w.WriteStartObject();
  w.WritePropertyName("a");
  w.WriteStartArray();
  w.WriteStartArray();
  w.WriteInteger(1);
  w.WriteInteger(2);
  w.WriteEndArray();
  w.WriteStartArray();
  // 2^40 is 1099511627776, too large for 32 bits, so a narrowing on the way to the text would
  // show.
  w.WriteInt64(int64_t{1} << 40);
  w.WriteEndArray();
  w.WriteEndArray();
  w.WritePropertyName("b");
  w.WriteBoolean(true);
  w.WritePropertyName("c");
  w.WriteNull();
  w.WritePropertyName("d");
  // 0.5 is exact in binary, so the expected text does not depend on rounding.
  w.WriteDouble(0.5);
  w.WriteEndObject();
  EXPECT_EQ(w.ToString(), R"({"a":[[1,2],[1099511627776]],"b":true,"c":null,"d":0.5})");
  EXPECT_EQ(w.State(), S::Finished);
}

// Every pair the order table does not accept is refused with its exact text.
TEST(JsonWriter, RefusesEveryActionOutOfOrder) {
  // Each state is paired with the calls that lead a fresh writer to it, run in order. Initial
  // needs none.
  const std::pair<S, std::vector<std::function<void(TJsonWriter &)>>> states[] = {
      {S::Initial, {}},
      {S::ObjectStart, {[](TJsonWriter &w) { w.WriteStartObject(); }}},
      {S::PropertyName,
       {[](TJsonWriter &w) { w.WriteStartObject(); },
        [](TJsonWriter &w) { w.WritePropertyName("x"); }}},
      {S::PropertyValue,
       {[](TJsonWriter &w) { w.WriteStartObject(); },
        [](TJsonWriter &w) { w.WritePropertyName("x"); }, [](TJsonWriter &w) { w.WriteNull(); }}},
      {S::ArrayStart, {[](TJsonWriter &w) { w.WriteStartArray(); }}},
      {S::ArrayElement,
       {[](TJsonWriter &w) { w.WriteStartArray(); }, [](TJsonWriter &w) { w.WriteNull(); }}},
      {S::Finished,
       {[](TJsonWriter &w) { w.WriteStartArray(); }, [](TJsonWriter &w) { w.WriteEndArray(); }}},
  };
  // WriteString stands for WriteValue here; the other value writers are not tried in this table.
  const std::pair<A, std::function<void(TJsonWriter &)>> actions[] = {
      {A::WriteStartObject, [](TJsonWriter &w) { w.WriteStartObject(); }},
      {A::WriteEndObject, [](TJsonWriter &w) { w.WriteEndObject(); }},
      {A::WriteStartArray, [](TJsonWriter &w) { w.WriteStartArray(); }},
      {A::WriteEndArray, [](TJsonWriter &w) { w.WriteEndArray(); }},
      {A::WritePropertyName, [](TJsonWriter &w) { w.WritePropertyName("y"); }},
      {A::WriteValue, [](TJsonWriter &w) { w.WriteString("v"); }},
  };
  // PropertyValue means a member is complete, so only another name or the object's end may follow.
  // Finished has no entry, so all six actions are refused there.
  const std::set<std::pair<S, A>> accepted = {
      {S::Initial, A::WriteStartObject},      {S::PropertyName, A::WriteStartObject},
      {S::ArrayStart, A::WriteStartObject},   {S::ArrayElement, A::WriteStartObject},
      {S::ObjectStart, A::WriteEndObject},    {S::PropertyValue, A::WriteEndObject},
      {S::Initial, A::WriteStartArray},       {S::PropertyName, A::WriteStartArray},
      {S::ArrayStart, A::WriteStartArray},    {S::ArrayElement, A::WriteStartArray},
      {S::ArrayStart, A::WriteEndArray},      {S::ArrayElement, A::WriteEndArray},
      {S::ObjectStart, A::WritePropertyName}, {S::PropertyValue, A::WritePropertyName},
      {S::PropertyName, A::WriteValue},       {S::ArrayStart, A::WriteValue},
      {S::ArrayElement, A::WriteValue},
  };
  int refused = 0;
  for (const auto &[state, steps] : states) {
    for (const auto &[action, call] : actions) {
      TJsonWriter w;
      for (const auto &step : steps)
        step(w);
      // A fatal check: in a wrong state, the comparisons below would test a different pair.
      ASSERT_EQ(w.State(), state);
      if (accepted.count({state, action})) {
        EXPECT_NO_THROW(call(w)) << TJsonWriter::StateName(state) << " "
                                 << TJsonWriter::ActionName(action);
        continue;
      }
      // Counted before the call, so the total depends on the tables and not on what the writer
      // does.
      ++refused;
      try {
        call(w);
        ADD_FAILURE() << "accepted " << TJsonWriter::ActionName(action) << " in "
                      << TJsonWriter::StateName(state);
      } catch (const EJsonWriterException &e) {
        EXPECT_EQ(e.Message(),
                  "Unexpected write action: " + std::string(TJsonWriter::ActionName(action)) +
                      ". Current state: " + std::string(TJsonWriter::StateName(state)));
      }
    }
  }
  // 7 states times 6 actions give 42 pairs; less the 17 accepted, 25 remain. A duplicated or
  // dropped accepted pair changes the count and fails here.
  EXPECT_EQ(refused, 7 * 6 - 17);
}

// The second object needs a comma before it, as does "b" after the value 1, but the object after
// the name "b" must get none.
TEST(JsonWriter, CommasComeBeforeWhatFollows) {
  TJsonWriter w;
  w.WriteStartArray();
  w.WriteStartObject();
  w.WriteEndObject();
  w.WriteStartObject();
  w.WritePropertyName("a");
  w.WriteInteger(1);
  w.WritePropertyName("b");
  w.WriteStartObject();
  w.WriteEndObject();
  w.WriteEndObject();
  w.WriteEndArray();
  EXPECT_EQ(w.ToString(), R"([{},{"a":1,"b":{}}])");
}

} // namespace
} // namespace corvane::json::serialization
