// `~`, standalone lines and partial indentation; the outputs match handlebars.js.
#include <gtest/gtest.h>

#include "render_case.h"

namespace template_handlebars {
namespace {

using testing::Partials;
using testing::render_text;

struct Case {
  const char *main;
  const char *expected;
  Partials partials = {};
};

// In the raw string the `\n` of "v" is a JSON escape, so the parsed value contains a real line
// break.
constexpr const char *kData =
    R"({"t": true, "f": false, "s": "S", "items": ["a", "b"], "v": "x\ny"})";

TEST(Whitespace, StandaloneBlockLines) {
  // Spaces after a tag do not stop it from being alone on its line, and the start or end of the
  // template bounds a line as a line break does. Other text on the line does stop it: "a {{#if
  // t}}" keeps both its space and its line break. A value tag such as `{{s}}` never takes its line
  // away.
  const Case cases[] = {
      {"a\n{{#if t}}\nb\n{{/if}}\nc\n", "a\nb\nc\n"},
      {"a\n  {{#if t}}\n  b\n  {{/if}}\nc", "a\n  b\nc"},
      {"{{#if f}}\na\n{{else}}\nb\n{{/if}}\n", "b\n"},
      {"a\r\n  {{#each items}}\r\n  {{this}}\r\n  {{/each}}\r\nb\r\n", "a\r\n  a\r\n  b\r\nb\r\n"},
      {"{{#if t}}\nx\n{{/if}}", "x\n"},
      {"  {{#if t}}  \n  x\n  {{/if}}  ", "  x\n"},
      {"a {{#if t}}\nb\n{{/if}} c", "a \nb\n c"},
      {"a\n  {{s}}\nb", "a\n  S\nb"},
      {"a\n  {{! note }}\nb", "a\nb"},
      {"a\n{{#if t}}\n{{/if}}\nb", "a\nb"},
      {"a\n{{#if t}}\n{{#if t}}\nb\n{{/if}}\n{{/if}}\nc", "a\nb\nc"},
      {"a\n{{#if t}}   \nb\n   {{/if}}\nc", "a\nb\nc"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.main, kData, c.partials), c.expected) << c.main;
}

TEST(Whitespace, TildeStripsAllWhiteSpace) {
  // A mark works only on its own side, so "b " keeps the space before an unmarked `{{/if}}`. The
  // no-break space U+00A0 is stripped as well.
  const Case cases[] = {
      {"a  {{~s~}}  b", "aSb"},
      {"a \n {{~t}} b", "atrue b"},
      {"<ul>\n  {{~#each items~}}\n  <li>{{this}}</li>\n  {{~/each~}}\n</ul>",
       "<ul><li>a</li><li>b</li></ul>"},
      {"{{#if f}} a {{~else~}} b {{/if}}", "b "},
      {"a {{~! c ~}} b", "ab"},
      {"a {{~> p ~}} b", "aPb", {{"p", "P"}}},
      {"[{{{s}~}} ]", "[S]"},
      {"a \u00a0\n{{~s}}", "aS"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.main, kData, c.partials), c.expected) << c.main;
}

TEST(Whitespace, StandalonePartialIndentsEveryLine) {
  // The indent goes before empty lines and before lines that come from a value. Nested partials
  // add theirs up, 2 + 2 = 4 spaces for "i1". The tag's own line break is gone, so a partial
  // without a final one runs into the next text, as in "yb". In the last row "x" gets 6 spaces of
  // indent plus its own 2.
  const Case cases[] = {
      {"a\n  {{> p}}\nb", "a\n  x\n  y\nb", {{"p", "x\ny\n"}}},
      {"a\n  {{> p}}\nb", "a\n  x\n  yb", {{"p", "x\ny"}}},
      {"  {{> p}}\n", "  x\n  \n  y\n", {{"p", "x\n\ny\n"}}},
      {"  {{> outer}}\n",
       "  o\n    i1\n    i2\n  o2\n",
       {{"outer", "o\n  {{> inner}}\no2\n"}, {"inner", "i1\ni2\n"}}},
      {"  {{> p}}\n", "  x\n  y\n", {{"p", "{{v}}\n"}}},
      {"a {{> p}} b", "a x\ny b", {{"p", "x\ny"}}},
      {"\t{{> p}}\n", "\tx\n\ty\n", {{"p", "x\ny\n"}}},
      {"  {{> p}}\n", "", {{"p", ""}}},
      {"    <UL>\r\n      {{~#each items}}\r\n      {{> p}}\r\n      {{~/each}}\r\n    </UL>\r\n",
       "    <UL>      <LI>a\r\n        x      <LI>b\r\n        x    </UL>\r\n",
       {{"p", "<LI>{{this}}\r\n  x"}}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.main, kData, c.partials), c.expected) << c.main;
}

} // namespace
} // namespace template_handlebars
