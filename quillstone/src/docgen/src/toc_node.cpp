#include "quillstone/docgen/toc_node.h"

#include <utf8proc.h>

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

// Appends `text` as a JSON string that can stand inside a script element: quotes,
// backslashes and control characters escaped as JSON requires, "<", ">", "&" and the two
// line separators (which old script parsers took for line ends) as \u escapes, and each
// byte of invalid UTF-8 as U+FFFD.
void append_script_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    // A run of characters that stand as they are goes in at once.
    size_t plain = i;
    while (plain < text.size()) {
      auto p = static_cast<unsigned char>(text[plain]);
      if (p < 0x20 || p >= 0x80 || p == '"' || p == '\\' || p == '<' || p == '>' || p == '&')
        break;
      ++plain;
    }
    if (plain > i) {
      out.append(text.substr(i, plain - i));
      i = plain;
      continue;
    }
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
        } else {
          out += static_cast<char>(c);
        }
      }
      ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                          static_cast<utf8proc_ssize_t>(text.size() - i), &cp);
    if (n <= 0) {
      out += "\\ufffd";
      ++i;
    } else if (cp == 0x2028 || cp == 0x2029) {
      out += cp == 0x2028 ? "\\u2028" : "\\u2029";
      i += static_cast<size_t>(n);
    } else {
      out.append(text.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
    }
  }
  out += '"';
}

} // namespace

std::string search_index_json(const std::vector<SearchIndexEntry>& entries) {
  size_t estimate = 2;
  for (const SearchIndexEntry& e : entries)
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
