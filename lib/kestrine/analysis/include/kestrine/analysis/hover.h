// Hover texts: a symbol's declaration as a Pascal code block and, below a rule, its
// documentation comment as Markdown.
//
//   symbol_hover(db, draw, file) ==
//       "\n```pascal\nprocedure TShape.Draw(Canvas: TCanvas)\n```\n---\nDraws the shape.\n"
//
// The symbol under a position is the one whose declaration name covers it, taken from
// the declaration locations of the unit the file is parsed as; `cursor_target` gives its
// display and documentation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/db/database.h"

namespace kestrine::analysis::hover {

/// The hover text of `sym` from its display and documentation text: LF, a "pascal"
/// fence, the display, LF, a fence, LF; then, when there is documentation that renders
/// to well-formed Markdown, "---", LF, the Markdown and LF. Crefs resolve in the scope of
/// `sym`; relative image sources start at `base_folder`.
std::string hover_text(db::Database& db, types::SymId sym, std::string_view display,
                       const std::optional<std::string>& documentation, std::string_view base_folder);

/// The symbol whose declaration name covers `offset` of `file` in `unit` (the innermost
/// when names nest); null when none does.
types::SymId symbol_at(db::Database& db, types::UnitId unit, types::SourceFileId file, uint32_t offset);

/// The hover at `offset` of `file`, parsed as the unit `info` (the whole unit is asked
/// for): the cursor target of the symbol there, its hover text with image sources based
/// in the file's folder. None when no declaration name is there. The engine's
/// cancellation propagates.
std::optional<std::string> hover_in_unit(db::Database& db, types::UnitInfoId info, types::SourceFileId file,
                                         uint32_t offset);

/// `hover_in_unit` for the unit the file is in the position's project.
std::optional<std::string> hover(db::Database& db, const OffsetPosition& position);

} // namespace kestrine::analysis::hover
