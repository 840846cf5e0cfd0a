/*
 * Builds the contents tree, the search index and the symbol URLs for the Learn theme. Unlike
 * toc_builder, it gives a whole overload chain one page, on which each shown overload has an
 * anchor, and it always puts an index root on top. node_for_symbol is the entry point for members:
 * it hands overload chains to overloads_node and otherwise makes a page, then recurses through
 * symbol_children. Names, anchors and search records gather in one TocState, whose results `build`
 * moves out at the end.
 */
#include "quillstone/docgen/toc_builder_new.h"

#include "kestrine/analysis/symbol_metadata.h"
#include "kestrine/db/doc_id.h"
#include "kestrine/db/model.h"
#include "kestrine/db/sym_display.h"
#include "support/fatal.h"
#include "toc_rules.h"

namespace quillstone::docgen::toc_builder_new {

namespace {

namespace db = kestrine::db;
namespace types = kestrine::types;
using toc_rules::TocState;
using types::SymId;

std::optional<TocNode> node_for_symbol(TocState &state, SymId sym);

// The page file of a symbol, before it is made unique: class constructors, destructors
// and operators by their qualifier and a prefix, every other symbol by its unit-qualified
// name with type parameters (`name` is the name with type parameters).
std::string page_stem(TocState &state, SymId sym, std::string_view name) {
  db::Database &database = state.db;
  const types::Sym &data = database.sym_data(sym);
  std::string text = state.texts.qualifier(sym, /*include_unit=*/true);
  if (data.kind.is_method()) {
    // The prefix keeps special methods apart from ordinary members of the same name: a class
    // constructor Create in Unit1.TFoo asks for "Unit1.TFoo.cctor-Create", while a normal Create
    // asks for "Unit1.TFoo.Create".
    std::string_view prefix;
    switch (types::special_method(data.kind.method_kind)) {
    case types::SpecialMethod::ClassConstructor: prefix = "cctor-"; break;
    case types::SpecialMethod::ClassDestructor: prefix = "cdtor-"; break;
    case types::SpecialMethod::ClassOperator: prefix = "op-"; break;
    case types::SpecialMethod::None: break;
    }
    if (!prefix.empty()) {
      text += prefix;
      db::write_display_name(database, sym, text);
      return sanitize_file_name(text);
    }
  }
  text += name;
  return sanitize_file_name(text);
}

// Qualifier, name and type parameters, and the declaration suffix when asked.
std::string search_title(TocState &state, SymId sym, std::string_view name, bool with_declaration) {
  // The unit is left out here, although page_stem includes it: a member Add of TPair<K,V> is
  // listed as "TPair<K,V>.Add". A symbol without a type gets no suffix even when one is asked for.
  std::string text = state.texts.qualifier(sym, /*include_unit=*/false);
  text += name;
  if (with_declaration)
    if (types::TyId ty = state.db.sym_ty(sym))
      db::write_declaration_suffix(state.db, sym, ty, text);
  return text;
}

// The anchor of an overload in its page: its name with its generic parameters, "<" and
// ">" as "(" and ")", no spaces (TPair<TKey, TValue> gives TPair(TKey,TValue)).
// Overloads without generic parameters share the text; claiming makes them unique.
std::string overload_slug(db::Database &database, SymId overload) {
  std::string out;
  for (char c : db::SymDisplay::name_with_type_params(database, overload).text())
    if (c != ' ')
      out += c == '<' ? '(' : c == '>' ? ')' : c;
  return out;
}

// An overloaded routine: one page, an anchor per overload that passes the filter. Anchors
// are claimed in declaration order; the records are made in chain order.
std::optional<TocNode> overloads_node(TocState &state, SymId head) {
  db::Database &database = state.db;
  std::vector<SymId> oldest_first = db::sym_overloads_oldest_first(database, head);
  std::vector<SymId> shown;
  // Filtered before anything is claimed, so a chain with no visible overload takes no file name
  // and leaves its head unentered. The head itself may be hidden while others of its chain are
  // shown.
  for (SymId overload : oldest_first)
    if (toc_rules::passes_member_filter(state, overload))
      shown.push_back(overload);
  if (shown.empty() || !state.enter(head))
    return std::nullopt;
  std::string url = state.names.claim(
      page_stem(state, head, db::SymDisplay::name_with_type_params(database, head).text()));
  // `anchors` runs parallel to `shown`. Claiming needs a pass of its own, because the records
  // below are made in the opposite order: with three overloads, anchors are claimed for 0, 1, 2
  // and records written for 2, 1, 0.
  std::vector<std::string> anchors;
  for (SymId overload : shown)
    anchors.push_back(
        state.names.claim_anchor(url, sanitize_anchor(overload_slug(database, overload))));
  // Testing before decrementing lets the unsigned index stop after 0 instead of wrapping round.
  for (size_t i = shown.size(); i-- > 0;) {
    SymId overload = shown[i];
    std::string key = state.texts.documentation_id(overload);
    std::string target = url + "#" + anchors[i];
    // `urls` holds the page with its anchor, `slugs` the anchor alone, both under the overload's
    // documentation ID.
    state.sym_urls.urls[key] = target;
    state.sym_urls.slugs[key] = anchors[i];
    state.search_index.push_back(
        {search_title(state, overload,
                      db::SymDisplay::name_with_type_params(database, overload).text(), true),
         std::move(target)});
  }
  TocNode node;
  node.title = db::sym_display_name(database, head);
  node.id = state.texts.documentation_id_qualifier(head);
  node.id += db::sym_name(database, head);
  // Moved only now, since the anchors and the targets above still read it. The node gets no
  // children: the overloads are reached through the search index and `sym_urls`, not through the
  // tree.
  node.url = std::move(url);
  node.kind = TocNodeKind::overloads(kestrine::analysis::metadata::item_kind(database, head), head);
  return node;
}

std::optional<TocNode> node_for_symbol(TocState &state, SymId sym) {
  db::Database &database = state.db;
  const types::Sym &data = database.sym_data(sym);
  // Branches off before the filter, because a chain is filtered overload by overload, not by its
  // head.
  if (data.is_overload())
    return overloads_node(state, sym);
  if (!toc_rules::passes_member_filter(state, sym) || !state.enter(sym))
    return std::nullopt;
  TocNode node;
  node.title = db::SymDisplay::name_with_type_params(database, sym).text();
  node.id = state.texts.documentation_id_body(sym);
  std::string url = state.names.claim(page_stem(state, sym, node.title));
  state.sym_urls.urls[std::string(db::documentation_id_prefix(data.kind.tag)) + node.id] = url;
  // Only methods show their declaration suffix in the search title. The record is made before the
  // children are visited, so a type precedes its members in the index.
  state.search_index.push_back({search_title(state, sym, node.title, data.kind.is_method()), url});
  node.url = std::move(url);
  MetadataItemKind kind = kestrine::analysis::metadata::item_kind(database, sym);
  node.children = toc_rules::symbol_children(
      state, sym, kind, node.id, [&state](SymId member) { return node_for_symbol(state, member); });
  node.kind = TocNodeKind::symbol(kind, sym);
  return node;
}

void count_into(const std::vector<TocNode> &nodes, uint32_t &count) {
  for (const TocNode &node : nodes) {
    // Overload nodes count here because they have a page: three overloads add one topic, where
    // toc_builder adds three.
    if (node.url && node.kind.tag != TocNodeKind::Tag::Group)
      ++count;
    count_into(node.children, count);
  }
}

} // namespace

std::string sanitize_file_name(std::string_view text) {
  return sanitize_file_stem(text, FileNamePattern::Learn);
}

uint32_t count_topics(const std::vector<TocNode> &nodes) {
  uint32_t count = 0;
  count_into(nodes, count);
  return count;
}

TocBuild build(kestrine::analysis::Analysis &snapshot, const manifest::DocProject &project,
               const kestrine::analysis::DocRenderOptions &options, const ListedUnitInfos *listed) {
  // The page names and anchors made here fit only the Learn theme, so another theme stops the
  // program instead of giving a mixed result.
  if (!options.is_learn_theme())
    kestrine::fatal("assertion failed: is_learn_theme");
  TocState state(snapshot.db(), options, project);
  // The root uses this name directly instead of claiming it, so it must be reserved before
  // claim_pages runs.
  state.names.reserve(kIndexFile);
  TocBuild result;
  TocNode root;
  // Added whatever the number of packages, so the first node is the index page even for a project
  // with no package at all.
  root.title = toc_rules::documentation_title(project.title);
  root.id = "index";
  root.url = std::string(kIndexFile);
  root.kind = TocNodeKind::root();
  result.nodes.push_back(std::move(root));
  std::vector<toc_rules::PackagePlan> plans = toc_rules::plan_packages(state.db, listed);
  // Fills in each plan's URL and shown units, which package_node reads below.
  toc_rules::claim_pages(state, plans, FileNamePattern::Learn);
  for (const toc_rules::PackagePlan &plan : plans)
    result.nodes.push_back(toc_rules::package_node(
        state, plan, [&state](SymId member) { return node_for_symbol(state, member); },
        toc_rules::SearchEntries::Record));
  // The root has a URL and is no group, so the index page is part of the count.
  result.topic_count = count_topics(result.nodes);
  result.search_index = std::move(state.search_index);
  result.sym_urls = std::move(state.sym_urls);
  return result;
}

} // namespace quillstone::docgen::toc_builder_new
