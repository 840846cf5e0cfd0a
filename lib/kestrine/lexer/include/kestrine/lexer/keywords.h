// The keyword table: reserved words and directive words to token kinds.
//
// 64 reserved words map to their own kinds with payload 0; 62 directive words map to
// `Directive` with their `DirectiveKeyword` as payload. Matching is exact but ignores
// ASCII case; a word that differs from a keyword in a non-ASCII letter is no keyword.
//
//   lookup_keyword("BEGIN")    -> {TokenKind::Begin, 0}
//   lookup_keyword("override") -> {TokenKind::Directive, DirectiveKeyword::Override}
//   lookup_keyword("TObject")  -> nullopt
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kestrine/lexer/token_kind.h"

namespace kestrine {

struct Keyword {
  TokenKind kind;
  uint8_t payload;
  friend constexpr bool operator==(Keyword, Keyword) = default;
};

/// Number of entries of the keyword table (reserved words plus directive words).
inline constexpr size_t kKeywordTableSize = 126;

/// Looks a whole identifier text up; does not allocate.
std::optional<Keyword> lookup_keyword(std::string_view text);

} // namespace kestrine
