// Malformed templates and bad data: one-line errors that name the template and line.
#include <gtest/gtest.h>

#include "render_helpers.h"

namespace template_jinja {
namespace {

using testing::Case;
using testing::render_text;

// Each expected text starts with "error: ", so a template that parsed and rendered without
// complaint fails its row too. The name t.txt comes from render_text.
TEST(Errors, ParseErrorsNameTemplateAndLine) {
  const std::vector<Case> cases = {
      {"a\n{% for x in l %}\nb", "{}",
       "error: template 't.txt', line 3: unexpected end of template, expected 'else' or 'endfor' "
       "(block opened at line 2)"},
      {"{% if x %}{% endfor %}", "{}", "error: template 't.txt', line 1: unexpected 'endfor'"},
      {"\n\n{{ x + }}", "{}",
       "error: template 't.txt', line 3: unexpected '}}', expected an expression"},
      {"{{ x", "{}", "error: template 't.txt', line 1: unclosed tag '{{', expected '}}'"},
      {"{# x", "{}", "error: template 't.txt', line 1: unclosed comment"},
      {"{{ 'abc }}", "{}", "error: template 't.txt', line 1: unclosed string literal"},
      {"{{ x|nosuch }}", "{}", "error: template 't.txt', line 1: no filter named 'nosuch'"},
      {"{% if x is nosuch %}{% endif %}", "{}",
       "error: template 't.txt', line 1: no test named 'nosuch'"},
      {"{% frobnicate %}", "{}", "error: template 't.txt', line 1: unknown tag 'frobnicate'"},
      {"{{ a ? b }}", "{}", "error: template 't.txt', line 1: unexpected character '?'"},
      {"{% macro m() %}{% endmacro n %}", "{}",
       "error: template 't.txt', line 1: 'endmacro' names 'n', expected 'm'"},
      {"{% raw %}x", "{}",
       "error: template 't.txt', line 1: unclosed raw block, expected 'endraw'"},
      {"{{ 99999999999999999999 }}", "{}",
       "error: template 't.txt', line 1: integer literal 99999999999999999999 is too large"},
  };
  // The rows share this one statement, so the template text in the message tells which row failed;
  // the others still run.
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data), c.expected) << c.text;
}

// These templates are well formed; they fail only once their expressions are evaluated, with the
// data given in the second column.
TEST(Errors, RenderErrorsNameTemplateAndLine) {
  // Several rows go past a limit. 'x' * 1000000 makes a million elements and is allowed, but
  // repeating that a million times would pass 67108864. range(10 ** 9) exceeds kMaxRangeLength,
  // and 9223372036854775807 + 1 must be reported rather than wrap.
  const std::vector<Case> cases = {
      {"\n{{ 1 + 'a' }}", "{}",
       "error: template 't.txt', line 2: unsupported operand type(s) for +: 'int' and 'str'"},
      {"{{ 1 / 0 }}", "{}", "error: template 't.txt', line 1: division by zero"},
      {"{{ missing + 1 }}", "{}", "error: template 't.txt', line 1: 'missing' is undefined"},
      {"{{ nofn() }}", "{}", "error: template 't.txt', line 1: 'nofn' is undefined"},
      {"{{ x() }}", R"({"x": 1})", "error: template 't.txt', line 1: 'int' object is not callable"},
      {"{% for x in n %}{% endfor %}", R"({"n": null})",
       "error: template 't.txt', line 1: 'NoneType' object is not iterable"},
      {"{% for a, b in l %}{% endfor %}", R"({"l": [[1]]})",
       "error: template 't.txt', line 1: cannot unpack 1 values into 2 names"},
      {"{% macro m(a) %}{% endmacro %}{{ m(1, 2) }}", "{}",
       "error: template 't.txt', line 1: macro 'm' takes not more than 1 argument(s)"},
      {"{% macro m(a) %}{% endmacro %}{{ m(b=1) }}", "{}",
       "error: template 't.txt', line 1: macro 'm' takes no keyword argument 'b'"},
      {"{% include 'nope.txt' %}", "{}",
       "error: template 't.txt', line 1: template 'nope.txt' not found"},
      {"{{ 'a' < 1 }}", "{}",
       "error: template 't.txt', line 1: '<' not supported between instances of 'str' and 'int'"},
      {"{{ 9223372036854775807 + 1 }}", "{}",
       "error: template 't.txt', line 1: integer overflow in 9223372036854775807 + 1"},
      {"{{ ('x' * 1000000) * 1000000 }}", "{}",
       "error: template 't.txt', line 1: repetition would make more than 67108864 elements"},
      {"{% for i in range(10 ** 9) %}{% endfor %}", "{}",
       "error: template 't.txt', line 1: range() would make more than 100000 numbers"},
      {"{{ range(1, 2, 0) }}", "{}",
       "error: template 't.txt', line 1: range() step must not be zero"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data), c.expected) << c.text;
}

// The first failure ends the parse, even inside a list that would go on, and no later
// problem replaces it.
TEST(Errors, AParseEndsAtItsFirstError) {
  const std::vector<Case> cases = {
      {"{% macro m(a b) %}{% endmacro %}", "{}",
       "error: template 't.txt', line 1: unexpected 'b', expected ','"},
      {"{{ [1 2] }}", "{}", "error: template 't.txt', line 1: unexpected '2', expected ','"},
      {"{{ {'a': 1 'b': 2} }}", "{}",
       "error: template 't.txt', line 1: unexpected string, expected ','"},
      {"{{ f(1 2) }}", "{}", "error: template 't.txt', line 1: unexpected '2', expected ','"},
      {"{% if a %}x{% elif b %}y{% elif c %}", "{}",
       "error: template 't.txt', line 1: unexpected end of template, expected 'elif' or 'else' or "
       "'endif' (block opened at line 1)"},
      {"{% if a %}{% else %}{% elif b %}{% endif %}", "{}",
       "error: template 't.txt', line 1: unexpected 'elif'"},
      {"{{ x|nosuch }}\n{{ y|other }}", "{}",
       "error: template 't.txt', line 1: no filter named 'nosuch'"},
      {"{{ f(a=1, 2) }}\n{% frobnicate %}", "{}",
       "error: template 't.txt', line 1: positional argument after keyword argument"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data), c.expected) << c.text;
}

// A failure anywhere in a statement or an expression ends the render with its text and
// no output, wherever it sits: a method, a macro's default or body, a loop's condition,
// a set block, an import or include, an argument.
TEST(Errors, AFailureInAnyStepEndsTheRender) {
  const std::vector<Case> cases = {
      {"{{ 'a b'.split('') }}", "{}",
       "error: template 't.txt', line 1: split() separator must not be empty"},
      {"{{ 'a'.startswith(1) }}", "{}",
       "error: template 't.txt', line 1: startswith() expects a string argument"},
      {"{{ {'a': 1}.get(2) }}", "{}",
       "error: template 't.txt', line 1: get() expects a string argument"},
      {"{{ 'abc'.replace('a') }}", "{}",
       "error: template 't.txt', line 1: replace() needs the old and the new text"},
      {"{% macro m(a=1/0) %}{% endmacro %}{{ m() }}", "{}",
       "error: template 't.txt', line 1: division by zero"},
      {"{% macro m() %}{{ 1/0 }}{% endmacro %}\n{% set v = m() %}", "{}",
       "error: template 't.txt', line 1: division by zero"},
      {"{% for x in [1] if x / 0 %}{% endfor %}", "{}",
       "error: template 't.txt', line 1: division by zero"},
      {"{% for x in [1] %}{{ loop.cycle(1/0) }}{% endfor %}", "{}",
       "error: template 't.txt', line 1: division by zero"},
      {"{% set v %}\n{{ 1/0 }}{% endset %}", "{}",
       "error: template 't.txt', line 2: division by zero"},
      {"{% if 1/0 %}{% endif %}", "{}", "error: template 't.txt', line 1: division by zero"},
      {"{{ 1 if 1/0 }}", "{}", "error: template 't.txt', line 1: division by zero"},
      {"{{ [1, 1/0] }}", "{}", "error: template 't.txt', line 1: division by zero"},
      {"{{ range(k=1/0) }}", "{}", "error: template 't.txt', line 1: division by zero"},
      {"ab{{ 1/0 }}cd", "{}", "error: template 't.txt', line 1: division by zero"},
      {"{{ {1: 2} }}", "{}",
       "error: template 't.txt', line 1: map keys must be strings, not integer"},
      {"{{ +'a' }}", "{}", "error: template 't.txt', line 1: bad operand type for unary +: 'str'"},
      {"{{ 1[0:1] }}", "{}", "error: template 't.txt', line 1: 'int' object is not subscriptable"},
      {"{% set a, b = 1 %}", "{}",
       "error: template 't.txt', line 1: cannot unpack integer into 2 names"},
      {"{% import 5 as x %}", "{}",
       "error: template 't.txt', line 1: a template name must be a string, not integer"},
      {"{% include ['a.txt', 'b.txt'] %}", "{}",
       "error: template 't.txt', line 1: none of the templates ['a.txt', 'b.txt'] exists"},
      {"{{ 4 is divisibleby(0) }}", "{}",
       "error: template 't.txt', line 1: integer modulo by zero"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render_text(c.text, c.data), c.expected) << c.text;
}

// Neither template has an end condition, so only the limit kMaxCallDepth of 100 stops them; macro
// calls and includes give the same message.
TEST(Errors, RecursionIsBounded) {
  EXPECT_EQ(render_text("{% macro f() %}{{ f() }}{% endmacro %}{{ f() }}"),
            "error: template 't.txt', line 1: maximum recursion depth exceeded (100 nested calls "
            "or includes)");
  Environment env;
  ASSERT_TRUE(env.add_template("self.txt", "x{% include 'self.txt' %}"));
  auto out = env.render("self.txt", Value());
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().display(), "template 'self.txt', line 1: maximum recursion depth exceeded "
                                   "(100 nested calls or includes)");
}

// Both inputs go far past the 128 allowed levels and must end in an ordinary error instead of
// exhausting the stack.
TEST(Errors, DeepNestingIsRejectedNotCrashing) {
  std::string deep_expr = "{{ " + std::string(5000, '(') + "1" + std::string(5000, ')') + " }}";
  EXPECT_EQ(render_text(deep_expr),
            "error: template 't.txt', line 1: nesting deeper than 128 levels");
  // These 500 blocks are never closed. The expected text shows that the limit stops the parse at
  // an opening tag, before it can reach the end and miss an endif.
  std::string deep_blocks;
  for (int i = 0; i < 500; ++i)
    deep_blocks += "{% if true %}";
  EXPECT_EQ(render_text(deep_blocks),
            "error: template 't.txt', line 1: nesting deeper than 128 levels");
}

TEST(Errors, ErrorsInIncludedTemplatesNameThem) {
  Environment env;
  ASSERT_TRUE(env.add_template("outer.txt", "a\n{% include 'inner.txt' %}"));
  ASSERT_TRUE(env.add_template("inner.txt", "\n\n{{ 1 // 0 }}"));
  auto out = env.render("outer.txt", Value());
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().display(), "template 'inner.txt', line 3: integer division by zero");
  // No template is running at this point, so the error carries no line, unlike a failed include,
  // which names the including template.
  EXPECT_EQ(env.render("absent.txt", Value()).error().display(), "template 'absent.txt' not found");
}

// A host function returns a bare message; the render puts the template name and line in front and
// leaves the words as they are.
TEST(Errors, HostFunctionErrorsPassThroughWithTheirText) {
  Environment env;
  env.add_function("strict", [](std::span<const Value> args) -> Result<Value> {
    // This test must come before the count: strict(k=1) arrives as one trailing map, so
    // expect_arg_count(args, 1, 1) would accept it and the type check below would answer "got
    // keyword arguments".
    if (!args.empty() && args.back().is_kwargs())
      return kestrine::fail("cannot deserialize from kwargs");
    if (auto r = expect_arg_count(args, 1, 1); !r)
      return std::unexpected(r.error());
    // args[0] may be read only after the count check, since indexing an empty span is undefined
    // behaviour.
    if (!args[0].is_string())
      return std::unexpected(not_a_string(args[0]));
    return args[0];
  });
  ASSERT_TRUE(env.add_template("a", "{{ strict(k=1) }}"));
  ASSERT_TRUE(env.add_template("b", "{{ strict(1, 2) }}"));
  ASSERT_TRUE(env.add_template("c", "{{ strict(1) }}"));
  ASSERT_TRUE(env.add_template("d", "{{ strict('ok') }}"));
  EXPECT_EQ(env.render("a", Value()).error().display(),
            "template 'a', line 1: cannot deserialize from kwargs");
  EXPECT_EQ(env.render("b", Value()).error().display(), "template 'b', line 1: too many arguments");
  EXPECT_EQ(env.render("c", Value()).error().display(),
            "template 'c', line 1: expected a string, got integer");
  EXPECT_EQ(env.render("d", Value()).value(), "ok");
}

// The template never reads a variable, yet a wrong root still fails, so the check does not depend
// on use. Value(), passed as the root in other tests here, is accepted.
TEST(Errors, TheRootValueMustBeAMap) {
  Environment env;
  ASSERT_TRUE(env.add_template("t", "x"));
  EXPECT_EQ(env.render("t", Value(1)).error().display(),
            "template 't', line 1: the root value must be a map, not integer");
}

} // namespace
} // namespace template_jinja
