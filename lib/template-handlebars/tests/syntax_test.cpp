// Malformed and unsupported template text: every error names the template and line.
#include <gtest/gtest.h>

#include "template_handlebars/environment.h"

namespace template_handlebars {
namespace {

TEST(Syntax, ErrorsNameTemplateAndLine) {
  struct Case {
    const char *text;
    const char *error;
  };
  const Case cases[] = {
      {"{{#if t}}x", "line 1: '{{#if}}' is not closed"},
      {"a\n{{#each a}}\n{{#if b}}{{/if}}", "line 2: '{{#each}}' is not closed"},
      {"{{#if t}}\nx{{/each}}", "line 2: '{{/each}}' does not close '{{#if}}' of line 1"},
      {"x{{/if}}", "line 1: '{{/if}}' closes no block"},
      {"\n\n{{else}}", "line 3: '{{else}}' outside a block"},
      {"{{#if a}}{{else}}{{else}}{{/if}}", "line 1: a second '{{else}}' in '{{#if}}'"},
      {"a {{title", "line 1: '{{' is not closed by '}}'"},
      {"{{{title}}", "line 1: '{{' is not closed by '}}}'"},
      {"{{}}", "line 1: empty tag"},
      {"{{#each}}x{{/each}}", "line 1: '{{#each}}' takes exactly one parameter"},
      {"{{#if a b}}x{{/if}}", "line 1: '{{#if}}' takes exactly one parameter"},
      {"{{#list items}}x{{/list}}", "line 1: unknown block helper 'list'"},
      {"{{> p a b}}", "line 1: partial 'p' takes at most one context parameter"},
      {"{{>}}", "line 1: partial tag without a name"},
      {"{{a/../b}}", "line 1: invalid path 'a/../b'"},
      {"{{a.}}", "line 1: invalid path 'a.'"},
      {"{{a!b}}", "line 1: unexpected '!' in 'a!b'"},
      {"{{[a}}", "line 1: '[' without ']'"},
      {"{{h \"open}}", "line 1: string literal is not closed"},
      {"{{! never closed", "line 1: comment '{{!' is not closed by '}}'"},
      {"{{!-- never closed }}", "line 1: comment '{{!--' is not closed by '--}}'"},
      {"{{@../index}}", "line 1: '@../index': parent steps in data variables are not supported"},
      {"{{h a=1}}", "line 1: hash arguments ('a=') are not supported"},
      {"{{h (g a)}}", "line 1: subexpressions are not supported"},
      {"{{#each a as |x|}}{{/each}}", "line 1: block parameters are not supported"},
      {"{{#if a}}{{else if b}}{{/if}}", "line 1: '{{else ...}}' chains are not supported"},
      {"{{^a}}x{{/a}}", "line 1: inverse sections '{{^name}}' are not supported"},
      {"{{#> p}}x{{/p}}", "line 1: partial blocks are not supported"},
      {"{{#*inline \"p\"}}x{{/inline}}", "line 1: decorators are not supported"},
      {"{{{{raw}}}}x{{{{/raw}}}}", "line 1: raw blocks '{{{{' are not supported"},
  };
  for (const Case &c : cases) {
    Environment env;
    auto r = env.add_template("page.hbs", c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().display(), std::string("template 'page.hbs' ") + c.error) << c.text;
    // A failed add must not leave a template behind under that name.
    EXPECT_FALSE(env.has_template("page.hbs"));
  }
}

// The `<=` opens 1025 blocks, one more than the limit of 1024. None of them is closed, so the
// expected message also shows that the depth is checked before the end of the text is reached.
TEST(Syntax, DeepNestingIsAnErrorNotACrash) {
  std::string text;
  for (size_t i = 0; i <= kMaxNestingDepth; ++i)
    text += "{{#if a}}";
  Environment env;
  auto r = env.add_template("deep", text);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "template 'deep' line 1: blocks nested deeper than 1024 levels");
}

// The `!` after the long path causes the error, which quotes the path. Its line break must appear
// as `\n`, and the text is cut at kMaxErrorTextBytes, with "..." adding the last 3 bytes.
TEST(Syntax, ErrorTextStaysOnOneShortLine) {
  Environment env;
  auto r = env.add_template("t", "{{[x\ny]." + std::string(1000, 'a') + "!}}");
  ASSERT_FALSE(r);
  const std::string &text = r.error().display();
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_TRUE(text.starts_with("template 't' line 1: unexpected '!' in '[x\\ny].aaa")) << text;
  EXPECT_TRUE(text.ends_with("aaa...")) << text;
  EXPECT_EQ(text.size(), kMaxErrorTextBytes + 3);
}

// These only have to parse; nothing is rendered. `{{elsewhere}}` must be read as a path despite
// starting with "else", which would be an error outside a block. `{{~^~}}` is an else tag with
// strip marks on both sides.
TEST(Syntax, AcceptsWhatTheEngineReads) {
  const char *texts[] = {
      "{{~title~}}",
      "{{~{raw}~}}",
      "{{# if a }}{{/ if }}",
      "{{elsewhere}}",
      "{{@root.a.[b c]}}",
      "{{../../a}}",
      "{{h 'single' \"dq \\\" \" -1 2.5}}",
      "{{#if a}}{{~^~}}{{/if}}",
      "{{!-- a --~}}",
      "{{> \"name with space\"}}",
  };
  for (const char *text : texts) {
    Environment env;
    EXPECT_TRUE(env.add_template("t", text)) << text;
  }
}

} // namespace
} // namespace template_handlebars
