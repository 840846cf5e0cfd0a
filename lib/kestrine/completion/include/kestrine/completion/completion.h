// Code completion at a cursor: the parse of the cursor's unit stops there, and what it
// saw (the `KibitzResult`) becomes the list of symbols, unit names and keywords that
// the position accepts.
//
//   std::optional<CursorCompletion> c = complete_at(db, info, FileOffset{file, offset});
//   // after "uses Sys" in an interface part: c->context.completion_kind is UnitRef,
//   // c->entries holds {"SysUtils", kind 9}, ... and no keywords.
//
// Keyword entries carry a sort text "~NNname" so that editors list them after the
// symbols: the third keyword of a statement position is {"while", "~02while", 33}.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compact_text/compact_text.h"
#include "kestrine/db/database.h"
#include "kestrine/lexer/token_kind.h"
#include "kestrine/parser/parse_queries.h"
#include "kestrine/sema/sema_scope.h"

namespace kestrine::completion {

/// The caller's five switches; completion reads bytes 0 (keywords), 1 (symbols and unit
/// names) and 2 (namespace prefixes in unit-name completion). A switch is on when 1.
struct CompletionConfig {
  std::array<uint8_t, 5> bytes{1, 1, 1, 0, 1}; ///< what the language server passes
  bool keywords() const { return bytes[0] == 1; }
  bool symbols() const { return bytes[1] == 1; }
  bool namespaces() const { return bytes[2] == 1; }
};

/// Outline kind codes of the entries that are no symbols.
inline constexpr uint8_t kUnitNameKind = 9;
inline constexpr uint8_t kNamespaceKind = 10;
inline constexpr uint8_t kKeywordKind = 33;

struct CompletionEntry {
  std::optional<std::string> detail;                  ///< never set by completion
  compact_text::CompactText label;                    ///< offered and inserted
  std::optional<compact_text::CompactText> sort_text; ///< keywords only
  uint8_t kind = 0; ///< `sym_outline_kind`, or one of the codes above
  friend bool operator==(const CompletionEntry &, const CompletionEntry &) = default;
};

/// What the completion engines read. `scopes` is the scope stack at the stop (element 0
/// the unit record) and `current` its innermost record; both must outlive the request.
struct CompletionRequest {
  db::Database &db;
  const KibitzResult &result;
  std::span<sema::SemaScope> scopes;
  sema::ScopeIndex current;
  CompletionConfig config;
};

/// Appends the symbols or unit names the position accepts (nothing when byte 1 is off);
/// never removes or reorders what `out` holds. Reads the database; the engine's
/// cancellation unwinds through it.
void complete_symbols(std::vector<CompletionEntry> &out, const CompletionRequest &request);

/// Appends one entry per keyword the position's completion kind selects, in their
/// fixed order (nothing when byte 0 is off).
void complete_keywords(std::vector<CompletionEntry> &out, const CompletionRequest &request);

/// One keyword: a reserved word, or a directive word (a `Directive` token).
struct Keyword {
  TokenKind token = TokenKind::Directive;
  std::optional<DirectiveKeyword> directive;
  friend bool operator==(const Keyword &, const Keyword &) = default;
};
/// The directive's name for a directive, else the token kind's name ("ResourceString").
std::string_view keyword_name(const Keyword &keyword);
/// The entry of the keyword at 0-based `index` of its list: label the lower-cased name,
/// sort text "~" + index (two digits at least) + label, kind 33.
CompletionEntry keyword_entry(const Keyword &keyword, size_t index);

/// The answer at a cursor: what the parse recorded there, and the entries.
struct CursorCompletion {
  KibitzContext context;
  std::vector<CompletionEntry> entries;
};

/// `complete_symbols`, then `complete_keywords`, on one new list.
std::vector<CompletionEntry> complete(const CompletionRequest &request);

/// Completion at `pos` of the unit `info`: sets the database's cursor, takes the stop of
/// `parse_to_cursor` and runs `complete`. The cursor the database held before (none,
/// usually) is put back on every way out, so the next plain query parses the unit
/// plainly. None when the parse never met the cursor. Any other unwind (cancellation
/// included) passes on unchanged.
std::optional<CursorCompletion> complete_at(db::Database &db, types::UnitInfoId info,
                                            FileOffset pos, CompletionConfig config = {});

/// The completion kind in its debug form: "Statement", "Decl(Interface)",
/// "UnitRef(Unit(Intf))", "TokenClass(ClassMember)", "Type(TypeRef(Class))".
std::string completion_kind_text(const CompletionKind &kind);
/// The keyword's name as the debug forms write it: "Inherited", "Override", ...
std::string_view kibitz_keyword_name(KibitzKeyword keyword);

} // namespace kestrine::completion
