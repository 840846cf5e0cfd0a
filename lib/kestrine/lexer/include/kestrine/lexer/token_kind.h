// The vocabulary of the source front end: token kinds and their one-byte payloads.
//
// A scanned token is a `TokenKind` byte plus a payload byte whose meaning depends on the
// kind. Both numbers are fixed, because the syntax tree stores them as bytes and the
// parser compares them by number. The kinds themselves are listed once, in
// `token_kinds.def`; the directive words in `directive_keywords.def`.
//
//   TokenKind::Begin == TokenKind(37);  token_kind_name(TokenKind::Begin) == "Begin"
//   is_trivia(TokenKind::LineComment) == true
//   DirectiveKeyword::Override == DirectiveKeyword(34)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrine {

enum class TokenKind : uint8_t {
#define TOKEN_KIND(Name) Name,
#include "kestrine/lexer/token_kinds.def"
};

/// Number of token kinds; also the value that stands for "no token" (what the lexer
/// reports once its window is exhausted). It is no kind and has no name.
inline constexpr uint8_t kTokenKindCount = static_cast<uint8_t>(TokenKind::EndOfFile) + 1;
inline constexpr TokenKind kNoToken = static_cast<TokenKind>(kTokenKindCount);
static_assert(kTokenKindCount == 105);
static_assert(static_cast<uint8_t>(TokenKind::Comma) == 8);
static_assert(static_cast<uint8_t>(TokenKind::And) == 33);
static_assert(static_cast<uint8_t>(TokenKind::Xor) == 96);
static_assert(static_cast<uint8_t>(TokenKind::Ident) == 97);

inline constexpr TokenKind kFirstKeyword = TokenKind::And;
inline constexpr TokenKind kLastKeyword = TokenKind::Xor;

/// Kinds below `Comma` (whitespace, line ends, comments, directives, disabled and
/// skipped text) are trivia: not significant to the grammar.
constexpr bool is_trivia(TokenKind kind) { return kind < TokenKind::Comma; }
/// Whether `kind` is one of the 64 reserved words.
constexpr bool is_keyword(TokenKind kind) { return kind >= kFirstKeyword && kind <= kLastKeyword; }

/// The kind's name ("Whitespace", "DownTo", "EndOfFile"); "NoToken" for `kNoToken` and
/// "InvalidTokenKind" for any other value outside the table.
std::string_view token_kind_name(TokenKind kind);

/// Payload of `EndOfLine`.
enum class EndOfLineKind : uint8_t { Lf = 0, CrLf = 1, Cr = 2 };

/// Payload of `BlockComment` and (as `CompilerDirectiveToken`) `CompilerDirective`:
/// bits 0-6 the style (0 braces, 1 parenthesis-star), bit 7 set when the closing
/// delimiter was found.
struct BlockCommentToken {
  static constexpr uint8_t kBraces = 0;
  static constexpr uint8_t kParenStar = 1;
  static constexpr uint8_t kClosed = 0x80;
  uint8_t value = 0;

  constexpr uint8_t style() const { return value & 0x7F; }
  constexpr bool closed() const { return (value & kClosed) != 0; }
  friend constexpr bool operator==(BlockCommentToken, BlockCommentToken) = default;
};
struct CompilerDirectiveToken : BlockCommentToken {};

/// Payload of `StringLiteral`: bits 0-6 the form (0 ordinary literal or asm string,
/// 1 multi-line text block), bit 7 set when well formed (every part closed).
struct StringLiteralToken {
  static constexpr uint8_t kOrdinary = 0;
  static constexpr uint8_t kTextBlock = 1;
  static constexpr uint8_t kWellFormed = 0x80;
  uint8_t value = 0;

  constexpr uint8_t form() const { return value & 0x7F; }
  constexpr bool well_formed() const { return (value & kWellFormed) != 0; }
  friend constexpr bool operator==(StringLiteralToken, StringLiteralToken) = default;
};

/// Payload of `Directive`: which directive word (not reserved; usable as a name).
enum class DirectiveKeyword : uint8_t {
#define DIRECTIVE_KEYWORD(Name) Name,
#include "kestrine/lexer/directive_keywords.def"
};
inline constexpr uint8_t kDirectiveKeywordCount =
    static_cast<uint8_t>(DirectiveKeyword::WriteOnly) + 1;
static_assert(kDirectiveKeywordCount == 62);

/// The word's spelling ("NoDefault"); "InvalidDirectiveKeyword" outside the table.
std::string_view directive_keyword_name(DirectiveKeyword keyword);

/// What `class` is followed by in a class type.
enum class ClassModifier : uint8_t { Abstract = 0, Sealed = 1, None = 2 };
constexpr ClassModifier class_modifier(DirectiveKeyword keyword) {
  return keyword == DirectiveKeyword::Abstract ? ClassModifier::Abstract
         : keyword == DirectiveKeyword::Sealed ? ClassModifier::Sealed
                                               : ClassModifier::None;
}

/// The debug form of a token's payload: "Lf", "Override", "StringLiteralToken(128)",
/// "BlockCommentToken(1)", "CompilerDirectiveToken(128)"; empty for kinds whose payload
/// means nothing.
std::string payload_name(TokenKind kind, uint8_t payload);

} // namespace kestrine
