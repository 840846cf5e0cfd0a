// The topics of a learn-theme build as the page producer sees them: each entry of the
// table of contents that has a page, with the metadata its page is made from.
//
//   uint16_t word = quillstone::render::page_options_word(workspace.project());
//   topic_pages::walk(toc.nodes, [&](const TocNode& node) {
//     auto m = topic_pages::metadata(options, db, node, word);   // none for group entries
//     ...; return false;                                          // true stops the walk
//   });
//
// Shared by the page probe and the page-model benchmark.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kestrine/analysis/symbol_metadata.h"
#include "quillstone/docgen/toc_node.h"

namespace kestrine::probe::topic_pages {

/// The metadata of the page a TOC entry stands for; none for entries without a page.
std::optional<analysis::SymbolMetadata> metadata(const analysis::MetadataOptions &options,
                                                 db::Database &db,
                                                 const quillstone::docgen::TocNode &node,
                                                 uint16_t word);

/// Calls `visit` with every entry, parents first; stops and returns true when it does.
bool walk(const std::vector<quillstone::docgen::TocNode> &nodes,
          const std::function<bool(const quillstone::docgen::TocNode &)> &visit);

} // namespace kestrine::probe::topic_pages
