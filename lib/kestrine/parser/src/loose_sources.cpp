/*
 * Keeps source texts in a database of its own, under an in-memory folder, and prepares the
 * semantic state for parsing one of them without a project. A text is added first, which yields a
 * `SourceFile`, a plain number that stands for the database's file id; the other methods turn that
 * number back into the id. `make_sema` then wraps the file in a unit of the shared package made by
 * the constructor.
 */
#include "kestrine/db/model.h"
#include "kestrine/db/parse_queries.h"
#include "kestrine/db/storage.h"
#include "kestrine/parser/loose_sources.h"
#include "kestrine/parser/parse_queries.h"
#include "kestrine/platform/windows_path.h"

namespace kestrine {

namespace {
constexpr std::string_view kMemoryFolder = "/mem/";
}

LooseSources::LooseSources() : db_(unit_parsers()) {
  db_.set_env_options(db::EnvOptions{});
  db_.set_open_files(db::OpenFiles{});
  package_ = db_.new_error_package(db_.intern_sym_name(db::CompactText("loose")));
}

// Registers the paths first, since the text is stored under the id that this yields.
SourceFile LooseSources::add(std::string path, std::string text) {
  SourceFile file = add_unreadable(std::move(path));
  db_.set_source_file_text(db::SourceFileId::from_u32(file.id), std::move(text));
  return file;
}

// Registers the file without giving it a text. "sub/inc.inc" becomes reachable as
// "/mem/sub/inc.inc", "/mem\sub/inc.inc" and "/mem\sub\inc.inc", all with the same id.
SourceFile LooseSources::add_unreadable(std::string path) {
  std::string full = std::string(kMemoryFolder) + path;
  db::SourceFileId file = db_.intern_source_file(db::SourceFilePath{full});
  db_.register_file_path(full, file);
  // Include paths are joined with Windows separators: "/mem\sub/inc.inc" and the like.
  std::string windows = path;
  for (char &c : windows)
    if (c == '/')
      c = '\\';
  db_.register_file_path("/mem\\" + path, file);
  db_.register_file_path("/mem\\" + windows, file);
  return {file.as_u32()};
}

// Takes the path as the database knows it: the memory folder is not put in front, and a failed
// lookup is handed back as the error.
Result<SourceFile> LooseSources::open(std::string_view path) {
  Result<db::SourceFileId> file = db_.source_file_for_path(path);
  if (!file)
    return std::unexpected(file.error());
  return SourceFile{file->as_u32()};
}

std::optional<std::string_view> LooseSources::text(SourceFile file) {
  return std::string_view(db_.source_file_text(db::SourceFileId::from_u32(file.id)));
}

// Undoes the prefix that `add_unreadable` puts on; a file from elsewhere keeps its full path.
std::string LooseSources::path(SourceFile file) {
  std::string full = db_.source_file_path(db::SourceFileId::from_u32(file.id));
  return full.starts_with(kMemoryFolder) ? full.substr(kMemoryFolder.size()) : full;
}

types::CompilerOptions LooseSources::default_options() {
  types::CompilerOptions options(env::CompilerVersion::Delphi12, env::Platform::Win32);
  options.hints = true;
  options.warnings = true;
  return options;
}

Sema LooseSources::make_sema(SourceFile file, const types::CompilerOptions &options,
                             std::vector<std::string> include_dirs) {
  // The unit is named after its file, "sub/Foo.pas" giving "Foo"; a path without a stem gives "U".
  std::string name(platform::windows_file_stem(path(file)).value_or("U"));
  db::SourceFileId id = db::SourceFileId::from_u32(file.id);
  db::UnitInfoId info = db_.intern_unit_info(db::UnitInfo{
      db::CompactText(name), db::UnitSource::from_file(db::main_source_kind(path(file)), id),
      package_, false});
  // Pushed only while `query_` is empty, so a second call keeps the active query of the first
  // call's unit.
  if (!query_)
    query_.emplace(db_.runtime().local_state().push_active_query(
        incr::DatabaseKeyIndex{db_.storage().unit_query.index(), info.as_id()}));
  return Sema(db_, db::new_unit_record(db_, info), false, options, std::move(include_dirs));
}

uint32_t LooseSources::sym_count() { return static_cast<uint32_t>(db_.storage().sym_table.size()); }

} // namespace kestrine
