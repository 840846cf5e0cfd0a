/*
 * Answers which metadata kind a contents node has and writes the tree and the search index as
 * JSON. The tree goes through an ordered JSON object, so keys keep the order in which they are
 * set, while the search index is written straight into one string.
 */
#include "quillstone/docgen/toc_node.h"

namespace quillstone::docgen {

std::optional<MetadataItemKind> TocNode::item_kind() const {
  // Roots, packages, units and groups give no value; group_member_nodes relies on this to reject
  // them as members.
  if (kind.tag == TocNodeKind::Tag::Symbol || kind.tag == TocNodeKind::Tag::Overloads)
    return kind.item_kind;
  return std::nullopt;
}

nlohmann::ordered_json toc_node_json(const TocNode &node) {
  nlohmann::ordered_json j;
  j["title"] = node.title;
  j["id"] = node.id;
  // A node without a page has no "url" key, and a leaf has no "children" key.
  if (node.url)
    j["url"] = *node.url;
  if (!node.children.empty()) {
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    for (const TocNode &child : node.children)
      children.push_back(toc_node_json(child));
    j["children"] = std::move(children);
  }
  return j;
}

nlohmann::ordered_json toc_json(const Toc &toc) {
  nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
  for (const TocNode &node : toc.nodes)
    nodes.push_back(toc_node_json(node));
  nlohmann::ordered_json j;
  j["title"] = toc.title;
  j["nodes"] = std::move(nodes);
  return j;
}

std::string search_index_json(const std::vector<SearchIndexEntry> &entries) {
  // Two brackets, plus 24 bytes per entry for keys, quotes and punctuation. Escapes may need more;
  // the string then simply grows.
  size_t estimate = 2;
  for (const SearchIndexEntry &e : entries)
    estimate += e.title.size() + e.url.size() + 24;
  std::string out;
  out.reserve(estimate);
  out += '[';
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i)
      out += ',';
    out += "{\"title\":";
    append_script_string(out, entries[i].title);
    out += ",\"url\":";
    append_script_string(out, entries[i].url);
    out += '}';
  }
  out += ']';
  return out;
}

} // namespace quillstone::docgen
