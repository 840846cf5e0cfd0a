/*
 * Turns token kinds, directive keywords and payload bytes into text. Both name tables stringize
 * the entries of a .def list, so a lookup is right only while the enum values follow the order of
 * that list. A payload byte has no meaning without its kind, so payload_name picks the reading by
 * kind and passes directive words on to directive_keyword_name.
 */
#include "kestrine/lexer/token_kind.h"

#include <array>

#include <fmt/format.h>

namespace kestrine {
namespace {

constexpr std::array<std::string_view, kTokenKindCount> kTokenKindNames = {
#define TOKEN_KIND(Name) #Name,
#include "kestrine/lexer/token_kinds.def"
};

constexpr std::array<std::string_view, kDirectiveKeywordCount> kDirectiveKeywordNames = {
#define DIRECTIVE_KEYWORD(Name) #Name,
#include "kestrine/lexer/directive_keywords.def"
};

} // namespace

std::string_view token_kind_name(TokenKind kind) {
  auto n = static_cast<uint8_t>(kind);
  // The range check comes first because kNoToken has no entry in the table.
  if (n < kTokenKindCount)
    return kTokenKindNames[n];
  return kind == kNoToken ? "NoToken" : "InvalidTokenKind";
}

std::string_view directive_keyword_name(DirectiveKeyword keyword) {
  auto n = static_cast<uint8_t>(keyword);
  return n < kDirectiveKeywordCount ? kDirectiveKeywordNames[n] : "InvalidDirectiveKeyword";
}

std::string payload_name(TokenKind kind, uint8_t payload) {
  switch (kind) {
  case TokenKind::EndOfLine:
    switch (static_cast<EndOfLineKind>(payload)) {
    case EndOfLineKind::Lf: return "Lf";
    case EndOfLineKind::CrLf: return "CrLf";
    case EndOfLineKind::Cr: return "Cr";
    }
    // Reached only by a byte that matches no enumerator; the number is printed instead.
    return fmt::format("EndOfLineKind({})", payload);
  case TokenKind::BlockComment: return fmt::format("BlockCommentToken({})", payload);
  case TokenKind::CompilerDirective: return fmt::format("CompilerDirectiveToken({})", payload);
  case TokenKind::StringLiteral: return fmt::format("StringLiteralToken({})", payload);
  case TokenKind::Directive:
    return std::string(directive_keyword_name(static_cast<DirectiveKeyword>(payload)));
  default: return {};
  }
}

} // namespace kestrine
