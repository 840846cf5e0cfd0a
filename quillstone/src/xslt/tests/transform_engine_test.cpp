// The host: the stylesheet parameters of every mode, the extension function and its
// misuse, parse errors with their marker, and output appended to the caller's buffer.
#include "quillstone/xslt/transform_engine.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "quillstone/xslt/embedded_stylesheets.h"
#include "test_stylesheets.h"

namespace {

using namespace quillstone::transform;
using xslt_test::engine_over;
using xslt_test::RecordingGenerator;
using xslt_test::stylesheet;
using Value = decltype(StylesheetParam::value);

// Runs one transform on a new processor with the given options, so cases do not influence each
// other. The default input is an empty topic, for stylesheets that look only at their parameters.
kestrine::Result<std::string> run(const std::shared_ptr<TransformEngine> &engine,
                                  const TransformOptions &options,
                                  std::string_view xml = "<topic/>") {
  auto processor = engine->html_processor();
  EXPECT_TRUE(processor.has_value());
  EXPECT_TRUE(processor->set_parameters(options).has_value());
  std::string out;
  if (auto done = processor->transform(xml, out); !done)
    return std::unexpected(done.error());
  return out;
}

TEST(StylesheetParameters, EveryMode) {
  struct Case {
    TransformMode mode;
    bool editor;
    const char *editor_mode;
    bool content_editable;
  };
  // Page is the one mode outside the editor, yet it still reports "preview" as its editor mode.
  // Only EditableDesign makes the content editable.
  const Case cases[] = {
      {TransformMode::Design, true, "design", false},
      {TransformMode::EditableDesign, true, "design", true},
      {TransformMode::Preview, true, "preview", false},
      {TransformMode::Page, false, "preview", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TransformOptions options{.header = "<b>H</b>", .compact = true, .mode = c.mode};
    // The comparison below is between vectors, so the order of the parameters is checked as well
    // as their values.
    std::vector<StylesheetParam> expected = {
        {"configurationXml", std::string("/opt/qs/Configurations.xml")},
        {"isDocEditor", c.editor},
        {"editorMode", std::string(c.editor_mode)},
        {"compact", true},
        {"contentEditable", c.content_editable},
        {"showSyntaxDefinition", false},
        {"headerScript", Value{}}, // absent: the stylesheet's default, not an empty text
        {"header", std::string("<b>H</b>")},
        {"footer", Value{}},
    };
    // Only the editor modes get a base URI, and it comes last. For a page the parameter is missing
    // altogether, not empty.
    if (c.editor)
      expected.push_back({"baseUri", std::string("/opt/qs/")});
    EXPECT_EQ(stylesheet_parameters("/opt/qs", options), expected);
  }
}

TEST(StylesheetParameters, PathsBelowTheInstallationRoot) {
  struct Case {
    const char *base;
    const char *configuration;
    const char *base_uri;
  };
  // A slash at the end of the base must not be doubled, and the root folder, which is nothing but
  // a slash, must not become "//".
  const Case cases[] = {
      {"/opt/qs", "/opt/qs/Configurations.xml", "/opt/qs/"},
      {"/opt/qs/", "/opt/qs/Configurations.xml", "/opt/qs/"},
      {"/", "/Configurations.xml", "/"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.base);
    // Preview is an editor mode, so the list ends with baseUri and both paths can be read from its
    // two ends.
    auto params = stylesheet_parameters(c.base, {.mode = TransformMode::Preview});
    EXPECT_EQ(params.front(), (StylesheetParam{"configurationXml", std::string(c.configuration)}));
    EXPECT_EQ(params.back(), (StylesheetParam{"baseUri", std::string(c.base_uri)}));
    // The stylesheet reads the configuration wherever the program is installed.
    auto engine = engine_over(
        stylesheet(R"X(<xsl:value-of select="document($configurationXml)//label[@id='x']"/>)X"),
        c.base);
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->configuration_path(), c.configuration);
    // Goes beyond comparing strings: document() must find the configuration under the very path
    // that the parameter holds, for each form of the base.
    auto page = run(engine, {.mode = TransformMode::Page});
    ASSERT_TRUE(page) << page.error().display_chain();
    EXPECT_EQ(*page, "from-config");
  }
}

TEST(TransformProcessor, ParametersReachTheStylesheet) {
  // Parameters the stylesheet does not declare are ignored; declare them here.
  auto engine = engine_over(
      R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>
  <xsl:param name="editorMode" select="'unset'"/><xsl:param name="contentEditable" select="'unset'"/>
  <xsl:param name="header" select="'unset'"/><xsl:param name="footer" select="'unset'"/>
  <xsl:param name="baseUri" select="'unset'"/><xsl:param name="configurationXml" select="'unset'"/>
  <xsl:template match="/"><xsl:value-of select="concat($editorMode, '|', $contentEditable, '|', $header, '|',
      $footer, '|', $baseUri, '|', $configurationXml)"/></xsl:template>
</xsl:stylesheet>)X");
  ASSERT_TRUE(engine);
  // The header holds both kinds of quote, which no XPath 1.0 string literal can do, so this shows
  // that the value arrives as plain text. Footer and baseUri are not passed for this page and keep
  // the stylesheet's 'unset'.
  auto page = run(engine, {.header = "it's \"quoted\"", .mode = TransformMode::Page});
  ASSERT_TRUE(page) << page.error().display_chain();
  EXPECT_EQ(*page, "preview|false|it's \"quoted\"|unset|unset|/opt/qs/Configurations.xml");
  // An empty footer is still a given one: it replaces the default with nothing, which leaves the
  // two bars side by side. The header, not given this time, falls back to 'unset'.
  auto editable = run(engine, {.footer = "", .mode = TransformMode::EditableDesign});
  ASSERT_TRUE(editable);
  EXPECT_EQ(*editable, "design|true|unset||/opt/qs/|/opt/qs/Configurations.xml");
}

TEST(TransformProcessor, HyperlinkGeneratorOnlyWhenGiven) {
  // The stylesheet asks whether the function exists before calling it, so one text covers both
  // cases: "none" without a generator, and the link with one.
  auto engine = engine_over(stylesheet(R"X(<xsl:choose>
      <xsl:when test="function-available('ink:GenerateHyperlink')">
        <xsl:value-of select="ink:GenerateHyperlink('1', 'T:U.TFoo', 'TFoo', 'tip')"/></xsl:when>
      <xsl:otherwise>none</xsl:otherwise></xsl:choose>)X"));
  ASSERT_TRUE(engine);
  auto processor = engine->html_processor();
  ASSERT_TRUE(processor);
  ASSERT_TRUE(processor->set_parameters({}));
  EXPECT_FALSE(processor->has_hyperlink_generator());
  std::string out;
  ASSERT_TRUE(processor->transform("<a/>", out));
  EXPECT_EQ(out, "none");

  // The same processor gets a generator after it has already run without one, so the function must
  // appear when the parameters change, not only when the processor is made.
  ASSERT_TRUE(
      processor->set_parameters({.hyperlink_generator = std::make_shared<RecordingGenerator>()}));
  EXPECT_TRUE(processor->has_hyperlink_generator());
  out.clear();
  ASSERT_TRUE(processor->transform("<a/>", out));
  EXPECT_EQ(out, "[1|T:U.TFoo|TFoo|tip]");
}

TEST(TransformProcessor, GenerateHyperlinkMisuseFailsTheTransform) {
  struct Case {
    const char *call;
    const char *cause;
  };
  // The cases cover too few and too many arguments, a number and a node set where a string is
  // required, and an error returned by the generator. Nothing is converted to a string on the way:
  // the number 1 is refused although '1' is accepted.
  const Case cases[] = {
      {"ink:GenerateHyperlink('1', 'T:U.TFoo', 'TFoo')",
       "GenerateHyperlink takes 4 arguments, not 3"},
      {"ink:GenerateHyperlink('1', 'a', 'b', 'c', 'd')",
       "GenerateHyperlink takes 4 arguments, not 5"},
      {"ink:GenerateHyperlink(1, 'T:U.TFoo', 'TFoo', '')", "Variant is not a BSTR"},
      {"ink:GenerateHyperlink('1', /a, 'TFoo', '')", "Variant is not a BSTR"},
      {"ink:GenerateHyperlink('1', 'fail', 'TFoo', '')",
       "GenerateHyperlink failed: no link for fail"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    auto engine = engine_over(stylesheet(std::string("<xsl:value-of select=\"") + c.call + "\"/>"));
    ASSERT_TRUE(engine);
    auto out = run(engine, {.hyperlink_generator = std::make_shared<RecordingGenerator>()}, "<a/>");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().display(), "Failed to transform data");
    ASSERT_NE(out.error().cause(), nullptr);
    // The cause is searched for the expected text and not compared whole, so it may carry more
    // around it.
    EXPECT_NE(out.error().cause()->display().find(c.cause), std::string::npos)
        << out.error().cause()->display();
  }
}

TEST(ParseErrorMessage, MarkerFollowsTheColumn) {
  // Column 5 puts four spaces before the caret, so it stands under the fifth character. The code
  // is written in upper-case hexadecimal without padding, and the reason brings its own line
  // break.
  EXPECT_EQ(parse_error_message(0x4C, "bad\n", "<a></b>", 5), "Error 0x4C: bad\n<a></b>\n    ^");
  // Columns 1 and 2 give an empty marker line, though the line break before it stays. Column 3 is
  // the first here with a caret, after two spaces.
  EXPECT_EQ(parse_error_message(4, "empty\n", "x", 1), "Error 0x4: empty\nx\n");
  EXPECT_EQ(parse_error_message(4, "r\n", "xy", 2), "Error 0x4: r\nxy\n");
  EXPECT_EQ(parse_error_message(0xABC, "r\n", "xyz", 3), "Error 0xABC: r\nxyz\n  ^");
}

TEST(TransformProcessor, InputThatIsNotWellFormed) {
  auto engine = engine_over(stylesheet("x"));
  ASSERT_TRUE(engine);
  struct Case {
    const char *xml;
    const char *first_line;
    const char *last_line;
  };
  // The expected texts include the parser's own wording, so a change in how that library phrases
  // an error shows up here.
  const Case cases[] = {
      // The end tag does not match: reported where the parser stands, on line 2.
      {"<topic>\n<a></b>\n</topic>", "Error 0x4C: Opening and ending tag mismatch: a line 2 and b",
       "<a></b>"},
      // Nothing after the start: the marker line is empty.
      {"", "Error 0x4: Document is empty", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xml);
    auto out = run(engine, {}, c.xml);
    ASSERT_FALSE(out);
    const std::string &m = out.error().display();
    EXPECT_EQ(m.substr(0, m.find('\n')), c.first_line) << m;
    // The message is taken apart from its end: the marker follows the last line break and the
    // source line stands before it. For the empty input both are empty, because the message ends
    // in two line breaks.
    std::string last = m.substr(m.rfind('\n') + 1);
    std::string source = m.substr(0, m.rfind('\n'));
    source = source.substr(source.rfind('\n') + 1);
    EXPECT_EQ(source, c.last_line) << m;
    // The test for an empty marker has to come first, since size() - 1 would wrap around for it.
    EXPECT_TRUE(last.empty() || last == std::string(last.size() - 1, ' ') + "^") << m;
  }
}

TEST(TransformProcessor, TwoTransformsAppendToOneBuffer) {
  // The semicolon is literal text in the template, so each transform leaves a visible end mark in
  // the shared buffer.
  auto engine = engine_over(stylesheet(R"X(<xsl:value-of select="/*/@n"/>;)X"));
  ASSERT_TRUE(engine);
  auto processor = engine->html_processor();
  ASSERT_TRUE(processor);
  // Text already in the buffer must survive, which shows that transform appends and does not
  // assign.
  std::string out = "start:";
  ASSERT_TRUE(processor->transform(R"X(<a n="1"/>)X", out));
  ASSERT_TRUE(processor->transform(R"X(<a n="2"/>)X", out));
  EXPECT_EQ(out, "start:1;2;");
  // A failed transform leaves what the buffer held.
  EXPECT_FALSE(processor->transform("<a", out));
  EXPECT_EQ(out, "start:1;2;");
}

TEST(TransformProcessor, OneProcessorRecoversFromBadInputs) {
  auto engine = engine_over(stylesheet(R"X(<xsl:value-of select="/*/@n"/>;)X"));
  ASSERT_TRUE(engine);
  // Gives the message that a new processor reports for the same input, or "no error" for a
  // success. It is the yardstick for the reused processor, whose parser has other inputs behind
  // it.
  auto fresh_error = [&](std::string_view xml) {
    auto out = run(engine, {}, xml);
    return out ? std::string("no error") : out.error().display();
  };
  auto processor = engine->html_processor();
  ASSERT_TRUE(processor);
  std::string out;
  // Each input is parsed as if it were the processor's first.
  const char *inputs[] = {
      R"X(<a n="1"/>)X", "<topic>\n<a></b>\n</topic>", R"X(<a n="2"/>)X", "", "<a",
      R"X(<b n="3"/>)X"};
  for (const char *xml : inputs) {
    SCOPED_TRACE(xml);
    std::string expected = fresh_error(xml);
    auto done = processor->transform(xml, out);
    EXPECT_EQ(done ? std::string("no error") : done.error().display(), expected);
  }
  // The buffer is never cleared, so this also shows that the failed inputs added nothing between
  // the three good ones.
  EXPECT_EQ(out, "1;2;3;");
}

TEST(TransformProcessor, TransformAllGivesEachRequestItsParametersAndResult) {
  auto engine = engine_over(
      R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/><xsl:param name="header" select="'unset'"/>
  <xsl:template match="/"><xsl:value-of select="concat(/*/@n, '|', $header, ';')"/></xsl:template>
</xsl:stylesheet>)X");
  ASSERT_TRUE(engine);
  auto processor = engine->html_processor();
  ASSERT_TRUE(processor);
  // A request holds pointers to its options and its buffer, so these are named objects that
  // outlive the call.
  const TransformOptions first{.header = "A"}, second{.header = "B"}, third{.header = "C"};
  std::string one = "kept:", two = "kept:", three;
  // The broken input is in the middle, so the third request shows that the batch goes on after a
  // failure.
  const TransformProcessor::Request requests[] = {{R"X(<a n="1"/>)X", &first, &one},
                                                  {"<a", &second, &two},
                                                  {R"X(<a n="3"/>)X", &third, &three}};
  std::vector<kestrine::Result<void>> done = processor->transform_all(requests);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_TRUE(done[0]);
  EXPECT_EQ(one, "kept:1|A;");
  // A request that does not parse fails alone, as `transform` would, and leaves its buffer.
  auto alone = run(engine, {}, "<a");
  ASSERT_FALSE(done[1]);
  ASSERT_FALSE(alone);
  EXPECT_EQ(done[1].error().display(), alone.error().display());
  EXPECT_EQ(two, "kept:");
  EXPECT_TRUE(done[2]);
  EXPECT_EQ(three, "3|C;");
  // The last request's parameters stay set.
  std::string after;
  // No parameters are set in between, so the "C" can only come from the last request of the batch.
  ASSERT_TRUE(processor->transform(R"X(<a n="4"/>)X", after));
  EXPECT_EQ(after, "4|C;");
  EXPECT_TRUE(processor->transform_all({}).empty());
}

TEST(TransformProcessor, ConfigurationReadByEveryTransform) {
  // Served the same to every transform of every processor, and stripped of white space
  // for a stylesheet that asks for it.
  const std::string_view configuration =
      "<configuration>\n  <labels><label id=\"x\">X</label></labels>\n</configuration>";
  struct Case {
    const char *declarations;
    const char *expected;
  };
  // The configuration element has three child nodes: a line break with spaces, the labels element
  // and another line break. With strip-space the two white space texts go and one node is left.
  const Case cases[] = {
      {"", "X:3"},
      {R"X(<xsl:strip-space elements="*"/>)X", "X:1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.declarations);
    // Built directly and not through engine_over, because that helper always supplies its own
    // small configuration, which has no white space to strip.
    auto engine = TransformEngine::from_texts(
        "/opt/qs",
        fmt::format(
            R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text"/>{}
  <xsl:param name="configurationXml" select="''"/>
  <xsl:variable name="c" select="document($configurationXml)/configuration"/>
  <xsl:template match="/"><xsl:value-of select="concat($c//label[@id='x'], ':', count($c/node()))"/></xsl:template>
</xsl:stylesheet>)X",
            c.declarations),
        xslt_test::kXmlIdentity, configuration);
    ASSERT_TRUE(engine) << engine.error().display_chain();
    for (int p = 0; p < 2; ++p)
      for (int i = 0; i < 3; ++i) {
        auto out = run(*engine, {.mode = TransformMode::Page});
        ASSERT_TRUE(out) << out.error().display_chain();
        EXPECT_EQ(*out, c.expected);
      }
  }
}

TEST(TransformProcessor, ForbiddenControlCharactersAreReplaced) {
  auto engine = engine_over(stylesheet(R"X(<xsl:value-of select="/a"/>)X"));
  ASSERT_TRUE(engine);
  // XML 1.0 does not allow these two characters even as references, so without the replacement the
  // input would not parse. The letters after the escapes must not be hexadecimal digits, or the
  // compiler would read them as part of the escape.
  auto out = run(engine, {}, "<a>x\x01y\x1Fz</a>");
  ASSERT_TRUE(out) << out.error().display();
  // Each forbidden byte becomes U+FFFD, which is the three bytes EF BF BD in UTF-8.
  EXPECT_EQ(*out, "x\xEF\xBF\xBDy\xEF\xBF\xBDz");
}

TEST(TransformEngine, StylesheetThatDoesNotCompile) {
  // This text is not well-formed XML, so it fails in the parser and the message has the form of a
  // parse error.
  auto bad = TransformEngine::from_texts("/opt/qs", "<xsl:stylesheet", xslt_test::kXmlIdentity, "");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().display().starts_with("Error 0x")) << bad.error().display();
  // This one is well-formed but uses an unknown instruction, so it gets past the parser and fails
  // when compiled. The message then names the stylesheet.
  auto unknown = TransformEngine::from_texts(
      "/opt/qs",
      R"X(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"><xsl:bogus/></xsl:stylesheet>)X",
      xslt_test::kXmlIdentity, "");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display(), "Failed to compile the stylesheet 'page.xslt'");
}

TEST(TransformEngine, TheProgramCarriesTheShippedFilesByteForByte) {
  const struct {
    const char *file;
    std::string_view embedded;
  } files[] = {
      {"page.xslt", embedded::page_stylesheet()},
      {"comment.xslt", embedded::comment_stylesheet()},
      {"Configurations.xml", embedded::configurations_xml()},
      {"editor.xslt", embedded::editor_stylesheet()},
  };
  for (const auto &f : files) {
    // Binary mode keeps line endings as they are on disk, which a comparison byte for byte depends
    // on.
    std::ifstream in(std::string(QS_TRANSFORM_FILES_DIR) + "/" + f.file, std::ios::binary);
    ASSERT_TRUE(in) << f.file;
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(f.embedded, bytes.str()) << f.file;
    // The zero byte is not part of the view's size, so the comparison above cannot cover it.
    // Embedded data has to be stored with that byte for this read to be valid.
    EXPECT_EQ(f.embedded.data()[f.embedded.size()], '\0') << f.file; // the zero byte after them
  }
}

TEST(TransformEngine, ShippedStylesheetsCompile) {
  auto engine = TransformEngine::create("/opt/qs");
  ASSERT_TRUE(engine) << engine.error().display_chain();
  auto comment = (*engine)->xml_processor();
  ASSERT_TRUE(comment);
  std::string out;
  // The input is in the XHTML namespace and the result in none. The paragraph becomes para and
  // code becomes c, b stays as it is, and the script disappears together with its text.
  ASSERT_TRUE(comment->transform(
      R"X(<html xmlns="http://www.w3.org/1999/xhtml"><body><p>Draws <b>it</b> <code>x</code>.<script>alert(1)</script></p></body></html>)X",
      out));
  EXPECT_EQ(out, "<para>Draws <b>it</b> <c>x</c>.</para>");
}

} // namespace
