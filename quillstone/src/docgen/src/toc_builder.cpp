/*
 * Builds the contents tree in which each shown overload has a page of its own and the overloaded
 * name is only a heading above them. One TocState passes through the whole walk and gathers
 * claimed file names, entered symbols and symbol URLs. `build` reserves the fixed files, plans the
 * packages, claims package and unit pages, and only then descends into members, so earlier claims
 * have first choice of a name. Ids are made unique at the end, once the whole tree exists.
 */
#include "quillstone/docgen/toc_builder.h"

#include <algorithm>

#include <absl/container/flat_hash_set.h>

#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/db/doc_id.h"
#include "kestrine/db/model.h"
#include "kestrine/db/sym_display.h"
#include "toc_rules.h"

namespace quillstone::docgen::toc_builder {

namespace {

namespace db = kestrine::db;
namespace types = kestrine::types;
using toc_rules::TocState;
using types::SymId;

std::optional<TocNode> entry_for_member(TocState &state, SymId sym);

// "(T1,T2)" of an overload's parameter types as written (an alias by its name); empty for
// every other symbol.
std::string parameter_list(TocState &state, SymId sym) {
  // An overload without parameters gives the same empty text as a symbol that is no overload, so
  // neither gets a "()" suffix.
  db::Database &database = state.db;
  if (!database.sym_data(sym).is_overload())
    return {};
  types::TyId ty = database.sym_ty(sym);
  types::ProcDefId def = ty ? db::ty_proc_def(database, ty) : types::ProcDefId();
  if (!def)
    return {};
  std::string list;
  for (SymId param : database.proc_def_data(def).params) {
    if (!list.empty())
      list += ',';
    types::TyId pty = database.sym_ty(param);
    // A parameter with no type, or with one that failed to resolve, still takes a place in the
    // list, so the number of parameters stays visible.
    if (!pty || db::ty_is_error(database, pty))
      list += "Void";
    else
      db::write_declared_ty_display(database, param, pty, list);
  }
  return list;
}

std::optional<TocNode> symbol_entry(TocState &state, SymId sym) {
  // The filter runs first, so a hidden symbol is not marked as entered.
  if (!toc_rules::passes_member_filter(state, sym) || !state.enter(sym))
    return std::nullopt;
  db::Database &database = state.db;
  TocNode node;
  node.title = db::SymDisplay::name_with_type_params(database, sym).text();
  node.id = state.texts.documentation_id_body(sym);
  // Equals what SymbolTexts::documentation_id returns, put together from the body already at hand.
  std::string key =
      std::string(db::documentation_id_prefix(database.sym_data(sym).kind.tag)) + node.id;
  std::string name = state.texts.qualifier(sym, /*include_unit=*/true) + node.title;
  // The id, a documentation-ID body, ends with the overload's parameter list already.
  if (std::string params = parameter_list(state, sym); !params.empty()) {
    // The suffix goes into the file name as well as the title, so overloads with different
    // parameters ask for different files.
    std::string suffix = "(" + params + ")";
    node.title += suffix;
    name += suffix;
  }
  // Claimed before the children are built, so a symbol goes ahead of its own members when their
  // file names collide.
  std::string url = state.names.claim(sanitize_file_name(name));
  state.sym_urls.urls[std::move(key)] = url;
  node.url = std::move(url);
  MetadataItemKind kind = kestrine::analysis::metadata::item_kind(database, sym);
  node.children = toc_rules::symbol_children(state, sym, kind, node.id, [&state](SymId member) {
    return entry_for_member(state, member);
  });
  node.kind = TocNodeKind::symbol(kind, sym);
  return node;
}

// One entry per overload that passes the filter, in chain order; their files are claimed
// in declaration order, so that the first declared keeps the plain name.
std::vector<TocNode> overload_entries(TocState &state, SymId head) {
  std::vector<TocNode> out;
  for (SymId overload : db::sym_overloads_oldest_first(state.db, head))
    if (std::optional<TocNode> node = symbol_entry(state, overload))
      out.push_back(std::move(*node));
  // The entries were made oldest first for the sake of the file names; the reversal restores chain
  // order, newest first.
  std::reverse(out.begin(), out.end());
  return out;
}

std::optional<TocNode> entry_for_member(TocState &state, SymId sym) {
  db::Database &database = state.db;
  if (!database.sym_data(sym).is_overload())
    return symbol_entry(state, sym);
  if (state.entered.contains(sym))
    return std::nullopt; // the overloads enter themselves
  // This heading gets no URL. Its id stops at the plain name, without a parameter list, and can
  // therefore equal the id of an overload below it; make_ids_unique settles that.
  TocNode node;
  node.title = db::SymDisplay::for_sym_with_part(database, sym, db::SymDisplayPart::Name).text();
  node.id = state.texts.documentation_id_qualifier(sym);
  node.id += db::sym_name(database, sym);
  node.children = overload_entries(state, sym);
  node.kind = TocNodeKind::overloads(kestrine::analysis::metadata::item_kind(database, sym), sym);
  return node;
}

// Gives each entry, in tree order, an id that no entry before it has: its own when free,
// else the first free of id + "-2", "-3", ... Ids are compared as written, as the
// contents tree compares its keys.
void make_ids_unique(std::vector<TocNode> &nodes, absl::flat_hash_set<std::string> &taken) {
  for (TocNode &node : nodes) {
    // With the ids "A", "A", "A-2" in tree order, the first stays, the second becomes "A-2", and
    // the third finds that taken and becomes "A-2-2". The node is settled before its children, so
    // a parent keeps its id over a descendant.
    if (!taken.insert(node.id).second) {
      for (uint32_t n = 2;; ++n) {
        std::string candidate = node.id + "-" + std::to_string(n);
        if (taken.insert(candidate).second) {
          node.id = std::move(candidate);
          break;
        }
      }
    }
    make_ids_unique(node.children, taken);
  }
}

void count_into(const std::vector<TocNode> &nodes, uint32_t &count) {
  for (const TocNode &node : nodes) {
    // Counts pages, not entries: groups and overload headings are passed over, yet their children
    // are still visited.
    if (node.url && node.kind.tag != TocNodeKind::Tag::Group &&
        node.kind.tag != TocNodeKind::Tag::Overloads)
      ++count;
    count_into(node.children, count);
  }
}

} // namespace

std::string sanitize_file_name(std::string_view text) {
  return sanitize_file_stem(text, FileNamePattern::Legacy);
}

uint32_t count_topics(const std::vector<TocNode> &nodes) {
  uint32_t count = 0;
  count_into(nodes, count);
  return count;
}

TocBuild build(kestrine::analysis::Analysis &snapshot, const manifest::DocProject &project,
               const kestrine::analysis::DocRenderOptions &options, const ListedUnitInfos *listed) {
  TocState state(snapshot.db(), options, project);
  // Reserved before any claim, so that no symbol, unit or package page can take the name of a
  // fixed file.
  state.names.reserve(kFrameSetFile);
  state.names.reserve(kContentsFile);
  std::vector<toc_rules::PackagePlan> plans = toc_rules::plan_packages(state.db, listed);
  TocBuild result;
  // A single package serves as the top of the tree itself; a root above it appears from two
  // packages on.
  if (plans.size() >= 2) {
    TocNode root;
    root.title = toc_rules::documentation_title(project.title);
    root.id = sanitize_file_name(root.title);
    root.url = state.names.claim(root.id);
    root.kind = TocNodeKind::root();
    result.nodes.push_back(std::move(root));
  }
  toc_rules::claim_pages(state, plans, FileNamePattern::None);
  // Needs claim_pages to have run, since package_node reads the URLs and shown units stored in the
  // plans.
  for (const toc_rules::PackagePlan &plan : plans)
    result.nodes.push_back(toc_rules::package_node(
        state, plan, [&state](SymId member) { return entry_for_member(state, member); },
        toc_rules::SearchEntries::Skip));
  absl::flat_hash_set<std::string> ids;
  // Changes only the ids in the tree. The keys in `sym_urls` were copied earlier and remain the
  // real documentation IDs.
  make_ids_unique(result.nodes, ids);
  result.topic_count = count_topics(result.nodes);
  result.sym_urls = std::move(state.sym_urls);
  return result;
}

} // namespace quillstone::docgen::toc_builder
