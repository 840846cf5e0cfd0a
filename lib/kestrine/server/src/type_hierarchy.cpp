/*
 * Serves the type hierarchy in two steps. prepare finds the type at the cursor and returns it as
 * an item whose data holds the symbol's key as text; the client sends that item back, and related
 * decodes the key to list supertypes or subtypes. This code keeps nothing between the steps, so
 * the key in data is the only link. Each step runs on a snapshot of its own, and a symbol that
 * cannot be found again gives an empty list, not an error.
 */
#include "kestrine/server/type_hierarchy.h"

#include "kestrine/analysis/navigation.h"
#include "kestrine/analysis/type_hierarchy.h"
#include "kestrine/server/server_state.h"
#include "support/log.h"
#include "position_target.h"
#include "request_scope.h"

namespace kestrine::server::type_hierarchy {

namespace {

using Items = std::vector<TypeHierarchyItem>;

Items items_of(convert::Locations &locations, const std::vector<analysis::NavigationItem> &found) {
  Items items;
  items.reserve(found.size());
  for (const auto &f : found)
    if (auto item = to_item(locations, f))
      items.push_back(std::move(*item));
  return items;
}

enum class Direction : uint8_t { Super, Sub };

Result<Items> related(ServerState &state, const TypeHierarchyItemParams &params,
                      Direction direction) {
  PositionEncoding encoding = state.position_encoding();
  return detail::with_snapshot(state, std::nullopt, [&](analysis::Analysis &a) -> Result<Items> {
    // The data comes back from the client, and to_item leaves it unset for items without a unit,
    // so a missing or non-string value simply ends in an empty list.
    if (!params.data || !params.data->is_string())
      return Items{};
    const std::string &text = params.data->get_ref<const std::string &>();
    db::Database &db = a.db();
    std::optional<analysis::SymRef> ref = analysis::parse_symbol_ref(db, text);
    // A key can parse and still name no symbol, for instance when the source has changed since
    // prepare, so both steps are checked.
    if (!ref || !analysis::find_symbol_by_key(db, *ref)) {
      log::error(kTypeHierarchyLogTarget, "Failed to decode symbol key: '{}'", text);
      return Items{};
    }
    convert::Locations locations(db, encoding, kTypeHierarchyLogTarget);
    if (direction == Direction::Super)
      return items_of(locations, analysis::type_hierarchy::supertypes(db, *ref));
    // Only the search for subtypes needs a package to look in; supertypes are found from the
    // symbol alone.
    types::PackageId package = detail::search_package(state, db, ref->unit_info);
    return items_of(locations, analysis::type_hierarchy::subtypes(db, *ref, package));
  });
}

} // namespace

std::optional<TypeHierarchyItem> to_item(convert::Locations &locations,
                                         const analysis::NavigationItem &item) {
  std::optional<LocationLink> place = convert::to_location_link(locations, item.location);
  if (!place)
    return std::nullopt;
  TypeHierarchyItem out;
  out.name = std::string(item.name.view());
  out.kind = convert::symbol_kind(item.kind);
  if (!item.detail.empty())
    out.detail = std::string(item.detail.view());
  out.uri = std::move(place->target_uri);
  out.range = place->target_range;
  out.selection_range = place->target_selection_range;
  // Without this key the item can still be shown, but a later supertypes or subtypes request on it
  // comes back empty.
  if (item.unit_info)
    out.data = analysis::format_symbol_ref(locations.db(), item.unit_info, item.key);
  return out;
}

Result<Items> prepare(ServerState &state, TextDocumentPositionParams params) {
  auto cursor = detail::cursor_position(state, params, db::KibitzMode::TypeHierarchy);
  if (!cursor)
    return std::unexpected(cursor.error());
  // The result has two layers: an error from cursor_position is passed on above, while an empty
  // position is answered with no items.
  if (!*cursor)
    return Items{};
  const detail::CursorPosition &at = **cursor;
  PositionEncoding encoding = state.position_encoding();
  return detail::with_snapshot(state, at.kibitz, [&](analysis::Analysis &a) -> Result<Items> {
    std::optional<analysis::NavigationItem> item = a.prepare_type_hierarchy(at.position);
    if (!item)
      return Items{};
    convert::Locations locations(a.db(), encoding, kTypeHierarchyLogTarget);
    Items items;
    if (auto converted = to_item(locations, *item))
      items.push_back(std::move(*converted));
    return items;
  });
}

Result<Items> supertypes(ServerState &state, TypeHierarchyItemParams params) {
  return related(state, params, Direction::Super);
}

Result<Items> subtypes(ServerState &state, TypeHierarchyItemParams params) {
  return related(state, params, Direction::Sub);
}

} // namespace kestrine::server::type_hierarchy
