/*
 * Checks the readers that take directive arguments from a Lexer's cursor. Most tests are tables
 * that pair a body with the expected result and the offset where the cursor must stop, since a
 * caller goes on reading from there. The rows show which failures consume input and which leave
 * the cursor in place.
 */
#include <gtest/gtest.h>

#include "kestrine/lexer/directive_args.h"

namespace kestrine {
namespace {

// A number above 255 is still consumed but reads as 0: "A256" moves the cursor to 4, and "Z300,"
// stops before the comma. Without a state after the letter nothing is consumed. The letter comes
// back in upper case, as "r-" shows.
TEST(DirectiveArgsTest, ReadSwitch) {
  struct Case {
    const char *body;
    SwitchArg expected;
    uint32_t cursor;
  } cases[] = {
      {"R+", {'R', SwitchState::Plus, 0}, 2},       {"r-", {'R', SwitchState::Minus, 0}, 2},
      {"A8", {'A', SwitchState::Number, 8}, 2},     {"Z300,", {'Z', SwitchState::Number, 0}, 4},
      {"A255", {'A', SwitchState::Number, 255}, 4}, {"A256", {'A', SwitchState::Number, 0}, 4},
      {"R", {0, SwitchState::None, 0}, 0},          {"+R", {'+', SwitchState::None, 0}, 0},
      {"RX", {0, SwitchState::None, 0}, 0},         {"", {0, SwitchState::None, 0}, 0},
  };
  for (const Case &c : cases) {
    Lexer lexer(c.body);
    EXPECT_EQ(read_switch(lexer), c.expected) << c.body;
    EXPECT_EQ(lexer.offset(), c.cursor) << c.body;
  }
}

TEST(DirectiveArgsTest, ReadSwitchListStopsAtTheWindow) {
  Lexer lexer("{$A+,Z4}");
  lexer.set_window(2, 7);
  EXPECT_EQ(read_switch(lexer), (SwitchArg{'A', SwitchState::Plus, 0}));
  // Steps over the comma at offset 4, which read_switch leaves to its caller. The window covers
  // "A+,Z4", so the second switch ends exactly at offset 7.
  lexer.skip(1);
  EXPECT_EQ(read_switch(lexer), (SwitchArg{'Z', SwitchState::Number, 4}));
  EXPECT_TRUE(lexer.at_end());
  lexer.set_window(2, 3); // "A" is the window's last byte
  EXPECT_EQ(read_switch(lexer).state, SwitchState::None);
}

// Words match in any case but only as a whole: "ONE" is Invalid, not "ON" with a rest. It is
// consumed all the same, while "yes" is Invalid with the cursor left at 0.
TEST(DirectiveArgsTest, ReadOnOff) {
  struct Case {
    const char *body;
    OnOff expected;
    uint32_t cursor;
  } cases[] = {
      {"ON", {OnOffKind::On, 0}, 2},       {"on}", {OnOffKind::On, 0}, 2},
      {"Off", {OnOffKind::Off, 0}, 3},     {"ONE", {OnOffKind::Invalid, 0}, 3},
      {"16", {OnOffKind::Number, 16}, 2},  {"999", {OnOffKind::Number, 0}, 3},
      {"yes", {OnOffKind::Invalid, 0}, 0}, {"", {OnOffKind::Invalid, 0}, 0},
  };
  for (const Case &c : cases) {
    Lexer lexer(c.body);
    EXPECT_EQ(read_on_off(lexer), c.expected) << c.body;
    EXPECT_EQ(lexer.offset(), c.cursor) << c.body;
  }
}

TEST(DirectiveArgsTest, ReadIdentOrNumber) {
  Lexer ident("VER150 rest");
  IdentOrNumber a = read_ident_or_number(ident);
  EXPECT_EQ(a.kind, IdentOrNumber::Kind::Ident);
  EXPECT_EQ(a.ident.view(), "VER150");
  EXPECT_EQ(ident.offset(), 6u);

  Lexer number("4");
  IdentOrNumber b = read_ident_or_number(number);
  EXPECT_EQ(b.kind, IdentOrNumber::Kind::Number);
  EXPECT_EQ(b.number, 4);

  // Too large for the 0..255 range, so the value reads as 0.
  Lexer big("1000");
  EXPECT_EQ(read_ident_or_number(big).number, 0);

  Lexer quote("'x'");
  EXPECT_EQ(read_ident_or_number(quote).kind, IdentOrNumber::Kind::None);
  EXPECT_EQ(quote.offset(), 0u);

  // Bytes from 0x80 up belong to the identifier, so all five bytes before the space are taken. The
  // second read then stands on the space and gets an empty view.
  Lexer utf8("\xC3\xA9t\xC3\xA9 x");
  EXPECT_EQ(read_ident_owned(utf8), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(read_ident(utf8), "");
}

// The text comes back raw, with a doubled quote still doubled. A missing closing quote is no
// failure here: the text runs to the line break or the end, so "'ab\ncd'" gives "ab" and stops at
// 3.
TEST(DirectiveArgsTest, ReadQuotedText) {
  struct Case {
    const char *body;
    const char *text;
    uint32_t cursor;
  } cases[] = {
      {"'a''b' rest", "a''b", 6}, {"'abc", "abc", 4}, {"abc", "", 0},
      {"'ab\ncd'", "ab", 3},      {"''", "", 2},      {"'", "", 1},
  };
  for (const Case &c : cases) {
    Lexer lexer(c.body);
    EXPECT_EQ(read_quoted_text(lexer), c.text) << c.body;
    EXPECT_EQ(lexer.offset(), c.cursor) << c.body;
  }
}

// A quoted name keeps its quotes in the result. If it is not closed on its line there is no result
// and the cursor stays at 0, unlike read_quoted_text. A blank or empty body gives an empty bare
// name rather than nullopt.
TEST(DirectiveArgsTest, ReadFileName) {
  struct Case {
    const char *body;
    std::optional<FileNameArg> expected;
    uint32_t cursor;
  } cases[] = {
      {"'my file.inc'", FileNameArg{"'my file.inc'", FileNameForm::Quoted, FileKind::Resource}, 13},
      {"*.res x", FileNameArg{"*.res", FileNameForm::Wildcard, FileKind::Resource}, 5},
      {"unit1.inc trailing", FileNameArg{"unit1.inc", FileNameForm::Bare, FileKind::Resource}, 9},
      {" x", FileNameArg{"", FileNameForm::Bare, FileKind::Resource}, 0},
      {"", FileNameArg{"", FileNameForm::Bare, FileKind::Resource}, 0},
      {"'open", std::nullopt, 0},
      {"'a\n'", std::nullopt, 0},
  };
  for (const Case &c : cases) {
    Lexer lexer(c.body);
    EXPECT_EQ(read_file_name(lexer, FileKind::Resource), c.expected) << c.body;
    EXPECT_EQ(lexer.offset(), c.cursor) << c.body;
  }
}

TEST(DirectiveArgsTest, WhitespaceAndWords) {
  Lexer lexer(" \t\r\n x");
  // Line breaks count as whitespace here, whereas scan_token makes them tokens of their own.
  EXPECT_EQ(skip_directive_whitespace(lexer), " \t\r\n ");
  EXPECT_EQ(skip_directive_whitespace(lexer), "");
  EXPECT_EQ(lexer.offset(), 5u);

  EXPECT_EQ(message_severity("WARN"), MessageSeverity::Warn);
  EXPECT_EQ(message_severity("hint"), MessageSeverity::Hint);
  EXPECT_EQ(message_severity("Fatal"), MessageSeverity::Fatal);
  // Words must match in full: neither the longer "warning" nor the shortened "crl" below is
  // accepted.
  EXPECT_EQ(message_severity("warning"), MessageSeverity::None);
  EXPECT_EQ(text_block_line_break("CRLF"), TextBlockLineBreak::CrLf);
  EXPECT_EQ(text_block_line_break("native"), TextBlockLineBreak::Native);
  EXPECT_EQ(text_block_line_break("crl"), TextBlockLineBreak::None);
  EXPECT_TRUE(is_directive_mode(LexMode::Directive));
  EXPECT_FALSE(is_directive_mode(LexMode::Asm));
}

} // namespace
} // namespace kestrine
