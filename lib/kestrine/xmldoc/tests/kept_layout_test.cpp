/*
 * Checks that format_keeping_layout writes new XML as doc-comment lines while keeping the old
 * lines of elements whose content has not changed. Each table row gives old source lines, new XML
 * and the lines expected back; one loop runs them all, taking line ending and indentation from the
 * old lines and their comment text from text_of. Two more tests cover a requested line ending that
 * differs from the old one, and old text or new XML that is not well-formed.
 */
#include "kestrine/xmldoc/kept_layout.h"

#include <gtest/gtest.h>

namespace kestrine::xmldoc {
namespace {

// The comment text of source lines: each line without its indentation and "/// ".
std::string text_of(std::string_view lines) {
  std::string out;
  while (!lines.empty()) {
    size_t nl = lines.find('\n');
    std::string_view line = lines.substr(0, nl);
    // A last line without a newline consumes all that is left, which ends the loop.
    lines.remove_prefix(nl == std::string_view::npos ? lines.size() : nl + 1);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    // For an empty or all-space line the search gives npos; the minimum limits the cut to the
    // line's size, as remove_prefix must not go past the end.
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (line.starts_with("/// "))
      line.remove_prefix(4);
    else if (line.starts_with("///"))
      line.remove_prefix(3);
    // A blank line is dropped only when it is the sole line; at the start, middle or end of a
    // longer comment it survives as a newline.
    if (!out.empty() || !lines.empty() || !line.empty())
      out += std::string(line) + '\n';
  }
  // Calling pop_back on an empty string is undefined, and out is empty for no input or a sole
  // blank line.
  if (!out.empty())
    out.pop_back();
  return out;
}

// One row of the table. The views refer to string literals, so they stay valid for the whole run.
struct Case {
  const char *what;
  std::string_view old_lines;
  std::string_view xml;
  std::string_view expected;
  // Counts the whole source line, indentation and slashes included. With 24, "  ///   Quite a few
  // more" is exactly 24 characters, so "words." moves to the next line.
  std::optional<size_t> width = std::nullopt;
};

// Where expected repeats old_lines, the XML differs only in ways that do not count, such as quote
// style, character references or line breaks between words.
const Case kCases[] = {
    {"nothing said differently: the old bytes, whatever their layout",
     "  /// <summary>Runs; see <see cref='A'/>,\n  ///      <see cref=\"B\"></see>\n  /// "
     "and&#32;C.</summary>\n"
     "  /// <param name=\"X\">An\n  ///   x.</param>\n",
     "<summary>\n  Runs; see <see cref=\"A\" />, <see cref=\"B\"/> and C.\n</summary><param "
     "name=\"X\">An x.</param>",
     "  /// <summary>Runs; see <see cref='A'/>,\n  ///      <see cref=\"B\"></see>\n  /// "
     "and&#32;C.</summary>\n"
     "  /// <param name=\"X\">An\n  ///   x.</param>\n"},
    {"plain text says what its summary says", "/// Plain text over\n/// two lines.\n",
     "<summary>Plain text over two lines.</summary>", "/// Plain text over\n/// two lines.\n"},
    {"code keeps its lines; the line breaks beside its tags and CR do not count",
     "/// <example>\r\n///   <code>\r\n///   P.Run;\r\n///   </code>\r\n/// </example>\r\n",
     "<example><code>  P.Run;</code></example>",
     "/// <example>\r\n///   <code>\r\n///   P.Run;\r\n///   </code>\r\n/// </example>\r\n"},
    {"an edited one-line element stays on one line; the rest keeps its lines",
     "  /// <summary>Old.</summary>\n  /// <param name=\"X\">An\n  ///   x.</param>\n",
     "<summary>New words.</summary><param name=\"X\">An x.</param>",
     "  /// <summary>New words.</summary>\n  /// <param name=\"X\">An\n  ///   x.</param>\n"},
    {"an edited one-line element that no longer fits is laid out as blocks are",
     "  /// <summary>Old.</summary>\n", "<summary>Quite a few more words.</summary>",
     "  /// <summary>\n  ///   Quite a few more\n  ///   words.\n  /// </summary>\n", 24},
    {"an element of several lines is laid out as blocks are",
     "/// <summary>\n///   Old.\n/// </summary>\n", "<summary>New.</summary>",
     "/// <summary>\n///   New.\n/// </summary>\n"},
    {"a new element is laid out as blocks are, in its place",
     "/// <summary>S.</summary>\n/// <returns>R.</returns>\n",
     "<summary>S.</summary><remarks>M.</remarks><returns>R.</returns>",
     "/// <summary>S.</summary>\n/// <remarks>\n///   M.\n/// </remarks>\n/// "
     "<returns>R.</returns>\n"},
    {"a removed element takes its lines with it",
     "/// <summary>S.</summary>\n/// <remarks>\n///   M.\n/// </remarks>\n/// "
     "<returns>R.</returns>\n",
     "<summary>S.</summary><returns>R.</returns>",
     "/// <summary>S.</summary>\n/// <returns>R.</returns>\n"},
    {"a space between words and markup counts", "/// <summary>a <b>x</b></summary>\n",
     "<summary>a<b>x</b></summary>", "/// <summary>a<b>x</b></summary>\n"},
    {"another parameter's text is another element",
     "/// <param name=\"X\">Same.</param>\n/// <param name=\"Y\">Same.</param>\n",
     "<param name=\"X\">Same.</param><param name=\"Y\">Other.</param>",
     "/// <param name=\"X\">Same.</param>\n/// <param name=\"Y\">Other.</param>\n"},
    {"two elements on one line are formatted when one changes",
     "/// <summary>S.</summary><returns>R.</returns>\n",
     "<summary>S.</summary><returns>Q.</returns>",
     "/// <summary>S.</summary>\n/// <returns>Q.</returns>\n"},
    {"a space just inside an inline element is one just outside it",
     "/// <para>the generic <c>\n///   Read</c> and <b>x </b>y</para>\n",
     "<para>the generic <c>Read</c> and <b>x</b> y</para>",
     "/// <para>the generic <c>\n///   Read</c> and <b>x </b>y</para>\n"},
    {"spaces beside a line break say nothing",
     "/// <remarks>Ends here. <br />\n///   Next.</remarks>\n",
     "<remarks>Ends here.<br/>Next.</remarks>",
     "/// <remarks>Ends here. <br />\n///   Next.</remarks>\n"},
    {"no-break spaces are spaces", "/// <summary>a b</summary>\n",
     "<summary>a\xC2\xA0"
     "b</summary>",
     "/// <summary>a b</summary>\n"},
};

TEST(KeptLayout, Table) {
  for (const Case &c : kCases) {
    FormatterOptions o = FormatterOptions::default_options();
    // A single CR selects CR LF, so that kept lines can equal the old bytes.
    o.line_ending =
        c.old_lines.find('\r') == std::string_view::npos ? LineEnding::Lf : LineEnding::CrLf;
    o.max_line_length = c.width;
    std::string text = text_of(c.old_lines);
    // The offset of the first slash is the indentation: old lines starting with "  /// " give 2
    // spaces. Each row therefore needs a slash in old_lines.
    std::string prefix = std::string(c.old_lines.find('/'), ' ') + "/// ";
    auto out = format_keeping_layout(c.xml, {c.old_lines, text}, {prefix, std::nullopt}, o);
    // A failure here leaves the test, since there is no value to compare; a failed EXPECT_EQ lets
    // the later rows run.
    ASSERT_TRUE(out) << c.what << ": " << out.error().display();
    EXPECT_EQ(*out, c.expected) << c.what;
  }
}

// The old lines end in CR LF but LF is asked for, so even unchanged lines cannot be copied byte
// for byte.
TEST(KeptLayout, KeptLinesEndAsAskedFor) {
  FormatterOptions o = FormatterOptions::default_options();
  o.line_ending = LineEnding::Lf;
  std::string_view lines = "/// <summary>S.</summary>\r\n/// <returns>R.</returns>\r\n";
  std::string text = text_of(lines);
  auto same = format_keeping_layout("<summary>S.</summary><returns>R.</returns>", {lines, text},
                                    {"/// ", std::nullopt}, o);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, "/// <summary>S.</summary>\n/// <returns>R.</returns>\n");
  // Only the summary changes; the kept returns line must lose its CR too.
  auto edited = format_keeping_layout("<summary>T.</summary><returns>R.</returns>", {lines, text},
                                      {"/// ", std::nullopt}, o);
  ASSERT_TRUE(edited);
  EXPECT_EQ(*edited, "/// <summary>T.</summary>\n/// <returns>R.</returns>\n");
}

TEST(KeptLayout, UnreadableOldTextIsFormattedAfresh) {
  FormatterOptions o = FormatterOptions::default_options();
  o.line_ending = LineEnding::Lf;
  std::string_view lines = "/// <summary>open\n";
  // The old text has no end tag and so offers no layout to keep: the same word comes back as a
  // three-line block.
  auto out = format_keeping_layout("<summary>open</summary>", {lines, "<summary>open"},
                                   {"/// ", std::nullopt}, o);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "/// <summary>\n///   open\n/// </summary>\n");
  // Malformed new XML is an error, whereas malformed old text is not.
  EXPECT_FALSE(format_keeping_layout("<summary></remarks>", {lines, "<summary>open"},
                                     {"/// ", std::nullopt}, o));
}

} // namespace
} // namespace kestrine::xmldoc
