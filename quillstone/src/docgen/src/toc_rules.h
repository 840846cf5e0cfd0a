// The rules both table-of-contents builders share: the state of one build, the member
// filter, where a unit's and a type's members come from, the ordering by title, member
// grouping, and which package shows which unit. Internal to the builders.
//
//   TocState state(db, options, project);
//   std::vector<PackagePlan> plan = plan_packages(state);   // one page per unit
//   group_member_nodes(state, unit_members(db, unit), "Acme.Shapes", entry_for_member);
//   package_node(state, plan[0], entry_for_member, SearchEntries::Record);
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "kestrine/analysis/doc_render_options.h"
#include "kestrine/db/database.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/toc_node.h"
#include "quillstone/docgen/topic_file_names.h"
#include "quillstone/manifest/doc_project.h"
#include "symbol_texts.h"

namespace quillstone::docgen::toc_rules {

/// The state of one build.
struct TocState {
  TocState(kestrine::db::Database &db, const kestrine::analysis::DocRenderOptions &options,
           const manifest::DocProject &project)
      : db(db), options(options), show_implementation_section(project.show_implementation_section),
        show_private_members(project.show_private_members),
        show_protected_members(project.show_protected_members), texts(db) {}
  kestrine::db::Database &db;
  const kestrine::analysis::DocRenderOptions &options;
  bool show_implementation_section;
  bool show_private_members;
  bool show_protected_members;
  SymUrls sym_urls;
  std::vector<SearchIndexEntry> search_index;
  TopicFileNames names;
  SymbolTexts texts;
  /// Symbols that have an entry: one reached twice (an enumeration's values among its
  /// unit's names too) keeps its first.
  absl::flat_hash_set<kestrine::types::SymId> entered;

  /// False when `sym` has an entry already; records it otherwise.
  bool enter(kestrine::types::SymId sym) { return entered.insert(sym).second; }
};

/// The project's title when it has more than white space, taken as written; else
/// "Documentation".
std::string documentation_title(std::string_view title);

/// Visibility against the project's switches, then the options' excluded set.
bool passes_member_filter(const TocState &state, kestrine::types::SymId sym);

/// The unit record shown: the whole unit with its implementation section when the
/// project shows it, else the interface part.
kestrine::types::UnitId shown_unit(TocState &state, kestrine::types::UnitInfoId info);

/// The declarations of the interface part (when the unit has one of its own), then those
/// of `unit`, each in declaration order. A chain of routines that lack the overload mark
/// (class operators) gives each of its routines, oldest first; a marked chain its head.
std::vector<kestrine::types::SymId> unit_members(kestrine::db::Database &db,
                                                 kestrine::types::UnitId unit);

/// The members of a Type symbol that declares its type (not an alias), in declaration
/// order, chains as for units; none for every other symbol.
std::vector<kestrine::types::SymId> symbol_members(kestrine::db::Database &db,
                                                   kestrine::types::SymId sym);

/// Stable sort by title as bytes.
void sort_by_title(std::vector<TocNode> &nodes);

/// The entry of one member, or none; only Symbol or Overloads entries.
using MemberEntry = std::function<std::optional<TocNode>(kestrine::types::SymId)>;

/// Member grouping: one Group entry per non-empty group in group order, id `parent_id` +
/// "-" + title, its entries sorted by title.
std::vector<TocNode> group_member_nodes(const std::vector<kestrine::types::SymId> &members,
                                        std::string_view parent_id, const MemberEntry &entry);

/// The children of a symbol entry: for an enumeration its members' entries in declared
/// order, else grouped members.
std::vector<TocNode> symbol_children(TocState &state, kestrine::types::SymId sym,
                                     MetadataItemKind kind, std::string_view id,
                                     const MemberEntry &entry);

/// A unit that passed the filter, with the file claimed for its page.
struct ShownUnit {
  kestrine::types::UnitId unit; ///< the record shown (see `shown_unit`)
  std::string name;
  std::string url;
};

/// The package of one project and the units it shows.
struct PackagePlan {
  kestrine::types::PackageId package;
  std::string name;
  /// Units with a source file of their own that no earlier package shows, by name (then
  /// path) as bytes. A unit that several projects compile is shown by the first project
  /// of the group whose main source lists it, else by the first whose unit set has it.
  std::vector<kestrine::types::UnitInfoId> units;
  std::string url;              ///< filled by `claim_pages`
  std::vector<ShownUnit> shown; ///< filled by `claim_pages`: `units` that pass the filter
};
/// `listed`: the units each main source lists with a readable file, by package (as
/// `listed_units` gives them); null: asked of `listed_units` here.
std::vector<PackagePlan> plan_packages(kestrine::db::Database &db,
                                       const ListedUnitInfos *listed = nullptr);

/// Claims the page of every package (its name as written), then of every unit that
/// passes the member filter (its name through `unit_pattern`), in plan order, before any
/// symbol claims one: package and unit pages keep their plain names in every build.
void claim_pages(TocState &state, std::vector<PackagePlan> &plans, FileNamePattern unit_pattern);

/// Whether package and unit entries also go into the state's search index.
enum class SearchEntries : bool { Skip, Record };

/// The entry of a package whose pages `claim_pages` claimed: its units' entries sorted by
/// title, each with its grouped members made by `entry`. Records the urls of the package
/// and its units in `state.sym_urls` (and their search entries when asked, units first).
TocNode package_node(TocState &state, const PackagePlan &plan, const MemberEntry &entry,
                     SearchEntries search);

} // namespace quillstone::docgen::toc_rules
