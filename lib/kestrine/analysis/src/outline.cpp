#include "kestrine/analysis/outline.h"

#include <algorithm>
#include <string_view>

#include "kestrine/db/doc_id.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/sym_display.h"
#include "kestrine/db/symbol_index.h"
#include "kestrine/types/sym.h"
#include "support/log.h"

namespace kestrine::analysis {

using compact_text::CompactText;
using types::SymId;
using Tag = types::SymKind::Tag;

const LineMap &DbLineMaps::line_map(kestrine::SourceFile file) {
  return db_.source_file_line_map(types::SourceFileId::from_u32(file.id)).map;
}

namespace {

struct ResolvedRef {
  DeclLocation declaration;
  std::optional<DeclLocation> implementation;
};

// The declaration (the first entry when there are two) and the implementation.
ResolvedRef resolve_ref(const db::LocRef &ref, const db::LocTable &table, const SourceMap &map,
                        db::LineMapSource &lines) {
  if (ref.first)
    return {db::resolve_loc(table.get(ref.first), map, lines),
            db::resolve_loc(table.get(ref.latest), map, lines)};
  return {db::resolve_loc(table.get(ref.latest), map, lines), std::nullopt};
}

std::string doc_id_body(db::Database &db, SymId sym) {
  std::string body;
  db::write_documentation_id_body(db, sym, body);
  return body;
}

CompactText display(db::Database &db, SymId sym, db::SymDisplayParts parts) {
  return CompactText(db::SymDisplay::for_sym(db, sym, parts).text());
}
constexpr db::SymDisplayParts kNameParts =
    db::part_bit(db::SymDisplayPart::Name) | db::part_bit(db::SymDisplayPart::TypeParams);
constexpr db::SymDisplayParts kSuffixPart = db::part_bit(db::SymDisplayPart::DeclarationSuffix);

// The member table whose declarations become `sym`'s children: only for a Type or Unit
// symbol that declares its own type.
const types::SymTable *member_table(db::Database &db, SymId sym) {
  Tag tag = db.sym_data(sym).kind.tag;
  if (tag != Tag::Type && tag != Tag::Unit)
    return nullptr;
  types::TyId ty = db.sym_ty(sym);
  if (!ty || db.ty_data(ty).sym != sym)
    return nullptr;
  return db::ty_member_table(db, ty);
}

// The rest of the overload chain first (last overload first), then the symbol itself.
template <class Item, class Make>
void push_chain(db::Database &db, SymId sym, std::vector<Item> &out, const Make &make) {
  for (SymId overload : db::sym_overloads_oldest_first(db, sym))
    if (std::optional<Item> item = make(overload))
      out.push_back(std::move(*item));
}

// Where `sym` is declared in `table`; none, with an error logged for `target`, when the
// table does not have it.
std::optional<db::LocRef> find_locations(db::Database &db, SymId sym, const db::LocTable &table,
                                         std::string_view target) {
  std::optional<db::LocRef> ref = table.find(sym);
  if (!ref)
    log::error(target, "Cannot find decl locations for symbol {}", doc_id_body(db, sym));
  return ref;
}

// The fields an outline item and a structure item of `sym` share.
template <class Item> void describe_symbol(db::Database &db, SymId sym, Item &item) {
  item.name = display(db, sym, kNameParts);
  item.kind = db::sym_outline_kind(db, sym);
  item.visibility = static_cast<uint8_t>(db.sym_data(sym).visibility);
  item.documentation = db.sym_doc(sym);
  item.detail = display(db, sym, kSuffixPart);
}

bool starts_before(const DeclLocation &a, const DeclLocation &b) {
  const LineCol &x = a.range.start, &y = b.range.start;
  return x.line != y.line ? x.line < y.line : x.column < y.column;
}

// Tag and part code of a named region.
std::pair<OutlineItemTag, uint8_t> classify(const db::LocName &name) {
  using NTag = db::LocName::Tag;
  auto part = [](OutlinePart p) {
    return std::pair{OutlineItemTag::Part, static_cast<uint8_t>(p)};
  };
  switch (name.tag) {
  case NTag::Header: return part(OutlinePart::Heading);
  case NTag::Requires: return part(OutlinePart::Requires);
  case NTag::InterfaceSection: return part(OutlinePart::InterfaceSection);
  case NTag::ImplementationSection: return part(OutlinePart::ImplementationSection);
  case NTag::InitializationSection: return part(OutlinePart::InitializationSection);
  case NTag::FinalizationSection: return part(OutlinePart::FinalizationSection);
  case NTag::FinalEnd: return part(OutlinePart::InitializationSection);
  case NTag::CompactName: return {OutlineItemTag::PackageName, 0};
  case NTag::PlainName: return {OutlineItemTag::UnitName, 0};
  case NTag::OwnedName: break;
  }
  // Clauses, the closing end and the names in clauses are recorded as plain texts.
  std::string_view text = name.owned;
  if (text == "uses" || text == "contains" || text == "interface uses" ||
      text == "implementation uses")
    return part(OutlinePart::Clause);
  if (text == "requires")
    return part(OutlinePart::Requires);
  if (text == "end")
    return part(OutlinePart::InitializationSection);
  return {OutlineItemTag::UnitName, 0};
}

// The first position whose item is a name (tag 2 or 3), by the binary search that
// agrees with a linear scan on a list whose names all come last.
size_t names_split(const std::vector<OutlineItem> &list) {
  if (list.empty())
    return 0;
  auto is_head = [&](size_t i) { return static_cast<uint8_t>(list[i].tag) < 2; };
  size_t base = 0, size = list.size();
  while (size > 1) {
    size_t half = size / 2;
    if (is_head(base + half))
      base += half;
    size -= half;
  }
  return is_head(base) ? base + 1 : base;
}

struct UnitContext {
  types::UnitId unit;
  const db::Unit *rec = nullptr;
  const SourceMap *map = nullptr;
};

// An enumeration member entered into the unit's scope: flagged as the copy, or the
// member itself (whose parent is its enumeration type) listed among unit declarations.
bool is_enum_scope_entry(db::Database &db, SymId sym) {
  const types::Sym &s = db.sym_data(sym);
  return (s.flags & types::kSymUnitEnumCopy) ||
         (s.kind.tag == Tag::Constant && s.parent && db.sym_data(s.parent).kind.tag == Tag::Type);
}

// The items of `sym`'s members, appended to `children`; the members of a unit leave out
// its enumeration members, which both trees list under their enumeration type only.
template <class Item, class Make>
void push_members(db::Database &db, SymId sym, std::vector<Item> &children, const Make &make) {
  const types::SymTable *members = member_table(db, sym);
  if (!members)
    return;
  bool unit_level = db.sym_data(sym).kind.tag == Tag::Unit;
  for (const auto &e : *members)
    if (!unit_level || !is_enum_scope_entry(db, e.sym))
      push_chain(db, e.sym, children, make);
}

// The interface part of a unit's full parse; null for a program, library or package,
// whose first parse reads only the opening clauses.
types::UnitId interface_part(db::Database &db, types::UnitId unit) {
  types::UnitId intf = db.unit_intf(unit);
  if (!intf || intf == unit)
    return {};
  const db::UnitSource &source = db.unit_info_data(db.unit_data(unit).info).source;
  return source.tag == db::UnitSource::Tag::File && source.kind != db::MainSourceKind::Unit
             ? types::UnitId()
             : intf;
}

UnitContext unit_of_file(db::Database &db, types::ProjectId project, types::SourceFileId file) {
  UnitContext c;
  types::UnitInfoId info = db::unit_info_for_file(db, project, file);
  if (!info)
    return c;
  c.unit = db.unit_module_data(db::unit_module_of(db, info)).unit;
  c.rec = &db.unit_data(c.unit);
  const db::SourceMapValue &map = db.unit_source_map(c.unit);
  if (map)
    c.map = &*map;
  return c;
}

} // namespace

namespace outline {

std::optional<OutlineItem> symbol_item(db::Database &db, SymId sym, const db::LocTable &table,
                                       const SourceMap &map) {
  std::optional<db::LocRef> ref = find_locations(db, sym, table, "kestrine_analysis::outline");
  if (!ref)
    return std::nullopt;
  const types::Sym &s = db.sym_data(sym);
  if (s.flags & types::kSymUnitEnumCopy)
    return std::nullopt;
  DbLineMaps lines(db);
  ResolvedRef where = resolve_ref(*ref, table, map, lines);
  OutlineItem item;
  if (where.implementation && where.implementation->file) {
    item.location = *where.implementation;
    item.declaration = where.declaration;
  } else {
    item.location = where.declaration;
  }
  describe_symbol(db, sym, item);
  item.tag = OutlineItemTag::Symbol;
  push_members(db, sym, item.children, [&](SymId m) { return symbol_item(db, m, table, map); });
  return item;
}

std::vector<OutlineItem> document_outline(db::Database &db, types::ProjectId project,
                                          types::SourceFileId file) {
  std::vector<OutlineItem> list;
  UnitContext c = unit_of_file(db, project, file);
  if (!c.rec)
    return list;
  if (!c.map) {
    log::error("kestrine_analysis::outline", "Expect source_map for the unit {}",
               db::unit_name(db, c.unit));
    return list;
  }
  const db::LocTable &table = c.rec->decl_locations;
  auto make = [&](SymId m) { return symbol_item(db, m, table, *c.map); };
  if (types::UnitId intf = interface_part(db, c.unit)) {
    if (std::optional<OutlineItem> head = make(db.unit_data(intf).sym))
      list = std::move(head->children);
    for (const auto &e : c.rec->decls)
      if (!is_enum_scope_entry(db, e.sym))
        push_chain(db, e.sym, list, make);
    DbLineMaps lines(db);
    for (const db::LocTable::Named &named : table.named_items()) {
      OutlineItem item;
      item.name = CompactText(named.name.display());
      item.location = db::resolve_loc(table.get(named.entry), *c.map, lines);
      auto [tag, kind] = classify(named.name);
      item.tag = tag;
      item.kind = kind;
      if (tag == OutlineItemTag::Part && (kind == static_cast<uint8_t>(OutlinePart::Clause) ||
                                          kind == static_cast<uint8_t>(OutlinePart::Requires))) {
        size_t p = names_split(list);
        for (size_t i = p; i < list.size(); ++i) {
          if (kind == static_cast<uint8_t>(OutlinePart::Requires) &&
              list[i].tag == OutlineItemTag::UnitName)
            list[i].tag = OutlineItemTag::PackageName; // names of a requires clause are packages
          item.children.push_back(std::move(list[i]));
        }
        list.resize(p);
      }
      list.push_back(std::move(item));
    }
  } else if (std::optional<OutlineItem> own = make(c.rec->sym)) {
    // The unit symbol's type is the first parse's, which stops after the opening clauses:
    // the declarations are those of the full parse.
    own->children.clear();
    for (const auto &e : c.rec->decls)
      if (!is_enum_scope_entry(db, e.sym))
        push_chain(db, e.sym, own->children, make);
    list.push_back(std::move(*own));
  }
  std::stable_sort(list.begin(), list.end(), [](const OutlineItem &a, const OutlineItem &b) {
    return starts_before(a.location, b.location);
  });
  return list;
}

} // namespace outline

namespace structure {

std::optional<StructureItem> symbol_item(db::Database &db, SymId sym, const db::LocTable &table,
                                         const SourceMap &map) {
  std::optional<db::LocRef> ref = find_locations(db, sym, table, "kestrine_analysis::structure");
  if (!ref)
    return std::nullopt;
  const types::Sym &s = db.sym_data(sym);
  if (s.flags & types::kSymUnitEnumCopy)
    return std::nullopt; // listed under its enumeration type, with the id that resolves
  DbLineMaps lines(db);
  ResolvedRef where = resolve_ref(*ref, table, map, lines);
  StructureItem item;
  describe_symbol(db, sym, item);
  item.declaration = where.declaration;
  if (where.implementation)
    item.implementation = *where.implementation;
  item.documentation_id = CompactText(db::documentation_id(db, sym));
  item.cref_key = CompactText(db::cref_key(db, sym));
  item.is_overload = s.is_overload();
  push_members(db, sym, item.children, [&](SymId m) { return symbol_item(db, m, table, map); });
  return item;
}

std::vector<StructureItem> file_structure(db::Database &db, types::ProjectId project,
                                          types::SourceFileId file) {
  std::vector<StructureItem> list;
  UnitContext c = unit_of_file(db, project, file);
  if (!c.map)
    return list; // only files parsed from source are asked for, and they have a map
  const db::LocTable &table = c.rec->decl_locations;
  auto make = [&](SymId m) { return symbol_item(db, m, table, *c.map); };
  if (types::UnitId intf = interface_part(db, c.unit)) {
    if (std::optional<StructureItem> head = make(db.unit_data(intf).sym))
      list = std::move(head->children);
    for (const auto &e : c.rec->decls)
      if (!is_enum_scope_entry(db, e.sym))
        push_chain(db, e.sym, list, make);
    DbLineMaps lines(db);
    for (const db::LocTable::Named &named : table.named_items()) {
      StructureItem item;
      item.name = CompactText(named.name.display());
      item.declaration = db::resolve_loc(table.get(named.entry), *c.map, lines);
      list.push_back(std::move(item));
    }
  } else if (std::optional<StructureItem> own = make(c.rec->sym)) {
    own->children.clear(); // as in the outline: the full parse's declarations
    for (const auto &e : c.rec->decls)
      if (!is_enum_scope_entry(db, e.sym))
        push_chain(db, e.sym, own->children, make);
    list.push_back(std::move(*own));
  }
  std::stable_sort(list.begin(), list.end(), [](const StructureItem &a, const StructureItem &b) {
    bool an = a.kind == kStructureNamedKind, bn = b.kind == kStructureNamedKind;
    if (an != bn)
      return bn;
    return starts_before(a.declaration, b.declaration);
  });
  return list;
}

} // namespace structure
} // namespace kestrine::analysis
