#include "quillstone/docgen/toc_node.h"

namespace quillstone::docgen {

std::optional<MetadataItemKind> TocNode::item_kind() const {
  if (kind.tag == TocNodeKind::Tag::Symbol || kind.tag == TocNodeKind::Tag::Overloads)
    return kind.item_kind;
  return std::nullopt;
}

nlohmann::ordered_json toc_node_json(const TocNode& node) {
  nlohmann::ordered_json j;
  j["title"] = node.title;
  j["id"] = node.id;
  if (node.url)
    j["url"] = *node.url;
  if (!node.children.empty()) {
    nlohmann::ordered_json children = nlohmann::ordered_json::array();
    for (const TocNode& child : node.children)
      children.push_back(toc_node_json(child));
    j["children"] = std::move(children);
  }
  return j;
}

nlohmann::ordered_json toc_json(const Toc& toc) {
  nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
  for (const TocNode& node : toc.nodes)
    nodes.push_back(toc_node_json(node));
  nlohmann::ordered_json j;
  j["title"] = toc.title;
  j["nodes"] = std::move(nodes);
  return j;
}

namespace {

// JSON text made safe for a script element: the characters that end or start markup, and
// the two line separators that old script parsers took for line ends.
void append_script_safe(std::string& out, std::string_view json) {
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' && (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
}

} // namespace

std::string search_index_json(const std::vector<SearchIndexEntry>& entries) {
  std::string out = "[";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i)
      out += ',';
    nlohmann::ordered_json j;
    j["title"] = entries[i].title;
    j["url"] = entries[i].url;
    // Invalid UTF-8 in a name is replaced rather than thrown on.
    append_script_safe(out, j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
  }
  out += ']';
  return out;
}

} // namespace quillstone::docgen
