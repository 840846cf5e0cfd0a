// Hover texts: a symbol's declaration as a Pascal code block and, below a rule, its
// documentation comment as Markdown.
//
//   db::KibitzScope cursor(db, {db::KibitzMode::Hover, info, {file, after_draw}});
//   hover_in_unit(db, info, file) ==
//       "\n```pascal\nprocedure TShape.Draw(Canvas: TCanvas)\n```\n---\nDraws the shape.\n"
//
// The symbol is the one the parse finds where it meets the cursor, the caller having set
// the cursor in Hover mode; `cursor_target` gives its display and documentation.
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
std::string hover_text(db::Database &db, types::SymId sym, std::string_view display,
                       const std::optional<std::string> &documentation,
                       std::string_view base_folder);

/// The hover of the symbol where the parse of the unit `info` meets the database's
/// cursor (the caller sets it, in Hover mode, and clears it): its cursor target, and its
/// hover text with image sources based in the folder of `file`, the file hovered. None
/// when the parse never meets the cursor or finds no symbol there. The engine's
/// cancellation propagates.
std::optional<std::string> hover_in_unit(db::Database &db, types::UnitInfoId info,
                                         types::SourceFileId file);

/// `hover_in_unit` for the unit the file is in the position's project (the position's
/// offset is the cursor's).
std::optional<std::string> hover(db::Database &db, const OffsetPosition &position);

} // namespace kestrine::analysis::hover
