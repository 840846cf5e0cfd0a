/*
 * Builds the tree of structure nodes the server answers for one source file. structure_nodes asks
 * the analysis for the file's outline and converts each top-level item with to_structure_node,
 * which calls itself for the children, so the order and nesting of the outline are kept.
 */
#include "quillstone/server/structure.h"

#include "kestrine/analysis/navigation.h"
#include "kestrine/server/result_to_response.h"

namespace quillstone::server {

namespace convert = kestrine::server::convert;
using kestrine::analysis::StructureItem;

namespace {

/// The protocol kind of a unit-part marker: Namespace.
constexpr int32_t kMarkerSymbolKind = 3;
// The highest visibility a node carries; structure_visibility lowers larger values to it.
constexpr uint8_t kPublished = 5;

/// "T:Acme.TShape" -> "Acme.TShape": the documentation ID without its kind prefix.
std::string without_kind_prefix(std::string_view id) {
  // Only a colon in second place counts as a prefix, so a text such as "Acme.TShape" comes back
  // whole.
  if (id.size() >= 2 && id[1] == ':')
    id.remove_prefix(2);
  return std::string(id);
}

} // namespace

// Caps the value and keeps the lower ones: 3 stays 3, 7 becomes 5.
uint8_t structure_visibility(uint8_t visibility) {
  return visibility > kPublished ? kPublished : visibility;
}

// Takes the item by value because its children are moved out on the way down. The location is that
// of the implementation when it has a file, else that of the declaration.
StructureNode to_structure_node(kestrine::analysis::Analysis &analysis, StructureItem item) {
  StructureNode node{.name = std::string(item.name.view()),
                     .kind = item.kind == kestrine::analysis::kStructureNamedKind
                                 ? kMarkerSymbolKind
                                 : convert::symbol_kind(item.kind),
                     .visibility = structure_visibility(item.visibility),
                     .detail = {},
                     .location = convert::to_node_location(analysis, item.implementation.file
                                                                         ? item.implementation
                                                                         : item.declaration),
                     .element_id = {},
                     .cref = {},
                     .is_overload = item.is_overload,
                     .tags = std::nullopt,
                     .children = {}};
  if (item.detail)
    node.detail = std::string(item.detail->view());
  if (item.documentation_id)
    node.element_id = without_kind_prefix(item.documentation_id->view());
  if (item.cref_key)
    node.cref = std::string(item.cref_key->view());
  node.children.reserve(item.children.size());
  for (auto &child : item.children)
    node.children.push_back(to_structure_node(analysis, std::move(child)));
  return node;
}

kestrine::Result<std::vector<StructureNode>> structure_nodes(kestrine::analysis::Analysis &analysis,
                                                             kestrine::types::ProjectId project,
                                                             kestrine::types::SourceFileId file) {
  // No outline is answered as a cancelled request, while an outline without items gives an empty
  // list.
  auto items = kestrine::analysis::file_outline(analysis, project, file);
  if (!items)
    return std::unexpected(kestrine::server::canceled_error());
  std::vector<StructureNode> nodes;
  nodes.reserve(items->size());
  for (auto &item : *items)
    nodes.push_back(to_structure_node(analysis, std::move(item)));
  return nodes;
}

} // namespace quillstone::server
