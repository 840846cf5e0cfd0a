/*
 * Builds a one-file unit directly in the database, without a parser. The constructor registers the
 * text and the settings that queries read, build() makes the unit and ties it to that file through
 * a source map, and add() makes symbols and finds their comments by searching the text. That order
 * is required, since add() uses the unit and symbol that build() stores.
 */
#include "doc_fixture.h"

#include <memory>

#include <gtest/gtest.h>

#include "kestrine/db/model.h"
#include "kestrine/source/source_map.h"
#include "test_db.h"

namespace kestrine::analysis::testing {

DocUnit::DocUnit(db::Database &db, std::string path, std::string text)
    : db_(db), path_(std::move(path)), text_(std::move(text)) {
  file_ = db_.intern_source_file(db::SourceFilePath{path_});
  db_.set_source_file_text(file_, text_);
  db_.set_project_group(db::ProjectGroup{}); // read by cref resolution
  db_.set_env_options(db::EnvOptions{});
}

void DocUnit::build(std::string_view name) {
  db::testing::UnitFixture u = db::testing::make_unit(db_, name);
  unit_ = u.unit;
  sym_ = u.sym;
  db_.specify_package_options(
      u.package, types::CompilerOptions(types::CompilerVersion::Delphi12, types::Platform::Win32));
  db_.specify_unit_source_map(
      unit_, std::make_shared<const SourceMap>(kestrine::SourceFile{file_.as_u32()}));
}

types::SymId DocUnit::add(std::string_view name, types::SymKind kind, types::SymId parent,
                          std::string_view comment_start) {
  types::SymId s = db::testing::make_sym(db_, name, std::move(kind), parent);
  if (!comment_start.empty()) {
    size_t start = text_.find(comment_start);
    EXPECT_NE(start, std::string::npos) << comment_start;
    // The block runs over the following lines that start with "///" after blanks.
    size_t end = start;
    // Each pass stops at a line's newline and steps over it only when the next line continues the
    // block, so the range excludes the final newline.
    for (;;) {
      size_t nl = text_.find('\n', end);
      size_t line_end = nl == std::string::npos ? text_.size() : nl;
      end = line_end;
      if (nl == std::string::npos)
        break;
      size_t next = text_.find_first_not_of(" \t", nl + 1);
      if (next == std::string::npos || text_.compare(next, 3, "///") != 0)
        break;
      end = nl + 1;
    }
    // With CRLF line ends the carriage return before the last newline is cut off as well.
    if (end > start && text_[end - 1] == '\r')
      --end;
    db_.unit_data_for_update(unit_).doc_comments[s] = SourceRange{
        main_file_pos(static_cast<uint32_t>(start)), main_file_pos(static_cast<uint32_t>(end))};
  }
  // Members of a type have another parent, so they get no entry among the unit's declarations.
  if (parent == sym_)
    db_.unit_data_for_update(unit_).decls.insert_replace(name, 0, s);
  return s;
}

} // namespace kestrine::analysis::testing
