// The records of a table of contents, shared by the builders of both themes and read by
// the renderers: the tree of `TocNode` entries, the symbol-to-URL tables and the learn
// theme's search index, with their JSON forms.
//
//   TocNode n{.title = "TShape", .id = "Acme.Geometry.Shapes.TShape",
//             .url = "Acme.Geometry.Shapes.TShape.html", .kind = TocNodeKind::symbol(5, sym)};
//   toc_node_json(n)   -> {"title":"TShape","id":"Acme.Geometry.Shapes.TShape","url":"..."}
//   search_index_json({{"TShape", "TShape.html"}}) == R"([{"title":"TShape","url":"TShape.html"}])"
//
// Records own their texts; ids of the payloads refer to the snapshot the tree was built on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <nlohmann/json.hpp>

#include "kestrine/analysis/item_group.h"
#include "kestrine/types/ids.h"
#include "template_jinja/escape.h"

namespace quillstone::docgen {

using kestrine::analysis::MetadataItemGroup;
using kestrine::analysis::MetadataItemKind;

/// What an entry stands for, with its payload.
struct TocNodeKind {
  enum class Tag : uint8_t { Root, Package, Unit, Group, Symbol, Overloads };
  Tag tag = Tag::Root;
  uint32_t id = 0; ///< Package, Unit: their id; Symbol, Overloads: the symbol (the chain's head)
  MetadataItemKind item_kind = 0;                     ///< Symbol, Overloads
  MetadataItemGroup group = MetadataItemGroup::Types; ///< Group

  static TocNodeKind root() { return {}; }
  static TocNodeKind package(kestrine::types::PackageId p) {
    return {Tag::Package, p.as_u32(), 0, {}};
  }
  static TocNodeKind unit(kestrine::types::UnitId u) { return {Tag::Unit, u.as_u32(), 0, {}}; }
  static TocNodeKind member_group(MetadataItemGroup g) { return {Tag::Group, 0, 0, g}; }
  static TocNodeKind symbol(MetadataItemKind k, kestrine::types::SymId s) {
    return {Tag::Symbol, s.as_u32(), k, {}};
  }
  static TocNodeKind overloads(MetadataItemKind k, kestrine::types::SymId head) {
    return {Tag::Overloads, head.as_u32(), k, {}};
  }
  friend bool operator==(const TocNodeKind &, const TocNodeKind &) = default;
};

/// One entry of the table of contents.
struct TocNode {
  std::string title; ///< shown in the tree
  std::string id;    ///< key of the entry
  std::optional<std::string>
      url; ///< file name below the output root, maybe with "#anchor"; none without a page
  std::vector<TocNode> children; ///< in display order
  TocNodeKind kind;              ///< never serialised

  /// The item kind of a Symbol or Overloads entry; none for the others.
  std::optional<MetadataItemKind> item_kind() const;
};

/// The whole table; the pipeline titles it "Table of Contents".
struct Toc {
  std::string title;
  std::vector<TocNode> nodes;
};

/// One searchable topic of the learn theme.
struct SearchIndexEntry {
  std::string title;
  std::string url;
  friend bool operator==(const SearchIndexEntry &, const SearchIndexEntry &) = default;
};

/// Documentation ID -> URL, and (learn) documentation ID of an overload -> its anchor.
/// An insert under a present key replaces the value.
struct SymUrls {
  absl::flat_hash_map<std::string, std::string> urls;
  absl::flat_hash_map<std::string, std::string> slugs;
};

/// What a builder returns.
struct TocBuild {
  std::vector<TocNode> nodes;
  std::vector<SearchIndexEntry> search_index; ///< in the order made; empty for the legacy theme
  SymUrls sym_urls;
  uint32_t topic_count = 0;
};

/// {"title", "id", "url"?, "children"?}: url left out when absent, children when empty.
nlohmann::ordered_json toc_node_json(const TocNode &node);
/// {"title", "nodes"}.
nlohmann::ordered_json toc_json(const Toc &toc);
/// Appends `text` as a JSON string that can stand inside a script element (see
/// template_jinja/escape.h).
using template_jinja::append_script_string;

/// The compact array "[{"title":..,"url":..},...]" without spaces or line breaks; "<",
/// ">", "&", U+2028 and U+2029 are written as \u escapes so the text can stand inside a
/// script element.
std::string search_index_json(const std::vector<SearchIndexEntry> &entries);

} // namespace quillstone::docgen
