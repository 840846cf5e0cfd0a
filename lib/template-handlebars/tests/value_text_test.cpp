/*
 * Checks how JSON values become text, which values count as true in a condition, and how text is
 * escaped for HTML. The functions are called directly, without a template or an environment.
 */
#include "template_handlebars/value_text.h"

#include <gtest/gtest.h>

namespace template_handlebars {
namespace {

TEST(ValueText, PrintsValuesAsScriptsDo) {
  struct Case {
    const char *json;
    const char *text;
  };
  // Numbers follow JavaScript: plain digits below 1e21 and down to 0.000001, an exponent beyond
  // that. The largest unsigned 64-bit integer must keep all its digits, which a double could not
  // hold. Arrays join their items with commas and null adds nothing, so `[1, [2, null], "x"]`
  // gives "1,2,,x".
  const Case cases[] = {
      {R"("plain")", "plain"},
      {"null", ""},
      {"true", "true"},
      {"false", "false"},
      {"0", "0"},
      {"-12", "-12"},
      {"18446744073709551615", "18446744073709551615"},
      {"2.0", "2"},
      {"1.5", "1.5"},
      {"-0.0", "0"},
      {"0.1", "0.1"},
      {"123456789.125", "123456789.125"},
      {"1e21", "1e+21"},
      {"1.5e21", "1.5e+21"},
      {"1e20", "100000000000000000000"},
      {"0.000001", "0.000001"},
      {"1e-7", "1e-7"},
      {"2.5e-8", "2.5e-8"},
      {"[]", ""},
      {"[1, [2, null], \"x\"]", "1,2,,x"},
      {"[{}]", "[object Object]"},
      {"{}", "[object Object]"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(value_text(Json::parse(c.json)), c.text) << c.json;
}

TEST(ValueText, TruthinessOfIf) {
  struct Case {
    const char *json;
    bool truthy;
  };
  const Case cases[] = {
      {"null", false}, {"false", false}, {"0", false},         {"0.0", false}, {R"("")", false},
      {"[]", false},   {"true", true},   {"-1", true},         {"0.5", true},  {R"("0")", true},
      {"[0]", true},   {"{}", true},     {R"({"a":0})", true},
  };
  for (const Case &c : cases) {
    Json value = Json::parse(c.json);
    EXPECT_EQ(is_truthy(&value), c.truthy) << c.json;
  }
  // A null pointer counts as false too.
  EXPECT_FALSE(is_truthy(nullptr));
}

TEST(ValueText, EscapesTheSevenCharacters) {
  std::string out;
  append_html_escaped(out, "a&b<c>d\"e'f`g=h");
  EXPECT_EQ(out, "a&amp;b&lt;c&gt;d&quot;e&#x27;f&#x60;g&#x3D;h");
  // The function appends, so the first result has to be cleared.
  out.clear();
  append_html_escaped(out, "nothing to do: é / \\ ; {}");
  EXPECT_EQ(out, "nothing to do: é / \\ ; {}");
}

} // namespace
} // namespace template_handlebars
