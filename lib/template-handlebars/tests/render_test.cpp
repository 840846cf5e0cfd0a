/*
 * Renders short literal templates over JSON text and compares the whole result with an expected
 * string. The table tests pass rows of Case to `check`, which renders each row through render_text
 * in an environment of its own. render_in turns a failure into text starting with "error: ", so
 * one comparison covers both output and errors. Tests that need helpers, a buffer that already has
 * content or a value built in code set up their own Environment.
 */
#include <gtest/gtest.h>

#include "render_case.h"

namespace template_handlebars {
namespace {

using testing::Partials;
using testing::render_in;
using testing::render_text;

// `partials` is an initializer_list and does not own its entries, so a row is to be used while the
// array it was written in is alive.
struct Case {
  const char *main;
  const char *data;
  const char *expected;
  Partials partials = {};
};

// A new environment for each row keeps the partials of one row from being found by the next.
void check(const Case *begin, const Case *end) {
  for (const Case *c = begin; c != end; ++c) {
    EXPECT_EQ(render_text(c->main, c->data, c->partials), c->expected) << "template: " << c->main;
  }
}

template <size_t N> void check(const Case (&cases)[N]) { check(cases, cases + N); }

// Holds one value of each kind that conditions must tell apart. Bob has no "tags", so loops over
// `people` also meet a missing key, and the `&` in the title shows where escaping took place.
constexpr const char *kData = R"({
  "title": "A & B", "t": true, "f": false, "zero": 0, "empty": "", "none": null,
  "arr": [], "obj": {}, "items": ["x", "y", "z"], "html": "<b>",
  "people": [{"name": "Ann", "tags": ["a", "b"]}, {"name": "Bob"}],
  "map": {"one": 1, "two": 2},
  "nested": {"inner": {"deep": "D"}}
})";

TEST(Render, ValuesAndPaths) {
  // A path that leads nowhere prints nothing, even when it goes on below a missing name. `length`
  // works on arrays but not on strings: `items.length` gives 3 and `title.length` gives nothing.
  // Array items can be reached as `items.[1]` or `items.2`, counted from 0, and a quoted name
  // alone in a tag is read as a path.
  const Case cases[] = {
      {"{{title}}", kData, "A &amp; B"},
      {"{{{html}}}|{{&html}}|{{html}}", kData, "<b>|<b>|&lt;b&gt;"},
      {"{{nested.inner.deep}}{{nested/inner/deep}}{{this.nested.inner.deep}}{{./"
       "nested.inner.deep}}",
       kData, "DDDD"},
      {"[{{missing}}][{{missing.deeper}}][{{none}}][{{title.length}}]", kData, "[][][][]"},
      {"{{items.[1]}}{{items.2}}{{people.[1].name}}{{items.length}}", kData, "yzBob3"},
      {"{{[title]}}|{{\"title\"}}", kData, "A &amp; B|A &amp; B"},
      {"{{this}}", R"("root")", "root"},
      {"{{.}}", "7", "7"},
      {"{{items}}|{{obj}}|{{t}}", kData, "x,y,z|[object Object]|true"},
      {"{{  title  }}", kData, "A &amp; B"},
  };
  check(cases);
}

// `/` stays as it is in both forms. Triple braces leave the other characters alone too.
TEST(Render, EscapingSet) {
  EXPECT_EQ(render_text("{{v}}", R"({"v": "& < > \" ' ` = /"})"),
            "&amp; &lt; &gt; &quot; &#x27; &#x60; &#x3D; /");
  EXPECT_EQ(render_text("{{{v}}}", R"({"v": "& < > \" ' ` ="})"), "& < > \" ' ` =");
}

TEST(Render, Conditionals) {
  // The long row prints "67": zero, "", [], null and a missing name all fail the test, while the
  // empty object passes along with the filled array. The last row shows that `{{#if}}` adds no
  // context level, since one `../` inside it already leaves the item of the `each`. It prints the
  // title once, for Ann, as Bob has no tags.
  const Case cases[] = {
      {"{{#if t}}yes{{/if}}", kData, "yes"},
      {"{{#if f}}yes{{else}}no{{/if}}", kData, "no"},
      {"{{#if zero}}1{{/if}}{{#if empty}}2{{/if}}{{#if arr}}3{{/if}}{{#if none}}4{{/if}}"
       "{{#if missing}}5{{/if}}{{#if obj}}6{{/if}}{{#if items}}7{{/if}}",
       kData, "67"},
      {"{{#unless f}}a{{/unless}}{{#unless t}}b{{else}}c{{/unless}}", kData, "ac"},
      {"{{#if f}}a{{^}}b{{/if}}", kData, "b"},
      {"{{#if \"x\"}}a{{/if}}{{#if 0}}b{{/if}}{{#if true}}c{{/if}}", kData, "ac"},
      {"{{#each people}}{{#if tags}}{{../title}}{{/if}}{{/each}}", kData, "A &amp; B"},
  };
  check(cases);
}

TEST(Render, Each) {
  // A string is not iterated, so `title` takes the else branch just like an empty or missing list.
  // Inside two loops `../` reaches the person and `../../` the root. An inner loop hides the outer
  // `@index` only until it ends: Ann gives "01|0 " and Bob, without tags, gives "|1 ". Outside a
  // loop the data variables print nothing.
  const Case cases[] = {
      {"{{#each items}}{{@index}}{{this}}{{#if @first}}F{{/if}}{{#if @last}}L{{/if}};{{/each}}",
       kData, "0xF;1y;2zL;"},
      {"{{#each items}}{{this}}{{#unless @last}}, {{/unless}}{{/each}}", kData, "x, y, z"},
      {"{{#each map}}{{@key}}={{this}}@{{@index}} {{/each}}", kData, "one=1@0 two=2@1 "},
      {"{{#each items}}{{@key}}{{/each}}", kData, "012"},
      {"{{#each arr}}x{{else}}none{{/each}}|{{#each missing}}x{{else}}none{{/each}}", kData,
       "none|none"},
      {"{{#each title}}x{{else}}not a list{{/each}}", kData, "not a list"},
      {"{{#each people}}{{#each tags}}{{../name}}{{@index}}{{this}}{{../../title}} "
       "{{/each}}{{/each}}",
       kData, "Ann0aA &amp; B Ann1bA &amp; B "},
      {"{{#each people}}{{#each tags}}{{@index}}{{/each}}|{{@index}} {{/each}}", kData, "01|0 |1 "},
      {"{{#each items}}{{@root.title}}{{/each}}", kData, "A &amp; BA &amp; BA &amp; B"},
      {"{{#each this}}{{@key}}{{/each}}", R"({"a": 1, "b": 2})", "ab"},
      {"{{@index}}{{@first}}", kData, ""},
  };
  check(cases);
}

TEST(Render, WithAndSections) {
  // `with` accepts 0, although `if` treats it as false. A plain section picks its behaviour by
  // value: true renders the body once, an array loops, an object becomes the context, and false or
  // null takes the else branch with the context unchanged. In the last row the entry "n" prints
  // "NN", and the null entry "x" prints "N[object Object]".
  const Case cases[] = {
      {"{{#with nested.inner}}{{deep}}{{../title}}{{/with}}", kData, "DA &amp; B"},
      {"{{#with missing}}x{{else}}none{{/with}}", kData, "none"},
      {"{{#with zero}}[{{this}}]{{/with}}", kData, "[0]"},
      {"{{#t}}yes{{/t}}{{#f}}yes{{else}}no{{/f}}", kData, "yesno"},
      {"{{#items}}{{this}}{{@index}}{{/items}}", kData, "x0y1z2"},
      {"{{#nested.inner}}{{deep}}{{/nested.inner}}", kData, "D"},
      {"{{#none}}x{{else}}[{{this}}]{{/none}}", R"({"none": null})", "[[object Object]]"},
      // A null context reads as an empty object inside a block, still one level below
      // its parent.
      {"{{#each this}}{{#if true}}{{../n}}{{this}}{{/if}}{{/each}}", R"({"n": "N", "x": null})",
       "NNN[object Object]"},
  };
  check(cases);
}

TEST(Render, Partials) {
  // Without a parameter a partial gets the caller's context. It sees `@index` and `@root` of the
  // caller, but `../` does not climb out of it, hence "[][]". A missing parameter still renders
  // the partial, with `this` printing nothing. The tree row ends because nodes 3 and 4 have no "c"
  // to loop over.
  const Case cases[] = {
      {"<{{> p}}>", kData, "<A &amp; B>", {{"p", "{{title}}"}}},
      {"{{> p nested.inner}}", kData, "D", {{"p", "{{deep}}"}}},
      {"{{> p \"text\"}}", kData, "text", {{"p", "{{this}}"}}},
      {"[{{> p missing}}]", kData, "[in]", {{"p", "in{{this}}"}}},
      {"{{#each people}}{{> p}}{{/each}}", kData, "Ann#0 Bob#1 ", {{"p", "{{name}}#{{@index}} "}}},
      {"{{#each people}}{{> p}}{{/each}}", kData, "[][]", {{"p", "[{{../title}}]"}}},
      {"{{#each items}}{{> p}}{{/each}}", kData, "111", {{"p", "{{@root.map.one}}"}}},
      {"{{> parts/p}}{{> \"q\"}}", kData, "12", {{"parts/p", "1"}, {"q", "2"}}},
      {"{{#each tree}}{{> node}}{{/each}}",
       R"({"tree": [{"n": 1, "c": [{"n": 2, "c": [{"n": 3}]}, {"n": 4}]}]})",
       "(1(2(3))(4))",
       {{"node", "({{n}}{{#each c}}{{> node}}{{/each}})"}}},
  };
  check(cases);
}

TEST(Render, EscapedAndLiteralBraces) {
  // After C++ unescaping, one backslash before `{{` prints the tag as text, while two print a
  // single backslash and still render the tag. A tag opened with two braces ends at the first
  // `}}`, so a third brace is plain text. Only the `{{!--` form of a comment may contain `}}`.
  const Case cases[] = {
      {"\\{{title}} {{t}}", kData, "{{title}} true"},
      {"\\{{a}}\\{{b}} {{t}}", kData, "{{a}}{{b}} true"},
      {"\\\\{{t}}", kData, "\\true"},
      {"{{#if t}}x{{/if}}}", kData, "x}"},
      {"{{t}}}", kData, "true}"},
      {"a { b } c }} d {", kData, "a { b } c }} d {"},
      {"a{{! comment }}b{{!-- with }} inside --}}c", kData, "abc"},
  };
  check(cases);
}

TEST(Render, Helpers) {
  Environment env;
  env.add_helper("generator",
                 [](const HelperCall &) -> Result<std::string> { return "Quill<stone>"; });
  // A missing parameter arrives as a null pointer and becomes "?", while a JSON null is a real
  // value and dumps as "null". The call below therefore gives "a1truenull?S".
  env.add_helper("join", [](const HelperCall &call) -> Result<std::string> {
    std::string out;
    for (const Json *p : call.params())
      out += p ? (p->is_string() ? p->get<std::string>() : p->dump()) : "?";
    return out;
  });
  // Both lookups can fail, and handing their error on is what produces the "parameter" and
  // "variable" messages checked below.
  env.add_helper("page", [](const HelperCall &call) -> Result<std::string> {
    auto target = call.param(0, "path");
    if (!target)
      return std::unexpected(target.error());
    auto page = call.root_value("rel_path");
    if (!page)
      return std::unexpected(page.error());
    return (*page)->get<std::string>() + ">" + (*target)->get<std::string>();
  });
  const std::string data = R"({"rel_path": "api/a.html", "items": ["x", "y"], "s": "S"})";
  // The environment is shared by these calls: render_in replaces "main" each time and the helpers
  // stay. Double braces escape what a helper returns, triple braces do not.
  EXPECT_EQ(render_in(env, "{{generator}}|{{{generator}}}", data),
            "Quill&lt;stone&gt;|Quill<stone>");
  EXPECT_EQ(render_in(env, "{{join \"a\" 1 true null missing s}}", data), "a1truenull?S");
  EXPECT_EQ(render_in(env, "{{#each items}}{{join @index @first @last @key}} {{/each}}", data),
            "0truefalse0 1falsetrue1 ");
  EXPECT_EQ(render_in(env, "{{#each items}}{{page this}}{{/each}}", data),
            "api/a.html&gt;xapi/a.html&gt;y");
  // root_value still reaches the page data from inside a partial.
  EXPECT_EQ(render_in(env, "{{> p}}", data, {{"p", "{{page \"z\"}}"}}), "api/a.html&gt;z");

  EXPECT_EQ(render_in(env, "\n{{page}}", data),
            "error: template 'main' line 2: helper 'page': parameter 'path' not found");
  EXPECT_EQ(render_in(env, "{{page \"x\"}}", "{}"),
            "error: template 'main' line 1: helper 'page': variable 'rel_path' not found");
  // A tag with parameters has to name a helper. Without parameters an unknown name is a path and
  // prints nothing.
  EXPECT_EQ(render_in(env, "{{nohelper 1}}", data),
            "error: template 'main' line 1: missing helper 'nohelper'");
  EXPECT_EQ(render_in(env, "{{#generator}}x{{/generator}}", data),
            "error: template 'main' line 1: helper 'generator' cannot open a block");
}

TEST(Render, Errors) {
  const Case cases[] = {
      {"a\n{{> nope}}", "{}", "error: template 'main' line 2: partial 'nope' not found"},
      {"x", "{}", "x"},
      {"{{#each a}}\n\n{{> p}}{{/each}}",
       R"({"a": [1]})",
       "error: template 'p' line 2: partial 'q' not found",
       {{"p", "1\n{{> q}}"}}},
      {"{{> \"a\nb\"}}", "{}", "error: template 'main' line 1: partial 'a\\nb' not found"},
      {"{{> self}}",
       "{}",
       "error: template 'self' line 1: partial 'self' nested deeper than 1024 levels",
       {{"self", "{{> self}}"}}},
      {"{{> self}}",
       "{}",
       "error: template 'self' line 1: '{{#if}}' nested deeper than 1024 levels",
       {{"self", "{{#if true}}{{#if true}}{{> self}}{{/if}}{{/if}}"}}},
  };
  check(cases);
  Environment env;
  EXPECT_EQ(env.render("absent", Json::object()).error().display(), "template 'absent' not found");
}

TEST(Render, RejectsOutputThatIsNotUtf8) {
  EXPECT_EQ(render_text("{{v}}", "{}"), "");
  Environment env;
  ASSERT_TRUE(env.add_template("main", "a{{{v}}}"));
  // 0xC3 opens a two-byte UTF-8 sequence that never gets its second byte. It follows the "a" at
  // offset 0, so the error reports byte 1.
  auto out = env.render("main", Json{{"v", std::string("\xC3")}});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().display(), "template 'main': the output is not valid UTF-8 (byte 1)");
}

TEST(Render, AppendsToTheGivenBuffer) {
  Environment env;
  ASSERT_TRUE(env.add_template("main", "{{a}}"));
  std::string out = "kept:";
  ASSERT_TRUE(env.render_append("main", Json{{"a", 1}}, out));
  EXPECT_EQ(out, "kept:1");
  EXPECT_TRUE(env.has_template("main"));
  EXPECT_FALSE(env.has_template("other"));
}

} // namespace
} // namespace template_handlebars
