/*
 * Translates between source positions, symbols and textual symbol references, and offers the
 * outline and search queries to callers of an Analysis. The database-level functions may be left
 * by a cancellation exception; the entry points at the end run such functions through one wrapper
 * that turns the exception into an error value. Position queries work on the unit of the whole
 * module, whose location table and source map must be used together.
 */
#include "kestrine/analysis/navigation.h"

#include "kestrine/analysis/type_hierarchy.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/types/sym_table.h"
#include "locations.h"

namespace kestrine::analysis {

using compact_text::CompactText;
using types::SymId;

// Writes package, unit and key as "Core:Utils|Run", the form parse_symbol_ref splits again.
std::string format_symbol_ref(db::Database &db, types::UnitInfoId info, types::SymKeyId key) {
  const db::UnitInfo &u = db.unit_info_data(info);
  std::string text(db.package_data(u.package).name.view());
  text += ':';
  text += u.name.view();
  text += '|';
  text += db.sym_key_data(key).view();
  return text;
}

// Splits at the first colon and then at the first bar after it, so the key may itself hold either
// character: "Core:Utils|A|B" gives package Core, unit Utils and key "A|B". A missing separator,
// unknown project or unresolved unit gives no reference.
std::optional<SymRef> parse_symbol_ref(db::Database &db, std::string_view text) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos)
    return std::nullopt;
  std::string_view package_part = text.substr(0, colon), rest = text.substr(colon + 1);
  size_t bar = rest.find('|');
  if (bar == std::string_view::npos)
    return std::nullopt;
  std::string_view unit_part = rest.substr(0, bar), key_part = rest.substr(bar + 1);

  types::PackageId package;
  // The global package belongs to no project, so its name is compared first, ignoring ASCII case.
  if (types::ascii_iequals(package_part, db::kGlobalPackageName)) {
    package = db::global_package(db);
  } else {
    types::ProjectId project = db::project_by_name(db, package_part);
    if (!project)
      return std::nullopt;
    package = db.project_package(project);
  }
  types::UnitInfoId info =
      db.package_resolve_unit(db.intern_unit_ref(db::UnitRef{CompactText(unit_part), package}));
  if (!info)
    return std::nullopt;
  // The key is interned without looking for a symbol; a reference to a key the unit does not have
  // still parses, and find_symbol_by_key then returns an empty id.
  return SymRef{info, db.intern_sym_key(CompactText(key_part))};
}

SymId find_symbol_by_key(db::Database &db, const SymRef &ref) {
  types::UnitId unit = db.unit(ref.unit_info);
  if (!unit)
    return {};
  if (auto it = db.unit_sym_key_map(unit).find(ref.key); it != db.unit_sym_key_map(unit).end())
    return it->second;
  // A key absent from the unit found first is tried in the module's own unit, so a symbol in the
  // first map wins when both have the key.
  types::UnitId whole = db.unit_module_data(db.unit_module(unit)).unit;
  const db::SymKeyMap &map = db.unit_sym_key_map(whole);
  if (auto it = map.find(ref.key); it != map.end())
    return it->second;
  return {};
}

std::optional<std::pair<SymId, DeclLocation>> declaration_at(db::Database &db,
                                                             const LinePosition &position) {
  types::UnitInfoId info = db::unit_info_for_file(db, position.project, position.file);
  if (!info)
    return std::nullopt;
  types::UnitId unit = db.unit_module_data(db::unit_module_of(db, info)).unit;
  const db::SourceMapValue &map = db.unit_source_map(unit);
  if (!map)
    return std::nullopt;
  types::SourceFileId main = types::SourceFileId::from_u32(map->main_file().id);
  std::optional<uint32_t> offset =
      db.source_file_line_map(main).map.offset(position.line, position.column);
  if (!offset)
    return std::nullopt;

  const db::Unit &rec = db.unit_data(unit);
  const db::LocTable &table = rec.decl_locations;
  DbLineMaps lines(db);
  SymId found;
  // Entry ids start at 1, as 0 stands for no entry. The first match in table order wins, so that
  // order decides between overlapping entries.
  for (db::LocEntryId id = 1; id <= table.size() && !found; ++id) {
    const db::LocEntry &e = table.get(id);
    if (!e.sym)
      continue;
    if (e.start && e.start < kFirstIncludePos && e.end < kFirstIncludePos) {
      // Main-file positions are offsets + 1; both ends count.
      uint64_t s = e.start - 1, n = e.end >= e.start ? e.end - e.start : 0;
      // An entry with start 11 and end 15 covers offsets 10 to 14; one whose end precedes its
      // start covers its start offset only.
      if (s <= *offset && *offset <= s + n)
        found = e.sym;
    } else {
      // Reaches into an include file: compare lines, in the position's file only.
      DeclLocation loc = db::resolve_loc(e, *map, lines);
      if (loc.file == position.file && loc.range.start.line <= position.line &&
          position.line <= loc.range.end.line)
        found = e.sym;
    }
  }
  // A position outside the recorded entries belongs to the unit itself.
  if (!found)
    found = rec.sym;
  std::optional<db::LocRef> ref = table.find(found);
  if (!ref)
    return std::nullopt;
  return std::pair{found,
                   db::resolve_loc(table.get(declaration_entry(db, found, *ref)), *map, lines)};
}

// On a declaration's own name the answer is the parent's declaration; elsewhere inside it, the
// declaration itself. Asking again from the returned name therefore climbs one level.
std::optional<DeclLocation> enclosing_declaration(db::Database &db, const LinePosition &position) {
  auto at = declaration_at(db, position);
  if (!at)
    return std::nullopt;
  auto [sym, loc] = *at;
  const LineColRange &name = loc.selection_range;
  std::optional<DeclLocation> answer = loc;
  if (position.line == name.start.line && name.start.column <= position.column &&
      position.column <= name.end.column) {
    // Cleared before the parent is looked up, so a missing parent, unit, map or table entry yields
    // no answer instead of the symbol's own location.
    answer.reset();
    SymId parent = db.sym_data(sym).parent;
    types::UnitId unit = parent ? type_hierarchy::location_unit(db, sym) : types::UnitId();
    if (unit) {
      const db::SourceMapValue &map = db.unit_source_map(unit);
      const db::LocTable &table = db.unit_data(unit).decl_locations;
      if (map)
        if (std::optional<db::LocRef> ref = table.find(parent)) {
          DbLineMaps lines(db);
          answer = db::resolve_loc(table.get(declaration_entry(db, parent, *ref)), *map, lines);
        }
    }
  }
  if (answer && !answer->file)
    return std::nullopt;
  return answer;
}

namespace {
// Only incr::Cancelled becomes an error value; other exceptions pass through to the caller.
template <class F> auto cancellable(F &&f) -> Cancellable<decltype(f())> {
  try {
    return f();
  } catch (const incr::Cancelled &c) {
    return std::unexpected(c);
  }
}
} // namespace

Cancellable<std::optional<DeclLocation>> containing_declaration(Analysis &analysis,
                                                                const LinePosition &position) {
  return cancellable([&] { return enclosing_declaration(analysis.db(), position); });
}

Cancellable<std::vector<OutlineItem>> document_symbols(Analysis &analysis, types::ProjectId project,
                                                       types::SourceFileId file) {
  return cancellable([&] { return outline::document_outline(analysis.db(), project, file); });
}

Cancellable<std::vector<StructureItem>> file_outline(Analysis &analysis, types::ProjectId project,
                                                     types::SourceFileId file) {
  return cancellable([&] { return structure::file_structure(analysis.db(), project, file); });
}

Cancellable<std::optional<std::vector<db::SymbolItem>>>
workspace_symbols(Analysis &analysis, const symbols::SearchParams &params,
                  const std::atomic<bool> *stop) {
  return cancellable([&] { return symbols::workspace_symbols(analysis.db(), params, stop); });
}

} // namespace kestrine::analysis
