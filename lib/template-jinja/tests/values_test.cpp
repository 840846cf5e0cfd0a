// Undefined values in both modes, none versus absent, map order, printing and escaping.
#include <gtest/gtest.h>

#include "render_helpers.h"
#include "template_jinja/escape.h"

namespace template_jinja {
namespace {

using testing::Case;
using testing::render_text;

// Null in the data is a defined value that is none; an absent key is undefined. So default()
// leaves d.nil as None and replaces only the undefined name, unless its second argument is true,
// which makes it replace the empty string as well. Reading one absent key of an existing map is no
// error in either mode.
TEST(Undefined, BothModesPrintIterateAndTestAsEmpty) {
  const std::vector<Case> cases = {
      {"[{{ missing }}]", "{}", "[]"},
      {"{% for x in missing %}x{% endfor %}.", "{}", "."},
      {"{{ 'y' if missing else 'n' }}", "{}", "n"},
      {"{{ missing is defined }} {{ missing is undefined }}", "{}", "False True"},
      {"{{ d.absent is defined }} {{ d.nil is defined }} {{ d.nil is none }}",
       R"({"d": {"nil": null}})", "False True True"},
      {"[{{ d.absent }}]", R"({"d": {}})", "[]"},
      {"{{ missing|default('dflt') }} {{ d.nil|default('dflt') }} {{ ''|default('e', true) }}",
       R"({"d": {"nil": null}})", "dflt None e"},
      {"{{ missing|length }}", "{}", "0"},
      {"{% if item.children is defined and item.children %}y{% else %}n{% endif %}",
       R"({"item": {}})", "n"},
  };
  // Both modes share one expected text per row, so a row belongs here only if the mode makes no
  // difference to it.
  for (const Settings &s : {testing::lenient(), testing::chainable()})
    for (const Case &c : cases)
      EXPECT_EQ(render_text(c.text, c.data, s), c.expected) << c.text;
}

// The modes part at the second step: looking up a member of a value that is already undefined.
// Chainable yields undefined again, while the default mode fails the render.
TEST(Undefined, MembersOfUndefinedDependOnTheMode) {
  const std::vector<Case> cases = {
      {"[{{ missing.a.b }}]", "{}", "[]"},
      {"[{{ missing['a'] }}]", "{}", "[]"},
      {"{{ d.x.y is defined }}", R"({"d": {}})", "False"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(render_text(c.text, c.data, testing::chainable()), c.expected) << c.text;
    // Only the prefix is compared in this loop; the two checks after it pin the full wording.
    EXPECT_TRUE(render_text(c.text, c.data, testing::lenient()).starts_with("error: ")) << c.text;
  }
  EXPECT_EQ(render_text("{{ missing.a }}", "{}", testing::lenient()),
            "error: template 't.txt', line 1: 'missing' is undefined");
  // The message names the part that was undefined, not the member asked of it: d.x is merely
  // absent, and it is the lookup of y on it that fails.
  EXPECT_EQ(render_text("{{ d.x.y }}", R"({"d": {}})", testing::lenient()),
            "error: template 't.txt', line 1: 'd.x' is undefined");
}

// The third argument of render replaces the environment's mode for that call alone; the same
// stored template fails without it and succeeds with it.
TEST(Undefined, OverrideModePerRender) {
  Environment env;
  ASSERT_TRUE(env.add_template("t", "[{{ a.b }}]"));
  std::string out;
  EXPECT_FALSE(env.get_template("t")->render(Value::map({}), out));
  // Render writes into a string the caller owns, so it is emptied here to keep anything written
  // before the failure out of the second comparison.
  out.clear();
  EXPECT_TRUE(env.get_template("t")->render(Value::map({}), out, UndefinedMode::Chainable));
  EXPECT_EQ(out, "[]");
}

// Keys sort by byte value, so "B" comes before "a". The four pairs collapse to three entries
// because "a" occurs twice.
TEST(Values, MapsIterateInKeyOrder) {
  const Value m = Value::map({{"c", Value(1)}, {"a", Value(2)}, {"B", Value(3)}, {"a", Value(4)}});
  // An ASSERT, since the lines below index into the entries.
  ASSERT_EQ(m.as_map().size(), 3u);
  EXPECT_EQ(m.as_map().entries()[0].first, "B");
  EXPECT_EQ(m.as_map().entries()[1].first, "a");
  EXPECT_EQ(m.get("a")->as_int(), 4); // the later of two equal keys wins
  EXPECT_EQ(m.get("zz"), nullptr);
  // ordered_json keeps the source order c, a, b, so the sorted output shows that the order comes
  // from the map value and not from the JSON parser.
  EXPECT_EQ(render_text("{{ m }} {% for k, v in m|items %}{{ k }}{% endfor %}",
                        R"({"m": {"c": 1, "a": [], "b": null}})"),
            "{'a': [], 'b': None, 'c': 1} abc");
}

// Floats print in the shortest form that reads back the same and keep a ".0", so 3.0e0 stays
// distinct from the integer 3. Strings inside a list are quoted, with single quotes unless the
// text itself contains one.
TEST(Values, Printing) {
  const std::vector<Case> cases = {
      {"{{ n }} {{ t }} {{ f }} {{ i }} {{ x }}",
       R"({"n": null, "t": true, "f": false, "i": -12, "x": 0.5})", "None True False -12 0.5"},
      {"{{ 1e-5 }} {{ 123456789012345678.0 }} {{ 3.0e0 }}", "{}",
       "1e-05 1.2345678901234568e+17 3.0"},
      {"{{ ['it\\'s', \"x\"] }}", "{}", "[\"it's\", 'x']"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data), c.expected) << c.text;
}

// One template suffix (.jinja, .j2 or .jinja2) is looked through, and the extension before it
// decides. The last extension counts otherwise, so "a.html.txt" is off, and a bare "html" without
// a dot is no extension.
TEST(Escaping, ChosenByTemplateName) {
  const std::vector<std::pair<const char *, bool>> names = {
      {"layout.html", true},  {"blocks.html.jinja", true},
      {"a.htm", true},        {"feed.xml.j2", true},
      {"x.xml.jinja2", true}, {"toc.js", false},
      {"page.txt", false},    {"html", false},
      {"a.html.txt", false},
  };
  for (auto [name, on] : names)
    EXPECT_EQ(autoescape_by_name(name), on) << name;
}

// The name t.html turns escaping on. Escaping marks its result, so s|e|e escapes once. When "~" or
// join meets a marked operand, the plain ones are escaped one by one and the marked one is kept:
// '<b>'|safe ~ '<' gives "<b>&lt;". Macro results and "set" blocks come back marked, and upper
// keeps the mark.
TEST(Escaping, AutoescapeAndSafeStrings) {
  const char *data = R"({"s": "<a href='x'>&\"/</a>"})";
  const std::vector<Case> cases = {
      {"{{ s }}", data, "&lt;a href=&#x27;x&#x27;&gt;&amp;&quot;&#x2f;&lt;&#x2f;a&gt;"},
      {"{{ s|safe }}", data, "<a href='x'>&\"/</a>"},
      {"{{ s|e|e }}", data, "&lt;a href=&#x27;x&#x27;&gt;&amp;&quot;&#x2f;&lt;&#x2f;a&gt;"},
      {"{% macro m(x) %}<i>{{ x }}</i>{% endmacro %}{{ m('<') }}", "{}", "<i>&lt;</i>"},
      {"{{ '<b>'|safe ~ '<' }}", "{}", "<b>&lt;"},
      {"{{ '<' ~ '>' }}", "{}", "&lt;&gt;"},
      {"{% set t %}<p>{{ '<' }}</p>{% endset %}{{ t }}", "{}", "<p>&lt;</p>"},
      {"{{ ['<'] }}", "{}", "[&#x27;&lt;&#x27;]"},
      {"{{ ['a', '<br>'|safe]|join('<hr>') }}", "{}", "a&lt;hr&gt;<br>"},
      {"{{ 'a<'|upper }} {{ '<i>'|safe|upper }}", "{}", "A&lt; <I>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data, {}, "t.html"), c.expected) << c.text;
  // Without escaping the same texts pass through, and a host's safe value is just text.
  EXPECT_EQ(render_text("{{ s }}", data), "<a href='x'>&\"/</a>");
  // The explicit filter escapes even under the name t.txt, where automatic escaping is off.
  EXPECT_EQ(render_text("{{ s|e }}", data),
            "&lt;a href=&#x27;x&#x27;&gt;&amp;&quot;&#x2f;&lt;&#x2f;a&gt;");
}

// The host function escapes its own argument and returns marked text, so the engine does not
// escape the "<a>" tags or the argument a second time.
TEST(Escaping, HostFunctionsReturnSafeText) {
  Environment env;
  env.add_function("link", [](std::span<const Value> args) -> Result<Value> {
    // Must come before args[0] is read: link() passes an empty span.
    if (auto r = expect_arg_count(args, 1, 1); !r)
      return std::unexpected(r.error());
    std::string out = "<a>";
    html_escape(out, args[0].to_string());
    return Value::safe_string(out + "</a>");
  });
  // One failing call fails the whole render, even though the first call on the page succeeds.
  ASSERT_TRUE(env.add_template("p.html", "{{ link('<x>') }}|{{ link() }}"));
  auto out = env.render("p.html", Value());
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().display(), "template 'p.html', line 1: missing argument");
  ASSERT_TRUE(env.add_template("q.html", "{{ link('<x>') }}"));
  EXPECT_EQ(env.render("q.html", Value()).value(), "<a>&lt;x&gt;</a>");
}

TEST(Json, TojsonIsSafeInsideScripts) {
  const std::vector<Case> cases = {
      {"{{ s|tojson }}", R"({"s": "</script><!-- & 'x' \u2028\u2029 é"})",
       R"("\u003c/script\u003e\u003c!-- \u0026 \u0027x\u0027 \u2028\u2029 é")"},
      {"{{ d|tojson }}", R"({"d": {"b": [1, 2.5, null, true], "a": "q\"\\\n"}})",
       R"({"a": "q\"\\\n", "b": [1, 2.5, null, true]})"},
      {"{{ missing|tojson }}", "{}",
       "error: template 't.html', line 1: cannot serialize an undefined value to JSON"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data, {}, "t.html"), c.expected) << c.text;
}

// The number kind follows the JSON spelling: 3 is Int and 3.0 is Float. 18446744073709551615 is
// 2^64 - 1, too large for a signed 64-bit integer, and must arrive as Float instead of wrapping to
// a negative Int.
TEST(Json, FromJsonKeepsNoneAndNumberKinds) {
  const Value v = from_json(
      nlohmann::ordered_json::parse(R"({"i": 3, "f": 3.0, "n": null, "u": 18446744073709551615})"));
  EXPECT_EQ(v.get("i")->kind(), Kind::Int);
  EXPECT_EQ(v.get("f")->kind(), Kind::Float);
  EXPECT_TRUE(v.get("n")->is_none());
  EXPECT_EQ(v.get("u")->kind(), Kind::Float);
}

} // namespace
} // namespace template_jinja
