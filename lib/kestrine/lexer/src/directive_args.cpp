/*
 * Reads directive arguments by one pattern: take the view of the bytes left in the window, measure
 * the argument in it, then skip that many bytes and build the result from the view. The view
 * refers to the source text, not to the cursor, so it stays usable after the skip. The cursor is
 * the only state the readers share, so they must be called in the order the arguments appear.
 */
#include "kestrine/lexer/directive_args.h"

#include "kestrine/lexer/ascii.h"

namespace kestrine {
namespace {

size_t run_length(std::string_view s, bool (*pred)(uint8_t)) {
  size_t n = 0;
  while (n < s.size() && pred(static_cast<uint8_t>(s[n])))
    ++n;
  return n;
}

bool ident_char(uint8_t c) { return is_ident_char(c); }
bool digit(uint8_t c) { return is_digit(c); }
bool above_space(uint8_t c) { return c > 0x20; }

/// A run of decimal digits as a byte value; 0 when it exceeds 255.
uint8_t small_number(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Stopping at the first value above 255 also keeps a long run from overflowing: "256" goes 2,
    // 25, 256 and gives 0, while "255" is kept. An empty run gives 0 too.
    if (value > 255)
      return 0;
  }
  return static_cast<uint8_t>(value);
}

/// Reads a run of digits at the cursor as a small number.
uint8_t read_small_number(Lexer &lexer) {
  std::string_view rest = lexer.remaining();
  size_t n = run_length(rest, digit);
  // The whole run is consumed even when its value is too large, so no digits are left for the next
  // reader.
  lexer.skip(n);
  return small_number(rest.substr(0, n));
}

/// Length of a quoted text starting at rest[0] == '\'' up to and including its closing
/// quote; `closed` tells whether one was found before a line break or the end.
size_t quoted_length(std::string_view rest, bool &closed) {
  size_t i = 1;
  while (i < rest.size()) {
    char c = rest[i];
    if (c == '\n' || c == '\r')
      break;
    if (c == '\'') {
      // A doubled quote belongs to the text, so both bytes are stepped over: in 'it''s' the pair
      // at 3 and 4 leads on to the closing quote at 6 and a length of 7.
      if (i + 1 < rest.size() && rest[i + 1] == '\'') {
        i += 2;
        continue;
      }
      closed = true;
      return i + 1;
    }
    ++i;
  }
  closed = false;
  return i;
}

} // namespace

SwitchArg read_switch(Lexer &lexer) {
  std::string_view rest = lexer.remaining();
  if (rest.empty())
    return {};
  uint8_t letter = static_cast<uint8_t>(rest[0]);
  if (!is_ascii_letter(letter))
    return {letter, SwitchState::None, 0};
  letter = static_cast<uint8_t>(letter & ~0x20);
  // A letter with nothing after it is reported as 0, not as the letter; only an unexpected
  // non-letter byte is handed back.
  if (rest.size() == 1)
    return {};
  char next = rest[1];
  if (next == '+' || next == '-') {
    lexer.skip(2);
    return {letter, next == '+' ? SwitchState::Plus : SwitchState::Minus, 0};
  }
  if (is_digit(static_cast<uint8_t>(next))) {
    // read_small_number starts at the cursor, so the letter has to be passed first.
    lexer.skip(1);
    return {letter, SwitchState::Number, read_small_number(lexer)};
  }
  return {};
}

OnOff read_on_off(Lexer &lexer) {
  std::string_view rest = lexer.remaining();
  if (rest.empty())
    return {};
  uint8_t c = static_cast<uint8_t>(rest[0]);
  if (c == 'O' || c == 'o') {
    // The whole word is taken before comparing, so "ONE" is not read as "ON" with "E" left over.
    size_t n = run_length(rest, ident_char);
    lexer.skip(n);
    std::string_view word = rest.substr(0, n);
    if (equals_folded(word, "off"))
      return {OnOffKind::Off, 0};
    if (equals_folded(word, "on"))
      return {OnOffKind::On, 0};
    return {};
  }
  if (is_digit(c))
    return {OnOffKind::Number, read_small_number(lexer)};
  return {};
}

IdentOrNumber read_ident_or_number(Lexer &lexer) {
  std::string_view rest = lexer.remaining();
  IdentOrNumber result;
  if (rest.empty())
    return result;
  uint8_t c = static_cast<uint8_t>(rest[0]);
  // Digits are identifier characters too, so they are tested first: "12ab" gives the number 12 and
  // leaves "ab".
  if (is_digit(c)) {
    result.kind = IdentOrNumber::Kind::Number;
    result.number = read_small_number(lexer);
  } else if (is_ident_char(c)) {
    result.kind = IdentOrNumber::Kind::Ident;
    result.ident = compact_text::CompactText(read_ident(lexer));
  }
  return result;
}

std::string_view read_ident(Lexer &lexer) {
  std::string_view rest = lexer.remaining();
  size_t n = run_length(rest, ident_char);
  lexer.skip(n);
  return rest.substr(0, n);
}

std::string read_ident_owned(Lexer &lexer) { return std::string(read_ident(lexer)); }

std::string read_quoted_text(Lexer &lexer) {
  std::string_view rest = lexer.remaining();
  if (rest.empty() || rest[0] != '\'')
    return {};
  bool closed = false;
  size_t n = quoted_length(rest, closed);
  lexer.skip(n);
  // When closed, n counts both quotes, otherwise only the opening one: 'ab without its end has n 3
  // and gives ab.
  return std::string(rest.substr(1, closed ? n - 2 : n - 1));
}

std::optional<FileNameArg> read_file_name(Lexer &lexer, FileKind file_kind) {
  std::string_view rest = lexer.remaining();
  FileNameArg arg{{}, FileNameForm::Bare, file_kind};
  if (rest.empty() || static_cast<uint8_t>(rest[0]) <= 0x20)
    return arg;
  size_t n = 0;
  if (rest[0] == '\'') {
    bool closed = false;
    n = quoted_length(rest, closed);
    // Returning before the skip leaves the cursor on the opening quote.
    if (!closed)
      return std::nullopt;
    arg.form = FileNameForm::Quoted;
  } else {
    n = run_length(rest, above_space);
    if (rest[0] == '*')
      arg.form = FileNameForm::Wildcard;
  }
  lexer.skip(n);
  arg.name = std::string(rest.substr(0, n));
  return arg;
}

std::string_view skip_directive_whitespace(Lexer &lexer) {
  std::string_view rest = lexer.remaining();
  size_t n = 0;
  while (n < rest.size() && static_cast<uint8_t>(rest[n]) <= 0x20)
    ++n;
  lexer.skip(n);
  return rest.substr(0, n);
}

MessageSeverity message_severity(std::string_view word) {
  if (equals_folded(word, "hint"))
    return MessageSeverity::Hint;
  if (equals_folded(word, "warn"))
    return MessageSeverity::Warn;
  if (equals_folded(word, "error"))
    return MessageSeverity::Error;
  if (equals_folded(word, "fatal"))
    return MessageSeverity::Fatal;
  return MessageSeverity::None;
}

TextBlockLineBreak text_block_line_break(std::string_view word) {
  if (equals_folded(word, "native"))
    return TextBlockLineBreak::Native;
  // The comparison needs equal lengths, so "cr" cannot match the start of "crlf".
  if (equals_folded(word, "cr"))
    return TextBlockLineBreak::Cr;
  if (equals_folded(word, "lf"))
    return TextBlockLineBreak::Lf;
  if (equals_folded(word, "crlf"))
    return TextBlockLineBreak::CrLf;
  return TextBlockLineBreak::None;
}

} // namespace kestrine
