// The structure of one source file for the documentation inspector's structure view
// (`quillStone/structure`): the analysis library's structure outline, node by node in
// the protocol's form.
//
//   unit Shapes; interface type TShape = class procedure Draw; end; implementation ...
//   structure_nodes(analysis, project, file)
//     -> TShape {kind 5, elementId "Acme.TShape", children [Draw {kind 6}]},
//        "interface section" {kind 3}, "implementation section" {kind 3}, "end" {kind 3}
//
// Marker nodes of the unit's parts come after the symbol nodes; nothing here sorts.
#pragma once

#include <cstdint>
#include <vector>

#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/outline.h"
#include "support/error.h"
#include "quillstone/server/editor_records.h"

namespace quillstone::server {

/// 0..5 unchanged; Automated (6) is shown as Published (5).
uint8_t structure_visibility(uint8_t visibility);

/// The node of one structure item and its whole subtree; the item is taken apart. The
/// location is the declaration's entry recorded last (the implementation when there is
/// one), under the URI of the file that holds it.
StructureNode to_structure_node(kestrine::analysis::Analysis &analysis,
                                kestrine::analysis::StructureItem item);

/// The top-level nodes of `file` read as a unit of `project`; as many as the outline has
/// items. Fails only with the cancellation error.
kestrine::Result<std::vector<StructureNode>> structure_nodes(kestrine::analysis::Analysis &analysis,
                                                             kestrine::types::ProjectId project,
                                                             kestrine::types::SourceFileId file);

} // namespace quillstone::server
