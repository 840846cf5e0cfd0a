#include "quillstone/server/element_lookup.h"

#include <limits>

#include "kestrine/analysis/outline.h"
#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"

namespace quillstone::server {

namespace db = kestrine::db;
namespace types = kestrine::types;
namespace convert = kestrine::server::convert;

namespace {

/// The full parse of `file` as a unit of `project`, and its source map.
struct UnitOfFile {
  types::UnitId unit;
  const db::Unit *record = nullptr;
  const kestrine::SourceMap *map = nullptr;
};

UnitOfFile unit_of_file(db::Database &d, types::ProjectId project, types::SourceFileId file) {
  UnitOfFile u;
  types::UnitInfoId info = db::unit_info_for_file(d, project, file);
  if (!info)
    return u;
  u.unit = d.unit_module_data(db::unit_module_of(d, info)).unit;
  u.record = &d.unit_data(u.unit);
  if (const db::SourceMapValue &map = d.unit_source_map(u.unit))
    u.map = &*map;
  return u;
}

/// The element of `sym`: its id and the place of the entry recorded last for it.
std::optional<ElementInfo> element_of(kestrine::analysis::Analysis &analysis, const UnitOfFile &u,
                                      types::SymId sym) {
  std::optional<db::LocRef> ref = u.record->decl_locations.find(sym);
  if (!ref || !ref->latest)
    return std::nullopt;
  kestrine::analysis::DbLineMaps lines(analysis.db());
  db::ResolvedLoc loc = db::resolve_loc(u.record->decl_locations.get(ref->latest), *u.map, lines);
  if (!loc.file)
    return std::nullopt;
  return ElementInfo{db::sym_key_text(analysis.db(), sym),
                     convert::to_symbol_location(analysis, loc)};
}

/// The whole of `line`: up to the start of the next line, or on the last line number
/// there is (no next one to name), up to its farthest character.
Range whole_line(uint32_t line) {
  constexpr uint32_t kLast = std::numeric_limits<uint32_t>::max();
  if (line == kLast)
    return Range{{line, 0}, {line, kLast}};
  return Range{{line, 0}, {line + 1, 0}};
}

bool is_local_to_routine(db::Database &d, types::SymId sym) {
  types::SymId parent = d.sym_data(sym).parent;
  return parent && d.sym_data(parent).kind.is_method();
}

} // namespace

EnclosingElementResponse to_element_info(kestrine::analysis::Analysis &analysis,
                                         types::ProjectId project, types::SourceFileId file,
                                         uint32_t line, uint32_t character) {
  EnclosingElementResponse response{std::nullopt, whole_line(line)};
  db::Database &d = analysis.db();
  UnitOfFile u = unit_of_file(d, project, file);
  if (!u.map)
    return response;
  kestrine::SourceFile main = u.map->main_file();
  const kestrine::LineMap &lines =
      d.source_file_line_map(types::SourceFileId::from_u32(main.id)).map;
  std::optional<uint32_t> line_start = lines.line_start(line);
  if (!line_start)
    return response;
  // The line's start plus the column, which is not held to the line's length.
  uint64_t offset = uint64_t{*line_start} + character;

  const db::LocTable &table = u.record->decl_locations;
  kestrine::analysis::DbLineMaps line_maps(d);
  types::SymId answer, candidate;
  for (db::LocEntryId id = 1; id <= table.size(); ++id) {
    const db::LocEntry &entry = table.get(id);
    if (!entry.sym)
      continue;
    kestrine::TextSpan span = u.map->range_to_span(kestrine::SourceRange{entry.start, entry.end});
    if (span.start != 0) {
      // Only a span of the main file can hold a main-file offset; both ends count.
      if (span.start > kestrine::kMainFileLastPos)
        continue;
      uint64_t start = span.start - 1;
      if (offset < start || offset > start + span.length)
        continue;
      if (!is_local_to_routine(d, entry.sym)) {
        answer = entry.sym;
        break;
      }
      candidate = entry.sym;
    } else {
      // A declaration whose ends lie in two files: its lines decide, when they are lines
      // of the requested file.
      db::ResolvedLoc loc = db::resolve_loc(entry, *u.map, line_maps);
      if (loc.file.as_u32() != main.id)
        continue;
      if (loc.range.start.line <= line && line <= loc.range.end.line) {
        answer = entry.sym;
        break;
      }
    }
  }
  if (!answer)
    answer = candidate;
  if (answer)
    response.element = element_of(analysis, u, answer);
  return response;
}

std::optional<SymbolLocation> resolve_element_id(kestrine::analysis::Analysis &analysis,
                                                 types::ProjectId project, types::SourceFileId file,
                                                 std::string_view element_id) {
  db::Database &d = analysis.db();
  UnitOfFile u = unit_of_file(d, project, file);
  if (!u.record || !u.map)
    return std::nullopt;
  // Compared with the keys the unit holds, so a client's ids never grow the key table.
  types::SymId found;
  for (const auto &[key, sym] : d.unit_sym_key_map(u.unit)) {
    if (d.sym_key_data(key).view() == element_id) {
      found = sym;
      break;
    }
  }
  if (!found)
    return std::nullopt;
  std::optional<ElementInfo> element = element_of(analysis, u, found);
  if (!element)
    return std::nullopt;
  return std::move(element->location);
}

} // namespace quillstone::server
