/*
 * Builds the symbol list of a document, as a plain or a merged tree, and the symbol search over
 * the active project. Both document requests run through with_outline, which resolves the uri,
 * takes a snapshot and hands the outline to a builder. For the plain tree, implemented routines
 * are taken out of their place into a GroupList, which is sorted by position and then folded into
 * one node per run of equal containers. The merged tree keeps the outline's nesting and gives each
 * symbol its own uri. An analysis that ends without a result is reported as canceled.
 */
#include "kestrine/server/symbols.h"

#include <algorithm>
#include <atomic>

#include "kestrine/analysis/navigation.h"
#include "kestrine/server/server_state.h"
#include "support/log.h"
#include "request_scope.h"

namespace kestrine::server::symbols {

using analysis::OutlineItem;
using analysis::OutlineItemTag;

namespace {

/// The protocol kinds of the named unit parts, by category 1, 2, 3.
constexpr int kPartKinds[] = {3, 4, 2};

int item_kind(const OutlineItem &item) {
  if (item.tag == OutlineItemTag::Symbol)
    return convert::symbol_kind(item.kind);
  // The remaining tags must be 1 to 3, as they index the table after subtracting one: tag 2 reads
  // entry 1 and gives kind 4.
  return kPartKinds[static_cast<uint8_t>(item.tag) - 1];
}

/// Class, record, object, class helper and record helper symbols name their members'
/// container.
bool opens_container(const OutlineItem &item) {
  if (item.tag != OutlineItemTag::Symbol)
    return false;
  switch (item.kind) {
  case 11:
  case 12:
  case 13:
  case 16:
  case 17: return true;
  default: return false;
  }
}

/// A routine of a type that also has its implementation: kind codes below 9 or above 32.
bool is_implemented_routine(const OutlineItem &item) {
  return item.tag == OutlineItemTag::Symbol && item.declaration.file &&
         (item.kind < 9 || item.kind > 32);
}

// Orders by line, then character. Equal starts compare false both ways, so the stable sorts below
// keep such symbols in the order they were added.
bool starts_before(const DocumentSymbol &a, const DocumentSymbol &b) {
  const Position &x = a.range.start, &y = b.range.start;
  return x.line != y.line ? x.line < y.line : x.character < y.character;
}

// Everything before the last dot: "TOuter.TInner.Run" gives "TOuter.TInner", and last_part gives
// "Run". Both return views into the name, so a caller must copy the result before changing that
// name.
std::string_view key_of(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
}

std::string_view last_part(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

template <class T> using Outcome = Result<T>;

/// The outline of the document on a request snapshot, handed to `build`.
template <class T, class Build>
Outcome<T> with_outline(ServerState &state, const DocumentSymbolParams &params, Build &&build) {
  // Resolved before the snapshot is taken, because looking up a new uri registers the file in the
  // host's database.
  auto target = state.project_file_for_uri(params.text_document);
  if (!target)
    return std::unexpected(target.error());
  auto [project, file] = *target;
  PositionEncoding encoding = state.position_encoding();
  return detail::with_snapshot(state, std::nullopt, [&](analysis::Analysis &a) -> Outcome<T> {
    auto outline = analysis::document_symbols(a, project, file);
    if (!outline)
      return std::unexpected(canceled_error());
    convert::Locations locations(a.db(), encoding, kSymbolsLogTarget);
    return build(*outline, file, locations);
  });
}

} // namespace

// Converts an item and its children, depth first. An item whose selection lies in another file
// yields nothing, and its children are dropped with it. An implemented routine inside a container
// yields nothing to its parent either, but goes to groups under its full name, such as "TFoo.Run"
// for Run in TFoo. The caller has to place the contents of groups itself, or these routines are
// lost.
std::optional<DocumentSymbol> to_document_symbol(const OutlineItem &item, types::SourceFileId file,
                                                 const std::optional<std::string> &container,
                                                 GroupList &groups, convert::Locations &locations) {
  const analysis::DeclLocation &location = item.selection_range();
  if (location.file != file)
    return std::nullopt;
  DocumentSymbol symbol;
  bool member = container && is_implemented_routine(item);
  symbol.name =
      member ? *container + "." + std::string(item.name.view()) : std::string(item.name.view());
  if (item.detail)
    symbol.detail = std::string(item.detail->view());
  symbol.kind = item_kind(item);
  // Only container types extend the path: TInner within TOuter passes "TOuter.TInner" on. Below
  // other items the children inherit the container unchanged.
  std::optional<std::string> inner = container;
  if (opens_container(item))
    inner = container ? *container + "." + std::string(item.name.view())
                      : std::string(item.name.view());
  for (const OutlineItem &child : item.children)
    if (auto c = to_document_symbol(child, file, inner, groups, locations))
      symbol.children.push_back(std::move(*c));
  symbol.range = locations.range(location.file, location.range);
  symbol.selection_range = locations.range(location.file, location.selection_range);
  if (member) {
    groups.push_back(std::move(symbol));
    return std::nullopt;
  }
  return symbol;
}

// Expects groups sorted by start and joins only neighbours with the same key. The keys A, A, B, A
// give three nodes with two, one and one children, so a container can appear more than once.
std::vector<DocumentSymbol> group_by_container(GroupList groups) {
  std::vector<DocumentSymbol> nodes;
  for (size_t i = 0; i < groups.size();) {
    std::string key(key_of(groups[i].name));
    size_t end = i + 1;
    while (end < groups.size() && key_of(groups[end].name) == key)
      ++end;
    DocumentSymbol node;
    node.name = std::string(kGroupNamePrefix) + key;
    node.kind = 3; // Namespace
    // Reaches from the start of the run's first routine to the end of its last. The selection is
    // empty and sits at that start, as the group has no name of its own in the source.
    node.range = Range{groups[i].range.start, groups[end - 1].range.end};
    node.selection_range = Range{groups[i].range.start, groups[i].range.start};
    for (size_t j = i; j < end; ++j) {
      // The container part is now in the node's name, so the child keeps only the last part. key
      // had to be a copy, because this line replaces the string it was read from.
      groups[j].name = std::string(last_part(groups[j].name));
      node.children.push_back(std::move(groups[j]));
    }
    nodes.push_back(std::move(node));
    i = end;
  }
  return nodes;
}

// An item without a uri is left out together with its children. The list of children stays unset,
// rather than empty, until one child converts.
std::optional<protocol::MergedDocumentSymbol>
to_merged_document_symbol(const OutlineItem &item, convert::Locations &locations) {
  const analysis::DeclLocation &location = item.selection_range();
  std::optional<whatwg_url::Url> uri =
      locations.uri(location.file); // a copy: the children ask again
  if (!uri)
    return std::nullopt; // after the warning "Failed to convert path to URI: <path>"
  std::optional<std::vector<protocol::MergedDocumentSymbol>> children;
  for (const OutlineItem &child : item.children)
    if (auto c = to_merged_document_symbol(child, locations)) {
      if (!children)
        children.emplace();
      children->push_back(std::move(*c));
    }
  return protocol::MergedDocumentSymbol{
      std::string(item.name.view()),
      item.detail ? std::optional<std::string>(std::string(item.detail->view())) : std::nullopt,
      item_kind(item),
      std::nullopt,
      std::move(*uri),
      locations.range(location.file, location.range),
      locations.range(location.file, location.selection_range),
      std::move(children)};
}

Result<std::vector<DocumentSymbol>> document_symbol(ServerState &state,
                                                    DocumentSymbolParams params) {
  return with_outline<std::vector<DocumentSymbol>>(
      state, params,
      [](const std::vector<OutlineItem> &outline, types::SourceFileId file,
         convert::Locations &locations) -> Result<std::vector<DocumentSymbol>> {
        GroupList groups;
        std::vector<DocumentSymbol> top;
        for (const OutlineItem &item : outline)
          if (auto s = to_document_symbol(item, file, std::nullopt, groups, locations))
            top.push_back(std::move(*s));
        // group_by_container relies on this order. The nodes it returns are appended at the end of
        // top, which is why top is sorted again afterwards.
        std::stable_sort(groups.begin(), groups.end(), starts_before);
        for (DocumentSymbol &node : group_by_container(std::move(groups)))
          top.push_back(std::move(node));
        std::stable_sort(top.begin(), top.end(), starts_before);
        return top;
      });
}

Result<std::vector<protocol::MergedDocumentSymbol>>
merged_document_symbol(ServerState &state, DocumentSymbolParams params) {
  return with_outline<std::vector<protocol::MergedDocumentSymbol>>(
      state, params,
      [](const std::vector<OutlineItem> &outline, types::SourceFileId,
         convert::Locations &locations) -> Result<std::vector<protocol::MergedDocumentSymbol>> {
        std::vector<protocol::MergedDocumentSymbol> out;
        for (const OutlineItem &item : outline)
          if (auto s = to_merged_document_symbol(item, locations))
            out.push_back(std::move(*s));
        return out;
      });
}

Result<std::vector<WorkspaceSymbol>> workspace_symbol(ServerState &state,
                                                      WorkspaceSymbolParams params) {
  PositionEncoding encoding = state.position_encoding();
  return detail::with_snapshot(
      state, std::nullopt, [&](analysis::Analysis &a) -> Result<std::vector<WorkspaceSymbol>> {
        // Having no project is not an error here: the client gets an empty list.
        if (!state.active_project) {
          log::debug(kSymbolsLogTarget, "No active project");
          return std::vector<WorkspaceSymbol>{};
        }
        std::atomic<bool> stop{false};
        analysis::symbols::SearchParams query{state.active_project, std::move(params.query),
                                              kWorkspaceSymbolLimit};
        auto found = analysis::workspace_symbols(a, query, &stop);
        if (!found || !*found)
          return std::unexpected(canceled_error());
        convert::Locations locations(a.db(), encoding, kSymbolsLogTarget);
        std::vector<WorkspaceSymbol> out;
        out.reserve((*found)->size());
        for (const db::SymbolItem &item : **found)
          if (auto s = convert::to_workspace_symbol(locations, item))
            out.push_back(std::move(*s));
        return out;
      });
}

} // namespace kestrine::server::symbols
