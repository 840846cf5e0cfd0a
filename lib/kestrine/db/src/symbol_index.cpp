/*
 * Builds a searchable index of the symbols of each unit and gathers the indexes of a project.
 * `collect_unit_symbols` walks a unit's declarations into a flat list of items, and
 * `SymbolIndex::build` sorts them by folded key and maps each distinct key to its range of items.
 * `items_for` turns a map value back into that range, so `items` must keep the order `build` gave
 * it. `project_symbol_indexes` follows the uses of the package's units and can be stopped on the
 * way.
 */
#include "kestrine/db/symbol_index.h"

#include <algorithm>

#include "fst/builder.h"
#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "kestrine/db/sym_display.h"
#include "support/fatal.h"

namespace kestrine::db {

namespace {
using Tag = SymKind::Tag;

constexpr size_t kIndexBufferCapacity = 10240;

// The line maps of the database's source files.
class DbLineMaps final : public LineMapSource {
public:
  explicit DbLineMaps(Database &db) : db_(db) {}
  const LineMap &line_map(kestrine::SourceFile file) override {
    return db_.source_file_line_map(SourceFileId::from_u32(file.id)).map;
  }

private:
  Database &db_;
};

void fold_into(std::string_view text, std::string &out) {
  // Only ASCII letters are folded; other bytes pass unchanged, so UTF-8 sequences stay whole.
  for (char c : text)
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool optional_iequals(const std::optional<CompactText> &a, const std::optional<CompactText> &b) {
  // Two absent values are equal, and an absent one never equals a present one, not even an empty
  // text.
  return a && b ? ascii_iequals(*a, *b) : a.has_value() == b.has_value();
}

bool items_equal(const SymbolItem &a, const SymbolItem &b) {
  return ascii_iequals(a.name, b.name) && optional_iequals(a.detail, b.detail) &&
         optional_iequals(a.container, b.container) && a.kind == b.kind &&
         a.visibility == b.visibility && a.location == b.location &&
         a.forward_location == b.forward_location;
}

// Whether `ty` is an enumeration (or a subrange of one).
bool is_enum_ty(Database &db, TyId ty) { return ty && ty_enum_def(db, ty); }

uint8_t object_outline_kind(ObjectKind k) {
  switch (k) {
  case ObjectKind::Class: return 11;
  case ObjectKind::Record: return 12;
  case ObjectKind::Object: return 13;
  case ObjectKind::Interface: return 14;
  case ObjectKind::DispInterface: return 15;
  case ObjectKind::ClassHelper: return 16;
  case ObjectKind::RecordHelper: return 17;
  }
  return 20;
}

// A Constant that is an element of a scoped enumeration.
bool is_scoped_enum_element(Database &db, SymId sym) {
  if (db.sym_data(sym).kind.tag != Tag::Constant)
    return false;
  TyId ty = db.sym_ty(sym);
  EnumDefId def = ty ? ty_enum_def(db, ty) : EnumDefId();
  // An unset `scoped` counts as not scoped.
  return def && db.enum_def_data(def).scoped == std::optional<bool>(true);
}

// The symbol search's walk of one unit and the units it uses, depth first, each source
// file once. False when `stop` was seen.
bool collect_unit_indexes(Database &db, UnitInfoId start,
                          absl::flat_hash_set<SourceFileId> &visited, const std::atomic<bool> &stop,
                          std::vector<Shared<SymbolIndex>> &result) {
  std::vector<UnitInfoId> stack{start};
  while (!stack.empty()) {
    // The flag is just a request to give up, so relaxed order is enough. It is looked at once per
    // stack entry, and a unit already begun is finished first.
    if (stop.load(std::memory_order_relaxed))
      return false;
    UnitInfoId info = stack.back();
    stack.pop_back();
    const UnitSource &source = db.unit_info_data(info).source;
    // A file is marked when it is taken off the stack, not when pushed, which keeps the walk depth
    // first. The mark also ends the walk for units that use each other.
    if (source.tag != UnitSource::Tag::File || !visited.insert(source.file).second)
      continue;
    UnitId intf = db.unit(info);
    UnitId whole = db.unit_module_data(db.unit_module(intf)).unit;
    result.push_back(db.unit_symbol_index(whole));
    // Interface uses first, then the implementation's, each in order: pushed reversed.
    const std::vector<UnitInfoId> &own = db.unit_data(whole).uses;
    // With interface uses A, B and implementation use C, the pushes are C, B, A, so the units come
    // off as A, B, C.
    for (auto it = own.rbegin(); it != own.rend(); ++it)
      stack.push_back(*it);
    // When both names stand for the same unit, its uses are on the stack already.
    if (intf != whole) {
      const std::vector<UnitInfoId> &uses = db.unit_data(intf).uses;
      for (auto it = uses.rbegin(); it != uses.rend(); ++it)
        stack.push_back(*it);
    }
  }
  return true;
}
} // namespace

std::string symbol_item_key(const SymbolItem &item) {
  // An item Bar in the container TFoo gets the key "tfoo.bar"; without a container it is "bar".
  std::string key;
  if (item.container) {
    fold_into(*item.container, key);
    key += '.';
  }
  fold_into(item.name, key);
  return key;
}

SymbolIndex SymbolIndex::build(std::vector<SymbolItem> items) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    keys.emplace_back(symbol_item_key(items[i]), i);
  // The sort must be stable: items with equal keys, such as overloads, keep the order they were
  // collected in.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });

  SymbolIndex index;
  index.items.reserve(items.size());
  for (const auto &k : keys)
    index.items.push_back(std::move(items[k.second]));

  fst::Builder builder(kIndexBufferCapacity);
  for (size_t first = 0; first < keys.size();) {
    size_t end = first + 1;
    while (end < keys.size() && keys[end].first == keys[first].first)
      ++end;
    // The value packs the half-open range of the key's items, `first` in the high 32 bits and
    // `end` in the low ones. Items 3 and 4 under one key give (3 << 32) | 5. This needs item
    // counts that fit in 32 bits.
    fst::Status status = builder.insert(keys[first].first, (uint64_t{first} << 32) | end);
    KESTRINE_ASSERT(status == fst::Status::ok, "symbol index keys must be sorted and unique");
    first = end;
  }
  fst::Status status = fst::Map::open(builder.finish(), index.map);
  KESTRINE_ASSERT(status == fst::Status::ok, "a freshly built symbol index map must open");
  return index;
}

std::span<const SymbolItem> SymbolIndex::items_for(uint64_t value) const {
  uint64_t first = value >> 32, end = value & 0xFFFFFFFFu;
  // `value` must come from this index's own map; a range that does not fit `items` fails the
  // assertion.
  KESTRINE_ASSERT(first <= end && end <= items.size(), "symbol index value outside its items");
  return std::span<const SymbolItem>(items).subspan(first, end - first);
}

bool operator==(const SymbolIndex &a, const SymbolIndex &b) {
  // The map is left out because it is derived from the folded keys of these same items. Names,
  // details and containers that differ only in ASCII case leave two indexes equal.
  return std::equal(a.items.begin(), a.items.end(), b.items.begin(), b.items.end(), items_equal);
}

uint8_t sym_outline_kind(Database &db, SymId sym) {
  const Sym &s = db.sym_data(sym);
  TyId ty = db.sym_ty(sym);
  switch (s.kind.tag) {
  case Tag::Method:
    if (s.parent && db.sym_data(s.parent).kind.tag == Tag::Type)
      return static_cast<uint8_t>(s.kind.method_kind);
    return 24;
  case Tag::Unit:
  case Tag::Namespace: return 9;
  case Tag::Type:
    if (!ty)
      return 20;
    if (ObjectDefId def = ty_object_def(db, ty))
      return object_outline_kind(db.object_def_data(def).kind);
    if (is_enum_ty(db, ty))
      return 18;
    if (ty_proc_def(db, ty))
      return 19;
    return 20;
  case Tag::Error: return 20;
  case Tag::Var:
  case Tag::ThreadVar: return 21;
  // This holds for any constant of an enumeration type, not just for the enumeration's own
  // elements.
  case Tag::Constant: return is_enum_ty(db, ty) ? 25 : 22;
  case Tag::TypedConstant: return 22;
  case Tag::ResourceString: return 23;
  case Tag::Field: return 26;
  case Tag::Property: return 28;
  case Tag::Label: return 30;
  case Tag::TypeParam: return 31;
  case Tag::Param: return 32;
  }
  return 20;
}

namespace {
void collect_overload_items(Database &db, SymId sym, const std::optional<CompactText> &container,
                            const LocTable &table, const SourceMap &map, LineMapSource &lines,
                            std::vector<SymbolItem> &out);
} // namespace

void collect_symbol_items(Database &db, SymId sym, const std::optional<CompactText> &container,
                          const LocTable &table, const SourceMap &map, LineMapSource &lines,
                          std::vector<SymbolItem> &out) {
  // Each declaration of an overload chain becomes an item of its own.
  for (SymId overload : sym_overloads_oldest_first(db, sym))
    collect_overload_items(db, overload, container, table, map, lines, out);
}

namespace {

// The item of one declaration of an overload chain, then those of its members.
void collect_overload_items(Database &db, SymId sym, const std::optional<CompactText> &container,
                            const LocTable &table, const SourceMap &map, LineMapSource &lines,
                            std::vector<SymbolItem> &out) {
  const Sym &s = db.sym_data(sym);
  std::optional<LocRef> ref = table.find(sym);
  // A symbol without an entry in the location table is left out, and its members with it.
  if (!ref)
    return;

  SymbolItem item;
  item.detail =
      CompactText(SymDisplay::for_sym_with_part(db, sym, SymDisplayPart::DeclarationSuffix).text());
  item.container = container;
  item.name = CompactText(SymDisplay::name_with_type_params(db, sym).text());
  if (ref->first)
    item.forward_location = resolve_loc(table.get(ref->first), map, lines);
  item.location = resolve_loc(table.get(ref->latest), map, lines);
  item.kind = sym_outline_kind(db, sym);
  item.visibility = s.visibility;
  // Copied before `item` is moved away, because the members below need the name as their
  // container.
  CompactText name = item.name;
  out.push_back(std::move(item));

  Tag tag = db.sym_data(sym).kind.tag;
  if (tag != Tag::Unit && tag != Tag::Type)
    return;
  TyId ty = db.sym_ty(sym);
  if (!ty || db.ty_data(ty).sym != sym)
    return; // an alias lists nothing again
  if (ObjectDefId def = ty_object_def(db, ty)) {
    const SymTable &members = db.object_def_data(def).members;
    for (size_t i = 0; i < members.size(); ++i)
      collect_symbol_items(db, members.entries()[i].sym, name, table, map, lines, out);
  } else if (EnumDefId def = ty_enum_def(db, ty)) {
    const SymTable &members = db.enum_def_data(def).members;
    for (size_t i = 0; i < members.size(); ++i)
      collect_symbol_items(db, members.entries()[i].sym, name, table, map, lines, out);
  } else if (UnitId unit = ty_unit(db, ty)) {
    const SymTable &decls = db.unit_data(unit).decls;
    for (size_t i = 0; i < decls.size(); ++i) {
      SymId d = decls.entries()[i].sym;
      // Elements of a scoped enumeration are collected with their enumeration above; here they
      // would come out again without a container.
      if (!is_scoped_enum_element(db, d))
        collect_symbol_items(db, d, std::nullopt, table, map, lines, out);
    }
  }
}

} // namespace

std::vector<SymbolItem> collect_unit_symbols(Database &db, UnitId unit) {
  std::vector<SymbolItem> items;
  const SourceMapValue &map = db.unit_source_map(unit);
  // Without a source map no location can be resolved, so the unit lists no symbols.
  if (!map)
    return items;
  DbLineMaps lines(db);
  const Unit &rec = db.unit_data(unit);
  const LocTable &table = rec.decl_locations;
  // With a separate interface, the interface unit's symbol brings in its declarations, and this
  // unit's own are added after it. Both are looked up in this unit's location table.
  if (UnitId intf = db.unit_intf(unit)) {
    collect_symbol_items(db, db.unit_data(intf).sym, std::nullopt, table, *map, lines, items);
    for (size_t i = 0; i < rec.decls.size(); ++i)
      collect_symbol_items(db, rec.decls.entries()[i].sym, std::nullopt, table, *map, lines, items);
  } else {
    collect_symbol_items(db, rec.sym, std::nullopt, table, *map, lines, items);
  }
  return items;
}

std::optional<std::vector<Shared<SymbolIndex>>>
project_symbol_indexes(Database &db, ProjectId project, const std::atomic<bool> &stop) {
  PackageId package = db.project_package(project);
  // Shared by all units of the package, so a file that several of them use is indexed once. A stop
  // discards what was gathered so far.
  absl::flat_hash_set<SourceFileId> visited;
  std::vector<Shared<SymbolIndex>> result;
  for (const auto &[name, info] : db.package_units(package))
    if (!collect_unit_indexes(db, info, visited, stop, result))
      return std::nullopt;
  return result;
}

Shared<SymbolIndex> queries::unit_symbol_index::execute(Database &db, UnitId unit) {
  return std::make_shared<const SymbolIndex>(SymbolIndex::build(collect_unit_symbols(db, unit)));
}

} // namespace kestrine::db
