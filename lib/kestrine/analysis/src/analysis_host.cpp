/*
 * Answers file and position questions from the database: the offset of a line and column, the
 * project a file belongs to, and hover text. Membership is tested by comparing file ids, first
 * with the project's main source, then with the package's main source and its units.
 */
#include "kestrine/analysis/analysis_host.h"

#include "kestrine/analysis/hover.h"
#include "kestrine/parser/parse_queries.h"

namespace kestrine::analysis {

AnalysisHost::AnalysisHost() : db_(unit_parsers()) {}

Result<FileOffset> Analysis::file_offset(const LinePosition &position) {
  const LineMap &lines = db_.source_file_line_map(position.file).map;
  std::optional<uint32_t> offset = lines.offset(position.line, position.column);
  if (!offset)
    return fail("Line {} is beyond the end of {}", uint64_t{position.line} + 1,
                db_.source_file_path(position.file));
  return FileOffset{kestrine::SourceFile{position.file.as_u32()}, *offset};
}

bool Analysis::project_contains_file(types::ProjectId project, types::SourceFileId file) {
  if (db_.project_data(project).main_source == file)
    return true;
  auto is_file = [&](types::UnitInfoId info) {
    if (!info)
      return false;
    // The tag is tested before the file id, since a unit source need not be a file.
    const db::UnitSource &source = db_.unit_info_data(info).source;
    return source.tag == db::UnitSource::Tag::File && source.file == file;
  };
  types::PackageId package = db_.project_package(project);
  if (is_file(db_.package_main_source(package)))
    return true;
  for (const auto &[name, info] : db_.package_units(package))
    if (is_file(info))
      return true;
  return false;
}

std::optional<types::ProjectId> Analysis::project_of_file(types::SourceFileId file) {
  // Projects are tried in group order, so a file shared by two projects is given to the first.
  for (types::ProjectId project : db_.project_group().projects)
    if (project_contains_file(project, file))
      return project;
  return std::nullopt;
}

std::optional<std::string> Analysis::hover(const OffsetPosition &position) {
  return hover::hover(db_, position);
}

} // namespace kestrine::analysis
