/*
 * Checks measuring and cutting of text by terminal columns, through tables with wide characters,
 * combining marks and escape sequences.
 */
#include "progress/display_width.h"

#include <gtest/gtest.h>

namespace progress {
namespace {

TEST(DisplayWidth, CountsColumnsNotBytes) {
  // The literal with the invalid byte is split in two because b is a hexadecimal digit and would
  // otherwise join the \xff escape.
  struct Case {
    std::string_view text;
    size_t width;
  } cases[] = {
      {"", 0},
      {"TObjectList", 11},
      {"Größe", 5},
      {"表示", 4},
      {"e\xcc\x81", 1},                // e + combining acute
      {"\x1b[1m\x1b[36mok\x1b[0m", 2}, // escapes take no column
      {"\x1b[38;5;242m(a)\x1b[0m", 3},
      {"a\xff"
       "b",
       3}, // an invalid byte counts as one
  };
  for (const auto &c : cases)
    EXPECT_EQ(display_width(c.text), c.width) << c.text;
}

TEST(DisplayWidth, CutKeepsWholeCharactersAndClosesStyles) {
  // In 5 columns two wide characters take 4 and a third would reach 6, so it is dropped whole; a
  // combining mark adds 0 and stays with its letter.
  struct Case {
    std::string_view text;
    size_t width;
    std::string_view cut;
  } cases[] = {
      {"TObjectList", 20, "TObjectList"},
      {"TObjectList", 7, "TObject"},
      {"TObjectList", 0, ""},
      {"表示です", 5, "表示"},
      {"表示です", 6, "表示で"},
      {"ae\xcc\x81z", 2, "ae\xcc\x81"},
      {"\x1b[36mChecking\x1b[0m", 5, "\x1b[36mCheck\x1b[0m"},
      {"\x1b[36mok\x1b[0m", 5, "\x1b[36mok\x1b[0m"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(cut_to_width(c.text, c.width), c.cut) << c.text;
}

} // namespace
} // namespace progress
