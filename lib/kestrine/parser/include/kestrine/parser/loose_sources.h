// Source files parsed as loose units of one package of a private project database, for
// the programs that drive a `Parser` themselves (tests, benchmarks, the fuzz driver, the
// parse probe). Each context is made as if inside the query that parses its unit, so
// analysis creates its records the way the parse queries do:
//
//   LooseSources files;
//   SourceFile u = files.add("U.pas", "unit U; interface implementation end.");
//   Parser parser(files.make_sema(u, CompilerOptions::defaults()), ParseMode::plain(true));
//   parser.parse_file_guarded(MainSourceKind::Unit);
//
// Texts given with `add` live under the folder "/mem/"; includes resolve against it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestrine/db/database.h"
#include "kestrine/incr/local_state.h"
#include "kestrine/parser/parser.h"

namespace kestrine {

class LooseSources {
public:
  /// A database with the default environment and one package for the files.
  LooseSources();
  LooseSources(const LooseSources&) = delete;
  LooseSources& operator=(const LooseSources&) = delete;

  /// A file held in memory, at "/mem/" + `path`. Only before the first `make_sema`.
  SourceFile add(std::string path, std::string text);
  /// A file that exists by name but cannot be read.
  SourceFile add_unreadable(std::string path);
  /// A file on disk; fails with the file system's error.
  Result<SourceFile> open(std::string_view path);
  /// The file's text ("" when unreadable).
  std::optional<std::string_view> text(SourceFile file);
  /// The path as given to `add`, or the file's path on disk.
  std::string path(SourceFile file);

  /// A context for a fresh unit record of `file` (interface part). The files cannot
  /// change afterwards.
  Sema make_sema(SourceFile file, CompilerOptions options);
  db::Database& database() { return db_; }
  /// The number of symbol records made so far: their ids are 1 to this.
  uint32_t sym_count();
  db::PackageId package() const { return package_; }

private:
  db::Database db_;
  db::PackageId package_;
  std::optional<incr::ActiveQueryGuard> query_; ///< the pretend parse query, once begun
};

} // namespace kestrine
