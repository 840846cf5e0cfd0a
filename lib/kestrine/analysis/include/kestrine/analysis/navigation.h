// Navigation that starts from a symbol or a position without a cursor parse: the text
// form of a symbol reference that type-hierarchy items carry through the client, its
// resolution back to a symbol, and the declaration that contains a position.
//
//   format_symbol_ref(db, info, key)          ==
//   "AcmeCore:Acme.Geometry.Shapes|Acme.Geometry.Shapes.TShape" parse_symbol_ref(db, "P:U|K|L:M")
//   // package P, unit U, key "K|L:M" find_symbol_by_key(db, *ref)              // the symbol, or
//   null when the key is gone enclosing_declaration(db, {project, file, 40, 2})   // the routine
//   around line 41
//
// "__GLOBAL" (any letter case) names the package of files outside every project.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "compact_text/compact_text.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/cursor_target.h"
#include "kestrine/analysis/outline.h"
#include "kestrine/analysis/symbol_search.h"
#include "kestrine/incr/unwind.h"
#include "kestrine/db/database.h"

namespace kestrine::analysis {

/// A symbol named by its unit and its key (the documentation-ID body); a
/// `NavigationItem` carries one as (unit_info, key).
struct SymRef {
  types::UnitInfoId unit_info;
  types::SymKeyId key;
  friend bool operator==(const SymRef &, const SymRef &) = default;
};

/// "<package>:<unit>|<key>".
std::string format_symbol_ref(db::Database &db, types::UnitInfoId info, types::SymKeyId key);
/// The reference of a text in the form above; none for a text without ":" or without
/// "|" after it, a project the open group does not hold, or a unit that does not resolve.
std::optional<SymRef> parse_symbol_ref(db::Database &db, std::string_view text);
/// The symbol under the key, in the unit's interface-part parse and then its full
/// parse; null when neither has it.
types::SymId find_symbol_by_key(db::Database &db, const SymRef &ref);

/// The first declaration of the file's unit, in table order, that contains the position
/// (the unit's own symbol when none does), with its resolved declaration; none when the
/// unit has no source map, the line is beyond the file, or the symbol has no entry. A
/// declaration that reaches into an include file contains the lines it spans in the
/// file the position is in only.
std::optional<std::pair<types::SymId, DeclLocation>> declaration_at(db::Database &db,
                                                                    const LinePosition &position);
/// The declaration around the position; on a declared name, the declaration of that
/// symbol's container instead. None when there is none or it resolves to no file.
std::optional<DeclLocation> enclosing_declaration(db::Database &db, const LinePosition &position);

// ---- Snapshot entries that answer the engine's cancellation as a value ----

/// A result, or the cancellation that stopped the query engine while computing it.
template <class T> using Cancellable = std::expected<T, incr::Cancelled>;

/// `enclosing_declaration` on the snapshot.
Cancellable<std::optional<DeclLocation>> containing_declaration(Analysis &analysis,
                                                                const LinePosition &position);
/// `outline::document_outline` on the snapshot.
Cancellable<std::vector<OutlineItem>> document_symbols(Analysis &analysis, types::ProjectId project,
                                                       types::SourceFileId file);
/// `structure::file_structure` on the snapshot.
Cancellable<std::vector<StructureItem>> file_outline(Analysis &analysis, types::ProjectId project,
                                                     types::SourceFileId file);
/// `symbols::workspace_symbols` on the snapshot; a set `stop` flag gives a value of none.
Cancellable<std::optional<std::vector<db::SymbolItem>>>
workspace_symbols(Analysis &analysis, const symbols::SearchParams &params,
                  const std::atomic<bool> *stop);

} // namespace kestrine::analysis
