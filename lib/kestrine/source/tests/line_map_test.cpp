/*
 * Checks the line table first, then the lookups built on it, with expected offsets worked out by
 * hand from short texts. The edge cases are mixed line breaks, empty text, multi-byte characters
 * and sums beyond 32 bits.
 */
#include <vector>

#include <gtest/gtest.h>

#include "kestrine/source/line_map.h"

namespace kestrine {
namespace {

std::vector<uint32_t> starts(std::string_view text) {
  LineMap map(text);
  return {map.line_starts().begin(), map.line_starts().end()};
}

// "\n\r" counts as two breaks, unlike "\r\n". The last row gives its length explicitly, as the
// text would otherwise end at the NUL byte.
TEST(LineMapTest, LineStartsForEachLineBreak) {
  struct Case {
    std::string_view text;
    std::vector<uint32_t> starts;
  } cases[] = {
      {"", {0}},
      {"abc", {0}},
      {"a\nb", {0, 2}},
      {"a\r\nb\rc\nd", {0, 3, 5, 7}},
      {"\n\r", {0, 1, 2}},
      {"\r\r\n\n", {0, 1, 3, 4}},
      {"a\r", {0, 2}},
      {"x\r\n", {0, 3}},
      {std::string_view("a\0\nb", 4), {0, 3}},
  };
  // PrintToString escapes the control characters, so a failing text stays readable.
  for (const Case &c : cases)
    EXPECT_EQ(starts(c.text), c.starts) << testing::PrintToString(c.text);
}

TEST(LineMapTest, LinesAndColumns) {
  LineMap map("a\r\nb\rc\nd");
  EXPECT_EQ(map.line_count(), 4u);
  EXPECT_EQ(map.line_col(0), (LineCol{0, 0}));
  EXPECT_EQ(map.line_col(1), (LineCol{0, 1})); // the "\r" stays on its line
  EXPECT_EQ(map.line_col(2), (LineCol{0, 2}));
  EXPECT_EQ(map.line_col(3), (LineCol{1, 0}));
  EXPECT_EQ(map.line_col(7), (LineCol{3, 0}));
  EXPECT_EQ(map.line_col(50), (LineCol{3, 43})); // past the end: last line
  EXPECT_EQ(map.line_start(3), 7u);
  EXPECT_EQ(map.line_start(4), std::nullopt);
  EXPECT_EQ(map.offset(2, 1), 6u);
  EXPECT_EQ(map.offset(1, 100), 103u); // columns are not checked
  EXPECT_EQ(map.offset(4, 0), std::nullopt);
  // Offset 4 is the "\r" after "b"; the end, 8, is the text's length and so one past "d" at 7.
  EXPECT_EQ(map.range_line_cols(4, 4), (LineColRange{{1, 1}, {3, 1}}));
}

TEST(LineMapTest, EmptyTextAndByteColumns) {
  LineMap empty("");
  EXPECT_EQ(empty.line_col(0), (LineCol{0, 0}));
  EXPECT_EQ(empty.line_start(1), std::nullopt);

  LineMap utf8("x\n\xC3\xA9=1"); // "é=1": "=" is two bytes into its line
  EXPECT_EQ(utf8.line_col(4), (LineCol{1, 2}));
}

TEST(LineMapTest, SumsPast32BitsDoNotWrap) {
  LineMap map("ab\ncd");
  EXPECT_EQ(map.offset(1, UINT32_MAX), std::nullopt);
  LineColRange r = map.range_line_cols(4, UINT32_MAX);
  EXPECT_EQ(r.start, (LineCol{1, 1}));
  EXPECT_EQ(r.end, (LineCol{1, UINT32_MAX - 3}));
}

} // namespace
} // namespace kestrine
