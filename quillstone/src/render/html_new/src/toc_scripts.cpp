/*
 * Makes the client-side navigation data: one table-of-contents script for the package list, one
 * for each unit found in the tree, and the search index. toc_script_table walks the nodes into
 * contexts keyed by script, and the renderer fills the template with each. Page jobs derive their
 * key with the same unit_toc_key, which is what makes a page load the script written for it.
 */
#include "quillstone/render/html_new/toc_scripts.h"

#include "quillstone/docgen/topic_file_names.h"

namespace quillstone::render::html_new {
namespace {

using Tag = docgen::TocNodeKind::Tag;

// The macro calls itself for children. An item leaves out `href` when it has none and `children`
// when the list is empty, and a comma follows each item but the last. Strings go through tojson,
// so quotes in a title cannot end the literal.
constexpr std::string_view kTocScript =
    "{% macro render_toc(items) %}[{% for item in items %}{id: {{ item.uid|tojson }},title: {{ "
    "item.title|tojson }},"
    "{% if item.href is defined %}href: {{ item.href|tojson }},{% endif %}"
    "{% if item.children is defined and item.children %}children: {{ render_toc(item.children) "
    "}},{% endif %}"
    "}{% if not loop.last %},{% endif %}{% endfor %}]{% endmacro %}\r\n"
    "window.Quillstone = window.Quillstone || {};\r\n"
    "window.Quillstone.toc = window.Quillstone.toc || {};\r\n"
    "window.Quillstone.toc[{{ toc_key|tojson }}] = {{ render_toc(items) }};\r\n";

constexpr std::string_view kSearchIndexPrefix =
    "\nwindow.Quillstone = window.Quillstone || {};\nwindow.Quillstone.searchIndex = "
    "window.Quillstone.searchIndex || {\n"
    "  items:\n";
constexpr std::string_view kSearchIndexSuffix = "\n};";

TocItem childless_item(const docgen::TocNode &node) {
  return TocItem{node.title, node.id, std::nullopt, node.url, {}};
}

void add_unit_scripts(const std::vector<docgen::TocNode> &nodes,
                      std::map<std::string, TocScriptContext> &table) {
  for (const docgen::TocNode &node : nodes) {
    // Packages and groups are only passed through. The walk stops at a unit, so what lies below it
    // appears in that unit's script and gets none of its own.
    if (node.kind.tag != Tag::Unit) {
      add_unit_scripts(node.children, table);
      continue;
    }
    std::string key = unit_toc_key(node);
    // The unit comes first without children, and its members follow as its siblings, so the unit's
    // own page is an entry at the top of the list. The key is copied here and may be moved from
    // only afterwards.
    TocScriptContext script{key, toc_script_path(key), {childless_item(node)}};
    for (const docgen::TocNode &child : node.children)
      script.items.push_back(toc_item_from_node(child));
    table.insert_or_assign(std::move(key), std::move(script));
  }
}

} // namespace

std::string_view toc_script_template() { return kTocScript; }

TocItem toc_item_from_node(const docgen::TocNode &node) {
  TocItem item = childless_item(node);
  item.children.reserve(node.children.size());
  for (const docgen::TocNode &child : node.children)
    item.children.push_back(toc_item_from_node(child));
  return item;
}

std::vector<TocItem> package_list_items(const std::vector<docgen::TocNode> &nodes) {
  std::vector<TocItem> out;
  out.reserve(nodes.size());
  for (const docgen::TocNode &node : nodes) {
    TocItem item = childless_item(node);
    // The list stops at the units, whose contents are in their own scripts; this keeps the package
    // list small.
    if (node.kind.tag != Tag::Unit)
      item.children = package_list_items(node.children);
    out.push_back(std::move(item));
  }
  return out;
}

// The key is the page name without the topic extension, so "Acme.Geometry.Shapes.html" gives
// "Acme.Geometry.Shapes". A unit without a page falls back to its title.
std::string unit_toc_key(const docgen::TocNode &unit) {
  if (!unit.url)
    return unit.title;
  std::string_view page = *unit.url;
  if (page.ends_with(docgen::kTopicExtension))
    page.remove_suffix(docgen::kTopicExtension.size());
  return std::string(page);
}

std::map<std::string, TocScriptContext>
toc_script_table(const std::vector<docgen::TocNode> &nodes) {
  std::map<std::string, TocScriptContext> table;
  table.insert_or_assign(std::string(kPackagesTocKey),
                         TocScriptContext{std::string(kPackagesTocKey),
                                          toc_script_path(kPackagesTocKey),
                                          package_list_items(nodes)});
  add_unit_scripts(nodes, table);
  return table;
}

// The key goes into the path as it stands: "Acme.Geometry.Shapes" gives that name with ".js" below
// the table-of-contents folder.
std::string toc_script_path(std::string_view key) {
  std::string path(kTocFolder);
  path += '/';
  path += key;
  path += ".js";
  return path;
}

// The prefix opens an object and its `items` member, the entries follow as JSON, and the suffix
// closes the object. An index the page already holds is kept, because the assignment goes through
// `||`.
std::string search_index_script(const std::vector<docgen::SearchIndexEntry> &entries) {
  std::string out(kSearchIndexPrefix);
  out += docgen::search_index_json(entries);
  out += kSearchIndexSuffix;
  return out;
}

} // namespace quillstone::render::html_new
