// Checking the documentation comments of one unit: every documented symbol's "///"
// comment is rendered (which records it in the run's options) and each problem found
// becomes a diagnostic at the line and byte column of the source file.
//
//   DocRenderOptions options = DocRenderOptions().with_cref_resolution();
//   for (const DocDiagnostic& d : doc::check_unit_docs(options, db, unit))
//     // "Cref unresolved 'TShapeRenderer.Paint'" at line 41, column 22 (0-based)
//
// Symbols without a comment, and comments with a line lacking "///", are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrine/analysis/doc_render_options.h"
#include "kestrine/types/ids.h"

namespace kestrine::db {
class Database;
}

namespace kestrine::analysis {

/// One problem of a comment; line and column 0-based, the column in bytes.
struct DocDiagnostic {
  std::string message;
  types::SourceFileId file;
  uint32_t line = 0;
  uint32_t column = 0;
  friend bool operator==(const DocDiagnostic &, const DocDiagnostic &) = default;
};

namespace doc {

/// The diagnostics of every comment of `unit`, in walk order: the unit symbol, the
/// declarations of its interface part, then its own (overload chains from their last
/// member, members after their type); a symbol met twice is checked once. Fills
/// `options` as rendering does. Pass a unit's full parse (`UnitModule::unit`): it walks
/// the interface part too, whose comments its map also holds.
std::vector<DocDiagnostic> check_unit_docs(DocRenderOptions &options, db::Database &db,
                                           types::UnitId unit);

} // namespace doc
} // namespace kestrine::analysis
