// The project database: the one value through which the language model is asked.
//
// A `Database` holds the engine's tables of all 62 ingredients (9 interned types, the
// `Project` input, 3 singletons, 8 tracked structs, 41 queries; listed once in
// "ingredients.def"), this handle's runtime, the completion cursor, a path cache and the
// parse flag. Each ingredient has a small group of accessors, generated from the table:
//
//   Database db{kestrine::unit_parsers()};           // the parser library's parsers
//   SymNameId n = db.intern_sym_name("Foo");          // interned: intern, data
//   ProjectId p = db.new_project(Project{...});       // input: new, data, set (a write)
//   db.set_env_options(EnvOptions{...});              // singleton: get, set (a write)
//   SymId s = db.new_sym(Sym{...});                   // tracked: new (inside a query), data,
//                                                     //   data_for_update, key
//   const TyId& t = db.unit_ty(unit);                 // query: get, set, reset, and
//   db.specify_unit_ty(unit, t);                      //   specify inside the creating query
//
// A write (`new_project`, `set_*`, `reset_*`) cancels the queries running on other
// handles and waits until every snapshot is dropped, then starts a new revision: a
// thread that holds a snapshot must drop it before it changes an input.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kestrine/db/entities.h"
#include "kestrine/db/kibitz.h"
#include "kestrine/db/query_values.h"
#include "kestrine/incr/database.h"
#include "kestrine/incr/id.h"
#include "support/error.h"

namespace kestrine::db {

// The model's records by their own names: `kestrine` has names of its own beside them (the
// parser's ids `Sym` and `Ty`, the declarations' `Visibility`), which the layer's using
// directive would otherwise make ambiguous wherever both are declared.
using types::Sym;
using types::Ty;
using types::Visibility;

struct Storage;
class PathMap;
class UsedUnitsCache;
class Database;
struct UnitParser;
struct MainSourceParse;
struct ProjectInfo;

/// Parses a main source through its opening clauses (uses; requires and contains) and
/// returns what they list. May unwind (cancellation) through the query.
using MainSourceParser = ProjectInfo (*)(Database &db, const MainSourceParse &request);

/// The parsers a database's parse queries call (the database does not link the parser
/// library; see parse_queries.h and project_model.h). A parse query of a database built
/// without the parser it needs stops the program.
struct DatabaseParsers {
  const UnitParser *unit = nullptr; ///< `unit`, `unit_module`, `sym_doc`; must outlive the database
  MainSourceParser main_source = nullptr; ///< `parse_project_info`
};

/// The object every snapshot of one database shares; it has no operations.
struct SharedHandle {};

/// The debug name of an ingredient: "Interned(SymName)", "Query(unit_module)"; stops with
/// "Invalid ingredient kind N" for a bad kind.
std::string ingredient_debug_name(incr::IngredientIndex index);
/// The bare name of an ingredient ("unit_symbol_index", "Sym", "OpenFiles").
std::string_view ingredient_name(incr::IngredientIndex index);

class Database : public incr::Database {
public:
  /// A new database: every table empty, revision R1, no cursor, parse flag true, and no
  /// parsers (for tests of the tables and queries that parse nothing).
  Database();
  /// A new database as above whose parse queries call `parsers`; snapshots share them.
  explicit Database(DatabaseParsers parsers);
  ~Database() override;

  /// A read-only handle for another thread, sharing the storage, the shared handle and
  /// the path map, with a copy of the cursor and the parse flag. Copies no data. Stops
  /// the program when this handle runs a query.
  Database snapshot();
  Storage &storage();

  // ---- Interned types: intern (equal values give one id) and data. ----
#define KESTRINE_INTERNED(name, stem, value)                                                       \
  name##Id intern_##stem(value v);                                                                 \
  const value &stem##_data(name##Id id);
  // ---- The Project input: new and set are writes. ----
#define KESTRINE_INPUT(name, stem, value)                                                          \
  name##Id new_##stem(value v);                                                                    \
  const value &stem##_data(name##Id id);                                                           \
  void set_##stem(name##Id id, value v);
  // ---- Singletons: get stops with "Singleton not found" before the first set. ----
#define KESTRINE_SINGLETON(name, stem, value)                                                      \
  const value &stem();                                                                             \
  void set_##stem(value v);
  // ---- Tracked structs: new only inside a query. ----
#define KESTRINE_TRACKED(name, stem, record)                                                       \
  name##Id new_##stem(record fields);                                                              \
  const record &stem##_data(name##Id id);                                                          \
  record &stem##_data_for_update(name##Id id);                                                     \
  incr::DatabaseKeyIndex stem##_key_index(name##Id id);
  // ---- Queries: get; set and reset are writes; specify runs in the creating query. ----
#define KESTRINE_SPECIFY_Present(stem, key, value) void specify_##stem(const key &k, value v);
#define KESTRINE_SPECIFY_Stub(stem, key, value) void specify_##stem(const key &k, value v);
#define KESTRINE_SPECIFY_Absent(stem, key, value)
#define KESTRINE_QUERY(number, name, stem, key, value, specify)                                    \
  const value &stem(const key &k);                                                                 \
  void set_##stem(const key &k, value v);                                                          \
  void reset_##stem(const key &k);                                                                 \
  KESTRINE_SPECIFY_##specify(stem, key, value)
#include "kestrine/db/ingredients.def"
#undef KESTRINE_SPECIFY_Present
#undef KESTRINE_SPECIFY_Stub
#undef KESTRINE_SPECIFY_Absent

  // ---- The engine's dispatch by ingredient kind (the engine's queries call these). ----

  /// Whether the value behind `target` may have changed after `r`. Checks the key first:
  /// a query or input read needs one, `package_dep_graph` only has the key 1 and
  /// `open_index_type` keys are ordinal representations; stops with "Invalid ingredient
  /// kind N" for a bad kind.
  bool maybe_changed_after(incr::DependencyIndex target, incr::Revision r);
  /// Marks `output`, which `executor` specified, verified. Tracked outputs need nothing;
  /// interned values, inputs and singletons are never outputs (a stop).
  void mark_validated_output(incr::DatabaseKeyIndex executor, incr::DependencyIndex output);

  /// The id of the name `text`, as `intern_sym_name(CompactText(text))`; builds the
  /// CompactText only for a name interned for the first time.
  SymNameId intern_sym_name_text(std::string_view text);

  // ---- A symbol's type, set once after creation by the query that created it. ----
  TyId sym_ty(SymId sym);
  void set_sym_ty(SymId sym, TyId ty);

  // ---- The database's own operations. ----
  const std::optional<Kibitz> &kibitz() const { return kibitz_; }
  /// Moves the completion cursor: the old cursor's unit parses plainly again and the new
  /// one's at the cursor (each a write). Logs "set_kibitz <debug form>".
  void set_kibitz(std::optional<Kibitz> cursor);
  bool parse_flag() const { return parse_flag_; }
  /// The parsers the database was built with.
  const DatabaseParsers &parsers() const { return parsers_; }
  void clear_parse_flag() { parse_flag_ = false; }
  const std::shared_ptr<SharedHandle> &shared_handle() const { return shared_; }
  /// The `SourceFile` of an existing file: a registered path as is, else the path made
  /// absolute and normalised. Fails with the file system's error.
  Result<SourceFileId> source_file_for_path(std::string_view path);
  /// As `source_file_for_path` for a document the editor names, which need not exist.
  Result<SourceFileId> source_file_for_document(std::string_view path);
  /// Records `path` -> `file` in the shared path map (replacing an earlier entry).
  void register_file_path(std::string_view path, SourceFileId file);
  void clear_file_paths();
  /// The path text of a source file.
  const std::string &source_file_path(SourceFileId file) { return source_file_data(file).path; }
  /// This handle's memo of `unit_find_in_used_units` searches (a snapshot starts with its own).
  UsedUnitsCache &used_units_cache() { return *used_units_; }

private:
  Database(Database &parent, incr::SnapshotTag);
  Result<SourceFileId> intern_normalised(std::string path);

  std::optional<Kibitz> kibitz_;
  std::shared_ptr<SharedHandle> shared_;
  std::shared_ptr<PathMap> paths_;
  DatabaseParsers parsers_;
  bool parse_flag_ = true;
  std::unique_ptr<UsedUnitsCache> used_units_;
};

} // namespace kestrine::db
