/*
 * Splits cref text into a flat token list in a single pass from left to right, closed by an Eof
 * token. Whitespace is dropped, punctuation maps one character to one token, and the rest must be
 * words, which become keywords or identifiers. The first character that fits none of these ends
 * the pass with an error. The display functions supply the token names seen in the parser's
 * messages.
 */
#include "kestrine/xmldoc/cref_token.h"

#include <fmt/format.h>

#include "support/debug_quoted.h"
#include "support/unicode.h"

namespace kestrine::xmldoc {

namespace {

bool is_ident_start(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_ident_char(unsigned char c) { return is_ident_start(c) || (c >= '0' && c <= '9'); }

// Only `a` is folded, so `lower` must already be in lower case.
bool equals_ascii_nocase(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i])
      return false;
  }
  return true;
}

/// The character at `text[at]` as the debug form of its text ("`" gives "\"`\"", a
/// vertical tab "\"\\u{b}\""), or "byte 0xC3" for a byte that starts no well-formed UTF-8
/// character.
std::string quoted_character(std::string_view text, size_t at) {
  unsigned char c = static_cast<unsigned char>(text[at]);
  // The lead byte tells how long the character claims to be; 0x80 to 0xBF cannot start one and
  // give 0. The claim is then checked, so C3 A9 is quoted whole but a C3 at the end of the text
  // prints as "byte 0xC3".
  size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  std::string_view character = text.substr(at, length);
  if (length == 0 || character.size() < length || platform::first_invalid_utf8(character))
    return fmt::format("byte 0x{:02X}", c);
  return debug_quoted(character);
}

CrefTokenKind punctuation(char c) {
  switch (c) {
  case '.': return CrefTokenKind::Dot;
  case '|': return CrefTokenKind::Bar;
  case ',': return CrefTokenKind::Comma;
  case '(': return CrefTokenKind::LParen;
  case ')': return CrefTokenKind::RParen;
  case '<': return CrefTokenKind::LAngle;
  case '>': return CrefTokenKind::RAngle;
  case '{': return CrefTokenKind::LBrace;
  case '}': return CrefTokenKind::RBrace;
  case '~': return CrefTokenKind::Tilde;
  // Eof doubles as "not punctuation", which works because no character maps to it.
  default: return CrefTokenKind::Eof;
  }
}

} // namespace

std::string_view token_kind_name(CrefTokenKind kind) {
  // Indexed by the enumerator's number, so the names must keep the order of CrefTokenKind and grow
  // with it.
  static constexpr std::string_view kNames[] = {"Dot",    "Bar",    "Comma",  "LParen", "RParen",
                                                "LAngle", "RAngle", "LBrace", "RBrace", "Tilde",
                                                "Array",  "Of",     "Const",  "Ident",  "Eof"};
  return kNames[static_cast<size_t>(kind)];
}

std::string display(const CrefToken &token) {
  if (token.kind == CrefTokenKind::Ident)
    return fmt::format("Ident(\"{}\")", token.text);
  return std::string(token_kind_name(token.kind));
}

Result<std::vector<CrefToken>> tokenize_cref(std::string_view text) {
  std::vector<CrefToken> tokens;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      ++i;
      continue;
    }
    if (CrefTokenKind k = punctuation(static_cast<char>(c)); k != CrefTokenKind::Eof) {
      tokens.push_back({k, {}});
      ++i;
      continue;
    }
    bool escaped = false;
    if (c == '&') {
      // A run of ampersands counts as one, and the word starts after it. The escape turns off the
      // keyword test: "&Array" is the identifier "Array", while "Array" alone is the keyword.
      while (i < text.size() && text[i] == '&')
        ++i;
      if (i == text.size() || !is_ident_start(static_cast<unsigned char>(text[i])))
        return fail("Invalid identifier: \"&\"");
      escaped = true;
    } else if (!is_ident_start(c)) {
      return fail("Invalid token: {}", quoted_character(text, i));
    }
    size_t start = i;
    while (i < text.size() && is_ident_char(static_cast<unsigned char>(text[i])))
      ++i;
    std::string_view word = text.substr(start, i - start);
    CrefTokenKind kind = CrefTokenKind::Ident;
    if (!escaped) {
      if (equals_ascii_nocase(word, "of"))
        kind = CrefTokenKind::Of;
      else if (equals_ascii_nocase(word, "array"))
        kind = CrefTokenKind::Array;
      else if (equals_ascii_nocase(word, "const"))
        kind = CrefTokenKind::Const;
    }
    tokens.push_back({kind, kind == CrefTokenKind::Ident ? word : std::string_view()});
  }
  // Added for empty text too, so the list is never empty.
  tokens.push_back({CrefTokenKind::Eof, {}});
  return tokens;
}

} // namespace kestrine::xmldoc
