// Built-in filters and tests.
#include <gtest/gtest.h>

#include "render_helpers.h"

namespace template_jinja {
namespace {

using testing::Case;
using testing::render_text;

TEST(Filters, Table) {
  // Some rows fix rules that are easy to break. length counts characters, so 'héé' gives 3
  // although it takes five bytes in UTF-8. Maps list their keys in sorted order, which makes items
  // and dictsort agree on {"b": 1, "a": 2}. sort ignores case unless told otherwise, so "C"
  // follows "b"; with case_sensitive it comes first. 'x'|int falls back to 0, or to the argument
  // given. indent leaves the first line alone.
  const std::vector<Case> cases = {
      {"{{ 'Ab'|upper }} {{ 'Ab'|lower }} {{ 'élan'|upper }} {{ '  x \n'|trim }}|", "{}",
       "AB ab ÉLAN x|"},
      {"{{ 'xxaxx'|trim('x') }} {{ 'hello world'|capitalize }} {{ 'hello world'|title }}", "{}",
       "a Hello world Hello World"},
      {"{{ 'aXbXc'|replace('X', '-') }} {{ 'aXbXc'|replace('X', '-', 1) }}", "{}", "a-b-c a-bXc"},
      {"{{ l|length }} {{ 'héé'|length }} {{ d|length }} {{ l|count }}",
       R"({"l": [1, 2], "d": {"a": 1}})", "2 3 1 2"},
      {"{{ l|join }} {{ l|join(', ') }} {{ p|join('/', attribute='n') }}",
       R"({"l": [1, 2], "p": [{"n": "a"}, {"n": "b"}]})", "12 1, 2 a/b"},
      {"{{ l|first }} {{ l|last }} {{ 'abc'|first }} {{ []|first is undefined }}",
       R"({"l": [1, 2, 3]})", "1 3 a True"},
      {"{{ 'ab'|list }} {{ d|list }} {{ l|reverse|list }}",
       R"({"d": {"b": 1, "a": 2}, "l": [1, 2]})", "['a', 'b'] ['a', 'b'] [2, 1]"},
      {"{{ l|sort }} {{ l|sort(reverse=true) }} {{ w|sort }} {{ w|sort(case_sensitive=true) }}",
       R"({"l": [3, 1, 2], "w": ["b", "C", "a"]})",
       "[1, 2, 3] [3, 2, 1] ['a', 'b', 'C'] ['C', 'a', 'b']"},
      {"{{ p|sort(attribute='n')|map(attribute='n')|join }}", R"({"p": [{"n": "b"}, {"n": "a"}]})",
       "ab"},
      {"{{ d|items }} {{ d|dictsort }}", R"({"d": {"b": 1, "a": 2}})",
       "[['a', 2], ['b', 1]] [['a', 2], ['b', 1]]"},
      {"{{ '42'|int }} {{ '4.7'|int }} {{ 'x'|int }} {{ 'x'|int(7) }} {{ 3.9|int }} {{ true|int }}",
       "{}", "42 4 0 7 3 1"},
      {"{{ 5|string ~ 'x' }} {{ none|string }} {{ '2.5'|float }} {{ -3|abs }} {{ 2.567|round(2) }}",
       "{}", "5x None 2.5 3 2.57"},
      {"{{ l|select('odd')|list }} {{ l|reject('odd')|list }} {{ l|sum }} {{ l|max }} {{ l|min }}",
       R"({"l": [1, 2, 3, 4]})", "[1, 3] [2, 4] 10 4 1"},
      {"{{ p|selectattr('on')|map(attribute='n')|list }} {{ p|rejectattr('n', 'eq', 'a')|length }}",
       R"({"p": [{"n": "a", "on": true}, {"n": "b", "on": false}]})", "['a'] 1"},
      {"{{ 'a\nb'|indent(2) }}|{{ [1, 1, 2]|unique|list }}|{{ 'one two'|wordcount }}", "{}",
       "a\n  b|[1, 2]|2"},
      {"{{ d|attr('k') }}", R"({"d": {"k": "v"}})", "v"},
  };
  // Each row runs several filters in one template, so a mismatch shows the whole line; compare it
  // piece by piece to find the filter.
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data), c.expected) << c.text;
}

TEST(Tests, Table) {
  // Type tests look at the kind, not at truthiness: an empty list is still a sequence, and 0 is
  // neither none nor false. f is the number 1 from the data, hence not callable. divisibleby takes
  // its argument with or without brackets.
  const std::vector<Case> cases = {
      {"{{ 1 is number }}{{ 1.5 is number }}{{ 'a' is number }}{{ 1 is integer }}{{ 1.0 is float "
       "}}",
       "{}", "TrueTrueFalseTrueTrue"},
      {"{{ 'a' is string }}{{ d is mapping }}{{ l is sequence }}{{ l is iterable }}{{ 1 is "
       "iterable }}",
       R"({"d": {}, "l": []})", "TrueTrueTrueTrueFalse"},
      {"{{ none is none }}{{ 0 is none }}{{ true is boolean }}{{ true is true }}{{ 0 is false }}",
       "{}", "TrueFalseTrueTrueFalse"},
      {"{{ 3 is odd }}{{ 3 is even }}{{ 9 is divisibleby 3 }}{{ 9 is divisibleby(4) }}", "{}",
       "TrueFalseTrueFalse"},
      {"{{ 2 is eq 2 }}{{ 2 is ne 2 }}{{ 1 is lt 2 }}{{ 2 is in [1, 2] }}{{ 'a' is not in 'bc' }}",
       "{}", "TrueFalseTrueTrueTrue"},
      {"{{ 'ab' is lower }}{{ 'aB' is upper }}{{ f is callable }}{{ x is not defined }}",
       R"({"f": 1})", "TrueFalseFalseTrue"},
  };
  // The results run together without separators, so the position of a wrong True or False tells
  // which test it came from.
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data), c.expected) << c.text;
}

} // namespace
} // namespace template_jinja
