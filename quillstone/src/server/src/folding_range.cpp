#include "quillstone/server/folding_range.h"

#include <set>
#include <tuple>

#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "quillstone/transform/doc_comment_ranges.h"

namespace quillstone::server {

namespace db = kestrine::db;
namespace types = kestrine::types;

namespace {

/// The interface part of a unit's full parse; none for a program, library or package,
/// whose first parse only reads the opening clauses, and none when the two are one.
std::optional<types::UnitId> interface_part(db::Database &d, types::UnitId unit) {
  types::UnitId intf = d.unit_intf(unit);
  if (!intf || intf == unit)
    return std::nullopt;
  const db::UnitSource &source = d.unit_info_data(d.unit_data(unit).info).source;
  if (source.tag == db::UnitSource::Tag::File && source.kind != db::MainSourceKind::Unit)
    return std::nullopt;
  return intf;
}

} // namespace

std::vector<kestrine::server::Range>
doc_comment_folding_ranges(kestrine::analysis::Analysis &analysis, types::ProjectId project,
                           types::SourceFileId file) {
  std::vector<kestrine::server::Range> out;
  db::Database &d = analysis.db();
  types::UnitInfoId info = db::unit_info_for_file(d, project, file);
  if (!info)
    return out;
  types::UnitId unit = d.unit_module_data(db::unit_module_of(d, info)).unit;
  const db::SourceMapValue &map = d.unit_source_map(unit);
  if (!map)
    return out;
  // The full parse records the interface part's comments again: each comment is
  // answered once, where it first comes.
  std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> seen;
  for (const auto &r : range::doc_comment_ranges(d, interface_part(d, unit), unit, *map, file))
    if (seen.emplace(r.start.line, r.start.character, r.end.line, r.end.character).second)
      out.push_back(r);
  return out;
}

} // namespace quillstone::server
