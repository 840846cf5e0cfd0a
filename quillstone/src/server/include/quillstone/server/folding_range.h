// The ranges of one document's documentation comments, for the IDE to fold them
// (`quillStone/foldingRange`): plain ranges, one per recorded comment, in bytes.
//
//   /// <summary>Twice ä.</summary>        line 4
//   function Twice(A: Integer): Integer;   line 5
//   doc_comment_folding_ranges(analysis, project, file) -> [{4,0}-{5,0}, ...]
//
// The interface part's comments come first, then those of the full parse; a comment
// that both record (every comment of the interface) is answered once. Comments in
// include files are answered only for the include file's own document.
#pragma once

#include <vector>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/server/lsp_records.h"

namespace quillstone::server {

/// The ranges of the comments of `file`'s unit (as `project` reads it) that lie in
/// `file`, each range once; empty when there are none. No failure besides the
/// engine's cancellation.
std::vector<kestrine::server::Range>
doc_comment_folding_ranges(kestrine::analysis::Analysis &analysis,
                           kestrine::types::ProjectId project, kestrine::types::SourceFileId file);

} // namespace quillstone::server
