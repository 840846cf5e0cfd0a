/*
 * Maps a node of the table of contents to the metadata of the symbol behind it, and searches node
 * trees. The node's tag decides how its numeric id is read: as a package, a unit or a symbol.
 */
#include "topic_pages.h"

namespace kestrine::probe::topic_pages {

using Tag = quillstone::docgen::TocNodeKind::Tag;

std::optional<analysis::SymbolMetadata> metadata(const analysis::MetadataOptions &options,
                                                 db::Database &db,
                                                 const quillstone::docgen::TocNode &node,
                                                 uint16_t word) {
  if (!node.url)
    return std::nullopt;
  switch (node.kind.tag) {
  case Tag::Root: return analysis::MetadataBuilder::index_metadata(options, db, node.title, word);
  // A package is described by its main source's unit symbol; without a main source there is no
  // metadata.
  case Tag::Package: {
    types::UnitInfoId main = db.package_main_source(types::PackageId::from_u32(node.kind.id));
    if (!main)
      return std::nullopt;
    return analysis::MetadataBuilder::symbol_metadata(options, db, db.unit_data(db.unit(main)).sym,
                                                      word);
  }
  case Tag::Unit:
    return analysis::MetadataBuilder::symbol_metadata(
        options, db, db.unit_data(types::UnitId::from_u32(node.kind.id)).sym, word);
  case Tag::Symbol:
  case Tag::Overloads:
    return analysis::MetadataBuilder::symbol_metadata(options, db,
                                                      types::SymId::from_u32(node.kind.id), word);
  case Tag::Group: return std::nullopt;
  }
  return std::nullopt;
}

// Visits each node before its children and stops at the first `visit` that returns true, passing
// that true up through the recursion. An empty list gives false.
bool walk(const std::vector<quillstone::docgen::TocNode> &nodes,
          const std::function<bool(const quillstone::docgen::TocNode &)> &visit) {
  for (const quillstone::docgen::TocNode &node : nodes)
    if (visit(node) || walk(node.children, visit))
      return true;
  return false;
}

} // namespace kestrine::probe::topic_pages
