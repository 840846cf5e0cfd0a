// Statements, expressions and whitespace control.
#include <gtest/gtest.h>

#include "render_helpers.h"

namespace template_jinja {
namespace {

using testing::Case;
using testing::render_text;

// Each row gets its own Environment from render_text, so no template or variable carries over to
// the next row. EXPECT_EQ lets the remaining rows run after a mismatch. An engine error arrives as
// "error: ..." text and so shows up as an ordinary difference, while malformed JSON in a row
// throws and ends the whole test.
void check_cases(const std::vector<Case> &cases, const Settings &settings = {}) {
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data, settings), c.expected) << "template: " << c.text;
}

// Several rows pin rounding and precedence. "//" rounds down, so -7 // 2 is -4, and "%" takes the
// sign of the divisor: -7 = 3 * -3 + 2 gives 2. Unary minus binds tighter than both "**" and "|",
// so -2 ** 2 is (-2) ** 2 = 4 and -x|abs is 3 for x = 3.
TEST(Syntax, Expressions) {
  // Adjacent string literals join, which is why 'it''s' prints "its" and not an escaped quote. Map
  // literals print in key order, not in the order written.
  check_cases({
      {"{{ 1 + 2 * 3 }}", "{}", "7"},
      {"{{ (1 + 2) * 3 }}", "{}", "9"},
      {"{{ 7 / 2 }} {{ 7 // 2 }} {{ -7 // 2 }} {{ -7 % 3 }} {{ 2 ** 10 }}", "{}",
       "3.5 3 -4 2 1024"},
      {"{{ 1.5 + 1 }} {{ 0.1 + 0.2 }} {{ 1e20 }} {{ 2.0 }}", "{}",
       "2.5 0.30000000000000004 1e+20 2.0"},
      {"{{ 'a' ~ 1 ~ none }}", "{}", "a1None"},
      {"{{ 'ab' + 'cd' }} {{ [1] + [2] }} {{ 'x' * 3 }}", "{}", "abcd [1, 2] xxx"},
      {"{{ 1 < 2 < 3 }} {{ 3 > 2 > 2 }} {{ 1 == 1.0 }} {{ 'a' != 'b' }}", "{}",
       "True False True True"},
      {"{{ 'b' in 'abc' }} {{ 2 in [1, 2] }} {{ 'k' in d }} {{ 'z' not in d }}",
       R"({"d": {"k": 1}})", "True True True True"},
      {"{{ a and b }} {{ a or b }} {{ not a }} {{ none or 'x' }}", R"({"a": 0, "b": 5})",
       "0 5 True x"},
      {"{{ 'y' if a else 'n' }}{{ 'y' if b }}", R"({"a": 1, "b": 0})", "y"},
      {"{{ x.y }} {{ x['y'] }} {{ l[1] }} {{ l[-1] }} {{ l.0 }}",
       R"({"x": {"y": 3}, "l": [4, 5, 6]})", "3 3 5 6 4"},
      {"{{ l[1:] }} {{ l[:-1] }} {{ 'hello'[1:3] }}", R"({"l": [1, 2, 3]})", "[2, 3] [1, 2] el"},
      {"{{ [1, 'a', none, true] }} {{ {'b': 1, 'a': 'x'} }}", "{}",
       "[1, 'a', None, True] {'a': 'x', 'b': 1}"},
      {"{{ 'it''s' }} {{ \"q\\\"\" }} {{ 'a\\nb' }}", "{}", "its q\" a\nb"},
      {"{{ -x|abs }} {{ -2 ** 2 }}", R"({"x": 3})", "3 4"},
      {"{{ d.items() }} {{ d.keys()|list }} {{ d.get('a') }} {{ d.get('z', 0) }}",
       R"({"d": {"b": 2, "a": 1}})", "[['a', 1], ['b', 2]] ['a', 'b'] 1 0"},
      {"{{ s.startswith('ab') }} {{ s.upper() }} {{ s.split('b') }}", R"({"s": "abc"})",
       "True ABC ['a', 'c']"},
      {"{{ range(3)|list }} {{ range(1, 7, 2)|list }} {{ range(3, 0, -1)|list }} {{ range(0)|list "
       "}}",
       "{}", "[0, 1, 2] [1, 3, 5] [3, 2, 1] []"},
  });
}

// The two scoping rows belong together: a name set inside "if" is still there after the block, but
// one set inside "for" is gone when the loop ends, so [{{ x }}] prints "[]". A "set" block
// captures rendered output as a string, and a target list unpacks its value: 2 + 3 + 4 = 9.
TEST(Syntax, Statements) {
  check_cases({
      {"{% if a %}A{% elif b %}B{% else %}C{% endif %}", R"({"a": 0, "b": 1})", "B"},
      {"{% if a %}A{% elif b %}B{% else %}C{% endif %}", R"({"a": 0, "b": 0})", "C"},
      {"{% set x = 2 %}{% set y, z = [3, 4] %}{{ x + y + z }}", "{}", "9"},
      {"{% set t %}in <b>{{ 1 }}</b>{% endset %}[{{ t }}]", "{}", "[in <b>1</b>]"},
      {"{% if true %}{% set x = 1 %}{% endif %}{{ x }}", "{}", "1"},
      {"{% for i in l %}{% set x = i %}{% endfor %}[{{ x }}]", R"({"l": [1, 2]})", "[]"},
      {"{# a comment #}x{# another\nline #}", "{}", "x"},
      {"{% raw %}{{ not evaluated }}{% endraw %}", "{}", "{{ not evaluated }}"},
  });
}

// With two items the first pass prints index 1, index0 0, revindex 2 and revindex0 1, hence
// "1021"; the second prints "2110". An "if" on the loop filters before anything is counted, so [1,
// 2, 3] with x > 1 reports length 2.
TEST(Syntax, Loops) {
  // The "else" branch runs for an empty list and also for an undefined name. Strings are walked by
  // character, not by byte, so the two-byte "é" stays whole. At the ends previtem and nextitem
  // print as empty text. A plain nested loop does not raise loop.depth, which stays 1 in the inner
  // body.
  check_cases({
      {"{% for x in l %}{{ loop.index }}{{ loop.index0 }}{{ loop.revindex }}{{ loop.revindex0 }}"
       "{{ loop.first }}{{ loop.last }}{{ loop.length }};{% endfor %}",
       R"({"l": ["a", "b"]})", "1021TrueFalse2;2110FalseTrue2;"},
      {"{% for x in l %}{{ x }}{% else %}empty{% endfor %}", R"({"l": []})", "empty"},
      {"{% for x in missing %}{{ x }}{% else %}empty{% endfor %}", "{}", "empty"},
      {"{% for x in l if x > 1 %}{{ x }}/{{ loop.length }} {% endfor %}", R"({"l": [1, 2, 3]})",
       "2/2 3/2 "},
      {"{% for k, v in d|items %}{{ k }}={{ v }};{% endfor %}", R"({"d": {"b": 2, "a": 1}})",
       "a=1;b=2;"},
      {"{% for k in d %}{{ k }}{% endfor %}", R"({"d": {"z": 0, "B": 0, "a": 0}})", "Baz"},
      {"{% for c in 'héllo' %}{{ c }}|{% endfor %}", "{}", "h|é|l|l|o|"},
      {"{% for x in l %}{{ loop.cycle('o', 'e') }}{% endfor %}", R"({"l": [1, 2, 3]})", "oeo"},
      {"{% for x in l %}{{ loop.previtem }}-{{ loop.nextitem }} {% endfor %}", R"({"l": [1, 2]})",
       "-2 1- "},
      {"{% for a in l %}{% for b in l %}{{ loop.depth }}{{ a }}{{ b }} {% endfor %}{% endfor %}",
       R"({"l": [1, 2]})", "111 112 121 122 "},
  });
}

// Arguments bind by position, by default value or by keyword in any order, so m(b=3, a=4) prints
// "43". A macro can call itself, reads the render data of the template that defines it, and
// returns a value that "~" can join.
TEST(Syntax, Macros) {
  check_cases({
      {"{% macro m(a, b='d') %}{{ a }}{{ b }}{% endmacro %}{{ m(1) }} {{ m(1, 2) }} {{ m(b=3, a=4) "
       "}}",
       "{}", "1d 12 43"},
      {"{% macro f(n) %}{% if n > 0 %}{{ n }}{{ f(n - 1) }}{% endif %}{% endmacro %}{{ f(3) }}",
       "{}", "321"},
      {"{% macro g() %}{{ top }}{% endmacro %}{{ g() }}", R"({"top": "ctx"})", "ctx"},
      {"{% macro h(x) %}{{ x }}{% endmacro %}{% set v = h('a') ~ h('b') %}{{ v }}", "{}", "ab"},
  });
}

// Covers both import forms and include in one page. The .html names turn escaping on, which is why
// b('<') yields "&lt;" inside the macro's own unescaped tags.
TEST(Syntax, ImportAndInclude) {
  Environment env(testing::trimmed());
  ASSERT_TRUE(env.add_template("lib.html", "{% macro b(x) %}<b>{{ x }}</b>{% endmacro %}"
                                           "{% set unit = 'px' %}{% set _hidden = 1 %}"));
  ASSERT_TRUE(env.add_template("part.txt", "[{{ name }}|{{ item }}]"));
  // A leading underscore keeps _hidden out of the imported module, so the "is defined" test prints
  // False. The included part sees both the render data and the loop variable, giving "[n|1]", and
  // "ignore missing" turns the absent template into no output.
  ASSERT_TRUE(env.add_template(
      "page.html", "{% import 'lib.html' as lib %}{% from 'lib.html' import b as bold, unit %}"
                   "{{ lib.b('<') }}{{ bold(unit) }}{{ lib._hidden is defined }}"
                   "{% for item in [1] %}{% include 'part.txt' %}{% endfor %}"
                   "{% include 'missing.txt' ignore missing %}"));
  auto out = env.render("page.html", from_json(nlohmann::ordered_json::parse(R"({"name": "n"})")));
  // Stops here with the error text when rendering fails, because *out below needs a value.
  ASSERT_TRUE(out) << out.error().display();
  EXPECT_EQ(*out, "<b>&lt;</b><b>px</b>False[n|1]");
}

// A plain import cuts the macro off from the render data, so "secret" is undefined and prints as
// nothing. Only "with context" passes the data on. Compare the Macros test, where a macro in the
// rendered template itself does see it.
TEST(Syntax, ImportedMacrosDoNotSeeTheContext) {
  Environment env;
  ASSERT_TRUE(env.add_template("lib.txt", "{% macro m() %}[{{ secret }}]{% endmacro %}"));
  ASSERT_TRUE(env.add_template("a.txt", "{% import 'lib.txt' as l %}{{ l.m() }}"));
  ASSERT_TRUE(env.add_template("b.txt", "{% import 'lib.txt' as l with context %}{{ l.m() }}"));
  const Value data = from_json(nlohmann::ordered_json::parse(R"({"secret": 42})"));
  EXPECT_EQ(env.render("a.txt", data).value(), "[]");
  EXPECT_EQ(env.render("b.txt", data).value(), "[42]");
}

// trim_blocks drops the line end right after a block tag and lstrip_blocks the blanks before a tag
// that starts its line, so a line holding only a tag disappears. "\r\n" counts as one line end,
// and comments are treated like block tags. A "+" inside the tag switches off the effect on its
// side for that tag alone.
TEST(Whitespace, TrimAndLstripBlocks) {
  const std::vector<Case> cases = {
      {"<ul>\n  {% for x in l %}\n  <li>{{ x }}</li>\n  {% endfor %}\n</ul>\n", R"({"l": [1, 2]})",
       "<ul>\n  <li>1</li>\n  <li>2</li>\n</ul>"},
      {"<ul>\r\n  {% for x in l %}\r\n  <li>{{ x }}</li>\r\n  {% endfor %}\r\n</ul>\r\n",
       R"({"l": [1, 2]})", "<ul>\r\n  <li>1</li>\r\n  <li>2</li>\r\n</ul>"},
      {"a {% if true %}\nb{% endif %}", "{}", "a b"}, // not at line start: no left-strip
      {"  {%+ if true %}x{% endif %}", "{}", "  x"},
      {"{% if true +%}\nx{% endif %}", "{}", "\nx"},
      {"  {# note #}\nx", "{}", "x"},
      {"  {{ 1 }}\n", "{}", "  1"}, // expressions are not stripped
  };
  check_cases(cases, testing::trimmed());
}

// A dash removes all whitespace on its side, line breaks included, whatever the settings are.
// Separately, exactly one line end is dropped at the end of the text: "x\n\n" becomes "x\n", and
// "\r\n" goes as a unit.
TEST(Whitespace, DashControlAndTrailingNewline) {
  check_cases({
      {"a  {%- if true -%}  \n b {%- endif %}", "{}", "ab"},
      {"a\n  {{- 1 -}}\n  b", "{}", "a1b"},
      {"x\n", "{}", "x"},
      {"x\r\n", "{}", "x"},
      {"x\n\n", "{}", "x\n"},
      {"{% if true %}\nx{% endif %}", "{}", "\nx"}, // no trimming by default
  });
  Settings keep;
  keep.keep_trailing_newline = true;
  EXPECT_EQ(render_text("x\n", "{}", keep), "x\n");
}

} // namespace
} // namespace template_jinja
