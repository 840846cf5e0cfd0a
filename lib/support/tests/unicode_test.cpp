#include "support/unicode.h"

#include <gtest/gtest.h>

namespace kestrine::platform {
namespace {

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Unicode, Utf16RoundTripWithSurrogates) {
  std::string text = "A\xC3\x84\xE2\x82\xAC\xF0\x9F\x98\x80"; // A, Ä, €, 😀
  std::string wide = utf8_to_utf16le(text);
  EXPECT_EQ(wide.size(), 2u * 5);
  EXPECT_EQ(*utf16le_to_utf8(bytes(wide)), text);
  EXPECT_FALSE(utf16le_to_utf8(bytes(std::string("\x00\xD8", 2)))); // lone high surrogate
  EXPECT_FALSE(utf16le_to_utf8(bytes(std::string("A\x00"
                                                 "B",
                                                 3)))); // odd length
}

TEST(Unicode, FirstInvalidUtf8IsTheStartOfTheBrokenSequence) {
  const std::string ascii16 = "abcdefghijklmnop"; // two words of the ASCII fast path
  const struct {
    std::string text;
    std::optional<size_t> first;
  } cases[] = {
      {"", std::nullopt},
      {ascii16, std::nullopt},
      {"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", std::nullopt}, // é € 😀 U+10FFFF
      {"\xEF\xBF\xBD", std::nullopt},                                          // U+FFFD itself
      {"a\xC3", 1},            // truncated at the end
      {ascii16 + "\xC3(", 16}, // after a fast run
      {"abcdefg\x80", 7},      // stray continuation
      {"\xC1\xBF", 0},         // overlong 2-byte
      {"ab\xE0\x80\x80", 2},   // overlong 3-byte
      {"\xF0\x8F\xBF\xBF", 0}, // overlong 4-byte
      {"x\xED\xBF\xBF", 1},    // low surrogate
      {"\xF4\x90\x80\x80", 0}, // past U+10FFFF
      {"\xF5\x80\x80\x80", 0}, // no such lead byte
      {"\xE2\x82(", 0},        // third byte not a continuation
      {"ok\xF0\x9F\x98", 2},   // 4-byte cut short
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(first_invalid_utf8(c.text), c.first);
    EXPECT_EQ(is_valid_utf8(c.text), !c.first.has_value());
  }
}

TEST(Unicode, Utf8PrefixCutsAtACharacterBoundary) {
  const struct {
    std::string_view text;
    size_t max;
    std::string_view shown;
    bool cut;
  } cases[] = {
      {"abc", 3, "abc", false},
      {"abcd", 3, "abc", true},
      {"ab\xC3\xA9", 3, "ab", true}, // é would be split
      {"ab\xC3\xA9", 4, "ab\xC3\xA9", false},
      {"\xF0\x9F\x98\x80x", 3, "", true}, // the first character alone is too long
      {"\xF0\x9F\x98\x80x", 4, "\xF0\x9F\x98\x80", true},
      {"", 0, "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Utf8Prefix p = utf8_prefix(c.text, c.max);
    EXPECT_EQ(p.text, c.shown);
    EXPECT_EQ(p.cut, c.cut);
  }
}

TEST(Unicode, ValidationAndTrimming) {
  EXPECT_TRUE(is_valid_utf8("ok \xEF\xBF\xBD"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));     // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80")); // surrogate
  EXPECT_FALSE(is_valid_utf8("\xE2\x82"));     // truncated
  EXPECT_EQ(trim_unicode_space("\xE3\x80\x80 a b\t\n\xC2\xA0"), "a b");
  EXPECT_EQ(trim_unicode_space(" \xC3\x84 "), "\xC3\x84");
  EXPECT_EQ(trim_unicode_space("  "), "");
  EXPECT_EQ(windows1252_to_utf8("\x80\xC4"), "\xE2\x82\xAC\xC3\x84");
}

TEST(Unicode, LossyDecodingReplacesEachBadByte) {
  EXPECT_EQ(utf8_lossy("caf\xC3\xA9 \xEF\xBF\xBD"), "caf\xC3\xA9 \xEF\xBF\xBD"); // valid: unchanged
  EXPECT_EQ(utf8_lossy("caf\xE9!"), "caf\xEF\xBF\xBD!");
  EXPECT_EQ(utf8_lossy("\xC0\xAF"),
            "\xEF\xBF\xBD\xEF\xBF\xBD"); // overlong: two bytes, two replacements
  EXPECT_EQ(utf8_lossy("a\xE2\x82"), "a\xEF\xBF\xBD\xEF\xBF\xBD"); // truncated at the end
  EXPECT_EQ(utf8_lossy(""), "");
}

} // namespace
} // namespace kestrine::platform
