/*
 * Checks the writer that puts a prefix and indentation before each line of a comment, and how it
 * counts columns against a width limit.
 */
#include "kestrine/xmldoc/comment_writer.h"

#include <gtest/gtest.h>

namespace kestrine::xmldoc::writer {
namespace {

TEST(CommentWriter, PrefixAndIndentationAreWrittenLazily) {
  CommentWriter w(std::nullopt, "/// ", {1, Indent::space(2)}, LineEnding::CrLf);
  EXPECT_FALSE(w.has_content());
  w.put_char('x');
  EXPECT_EQ(w.out(), "///   x");
  // Four columns of prefix, two of indentation and the "x".
  EXPECT_EQ(w.column(), 7u);
  w.new_line();
  w.set_level(0);
  w.new_line();
  w.set_level(2);
  w.write_str("ab");
  // Each line takes the level in force when it is first written to or ended, so the middle line
  // has the prefix alone.
  EXPECT_EQ(w.out(), "///   x\r\n/// \r\n///     ab");
  w.set_level(0);
  CommentWriter tabs(std::nullopt, std::nullopt, {2, Indent::tab()}, LineEnding::Cr);
  tabs.write_str("t");
  tabs.new_line();
  EXPECT_EQ(tabs.out(), "\t\tt\r");
}

TEST(CommentWriter, ContentAndWidth) {
  CommentWriter bare(std::nullopt, "/// ", {0, Indent::space(2)}, LineEnding::Lf);
  bare.line_start();
  EXPECT_EQ(bare.column(), 4u);
  EXPECT_FALSE(bare.has_content());
  EXPECT_FALSE(bare.exceeds(1000));

  CommentWriter indented(10, "/// ", {1, Indent::space(2)}, LineEnding::Lf);
  EXPECT_FALSE(indented.exceeds(10)); // a fresh line counts nothing yet
  indented.line_start();
  EXPECT_EQ(indented.column(), 6u);
  // Indentation counts as content, the bare prefix does not.
  EXPECT_TRUE(indented.has_content());
  // At column 6 of 10, four more columns fit and a fifth does not.
  EXPECT_FALSE(indented.exceeds(4));
  EXPECT_TRUE(indented.exceeds(5));

  CommentWriter no_prefix(std::nullopt, std::nullopt, {0, Indent::space(2)}, LineEnding::Lf);
  no_prefix.line_start();
  EXPECT_FALSE(no_prefix.has_content());
  no_prefix.put_char('a');
  EXPECT_TRUE(no_prefix.has_content());
}

} // namespace
} // namespace kestrine::xmldoc::writer
