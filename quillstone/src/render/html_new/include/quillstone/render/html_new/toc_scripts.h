// The scripts that carry the learn theme's navigation: one table-of-contents script per
// unit, one for the package list, and the search index. Every text goes into the
// scripts JSON-encoded, with < > & U+2028 U+2029 escaped, so no title can end a string
// or the script:
//
//   toc_script_table(nodes)["toc-packages"]  -> {toc_key "toc-packages",
//                                                path "toc/toc-packages.js", items [...]}
//                                               (packages with their units, no members)
//   rendered "toc.js" for it:
//     window.Quillstone = window.Quillstone || {};
//     window.Quillstone.toc = window.Quillstone.toc || {};
//     window.Quillstone.toc["toc-packages"] = [{id: "AcmeCore",title: "AcmeCore",href:
//     "AcmeCore.html",},];
//   search_index_script({{"TShape", "TShape.html"}})
//     -> "\nwindow.Quillstone = ...{\n  items:\n[{"title":"TShape","url":"TShape.html"}]\n};"
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "quillstone/docgen/toc_node.h"
#include "quillstone/content/render_records.h"

namespace quillstone::render::html_new {

inline constexpr std::string_view kTocScriptTemplateName = "toc.js";
inline constexpr std::string_view kPackagesTocKey = "toc-packages";
inline constexpr std::string_view kTocFolder = "toc";
inline constexpr std::string_view kSearchIndexPath = "toc/search-index.js";

/// The text of the "toc.js" template (CRLF line ends).
std::string_view toc_script_template();

/// {title, uid = id, no slug, href = url or none}, children converted the same way.
TocItem toc_item_from_node(const docgen::TocNode &node);

/// The nodes as items down to the units: packages and groups keep their children, a unit
/// has none (its members are in the unit's own script). The tree of the index and package
/// pages, so that every unit can be reached from them.
std::vector<TocItem> package_list_items(const std::vector<docgen::TocNode> &nodes);

/// The key of a unit node's script: the name of the unit's page without ".html"
/// ("CON_" for the page "CON_.html" of the unit CON, "Shared-2" for the second unit
/// Shared of a group), so that every unit has a script of its own, named like its page.
std::string unit_toc_key(const docgen::TocNode &unit);

/// The scripts of a build by key: "toc-packages" with the package list, then one per
/// unit node (found depth-first, not descended into), keyed by `unit_toc_key`, holding
/// the unit itself and its children.
std::map<std::string, TocScriptContext> toc_script_table(const std::vector<docgen::TocNode> &nodes);

/// "toc/" + key + ".js".
std::string toc_script_path(std::string_view key);

/// The search index script: a fixed prefix, the entries as a compact JSON array, "\n};".
std::string search_index_script(const std::vector<docgen::SearchIndexEntry> &entries);

} // namespace quillstone::render::html_new
