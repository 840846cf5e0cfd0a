/*
 * Assembles the page of one documented item from its metadata: identity, breadcrumb, API reference
 * and outline. build_page() takes one of two paths. With two or more overloads, overload_details()
 * makes a full record of each and adds its outline entry; otherwise the item's own declaration,
 * relations and documentation are filled in, member_groups() sorts its members into tables, and
 * the outline lists the sections that exist. Comments pass through doc_sections() or, for a
 * member's row, through a parse of a single root element, and the slug map supplies the anchors.
 */
#include "quillstone/transform/topic_transform.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "kestrine/analysis/item_group.h"
#include "support/log.h"
#include "quillstone/transform/doc_sections.h"
#include "quillstone/markup/xml_chars.h"
#include "quillstone/transform/xmldoc_content.h"
#include "xml_tree/parse.h"

namespace quillstone::transform::delphi {
namespace {

namespace analysis = kestrine::analysis;
using analysis::MetadataItemGroup;
using analysis::MetadataItemKind;

constexpr std::string_view kReferenceTitle = "API Reference";
constexpr std::string_view kIndexHref = "index.html";
constexpr std::string_view kLanguage = "Delphi";
constexpr MetadataItemKind kUnitKind = 4;
constexpr MetadataItemKind kEnumerationKind = 12;
constexpr MetadataItemKind kPropertyKind = 28;
// The routine kinds: unit-level method, constructor .. class destructor, member method,
// the two operator kinds.
constexpr std::array<MetadataItemKind, 8> kCallableKinds = {18, 21, 22, 23, 24, 25, 26, 27};

bool is_callable_kind(MetadataItemKind kind) {
  return std::find(kCallableKinds.begin(), kCallableKinds.end(), kind) != kCallableKinds.end();
}

// Everything after the first colon; the whole ID when it has none.
std::string page_uid(std::string_view doc_id) {
  size_t colon = doc_id.find(':');
  return std::string(colon == std::string_view::npos ? doc_id : doc_id.substr(colon + 1));
}

std::string page_slug(std::string_view signature_name) {
  std::string out;
  out.reserve(signature_name.size());
  // Drops spaces and turns angle brackets into parentheses: "TMap<K, V>" becomes "TMap(K,V)".
  for (char c : signature_name)
    if (c != ' ')
      out += c == '<' ? '(' : c == '>' ? ')' : c;
  return out;
}

// The name without the generic parameters that end it: "TList<T>" -> "TList".
std::string plain_name(std::string_view name) {
  // Both tests protect names that merely contain these characters: "<>" starts with '<' and stays
  // whole, as does a name that does not end in '>'.
  if (!name.empty() && name.back() == '>')
    if (size_t open = name.find('<'); open != std::string_view::npos && open > 0)
      return std::string(name.substr(0, open));
  return std::string(name);
}

api::TypeRef link_ref(const analysis::MetadataLink &link) {
  return api::TypeRef{link.name, documented_uid(link.id), {}, {}};
}

std::optional<std::string> slug_for(const SlugMap &slugs, const std::string &doc_id) {
  if (auto it = slugs.find(doc_id); it != slugs.end())
    return it->second;
  return std::nullopt;
}

// The page's own record without relations: uid and slug as the page's.
api::Symbol page_symbol(const render::Page &page, const analysis::ItemMetadata &item) {
  return api::Symbol{page.uid, page.slug, plain_name(item.name), item.full_name, {}, {}};
}

std::vector<api::Meta> metadata_lines(const analysis::SymbolMetadata &m) {
  std::vector<api::Meta> out;
  if (m.unit)
    out.push_back(meta_link("Unit", *m.unit));
  if (m.package)
    out.push_back(meta_link("Package", *m.package));
  return out;
}

std::optional<render::DocContent> documentation(const analysis::ItemMetadata &item) {
  // An item without a comment still gets a value here, holding its parameter and result types;
  // only a failed parse gives none.
  auto doc = doc_sections(item);
  if (!doc)
    return std::nullopt;
  return std::move(*doc);
}

std::optional<render::DocSection> member_summary_section(const std::optional<std::string> &xml) {
  if (!xml)
    return std::nullopt;
  std::optional<markup::ReplacedText> replaced = markup::replace_xml_illegal_chars(*xml);
  // `replaced` has to live as long as `element`, whose texts view into it. The children of the one
  // root element become the section, and text that does not parse leaves the row without a
  // summary.
  auto element = xml_tree::parse_root_element(replaced ? std::string_view(replaced->text)
                                                       : std::string_view(*xml));
  if (!element)
    return std::nullopt;
  return render::DocSection{xmldoc::transform(*element)};
}

std::vector<api::MemberGroup> member_groups(const analysis::SymbolMetadata &m,
                                            const SlugMap &slugs) {
  std::array<std::vector<api::MemberSummary>, analysis::kMetadataItemGroupCount> groups;
  // Rows are first collected by group number, so the groups come out in that order whatever the
  // order of the members; a group without members gives neither a table nor an outline entry.
  for (const analysis::MemberMetadata &member : m.members)
    groups[uint8_t(analysis::metadata::item_group(member.item.kind))].push_back(
        member_summary(member, slugs));
  std::vector<api::MemberGroup> out;
  for (uint8_t g = 0; g < analysis::kMetadataItemGroupCount; ++g) {
    std::vector<api::MemberSummary> &rows = groups[g];
    if (rows.empty())
      continue;
    // Members of an enumeration keep the order they are stored in. Elsewhere rows sort by
    // signature title, byte by byte, so "Create" precedes "Create(Integer)" and capitals precede
    // small letters; rows of equal title keep their order.
    if (!analysis::metadata::is_enumeration(m.item.kind))
      std::stable_sort(rows.begin(), rows.end(),
                       [](const api::MemberSummary &a, const api::MemberSummary &b) {
                         return a.symbol.name < b.symbol.name;
                       });
    std::string title(analysis::metadata::item_group_title(MetadataItemGroup(g)));
    std::string id = title;
    std::transform(id.begin(), id.end(), id.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    out.push_back({std::move(id), std::move(title), std::move(rows)});
  }
  return out;
}

} // namespace

std::string signature_title(const analysis::ItemMetadata &item) {
  std::string out = item.name;
  bool property = item.kind == kPropertyKind;
  if ((!property && !is_callable_kind(item.kind)) || item.parameters.empty())
    return out;
  out += property ? '[' : '(';
  // Types, not parameter names, make up the list: a routine Move with two Integer parameters gives
  // "Move(Integer, Integer)".
  for (size_t i = 0; i < item.parameters.size(); ++i) {
    if (i)
      out += ", ";
    const auto &type = item.parameters[i].type;
    out += type ? type_display(*type) : "Void";
  }
  out += property ? ']' : ')';
  return out;
}

render::OutlineItem outline_item(std::string id, std::string title) {
  // Built before `id` is moved from in the next statement.
  std::string href = "#" + id;
  return render::OutlineItem{std::move(id), std::move(title), std::move(href), {}};
}

api::Meta meta_link(std::string label, const analysis::MetadataRef &link) {
  render::Link target;
  // The ID serves as both the written and the resolved reference, as no comment text stands behind
  // this link.
  target.target = render::LinkTarget{render::LinkTarget::Cref{link.id, link.id}};
  target.content.push_back({render::Inline::Text{link.name}, {}});
  render::Inlines value;
  value.push_back({std::move(target), {}});
  return api::Meta{std::move(label), std::move(value)};
}

std::vector<api::Declaration> declarations(const analysis::ItemMetadata &item) {
  if (item.kind <= kUnitKind)
    return {};
  return {api::Declaration{std::string(kLanguage), item.declaration}};
}

api::Relationships relationships(const analysis::MetadataRelations &r) {
  api::Relationships out;
  // Ancestors by their full names: nested or generic namesakes ("TLazy" and "TLazy<T>",
  // an "Assert" of each of three units) stay apart in the inheritance line.
  for (auto it = r.ancestors.rbegin(); it != r.ancestors.rend(); ++it)
    out.base_types.push_back(api::TypeRef{
        it->full_name.empty() ? it->name : it->full_name, documented_uid(it->id), {}, {}});
  for (const auto &l : r.derived_types)
    out.derived_types.push_back(link_ref(l));
  // Stable, so derived types that share a name keep their stored order.
  std::stable_sort(out.derived_types.begin(), out.derived_types.end(),
                   [](const api::TypeRef &a, const api::TypeRef &b) { return a.name < b.name; });
  // A type's listed interfaces, a member's implemented interface members.
  for (const auto &l : r.interfaces)
    out.implements.push_back(link_ref(l));
  for (const auto &l : r.implements)
    out.implements.push_back(link_ref(l));
  for (const auto &l : r.implemented_by)
    out.implemented_by.push_back(link_ref(l));
  if (r.overrides)
    out.overrides = link_ref(*r.overrides);
  return out;
}

api::MemberDetails overload_details(const analysis::OverloadMetadata &overload,
                                    const SlugMap &slugs,
                                    std::vector<render::OutlineItem> &outline) {
  const analysis::ItemMetadata &item = overload.item;
  // A missing slug does not stop the page: the error is logged, the record gets an empty slug and
  // its outline entry points to "#".
  std::optional<std::string> slug = slug_for(slugs, item.documentation_id);
  if (!slug)
    kestrine::log::error(kLogTarget, "Missing slug for the symbol {}", item.documentation_id);
  api::MemberDetails out;
  out.symbol = api::Symbol{
      item.documentation_id, slug.value_or(""), signature_title(item), item.full_name, {}, {}};
  out.declarations = declarations(item);
  out.relationships = relationships(overload.relations);
  out.documentation = documentation(item);
  // The title carries the parameter types, which tells overloads of one name apart in the outline.
  outline.push_back(outline_item(out.symbol.slug, out.symbol.name));
  return out;
}

api::MemberSummary member_summary(const analysis::MemberMetadata &member, const SlugMap &slugs) {
  const analysis::ItemMetadata &item = member.item;
  api::MemberSummary out;
  // The uid is the full documentation ID with its kind prefix, unlike the page's own uid, from
  // which page_uid() strips it. A missing slug becomes an empty string, here without a log entry.
  out.symbol = api::Symbol{item.documentation_id,
                           slug_for(slugs, item.documentation_id).value_or(""),
                           signature_title(item),
                           item.full_name,
                           {},
                           {}};
  if (member.inherited_from)
    out.inherited_type = api::TypeRef{
        member.inherited_from->name, documented_uid(member.inherited_from->id), {}, {}};
  out.summary = member_summary_section(member.summary);
  return out;
}

// The uid and slug must be set before page_symbol() copies them into the reference, and the
// reference is moved into the page last, once the outline has read its groups and documentation.
render::Page build_page(analysis::SymbolMetadata m, const SlugMap &slugs) {
  render::Page page;
  page.uid = page_uid(m.item.documentation_id);
  page.slug = page_slug(m.item.name);
  page.title = m.item.name + " " + std::string(analysis::metadata_item_kind_name(m.item.kind));

  page.breadcrumb.trailing_slash = true;
  auto &crumbs = page.breadcrumb.items;
  // Crumbs run from the widest scope inward: index, package, unit, then the containers in stored
  // order. The first links by address, the others by ID.
  if (m.item.kind != 0)
    crumbs.push_back({std::string(kReferenceTitle), std::nullopt, std::string(kIndexHref)});
  if (m.package)
    crumbs.push_back({m.package->name, m.package->id, std::nullopt});
  if (m.unit)
    crumbs.push_back({m.unit->name, m.unit->id, std::nullopt});
  for (const analysis::MetadataLink &c : m.containers)
    crumbs.push_back({c.name, c.id, std::nullopt});

  api::Reference reference;
  reference.details.symbol = page_symbol(page, m.item);
  reference.details.metadata = metadata_lines(m);
  auto &outline = page.outline.items;
  // A single overload takes the other branch and is shown from `m.item`. In this branch the
  // details keep only the symbol and the metadata lines, since each overload carries its own
  // declaration, relations and documentation, and no member groups are built.
  if (m.overloads.size() >= 2) {
    outline.push_back(outline_item("overloads", "Overloads"));
    for (const analysis::OverloadMetadata &overload : m.overloads)
      reference.overloads.push_back(overload_details(overload, slugs, outline));
  } else {
    reference.details.declarations = declarations(m.item);
    reference.details.relationships = relationships(m.relations);
    reference.details.documentation = documentation(m.item);
    reference.member_groups = member_groups(m, slugs);
    const std::optional<render::DocContent> &doc = reference.details.documentation;
    // An entry is added only when its section has something to show; the member groups come
    // between examples and see-also, in the order member_groups() gave them.
    if (!reference.details.declarations.empty())
      outline.push_back(outline_item("definition", "Definition"));
    if (doc && doc->remarks)
      outline.push_back(outline_item("remarks", "Remarks"));
    if (doc && !doc->examples.empty())
      outline.push_back(outline_item("examples", "Examples"));
    for (const api::MemberGroup &group : reference.member_groups)
      outline.push_back(outline_item(group.id, group.title));
    if (doc && !doc->see_also.empty())
      outline.push_back(outline_item("seealso", "See also"));
  }
  page.content = std::move(reference);
  return page;
}

} // namespace quillstone::transform::delphi
