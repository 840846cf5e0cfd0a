/*
 * Checks how to_markdown() turns a documentation comment into Markdown and how escape_markdown()
 * protects plain text. The table tests go through expect_goldens(), which compares the Markdown
 * and then renders it, so that a text which looks right but parses differently is caught. Crefs
 * are looked up in a map that the caller passes in, empty where no link is tested.
 */
#include "kestrine/analysis/doc_markdown.h"

#include <gtest/gtest.h>

#include "markdown_html.h"

namespace kestrine::analysis::doc::markdown {
namespace {

using testing::markdown_to_html;

struct Golden {
  const char *comment;
  const char *markdown;
  const char *html; // what cmark-gfm renders of the Markdown
};

// Rendering takes the Markdown actually produced, not the expected string, so the HTML check
// stands by itself. A failed conversion ends the table, because its result holds no text to
// compare.
void expect_goldens(std::initializer_list<Golden> cases, const CrefMap &crefs = {}) {
  for (const Golden &c : cases) {
    Result<std::string> md = to_markdown(c.comment, crefs);
    ASSERT_TRUE(md.has_value()) << c.comment << ": " << md.error().display();
    EXPECT_EQ(*md, c.markdown) << c.comment;
    EXPECT_EQ(markdown_to_html(*md), c.html) << c.comment;
  }
}

// Sections come out in a fixed order, not that of the comment: returns, typeparam, remarks,
// summary is written as summary, remarks, type parameters, returns. A param without a name is
// dropped, an empty seealso leaves an empty item, and text outside a section gives nothing.
TEST(ToMarkdown, Sections) {
  expect_goldens({
      {"<summary>Hello</summary>", "Hello", "<p>Hello</p>\n"},
      {"<summary> A </summary><remarks>B</remarks>", "A\n\n#### Remarks\nB",
       "<p>A</p>\n<h4>Remarks</h4>\n<p>B</p>\n"},
      {"<summary>x</summary><param name='a'>first</param><param>lost</param>",
       "x\n\n#### Parameters\n- `a`: first\n",
       "<p>x</p>\n<h4>Parameters</h4>\n<ul>\n<li><code>a</code>: first</li>\n</ul>\n"},
      {"<preliminary>Soon</preliminary>", "> **Note:** \nSoon",
       "<blockquote>\n<p><strong>Note:</strong>\nSoon</p>\n</blockquote>\n"},
      {"<returns>R</returns><typeparam "
       "name='T'>t</typeparam><remarks>M</remarks><summary>S</summary>",
       "S\n\n#### Remarks\nM\n\n#### Type Parameters\n- `T`: t\n\n#### Returns\nR",
       "<p>S</p>\n<h4>Remarks</h4>\n<p>M</p>\n<h4>Type Parameters</h4>\n<ul>\n<li><code>T</code>: "
       "t</li>\n</ul>\n"
       "<h4>Returns</h4>\n<p>R</p>\n"},
      {"<seealso href='https://x.org/'>X</seealso><seealso/>",
       "#### See Also\n- [X](https://x.org/)\n- \n",
       "<h4>See Also</h4>\n<ul>\n<li><a href=\"https://x.org/\">X</a></li>\n<li></li>\n</ul>\n"},
      {"", "", ""},
      {"plain text, no section", "", ""},
  });
}

// An unknown element goes together with its content, and names are case-sensitive, so Para is
// dropped where para is not. A note's type is capitalized and defaults to Note. A see without a
// target and an img without src produce no output. Underline stays an HTML tag, as Markdown has no
// syntax for it.
TEST(ToMarkdown, InlineElements) {
  expect_goldens({
      {"<summary>a <b>b</b> <i>i</i> <u>u</u></summary>", "a **b** *i* <u>u</u>",
       "<p>a <strong>b</strong> <em>i</em> <u>u</u></p>\n"},
      {"<summary>Use <c>x_y</c></summary>", "Use `x_y`", "<p>Use <code>x_y</code></p>\n"},
      {"<summary>See <paramref name='AValue'/> and <see langword='nil'/></summary>",
       "See `AValue` and `nil`", "<p>See <code>AValue</code> and <code>nil</code></p>\n"},
      {"<summary>a<foo>dropped</foo>b<Para>x</Para></summary>", "ab", "<p>ab</p>\n"},
      {"<summary><para>one</para><para>two</para></summary>", "one\ntwo\n", "<p>one\ntwo</p>\n"},
      {"<summary><note type='caution'>Hot</note></summary>", "> **Caution:** Hot\n",
       "<blockquote>\n<p><strong>Caution:</strong> Hot</p>\n</blockquote>\n"},
      {"<summary><note type='Caution'>a</note><note>b</note></summary>",
       "> **Caution:** a\n> **Note:** b\n",
       "<blockquote>\n<p><strong>Caution:</strong> a\n<strong>Note:</strong> "
       "b</p>\n</blockquote>\n"},
      {"<summary><see href='u'>t</see></summary>", "[t](u)", "<p><a href=\"u\">t</a></p>\n"},
      {"<summary><img src='a.png' alt='pic'/></summary>", "![pic](a.png)",
       "<p><img src=\"a.png\" alt=\"pic\" /></p>\n"},
      {"<summary><see/><img alt='no src'/></summary>", "", ""},
  });
}

// The language defaults to pascal. A text with a run of three backticks gets a fence of four,
// because a fence of three would be closed by the inner line. The language is escaped too, and the
// renderer removes the backslash again.
TEST(ToMarkdown, CodeBlocks) {
  expect_goldens({
      {"<example><code>x := 1;</code></example>", "#### Examples\n```pascal\nx := 1;\n```\n\n",
       "<h4>Examples</h4>\n<pre><code class=\"language-pascal\">x := 1;\n</code></pre>\n"},
      {"<example><code lang='delphi'>begin\n  <b>kept</b> end;</code></example>",
       "#### Examples\n```delphi\nbegin\n  \n```\n\n",
       "<h4>Examples</h4>\n<pre><code class=\"language-delphi\">begin\n  \n</code></pre>\n"},
      // A code text holding a fence gets a longer fence, and stays code.
      {"<example><code>s := '```';\n```\nWriteLn(s);</code></example>",
       "#### Examples\n````pascal\ns := '```';\n```\nWriteLn(s);\n````\n\n",
       "<h4>Examples</h4>\n<pre><code class=\"language-pascal\">s := "
       "'```';\n```\nWriteLn(s);\n</code></pre>\n"},
      {"<example><code lang='c&amp;d'>x</code></example>", "#### Examples\n```c\\&d\nx\n```\n\n",
       "<h4>Examples</h4>\n<pre><code class=\"language-c&amp;d\">x\n</code></pre>\n"},
  });
}

// A list without a type gets bullets. An empty item keeps its number in a numbered list, but among
// bullets it leaves only a blank line, which makes the list loose and wraps its items in
// paragraphs. Table rows and headers need both term and description; without a header there is no
// delimiter row, so the renderer shows the row as plain text.
TEST(ToMarkdown, Lists) {
  expect_goldens({
      {"<summary><list type='number'><item><description>A</description></item>"
       "<item><description>B</description></item></list></summary>",
       "\n1. A\n2. B\n", "<ol>\n<li>A</li>\n<li>B</li>\n</ol>\n"},
      {"<summary><list type='bullet'><item><description>A</description></item><item/>"
       "<item><description>B</description></item></list></summary>",
       "\n- A\n\n- B\n", "<ul>\n<li>\n<p>A</p>\n</li>\n<li>\n<p>B</p>\n</li>\n</ul>\n"},
      {"<summary><list><item><description>only</description></item></list></summary>", "\n- only\n",
       "<ul>\n<li>only</li>\n</ul>\n"},
      {"<summary><list "
       "type='number'><item><description>A</description></item><item/></list></summary>",
       "\n1. A\n2. \n", "<ol>\n<li>A</li>\n<li></li>\n</ol>\n"},
      {"<summary><list "
       "type='table'><listheader><term>Name</term><description>Use</description></listheader>"
       "<item><term>a</term><description>b</description></item><item><term>skipped</term></item>"
       "</list></summary>",
       "\n| Name | Use |\n|---|---|\n| a | b |\n\n",
       "<table>\n<thead>\n<tr>\n<th>Name</th>\n<th>Use</th>\n</tr>\n</"
       "thead>\n<tbody>\n<tr>\n<td>a</td>\n"
       "<td>b</td>\n</tr>\n</tbody>\n</table>\n"},
      {"<summary><list type='table'><listheader><term>Name</term></listheader>"
       "<item><term>a</term><description>b</description></item></list></summary>",
       "\n| a | b |\n\n", "<p>| a | b |</p>\n"},
  });
}

// A number with a dot is escaped where it would start a list, as in "1. first", but not in 1.x or
// in v1. further along the line. Code spans get longer delimiters instead of escapes: a`b takes
// two backticks, and `x` also needs padding blanks, which the renderer strips. A link target with
// a blank goes into angle brackets.
TEST(ToMarkdown, EscapingKeepsWhatTheCommentSaid) {
  expect_goldens({
      {"<summary>1. first</summary>", "1\\. first", "<p>1. first</p>\n"},
      {"<summary>a.b 1.x v1. y</summary>", "a.b 1.x v1. y", "<p>a.b 1.x v1. y</p>\n"},
      {"<summary>*not* _em_ # [x](y) a-b</summary>", "\\*not\\* \\_em\\_ \\# \\[x\\]\\(y\\) a\\-b",
       "<p>*not* _em_ # [x](y) a-b</p>\n"},
      {"<summary>a &lt;b&gt;bold&lt;/b&gt; &amp;copy; x|y ~~z~~</summary>",
       "a \\<b\\>bold\\</b\\> \\&copy; x\\|y \\~\\~z\\~\\~",
       "<p>a &lt;b&gt;bold&lt;/b&gt; &amp;copy; x|y ~~z~~</p>\n"},
      {"<summary>*\xC3\xA9</summary>", "\\*\xC3\xA9", "<p>*\xC3\xA9</p>\n"},
      {"<summary>Use <c>a`b</c> or <c>`x`</c></summary>", "Use ``a`b`` or `` `x` ``",
       "<p>Use <code>a`b</code> or <code>`x`</code></p>\n"},
      {"<summary><see href='a b(c&amp;d'>t]</see></summary>", "[t\\]](<a b\\(c\\&d>)",
       "<p><a href=\"a%20b(c&amp;d\">t]</a></p>\n"},
      {"<summary><see href='x)y'>t</see></summary>", "[t](x\\)y)",
       "<p><a href=\"x)y\">t</a></p>\n"},
      {"<summary><img src='my pic.png' alt='[x]'/></summary>", "![\\[x\\]](<my pic.png>)",
       "<p><img src=\"my%20pic.png\" alt=\"[x]\" /></p>\n"},
      {"<summary><see cref='!:Nope'/></summary>", "`!:Nope`", "<p><code>!:Nope</code></p>\n"},
  });
}

TEST(ToMarkdown, CrefLinks) {
  CrefMap crefs;
  ResolvedCref r;
  r.cref = "TShape.Draw";
  r.documentation_id = "M:Shapes.TShape.Draw";
  r.full_name = "Shapes.TShape.Draw";
  LocationLink link;
  link.target_uri = "file:///src/Shapes.pas";
  link.target_range = {{3, 2}, {3, 30}};
  link.target_selection_range = {{3, 12}, {3, 16}};
  r.location = link;
  // The map is keyed by documentation id, the form the cref attributes have in the comments below.
  crefs["M:Shapes.TShape.Draw"] = r;
  // This copy keeps its cref and full name, yet the expected output is the raw id as code: without
  // a location there is nothing to link to.
  ResolvedCref no_location = r;
  no_location.location.reset();
  crefs["T:Shapes.TPoint"] = no_location;

  // The command argument is a percent-encoded JSON array with one location link; %5B%7B at its
  // start is an opening bracket and brace. Encoding leaves no blanks or quotes that would end the
  // link target early.
  std::string args =
      "%5B%7B%22targetUri%22%3A%22file%3A%2F%2F%2Fsrc%2FShapes.pas%22%2C%22targetRange%22%3A%7B%"
      "22start"
      "%22%3A%7B%22line%22%3A3%2C%22character%22%3A2%7D%2C%22end%22%3A%7B%22line%22%3A3%2C%22charac"
      "ter%22%3A30%7D%7D%2C%22targetSelectionRange%22%3A%7B%22start%22%3A%7B%22line%22%3A3%2C%22cha"
      "racter%22%3A12%7D%2C%22end%22%3A%7B%22line%22%3A3%2C%22character%22%3A16%7D%7D%7D%5D";
  std::string link_md =
      "[TShape.Draw](command:voltrane.goToLocations?" + args + " \"Shapes.TShape.Draw\")";
  Result<std::string> md =
      to_markdown("<summary><see cref='M:Shapes.TShape.Draw'/></summary>", crefs);
  ASSERT_TRUE(md.has_value());
  EXPECT_EQ(*md, link_md);
  EXPECT_EQ(markdown_to_html(*md), "<p><a href=\"command:voltrane.goToLocations?" + args +
                                       "\" title=\"Shapes.TShape.Draw\">TShape.Draw</a></p>\n");

  // A label of its own, an entry without location, and exceptions.
  md = to_markdown("<summary><see cref='M:Shapes.TShape.Draw'>draw it</see> <see "
                   "cref='T:Shapes.TPoint'/></summary>"
                   "<exception cref='T:Shapes.TPoint'>bad</exception><exception>lost</exception>",
                   crefs);
  ASSERT_TRUE(md.has_value());
  // The element's own text replaces the cref as label, while the title stays the full name. The
  // exception without a cref is left out of the list.
  EXPECT_EQ(*md, "[draw it](command:voltrane.goToLocations?" + args +
                     " \"Shapes.TShape.Draw\") `T:Shapes.TPoint`\n\n#### Exceptions\n- "
                     "`T:Shapes.TPoint`: bad\n");
}

// Each comment fails for a different reason: an element left open, an end tag with the wrong name,
// an entity that XML does not predefine, and a document type declaration.
TEST(ToMarkdown, MalformedCommentsFail) {
  for (const char *comment : {"<summary>open", "<summary></sumary>", "<summary>&nbsp;</summary>",
                              "<!DOCTYPE x><summary/>"})
    EXPECT_FALSE(to_markdown(comment, {}).has_value()) << comment;
}

TEST(EscapeMarkdown, BorrowsWhenNothingToEscape) {
  // The string is named because the result may point into it; comparing addresses then shows that
  // nothing was copied.
  std::string text = "plain words 1.5 and v2.";
  Escaped e = escape_markdown(text);
  EXPECT_EQ(e.text().data(), text.data());
  // Blanks before the number do not stop it from opening a list item, so the dot is still escaped.
  EXPECT_EQ(escape_markdown("  12. x").text(), "  12\\. x");
  EXPECT_EQ(escape_markdown("a\n3.\tb").text(), "a\n3\\.\tb");
  EXPECT_EQ(escape_markdown("a\r3. b").text(), "a\r3. b"); // a carriage return starts no line
  // With no blank or tab after the dot, the number stays as it is.
  EXPECT_EQ(escape_markdown("12.").text(), "12.");
}

} // namespace
} // namespace kestrine::analysis::doc::markdown
