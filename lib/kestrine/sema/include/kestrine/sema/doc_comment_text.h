// The text of a symbol's documentation comment: the run of `///` lines recorded before
// its declaration, read from the unit's source and stripped of the comment markers.
//
//   doc_comment_text("/// <summary>\n///   Adds.\n/// </summary>")
//       == "<summary>\n  Adds.\n</summary>"
//   doc_comment_text("///a\n/// b")  == "a\n b"     // one line lacks the space: keep it
//   doc_comment_text("/// a\n\n/// b") == none      // a line without the marker (logged)
//
// `source_range_text` reads any position range of a unit (declaration names, comments)
// through the unit's source map.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestrine/db/database.h"
#include "kestrine/source/source_map.h"
#include "kestrine/source/source_pos.h"
#include "support/error.h"

namespace kestrine::sema {

/// The comment text of `slice` (the raw `///` lines): each line without its leading white
/// space and its marker, joined with "\n". The marker is "/// " when every line longer
/// than three bytes has a space after "///", else "///". None when a line does not start
/// with "///" after its white space; that failure logs one error event.
std::optional<std::string> doc_comment_text(std::string_view slice);

/// The text of `range` (a start position and a length in the unit's position space):
/// the slice of the file text that `map` places it in. Fails when the file has no text,
/// when the range ends before it starts or beyond the text ("out of range", with the
/// range as start - 1 and length), or when the slice is not valid UTF-8. The view lives
/// as long as the file's text in this revision.
Result<std::string_view> source_range_text(db::Database &db, TextSpan range, const SourceMap &map);

/// The documentation of `sym`: its entry in its unit's documentation-comment map, read
/// with `source_range_text` and cleaned with `doc_comment_text`. None when the symbol has
/// no unit, no entry, the unit no source map, or the text cannot be read or checked.
std::optional<std::string> compute_sym_doc(db::Database &db, types::SymId sym);

} // namespace kestrine::sema
