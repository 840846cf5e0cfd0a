// Tokens of cref texts, the names that documentation comments put in `cref`
// attributes, and the tokenizer that makes them.
//
//   tokenize_cref("System|TList<T>.Add(&array)")
//     -> Ident("System") Bar Ident("TList") LAngle Ident("T") RAngle Dot Ident("Add")
//        LParen Ident("array") RParen Eof
//
// The words array, of and const are keywords in any letter case unless written with a
// leading '&'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace kestrine::xmldoc {

enum class CrefTokenKind : uint8_t {
  Dot,
  Bar,
  Comma,
  LParen,
  RParen,
  LAngle,
  RAngle,
  LBrace,
  RBrace,
  Tilde,
  Array,
  Of,
  Const,
  Ident,
  Eof,
};

struct CrefToken {
  CrefTokenKind kind = CrefTokenKind::Eof;
  std::string_view text; // Ident only: a view into the cref text, without leading '&'

  /// Kinds equal and, for Ident, texts equal byte for byte.
  friend bool operator==(const CrefToken &a, const CrefToken &b) {
    return a.kind == b.kind && (a.kind != CrefTokenKind::Ident || a.text == b.text);
  }
};

/// The tokens of `text`, ending with exactly one Eof; fails with "Invalid token: " and
/// the quoted character that starts no token ("Invalid token: \"`\"", or "byte 0xC3" when
/// the bytes there are not UTF-8), or with "Invalid identifier: \"&\"". The tokens view
/// `text`.
Result<std::vector<CrefToken>> tokenize_cref(std::string_view text);

/// "Dot", ..., "Eof"; an identifier as Ident("name").
std::string display(const CrefToken &token);
std::string_view token_kind_name(CrefTokenKind kind);

} // namespace kestrine::xmldoc
