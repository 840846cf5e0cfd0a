// Source files parsed as loose units of one package of a private project database, for
// the programs that drive a `Parser` themselves (tests, benchmarks, the fuzz driver, the
// parse probe). Each context is made as if inside the query that parses its unit, so
// analysis creates its records the way the parse queries do:
//
//   LooseSources files;
//   SourceFile u = files.add("U.pas", "unit U; interface implementation end.");
//   Parser parser(files.make_sema(u, LooseSources::default_options()), ParseMode::plain(true));
//   parser.parse_file_guarded(MainSourceKind::Unit);
//
// Texts given with `add` live under the folder "/mem/"; includes resolve against it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/db/database.h"
#include "kestrine/incr/local_state.h"
#include "kestrine/parser/parser.h"
#include "kestrine/types/compiler_options.h"

namespace kestrine {

class LooseSources {
public:
  /// A database with the default environment and one package for the files.
  LooseSources();
  LooseSources(const LooseSources &) = delete;
  LooseSources &operator=(const LooseSources &) = delete;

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

  /// The options loose files are parsed under unless the caller says otherwise: the
  /// command-line compiler's defaults (Delphi 12, Win32), hints and warnings on.
  static types::CompilerOptions default_options();

  /// A context for a fresh unit record of `file` (interface part) under `options`; an
  /// include file not found beside the including file is looked for in `include_dirs`.
  /// The files cannot change afterwards.
  Sema make_sema(SourceFile file, const types::CompilerOptions &options,
                 std::vector<std::string> include_dirs = {});
  db::Database &database() { return db_; }
  /// The number of symbol records made so far: their ids are 1 to this.
  uint32_t sym_count();
  db::PackageId package() const { return package_; }

private:
  db::Database db_;
  db::PackageId package_;
  std::optional<incr::ActiveQueryGuard> query_; ///< the pretend parse query, once begun
};

} // namespace kestrine
