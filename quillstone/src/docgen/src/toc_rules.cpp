/*
 * Holds the rules that both contents builders share: which packages, units and members appear, in
 * what order, and under which page names. The order of calls matters: plan_packages gives each
 * source file to one package, claim_pages then names the package and unit pages, and package_node
 * builds the nodes from the completed plans. Below a unit the builder's own MemberEntry callback
 * makes each member's node, and it comes back here through symbol_children for nested members.
 */
#include "toc_rules.h"

#include <algorithm>
#include <array>

#include <absl/container/flat_hash_map.h>

#include "kestrine/analysis/item_group.h"
#include "kestrine/db/doc_id.h"
#include "kestrine/db/listed_units.h"
#include "kestrine/db/model.h"
#include "support/fatal.h"

namespace quillstone::docgen::toc_rules {

namespace db = kestrine::db;
namespace types = kestrine::types;
using types::SymId;
using types::Visibility;

std::string documentation_title(std::string_view title) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  // An empty title counts as blank too. Any other title is returned as written, including spaces
  // around it.
  if (title.find_first_not_of(kSpace) == std::string_view::npos)
    return "Documentation";
  return std::string(title);
}

bool passes_member_filter(const TocState &state, SymId sym) {
  // Only private and protected symbols depend on a setting; other visibilities go straight to the
  // exclusion test. That test comes last and applies to all, so a private symbol that the settings
  // would show can still be excluded.
  switch (state.db.sym_data(sym).visibility) {
  case Visibility::StrictPrivate:
  case Visibility::Private:
    if (!state.show_private_members)
      return false;
    break;
  case Visibility::StrictProtected:
  case Visibility::Protected:
    if (!state.show_protected_members)
      return false;
    break;
  default: break;
  }
  return !state.options.is_excluded(sym);
}

types::UnitId shown_unit(TocState &state, types::UnitInfoId info) {
  // With the implementation section shown, the unit comes from the info's unit module instead.
  // unit_members then lists the interface's declarations before that unit's own.
  if (state.show_implementation_section)
    return state.db.unit_module_data(db::unit_module_of(state.db, info)).unit;
  return state.db.unit(info);
}

namespace {

// Appends the member of one table entry. A chain of routines without the overload mark
// (class operators of one name need none) is one member per routine, oldest first, so
// that each gets an entry of its own; a marked chain is one member, its head.
void append_member(db::Database &database, SymId sym, std::vector<SymId> &out) {
  const types::Sym &data = database.sym_data(sym);
  // A routine with no successor in its chain is also a plain single member. Three unmarked
  // operators of one name add three members; three marked overloads add one.
  if (data.is_overload() || !data.kind.overload_next()) {
    out.push_back(sym);
    return;
  }
  for (SymId routine : db::sym_overloads_oldest_first(database, sym))
    out.push_back(routine);
}

} // namespace

std::vector<SymId> unit_members(db::Database &database, types::UnitId unit) {
  std::vector<SymId> out;
  // The comparison keeps a unit that is its own interface from having its declarations listed
  // twice.
  if (types::UnitId intf = database.unit_intf(unit); intf && intf != unit)
    for (const types::SymTable::Entry &e : database.unit_data(intf).decls)
      append_member(database, e.sym, out);
  for (const types::SymTable::Entry &e : database.unit_data(unit).decls)
    append_member(database, e.sym, out);
  return out;
}

std::vector<SymId> symbol_members(db::Database &database, SymId sym) {
  std::vector<SymId> out;
  if (!database.sym_data(sym).kind.is_type())
    return out;
  types::TyId ty = database.sym_ty(sym);
  // The type points back to the symbol that declared it, so for an alias this is a different
  // symbol. Without the test, the members of the aliased type would appear under both names.
  if (!ty || database.ty_data(ty).sym != sym)
    return out; // an alias opens no members of its own
  if (const types::SymTable *table = db::ty_member_table(database, ty))
    for (const types::SymTable::Entry &e : *table)
      append_member(database, e.sym, out);
  return out;
}

void sort_by_title(std::vector<TocNode> &nodes) {
  // Stable, so entries with equal titles, such as operators of one name, stay oldest first. Titles
  // are compared by character code, which puts "Zeta" before "alpha".
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const TocNode &a, const TocNode &b) { return a.title < b.title; });
}

std::vector<TocNode> group_member_nodes(const std::vector<SymId> &members,
                                        std::string_view parent_id, const MemberEntry &entry) {
  // One bucket per item group, indexed by the group's enum value. The groups therefore come out in
  // enum order, not in the order in which members first appear.
  std::array<std::vector<TocNode>, kestrine::analysis::kMetadataItemGroupCount> buckets;
  for (SymId member : members) {
    std::optional<TocNode> node = entry(member);
    if (!node)
      continue;
    std::optional<MetadataItemKind> kind = node->item_kind();
    // The callback may leave a member out by returning nothing, but a node that has no item kind
    // cannot be assigned to a bucket.
    if (!kind)
      kestrine::fatal("a member entry is neither a symbol nor an overload chain");
    buckets[static_cast<size_t>(kestrine::analysis::metadata::item_group(*kind))].push_back(
        std::move(*node));
  }
  std::vector<TocNode> groups;
  for (size_t g = 0; g < buckets.size(); ++g) {
    if (buckets[g].empty())
      continue;
    auto group = static_cast<MetadataItemGroup>(g);
    std::string_view title = kestrine::analysis::metadata::item_group_title(group);
    TocNode node;
    node.title = std::string(title);
    // Built from the parent's id, so that groups with the same title under different parents
    // differ: a group titled X in Unit1 gets "Unit1-X".
    node.id = std::string(parent_id) + "-" + node.title;
    node.children = std::move(buckets[g]);
    sort_by_title(node.children);
    node.kind = TocNodeKind::member_group(group);
    groups.push_back(std::move(node));
  }
  return groups;
}

std::vector<TocNode> symbol_children(TocState &state, SymId sym, MetadataItemKind kind,
                                     std::string_view id, const MemberEntry &entry) {
  std::vector<SymId> members = symbol_members(state.db, sym);
  if (members.empty())
    return {};
  // The values of an enumeration stay in table order directly below it, with neither group nodes
  // nor sorting by title.
  if (!kestrine::analysis::metadata::is_enumeration(kind))
    return group_member_nodes(members, id, entry);
  std::vector<TocNode> out;
  for (SymId member : members)
    if (std::optional<TocNode> node = entry(member))
      out.push_back(std::move(*node));
  return out;
}

// Works in three passes, because a file may belong to several packages but is shown in one. The
// first collects each package's units and the claims of main sources, the second gives unclaimed
// files to the first package that has them, and the third hands out the units. If packages 0 and 1
// both contain a file and only 1 lists it, it goes to 1; if neither or both list it, it goes to 0.
std::vector<PackagePlan> plan_packages(db::Database &database, const ListedUnitInfos *listed) {
  std::vector<PackagePlan> plans;
  std::vector<std::vector<types::UnitInfoId>> candidates;
  // source file -> index of the plan that shows it
  absl::flat_hash_map<types::SourceFileId, size_t> owner;
  for (types::ProjectId project : database.project_group().projects) {
    PackagePlan plan;
    plan.package = database.project_package(project);
    plan.name = database.package_data(plan.package).name.str();
    std::vector<types::UnitInfoId> units;
    for (const auto &[name, info] : database.package_units(plan.package)) {
      const db::UnitInfo &data = database.unit_info_data(info);
      if (data.source.tag == db::UnitSource::Tag::File)
        units.push_back(info);
    }
    auto path_of = [&](types::UnitInfoId info) -> const std::string & {
      return database.source_file_path(database.unit_info_data(info).source.file);
    };
    // The path breaks ties between units of one name, so the result does not depend on the order
    // in which package_units yields them.
    std::sort(units.begin(), units.end(), [&](types::UnitInfoId a, types::UnitInfoId b) {
      std::string_view an = database.unit_info_data(a).name.view(),
                       bn = database.unit_info_data(b).name.view();
      return an != bn ? an < bn : path_of(a) < path_of(b);
    });
    // A main source that lists a unit with its file claims it first.
    auto claim = [&](types::UnitInfoId info) {
      // plans.size() is the index this plan is about to get, so claims must come before the
      // push_back below. try_emplace leaves an earlier package's claim in place.
      if (database.unit_info_data(info).source.tag == db::UnitSource::Tag::File)
        owner.try_emplace(database.unit_info_data(info).source.file, plans.size());
    };
    // Without `listed` the iterator is only a placeholder and is not read. A package found in
    // `listed` uses just those units, even if there are none; one that is not found has its main
    // source examined instead.
    auto known = listed ? listed->find(plan.package) : ListedUnitInfos::const_iterator();
    if (listed && known != listed->end()) {
      for (types::UnitInfoId info : known->second)
        claim(info);
    } else {
      for (const db::ListedUnit &unit : db::listed_units(database, plan.package))
        if (unit.info)
          claim(*unit.info);
    }
    plans.push_back(std::move(plan));
    candidates.push_back(std::move(units));
  }
  // Runs after all packages have made their claims, so merely containing a file cannot beat a
  // later package that lists it. It also gives every candidate file an owner, which owner.at below
  // depends on.
  for (size_t p = 0; p < plans.size(); ++p)
    for (types::UnitInfoId info : candidates[p])
      owner.try_emplace(database.unit_info_data(info).source.file, p);
  for (size_t p = 0; p < plans.size(); ++p)
    for (types::UnitInfoId info : candidates[p])
      if (owner.at(database.unit_info_data(info).source.file) == p) {
        plans[p].units.push_back(info);
        // plans.size() matches no plan index, so a second unit with the same file is skipped from
        // here on.
        owner[database.unit_info_data(info).source.file] =
            plans.size(); // shown once, also within one package
      }
  return plans;
}

// To be run once per set of plans, since it appends to `shown`. All package pages are claimed
// before the first unit page, so a unit with the same name as a package has to give way.
void claim_pages(TocState &state, std::vector<PackagePlan> &plans, FileNamePattern unit_pattern) {
  for (PackagePlan &plan : plans)
    plan.url = state.names.claim(sanitize_file_stem(plan.name, FileNamePattern::None));
  for (PackagePlan &plan : plans)
    for (types::UnitInfoId info : plan.units) {
      types::UnitId unit = shown_unit(state, info);
      // A unit the filter drops keeps no URL: nothing may link to a page that is not written.
      if (!passes_member_filter(state, state.db.unit_data(unit).sym))
        continue;
      std::string name = state.db.unit_info_data(info).name.str();
      std::string url = state.names.claim(sanitize_file_stem(name, unit_pattern));
      plan.shown.push_back({unit, std::move(name), std::move(url)});
    }
}

namespace {

TocNode unit_node(TocState &state, const ShownUnit &shown, const MemberEntry &entry,
                  SearchEntries search) {
  db::Database &database = state.db;
  // Registered before the members are visited, as is the search record, so a unit precedes its
  // members in the index.
  state.sym_urls.urls[state.texts.documentation_id(database.unit_data(shown.unit).sym)] = shown.url;
  if (search == SearchEntries::Record)
    state.search_index.push_back({shown.name, shown.url});
  TocNode node;
  node.title = shown.name;
  node.id = shown.name;
  node.url = shown.url;
  node.children = group_member_nodes(unit_members(database, shown.unit), shown.name, entry);
  node.kind = TocNodeKind::unit(shown.unit);
  return node;
}

} // namespace

TocNode package_node(TocState &state, const PackagePlan &plan, const MemberEntry &entry,
                     SearchEntries search) {
  TocNode node;
  // Building the units also claims the page names of their members, so this loop's order decides
  // which of two colliding members is served first. The sort afterwards only arranges finished
  // nodes.
  for (const ShownUnit &unit : plan.shown)
    node.children.push_back(unit_node(state, unit, entry, search));
  sort_by_title(node.children);
  // A package is keyed by "N:" and its name, so a package Core is found under "N:Core". Its search
  // record follows those of its units and their members.
  state.sym_urls.urls["N:" + plan.name] = plan.url;
  if (search == SearchEntries::Record)
    state.search_index.push_back({plan.name, plan.url});
  node.title = plan.name;
  node.id = plan.name;
  node.url = plan.url;
  node.kind = TocNodeKind::package(plan.package);
  return node;
}

} // namespace quillstone::docgen::toc_rules
