/*
 * Converts the results of language queries into the JSON shapes the protocol expects. Each record
 * has a writer of its own, and list results run that writer over their elements. Optional members
 * are left out when unset, whereas a missing hover as a whole becomes null. Records that occur in
 * large numbers are appended into storage reserved beforehand.
 */
#include "kestrine/server/lsp_results.h"

namespace kestrine::server {

namespace {
// The call to write is resolved for the element type when the template is instantiated. An empty
// list gives [] and not null.
template <class T> json write_list(const std::vector<T> &items) {
  json::array_t out;
  out.reserve(items.size());
  for (const auto &item : items)
    out.push_back(write(item));
  return json(std::move(out));
}

/// An object with room for `n` members, appended in order with `emplace_back` (the
/// writers below write each member once, so no lookup is needed).
json::object_t members(size_t n) {
  json::object_t out;
  out.reserve(n);
  return out;
}
} // namespace

json write(const LocationLink &link) {
  json out = json::object();
  out["targetUri"] = link.target_uri;
  out["targetRange"] = write(link.target_range);
  out["targetSelectionRange"] = write(link.target_selection_range);
  return out;
}
json write(const std::vector<LocationLink> &links) { return write_list(links); }

json write(const Hover &hover) {
  json contents = json::object();
  contents["kind"] = "markdown";
  contents["value"] = hover.markdown;
  json out = json::object();
  out["contents"] = std::move(contents);
  return out;
}
// Null is the protocol's way to say that there is nothing to show at the position; it is a
// successful answer, not an error.
json write(const std::optional<Hover> &hover) { return hover ? write(*hover) : json(nullptr); }

json write(const CompletionItem &item) {
  json out = json::object();
  out["label"] = item.label;
  out["kind"] = item.kind;
  if (item.detail)
    out["detail"] = *item.detail;
  if (item.sort_text)
    out["sortText"] = *item.sort_text;
  return out;
}
json write(const std::vector<CompletionItem> &items) { return write_list(items); }

json write(const DocumentSymbol &symbol) {
  // Six is the largest number of members a symbol can have, counting the optional detail and
  // children.
  json::object_t out = members(6);
  out.emplace_back("name", symbol.name);
  if (symbol.detail)
    out.emplace_back("detail", *symbol.detail);
  out.emplace_back("kind", symbol.kind);
  out.emplace_back("range", write(symbol.range));
  out.emplace_back("selectionRange", write(symbol.selection_range));
  // Children go through this same writer by way of write_list, so the recursion is as deep as the
  // symbols are nested. Leaves carry no "children" member.
  if (!symbol.children.empty())
    out.emplace_back("children", write_list(symbol.children));
  return json(std::move(out));
}
json write(const std::vector<DocumentSymbol> &symbols) { return write_list(symbols); }

json write(const WorkspaceSymbol &symbol) {
  json::object_t location = members(2);
  location.emplace_back("uri", symbol.uri);
  location.emplace_back("range", write(symbol.range));
  // Four counts the optional container name; the location is a nested object built first and then
  // moved in.
  json::object_t out = members(4);
  out.emplace_back("name", symbol.name);
  out.emplace_back("kind", symbol.kind);
  if (symbol.container_name)
    out.emplace_back("containerName", *symbol.container_name);
  out.emplace_back("location", json(std::move(location)));
  return json(std::move(out));
}
json write(const std::vector<WorkspaceSymbol> &symbols) { return write_list(symbols); }

json write(const TypeHierarchyItem &item) {
  json out = json::object();
  out["name"] = item.name;
  out["kind"] = item.kind;
  if (item.detail)
    out["detail"] = *item.detail;
  out["uri"] = item.uri;
  out["range"] = write(item.range);
  out["selectionRange"] = write(item.selection_range);
  // Clients send the item back with supertypes and subtypes requests, where
  // read_type_hierarchy_item_params takes this member out again. What is written here must
  // therefore be enough to find the type.
  if (item.data)
    out["data"] = *item.data;
  return out;
}
json write(const std::vector<TypeHierarchyItem> &items) { return write_list(items); }

} // namespace kestrine::server
