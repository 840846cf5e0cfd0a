// From a caret to the documented element that encloses it (`quillStone/enclosingElement`),
// and from an element id back to the place of its declaration (`quillStone/resolveElement`).
//
//   procedure TShape.Draw; begin | end;      // caret inside the body
//   to_element_info(analysis, project, file, 41, 4)
//     -> {element {elementId "Acme.Geometry.Shapes.TShape.Draw", location ...}, range
//     {41,0}-{42,0}}
//   resolve_element_id(analysis, project, file, "Acme.Geometry.Shapes.TShape.Draw")  -> the same
//   location resolve_element_id(analysis, project, file, "acme.geometry.shapes.tshape.draw")  ->
//   none
//
// Both work on the document's own unit. Positions are zero-based lines and byte columns,
// whatever encoding the handshake chose. A declaration that lies in an include file is
// answered under that file's URI.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kestrine/analysis/analysis_host.h"
#include "quillstone/server/editor_records.h"

namespace quillstone::server {

/// The element whose declaration encloses (line, character) of `file`: the first
/// enclosing declaration in table order that is not local to a routine, else the last
/// enclosing local one; none past the end of the file or outside every declaration. The
/// range is always the whole line ({L,0}-{L+1,0}; on line 4294967295, to its character
/// 4294967295). One pass over the declaration table; the element id is written only for
/// the answer.
EnclosingElementResponse to_element_info(kestrine::analysis::Analysis &analysis,
                                         kestrine::types::ProjectId project,
                                         kestrine::types::SourceFileId file, uint32_t line,
                                         uint32_t character);

/// The location of the unit's own symbol whose element id is exactly `element_id`
/// (bytes, letter case included); none for an id the unit does not hold. The id is
/// compared with the unit's keys, never added to the database's tables.
std::optional<SymbolLocation> resolve_element_id(kestrine::analysis::Analysis &analysis,
                                                 kestrine::types::ProjectId project,
                                                 kestrine::types::SourceFileId file,
                                                 std::string_view element_id);

} // namespace quillstone::server
