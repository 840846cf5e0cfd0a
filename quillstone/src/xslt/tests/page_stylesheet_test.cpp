// The shipped page stylesheet: comment markup passes only its allow-list, links keep
// safe addresses, the project's header script, header and footer stand in every page,
// the editor modes shape the page through their parameters, and labels and note titles
// come from the configuration.
#include <gtest/gtest.h>

#include "quillstone/xslt/embedded_stylesheets.h"
#include "quillstone/xslt/transform_engine.h"
#include "test_stylesheets.h"

namespace {

using namespace quillstone::transform;

// Wraps `doc` in a minimal topic and returns its page. `doc` is pasted in as it stands, so it must
// be well-formed XML.
std::string page(std::string_view doc, const TransformOptions &options = {}) {
  // Shared by all callers, so the stylesheets are compiled once. The directory need not exist,
  // since the configuration is served from memory.
  static std::shared_ptr<TransformEngine> engine = *TransformEngine::create("/opt/qs");
  auto processor = engine->html_processor();
  EXPECT_TRUE(processor);
  EXPECT_TRUE(processor->set_parameters(options));
  std::string xml = "<topic><title>T<wbr />.U</title><api name=\"U\" fullName=\"T.U\" id=\"T:T.U\" "
                    "type=\"Class\">"
                    "<prototype>type U = class</prototype></api><groups></groups><doc>" +
                    std::string(doc) + "</doc></topic>";
  std::string html;
  auto done = processor->transform(xml, html);
  EXPECT_TRUE(done) << done.error().display_chain();
  return html;
}

// Each row is one piece of comment markup with a text the page body must contain and one it must
// not.
TEST(PageStylesheet, CommentMarkupPassesTheAllowList) {
  struct Case {
    const char *markup;
    const char *kept;    ///< must appear (null: nothing to check)
    const char *dropped; ///< must not appear
  };
  // The rows separate two ways of dropping markup: an unknown element such as `blink` loses its
  // tags but keeps its text, while `script` goes together with its content. Addresses are tried
  // with mixed case, a leading space and a tab inside the scheme, and escaped markup has to stay
  // escaped.
  const Case cases[] = {
      {"<summary>a<script>alert(1)</script>b</summary>", "ab", "alert"},
      {"<summary><SCRIPT>alert(2)</SCRIPT></summary>", nullptr, "alert"},
      {"<summary><b onclick=\"alert(3)\" title=\"t\">x</b></summary>", "<b title=\"t\">x</b>",
       "onclick"},
      {"<summary><a href=\"javascript:alert(4)\">x</a></summary>", "x", "javascript"},
      {"<summary><a href=\" JaVa&#9;ScRiPt:alert(5)\">x</a></summary>", nullptr, "alert"},
      {"<summary><a href=\"https://example.com/?a=1&amp;b=2\" "
       "onmouseover=\"x()\">site</a></summary>",
       "<a href=\"https://example.com/?a=1&amp;b=2\">site</a>", "onmouseover"},
      {"<summary><img src=\"data:image/svg+xml,x\" onerror=\"alert(6)\"/></summary>", nullptr,
       "<img"},
      {"<summary><img src=\"img/a.png\" alt=\"A\" style=\"x\"/></summary>",
       "<img src=\"img/a.png\" alt=\"A\">", "style=\"x\""},
      {"<summary><iframe src=\"https://evil\">in</iframe><style>p{}</style></summary>", nullptr,
       "evil"},
      {"<summary><blink>text</blink></summary>", "text", "<blink"},
      {"<summary><see href=\"vbscript:x\">v</see></summary>", "v", "vbscript"},
      {"<summary>&lt;script&gt;</summary>", "&lt;script&gt;", "<script>"},
      {"<summary><c>x &lt; y</c> <para>p</para></summary>", "<code>x &lt; y</code> <p>p</p>",
       nullptr},
      {"<remarks><list type=\"number\"><item>one</item></list><code>a &lt; b</code></remarks>",
       "<ol><li>one</li></ol><pre><code>a &lt; b</code></pre>", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.markup);
    std::string html = page(c.markup);
    // The search begins at the body, so that scripts or styles in the head can neither satisfy nor
    // break a check. A page without a body makes `substr` throw, which fails the test.
    std::string body = html.substr(html.find("<body"));
    if (c.kept) {
      EXPECT_NE(body.find(c.kept), std::string::npos) << body;
    }
    if (c.dropped) {
      EXPECT_EQ(body.find(c.dropped), std::string::npos) << body;
    }
  }
}

// The three project texts are HTML and must arrive unescaped in their places.
TEST(PageStylesheet, HeaderScriptHeaderAndFooter) {
  TransformOptions options;
  options.header_script = "<script type=\"text/javascript\">var t = 1;</script>";
  options.header = "<b>Head</b>";
  options.footer = "<i>Foot</i>";
  std::string html = page("<summary>s</summary>", options);
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html")) << html.substr(0, 80);
  // Including the closing head tag in the match also proves that the script is the last thing in
  // the head.
  EXPECT_NE(html.find("<script type=\"text/javascript\">var t = 1;</script></head>"),
            std::string::npos);
  EXPECT_NE(html.find("<div class=\"qs-header\"><b>Head</b></div>"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"qs-footer\"><i>Foot</i></div>"), std::string::npos);
  // Labels come from the shipped configuration through document().
  EXPECT_EQ(html.find("<h2>Syntax</h2>"), std::string::npos);
  options.show_syntax_definition = true;
  // The comment is empty here, so the syntax section has to come from the topic's prototype alone.
  EXPECT_NE(page("", options).find("<h2>Syntax</h2><pre class=\"qs-syntax\">type U = class</pre>"),
            std::string::npos);
}

// Checks per mode the body's class, whether something is editable, and whether a base address is
// set.
TEST(PageStylesheet, EditorModes) {
  struct Case {
    TransformMode mode;
    const char *body_class;
    bool editable;
  };
  const Case cases[] = {
      {TransformMode::Design, "qs-topic qs-editor qs-design", false},
      {TransformMode::EditableDesign, "qs-topic qs-editor qs-design", true},
      {TransformMode::Preview, "qs-topic qs-editor qs-preview", false},
      {TransformMode::Page, "qs-topic", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TransformOptions options;
    options.mode = c.mode;
    std::string html = page("<summary>s</summary>", options);
    // The match runs to the end of the tag, so the plain "qs-topic" of a page cannot be satisfied
    // by an editor's longer class list, and any further attribute on the body would fail it.
    EXPECT_NE(html.find(std::string("<body class=\"") + c.body_class + "\">"), std::string::npos)
        << html;
    // Comparing both sides as booleans also catches the attribute turning up in a mode that should
    // not have it.
    EXPECT_EQ(html.find("contenteditable=\"true\"") != std::string::npos, c.editable);
    // The trailing slash matters: relative links then resolve inside the folder instead of beside
    // it.
    EXPECT_EQ(html.find("<base href=\"/opt/qs/\">") != std::string::npos, is_doc_editor(c.mode));
  }
}

// Runs one topic against a small configuration of its own that has two labels and one note title,
// but no label for the examples heading.
TEST(PageStylesheet, LabelsAndNoteTitlesFromTheConfiguration) {
  // A label or note title the configuration has replaces the default; one it lacks, or a
  // transform not told where the configuration is, keeps the default.
  const std::string_view configuration =
      "<configuration><labels><label id=\"remarks\">Bemerkungen</label><label "
      "id=\"note\">Hinweis</label></labels>"
      "<notes><tip><title>Tipp</title></tip></notes></configuration>";
  auto engine = TransformEngine::from_texts("/opt/qs", embedded::page_stylesheet(),
                                            embedded::comment_stylesheet(), configuration);
  // Stops the test here on failure, because the engine is dereferenced below.
  ASSERT_TRUE(engine) << engine.error().display_chain();
  const std::string xml =
      "<topic><title>U</title><api name=\"U\" fullName=\"T.U\" id=\"T:T.U\" type=\"Class\">"
      "<prototype>type U = class</prototype></api><groups></groups><doc><remarks>r"
      "<note>n</note><note type=\"tip\">t</note><note type=\"caller\">c</note></remarks>"
      "<example>e</example></doc></topic>";
  struct Case {
    // False skips `set_parameters`, so the stylesheet never learns the configuration's path
    // although the engine holds its text.
    bool parameters;
    TransformMode mode;
    std::vector<std::string> expected;
  };
  // In page mode the "note" label gives "Hinweis". In design mode the titles come from the notes
  // section, which has only `tip`, so "Tipp" appears next to the default "Note". "Examples" stays
  // in both page rows because no label replaces it.
  const Case cases[] = {
      {true,
       TransformMode::Page,
       {"<h2>Bemerkungen</h2>", "<b>Hinweis: </b>", "<h2>Examples</h2>"}},
      {false, TransformMode::Page, {"<h2>Remarks</h2>", "<b>Note: </b>", "<h2>Examples</h2>"}},
      {true, TransformMode::Design, {"<h2>Bemerkungen</h2>", ">Tipp</div>", ">Note</div>"}},
  };
  for (const Case &c : cases) {
    // Gives each row its own number in a failure message, since two of them share a mode.
    SCOPED_TRACE(static_cast<int>(c.mode) * 2 + c.parameters);
    auto processor = (*engine)->html_processor();
    ASSERT_TRUE(processor);
    if (c.parameters) {
      ASSERT_TRUE(processor->set_parameters({.mode = c.mode}));
    }
    std::string html;
    auto done = processor->transform(xml, html);
    ASSERT_TRUE(done) << done.error().display_chain();
    for (const std::string &text : c.expected)
      EXPECT_NE(html.find(text), std::string::npos) << text << "\n" << html;
  }
}

} // namespace
