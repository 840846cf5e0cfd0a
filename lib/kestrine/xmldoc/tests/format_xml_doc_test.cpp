/*
 * Runs the formatter over small XML fragments and compares the whole output, trailing spaces
 * included. A table of golden rows pairs input and setup with the expected lines, and a second
 * test feeds most of that output back in to see that it is stable. Further tests fix the error
 * messages, the debug log and the default options. The format helper gives every fragment the same
 * prefix and default tag table, so the rows differ only in width, line ending and image base.
 */
#include "kestrine/xmldoc/format_xml_doc.h"

#include <gtest/gtest.h>

#include "support/log.h"

namespace kestrine::xmldoc {
namespace {

// Rows fill this by position: {30} sets only the width, and {} means no limit. Lf stands here in
// place of the CrLf of the default options, which keeps the expected text short.
struct Setup {
  std::optional<size_t> width = std::nullopt;
  LineEnding eol = LineEnding::Lf;
  std::optional<std::string> image_base = std::nullopt;
};

// Starts from the default options, so expected output depends on the default tag table and its
// indentation of two spaces. An error becomes text with "error: " in front, which the stability
// test below looks for.
std::string format(std::string_view xml, Setup s = {}) {
  FormatterOptions o = FormatterOptions::default_options();
  o.max_line_length = s.width;
  o.line_ending = s.eol;
  auto out = format_xml_doc(xml, FormatContext{"/// ", s.image_base}, o);
  return out ? *out : "error: " + out.error().display();
}

/// The comment text of formatted lines: "/// " taken off, joined by "\n".
std::string strip(std::string_view formatted) {
  std::string out;
  while (!formatted.empty()) {
    size_t nl = formatted.find('\n');
    std::string_view line = formatted.substr(0, nl);
    // A last line without a line break takes all that is left, so the loop ends.
    formatted.remove_prefix(nl == std::string_view::npos ? formatted.size() : nl + 1);
    // Only the prefix goes; the indentation stays, and the second pass has to treat it as white
    // space.
    if (line.starts_with("/// "))
      line.remove_prefix(4);
    // The break is written before a line, not after it, so the result has no trailing one. Empty
    // lines at the very start leave no break either, since the text is still empty then.
    if (!out.empty())
      out += '\n';
    out += line;
  }
  return out;
}

struct Golden {
  // Printed on failure, and also used as a key: the stability test skips one row by this text.
  const char *what;
  std::string_view xml;
  Setup setup;
  std::string_view expected;
};

// The width counts the prefix and the indentation. In the row with width 30, "///   Returns the "
// takes 18 columns and the see tag 19 more, 37 in all, so the tag moves down whole and leaves the
// space before it at the line end. Likewise "absent." would end at column 32 and wraps. Such
// trailing spaces, and lines holding only prefix and indentation, are part of the expected text.
const Golden kGoldens[] = {
    {"inline element and punctuation",
     "<summary>Gets the value of <c>Name</c>.</summary>\n<returns>The name, or an empty "
     "string.</returns>",
     {},
     "/// <summary>\n///   Gets the value of <c>Name</c>.\n/// </summary>\n/// <returns>\n"
     "///   The name, or an empty string.\n/// </returns>\n"},
    {"a tag that does not fit moves to the next line whole, attributes and all",
     "<summary>Returns the <see cref=\"TFoo\"/> value, or nil when absent.</summary>",
     {30},
     "/// <summary>\n///   Returns the \n///   <see cref=\"TFoo\" />\n///   value, or nil when\n"
     "///   absent.\n"
     "/// </summary>\n"},
    {"a tag is not broken even where it passes the limit alone",
     "<p>See <see cref=\"Spring.Collections.TEnumerable.Empty\"/></p>",
     {24},
     "/// <p>\n///   See \n///   <see cref=\"Spring.Collections.TEnumerable.Empty\" />\n/// "
     "</p>\n"},
    {"a start tag keeps its attributes on its line",
     "<p>aaaa <see cref=\"X\">shown</see></p>",
     {16},
     "/// <p>\n///   aaaa\n///   <see cref=\"X\">\n///   shown\n///   </see>\n/// </p>\n"},
    {"nested blocks and compact children",
     "<list type=\"bullet\"><item><term>A</term><description>B</description></item></list>",
     {},
     "/// <list type=\"bullet\">\n///   <item>\n///     <term>A</term>\n///     "
     "<description>B</description>\n"
     "///   </item>\n/// </list>\n"},
    {"long word on a line of its own",
     "<p>aaaaaaaaaaaaaaaaaaaaaaaa</p>",
     {10},
     "/// <p>\n///   \n///   aaaaaaaaaaaaaaaaaaaaaaaa\n/// </p>\n"},
    {"width 0 breaks before everything",
     "<c>a b</c>",
     {0},
     "/// \n/// <c>\n/// a\n/// b\n/// </c>\n"},
    {"block after text on the same line",
     "<summary>Text<para>More</para></summary>",
     {},
     "/// <summary>\n///   Text<para>\n///     More\n///   </para>\n/// </summary>\n"},
    {"code copied line by line at level 0",
     "<summary><code>\n  x := 1;\r\n  y\r:= 2;\n</code></summary>",
     {},
     "/// <summary>\n///   <code>\n///   x := 1;\n///   y\r:= 2;\n///   </code>\n/// </summary>\n"},
    {"indentation before the code end tag is no line",
     "<p><code>\n    a\n  </code></p>",
     {},
     "/// <p>\n///   <code>\n///     a\n///   </code>\n/// </p>\n"},
    {"a word touching a tag or punctuation stays on its line",
     "<p>a <b>\"quoted words\"</b>s <c>x</c></p>",
     {12},
     "/// <p>\n///   a <b>\"quoted\n///   words\"\n///   </b>s\n///   <c>x\n///   </c>\n/// "
     "</p>\n"},
    {"an inline tag touching the text stays on its line",
     "<p>the<paramref name=\"x\"/> and<c>y</c></p>",
     {10},
     "/// <p>\n///   the<paramref name=\"x\" />\n///   and<c>\n///   y\n///   </c>\n/// "
     "</p>\n"},
    {"punctuation on a fresh line sticks to nothing",
     "<p>(aaaaaaaaaaaa) b</p>",
     {12},
     "/// <p>\n///   \n///   (aaaaaaaaaaaa)\n///   b\n/// </p>\n"},
    {"code on the start line", "<code>x := 1;</code>", {}, "/// <code>x := 1;\n/// </code>\n"},
    {"empty code", "<p><code></code></p>", {}, "/// <p>\n///   <code></code>\n/// </p>\n"},
    {"references stay as written",
     "<p>&lt;T&gt; is &#160;generic&amp;</p>",
     {},
     "/// <p>\n///   &lt;T&gt; is &#160;generic&amp;\n/// </p>\n"},
    {"no-break space is a plain space",
     "<p>a\xC2\xA0"
     "b</p>",
     {5},
     "/// <p>\n///   a\n///   b\n/// </p>\n"},
    {"CR LF in text is whitespace", "<p>a\r\n  b\r\n</p>", {}, "/// <p>\n///   a b\n/// </p>\n"},
    {"pre is refilled", "<pre>  a   b  </pre>", {}, "/// <pre>\n///   a b\n/// </pre>\n"},
    {"br ends the line",
     "<p>line<br/>next <br>dropped</br>last</p>",
     {},
     "/// <p>\n///   line<br />\n///   next <br />\n///   last\n/// </p>\n"},
    {"wrapping inline empty tag leaves a trailing space",
     "<p>word <see cref=\"X\"/></p>",
     {14},
     "/// <p>\n///   word \n///   <see cref=\"X\" />\n/// </p>\n"},
    {"space after an inline element",
     "<p><b>bold</b> text, <i>x</i>.</p>",
     {},
     "/// <p>\n///   <b>bold</b> text, <i>x</i>.\n/// </p>\n"},
    {"open element is not closed", "<summary>abc", {}, "/// <summary>\n///   abc\n"},
    {"names are looked up as written",
     "<p>a <SEE cref=\"x\">y</SEE> b</p>",
     {},
     "/// <p>\n///   a<SEE cref=\"x\">\n///     y\n///   </SEE>\n///   b\n/// </p>\n"},
    {"block empty tag stays in the flow, spaces around it go",
     "<p>a <para/> b<code/></p>",
     {},
     "/// <p>\n///   a<para />b<code />\n/// </p>\n"},
    {"values are written between double quotes",
     "<see cref='X'/><see cref='a\"b'/>",
     {},
     "/// <see cref=\"X\" /><see cref=\"a&quot;b\" />\n"},
    {"line breaks in values become references",
     "<see cref=\"a\nb\tc\r\"/>",
     {},
     "/// <see cref=\"a&#xA;b&#x9;c&#xD;\" />\n"},
    {"declarations are skipped",
     "<?xml version=\"1.0\"?><!DOCTYPE x><?pi?>&amp;<c>x</c>",
     {},
     "/// <c>x</c>\n"},
    {"image sources are made relative",
     "<p><img src=\"C:\\Proj\\Src\\img\\a&amp;b.png\" alt=\"x\"/><img src='D:\\a.png'/></p>",
     {std::nullopt, LineEnding::Lf, "C:\\Proj\\Src"},
     "/// <p>\n///   <img src=\"img/a&amp;b.png\" alt=\"x\" /><img src=\"D:/a.png\" />\n/// "
     "</p>\n"},
    {"image sources stay without a base",
     "<img src=\"a\\b.png\"/>",
     {},
     "/// <img src=\"a\\b.png\" />\n"},
    {"CR LF line ending",
     "<summary>x</summary>",
     {std::nullopt, LineEnding::CrLf},
     "/// <summary>\r\n///   x\r\n/// </summary>\r\n"},
    {"empty input", "", {}, ""},
    {"blank input", " \n\t\r\f ", {}, ""},
};

TEST(FormatXmlDoc, Goldens) {
  for (const Golden &g : kGoldens)
    EXPECT_EQ(format(g.xml, g.setup), g.expected) << g.what;
}

// Takes the prefix off the first result and formats it again with the same setup; the wrapping and
// indentation added by the first pass must not change the second.
TEST(FormatXmlDoc, FormattingTwiceChangesNothing) {
  for (const Golden &g : kGoldens) {
    // strip splits at "\n" and would leave the "\r" of a CrLf ending on each line, so only Lf rows
    // are used. Rows that rewrite image sources are left out too.
    if (g.setup.eol != LineEnding::Lf || g.setup.image_base)
      continue;
    std::string once = format(g.xml, g.setup);
    // Code can carry a lone "\r" through to the output, as in the row with "y\r:= 2".
    if (once.starts_with("error") || once.find('\r') != std::string::npos)
      continue;
    // An unset width does not equal 0, so rows without a limit stay in. The string_view makes the
    // second test compare text, not pointers; renaming that golden row would bring it into this
    // test.
    if (g.setup.width == 0u || std::string_view(g.what) == "open element is not closed")
      continue;
    EXPECT_EQ(format(strip(once), g.setup), once) << g.what;
  }
}

// Text outside an element is reported as decimal byte values, so "Hi" shows as 72 and 105.
// Unclosed code and br elements fail, whereas the golden table has an unclosed summary that
// formats without an error.
TEST(FormatXmlDoc, Errors) {
  struct Case {
    std::string_view xml, message;
  } cases[] = {
      {"Hi", "Unexpected text: [72, 105]"},
      {"<p>x</p>y", "Unexpected text: [121]"},
      {"<p><!-- x --></p>", "Xml Comment not supported yet"},
      {"<!-- x -->", "Xml Comment not supported yet"},
      {"<p><![CDATA[x]]></p>", "Xml CDATA not supported yet"},
      {"<p></q>", "Mismatched end tag: expected </p>, found </q>"},
      {"</p>", "Unexpected end tag </p>: no element is open"},
      {"<p>a & b</p>", "Unescaped '&': a reference must have the form &name; or &#number;"},
      {"<code>x", "Missing end tag for element 'code'"},
      {"<p><br>x", "Missing end tag for element 'br'"},
      {"<p a=1/>", "The value of attribute 'a' must be quoted"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(format(c.xml), "error: " + std::string(c.message)) << c.xml;
  std::string deep;
  // One start tag more than the 1024 levels allowed.
  for (int i = 0; i < 1025; ++i)
    deep += "<p>";
  EXPECT_EQ(format(deep), "error: Elements nested deeper than 1024 levels");
  // The range counts within the attribute value: "nbsp" starts at 1, after the "&", and ends
  // before the ";" at 5.
  EXPECT_EQ(format("<img src=\"&nbsp;\"/>", {std::nullopt, LineEnding::Lf, "C:\\"}),
            "error: at 1..5: unrecognized entity `nbsp`");
}

TEST(FormatXmlDoc, LogsInputAndResult) {
  auto sink = std::make_shared<TestLogSink>(Level::Debug);
  // The sink is set for the whole process, so it is taken out again right after the call, before
  // later tests can write to it. The local pointer keeps it alive for the counts.
  set_log_sink(sink);
  format("<c>x</c>");
  set_log_sink(nullptr);
  // The input comes first and the options follow in the same message.
  EXPECT_EQ(sink->count_containing("Format the xml doc: <c>x</c>\nFormatterOptions {"), 1u);
  EXPECT_EQ(sink->count_containing("Formatted doc: /// <c>x</c>\n"), 1u);
}

TEST(FormatterOptions, DefaultTable) {
  FormatterOptions o = FormatterOptions::default_options();
  // Adding or removing a default tag means changing this number.
  EXPECT_EQ(o.tag_formats->size(), 36u);
  EXPECT_EQ(o.tag_format("summary"), TagFormat::expanded(true));
  EXPECT_EQ(o.tag_format("term"), TagFormat::compact());
  EXPECT_EQ(o.tag_format("code"), TagFormat::preformatted());
  EXPECT_EQ(o.tag_format("typeparamref"), TagFormat::inline_format());
  // Without an entry "pre" is not preformatted, which is why the golden row for it has its spaces
  // collapsed.
  EXPECT_EQ(o.tag_format("pre"), std::nullopt);
  // Lookup is by exact case, as the golden row with "SEE" shows: it is laid out as a block, not
  // inline.
  EXPECT_EQ(o.tag_format("Summary"), std::nullopt);
  EXPECT_EQ(o.line_ending, LineEnding::CrLf);
  EXPECT_EQ(o.indent, Indent::space(2));
}

} // namespace
} // namespace kestrine::xmldoc
