/*
 * Gives the database its concrete parts: one ingredient table expands into names and accessors,
 * and hand-written code covers source files, the cursor state and late symbol types. An accessor
 * finds its table in the storage; reads pass the database itself to it, while input, singleton and
 * query setters first take a write handle and pass that. Handles made as snapshots share the path
 * map but have a used-units cache of their own, which the in-place update accessors and the symbol
 * type setter must notify before a record changes. Path lookups ask the registered paths first,
 * then the failures remembered for the running revision, and only then the file system.
 */
#include "kestrine/db/database.h"

#include <array>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <system_error>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>
#include <fmt/format.h>

#include "kestrine/db/storage.h"
#include "kestrine/db/used_units_cache.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/platform/windows_path.h"
#include "support/fatal.h"
#include "support/log.h"

namespace kestrine::db {

namespace {
constexpr std::string_view kTarget = "kestrine_db::database";

// The ingredient names of each kind, in index order.
constexpr std::string_view kInternedNames[] = {
#define KESTRINE_INTERNED(name, stem, value) #name,
#include "kestrine/db/ingredients.def"
};
// Each include here defines just the one macro it needs, so the table file has to supply the
// others and undefine them again; the accessor macros further down are defined under the same
// names.
constexpr std::string_view kInputNames[] = {
#define KESTRINE_INPUT(name, stem, value) #name,
#include "kestrine/db/ingredients.def"
};
constexpr std::string_view kSingletonNames[] = {
#define KESTRINE_SINGLETON(name, stem, value) #name,
#include "kestrine/db/ingredients.def"
};
constexpr std::string_view kTrackedNames[] = {
#define KESTRINE_TRACKED(name, stem, record) #name,
#include "kestrine/db/ingredients.def"
};
constexpr std::string_view kQueryNames[] = {
#define KESTRINE_QUERY(number, name, stem, key, value, specify) #name,
#include "kestrine/db/ingredients.def"
};
// The query numbers of the table must run 0, 1, 2, ... in order.
constexpr bool query_numbers_in_order() {
  // The expansion is a chain of tests against a running counter. With numbers 0, 1, 3 the third
  // test compares 3 with 2, fails, and the && keeps `ok` false from then on.
  uint16_t expected = 0;
  bool ok = true;
#define KESTRINE_QUERY(number, name, stem, key, value, specify) ok = ok && (number == expected++);
#include "kestrine/db/ingredients.def"
  // The order test alone would accept a table that lost its last entries; the count catches that.
  // It has to change together with the table.
  return ok && expected == 43;
}
static_assert(query_numbers_in_order());
// Pins the size of each kind, so adding or removing an ingredient does not compile until these
// counts are adjusted on purpose.
static_assert(std::size(kInternedNames) == 9 && std::size(kInputNames) == 1 &&
              std::size(kSingletonNames) == 3 && std::size(kTrackedNames) == 8 &&
              std::size(kQueryNames) == 43);

std::span<const std::string_view> names_of(incr::IngredientKind kind) {
  switch (kind) {
  case incr::IngredientKind::Interned: return kInternedNames;
  case incr::IngredientKind::Input: return kInputNames;
  case incr::IngredientKind::Singleton: return kSingletonNames;
  case incr::IngredientKind::Tracked: return kTrackedNames;
  case incr::IngredientKind::Query: return kQueryNames;
  }
  // Reached only for a kind value outside the enumeration. The empty span makes the bounds check
  // in `ingredient_name` stop the program instead of reading past an array.
  return {};
}

[[noreturn]] void specify_not_implemented() { kestrine::fatal("specify not implemented"); }

/// Tells the memos that read a record of this kind that it is changing in place.
template <class IdT> void updating_in_place(Database &, IdT) {}
// These two overloads win over the template above, which does nothing for the other record kinds.
// They must stay ahead of the accessor macros: declared after them, they would not be seen there
// and the empty template would be picked silently, leaving stale cache entries.
void updating_in_place(Database &db, UnitId unit) { db.used_units_cache().updating(unit); }
void updating_in_place(Database &db, TyId) { db.used_units_cache().types_updating(); }

} // namespace

std::string_view ingredient_name(incr::IngredientIndex index) {
  auto names = names_of(index.kind());
  // Positions count from 0 within a kind: with 9 interned names, 8 is the last valid position and
  // 9 stops the program.
  if (index.position() >= names.size())
    kestrine::fatal(fmt::format("no ingredient {}", index));
  return names[index.position()];
}

std::string ingredient_debug_name(incr::IngredientIndex index) {
  return fmt::format("{}({})", incr::ingredient_kind_name(index.kind()), ingredient_name(index));
}

/// The shared map from path texts to files: sharded, each shard under its own lock.
class PathMap {
public:
  // Returns the id by value, so nothing points into the map once the shared lock is released.
  // Several threads can look up at the same time.
  std::optional<SourceFileId> find(std::string_view path) const {
    const Shard &s = shard(path);
    std::shared_lock lock(s.mutex);
    auto it = s.map.find(path);
    return it == s.map.end() ? std::nullopt : std::optional(it->second);
  }
  // A second insert for the same text replaces the file. A remembered failure for that text may
  // stay behind, which does no harm because `source_file_for_path` asks this map before the
  // failures.
  void insert(std::string_view path, SourceFileId file) {
    Shard &s = shard(path);
    std::unique_lock lock(s.mutex);
    s.map.insert_or_assign(std::string(path), file);
  }
  /// Why `path` named no file when it was last looked up in `revision`, if it was. Every
  /// unit of a folder looks for its include files beside itself first, most of them in
  /// vain: within a revision the file system is asked once per folder, not once per unit.
  std::optional<Error> find_missing(std::string_view path, incr::Revision revision) const {
    const Shard &s = shard(path);
    std::shared_lock lock(s.mutex);
    auto it = s.missing.find(path);
    // A failure counts only in the revision that stored it: one stored in revision 7 is ignored in
    // revision 8. The old entry is not erased here; the next failure for the same path overwrites
    // it.
    if (it == s.missing.end() || it->second.first != revision)
      return std::nullopt;
    return it->second.second;
  }
  void insert_missing(std::string_view path, incr::Revision revision, const Error &why) {
    Shard &s = shard(path);
    std::unique_lock lock(s.mutex);
    s.missing.insert_or_assign(std::string(path), std::pair(revision, why));
  }
  /// Clears shard by shard.
  void clear() {
    // Only one lock is held at a time, so the map is not emptied as one step: an insert by another
    // thread into a shard already passed survives the call.
    for (Shard &s : shards_) {
      std::unique_lock lock(s.mutex);
      s.map.clear();
      s.missing.clear();
    }
  }

private:
  // Hash and equality take string views and are marked transparent, so a lookup by view builds no
  // temporary std::string.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct TextEq {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
  };
  struct Shard {
    // Mutable because the const lookups lock it too.
    mutable std::shared_mutex mutex;
    absl::flat_hash_map<std::string, SourceFileId, TextHash, TextEq> map;
    absl::flat_hash_map<std::string, std::pair<incr::Revision, Error>, TextHash, TextEq> missing;
  };
  // Both maps of a path live in the shard its hash picks, so one lock covers its entry and its
  // remembered failure. A hash of 35 gives shard 35 % 16 = 3.
  Shard &shard(std::string_view path) { return shards_[TextHash{}(path) % shards_.size()]; }
  const Shard &shard(std::string_view path) const {
    return shards_[TextHash{}(path) % shards_.size()];
  }
  std::array<Shard, 16> shards_;
};

Database::Database() : Database(DatabaseParsers{}) {}

Database::Database(DatabaseParsers parsers)
    : incr::Database(std::make_shared<Storage>()), shared_(std::make_shared<SharedHandle>()),
      paths_(std::make_shared<PathMap>()), parsers_(parsers),
      used_units_(std::make_unique<UsedUnitsCache>()) {}

// Storage comes from the parent through the base class; the cursor, parsers and parse flag are
// copied as they are now. The used-units cache starts empty instead of being shared, since it is
// not thread-safe and belongs to one handle.
Database::Database(Database &parent, incr::SnapshotTag tag)
    : incr::Database(parent, tag), kibitz_(parent.kibitz_), shared_(parent.shared_),
      paths_(parent.paths_), parsers_(parent.parsers_), parse_flag_(parent.parse_flag_),
      used_units_(std::make_unique<UsedUnitsCache>()) {}

// Defaulted here and not in a header because deleting through the unique_ptr needs the full type
// of the cache, which this file includes.
Database::~Database() = default;

Database Database::snapshot() { return Database(*this, incr::kSnapshot); }

// The cast holds because the root constructor hands a `Storage` to the base class and snapshots
// are made from such a database.
Storage &Database::storage() { return static_cast<Storage &>(incr::Database::storage()); }

// ---- Generated accessors ----

SymNameId Database::intern_sym_name_text(std::string_view text) {
  // A CompactText hashes as the string_view of its bytes.
  return storage().sym_name_table.intern_hashed(*this, text, absl::Hash<std::string_view>{}(text));
}

#define KESTRINE_INTERNED(name, stem, value)                                                       \
  name##Id Database::intern_##stem(value v) {                                                      \
    return storage().stem##_table.intern(*this, std::move(v));                                     \
  }                                                                                                \
  const value &Database::stem##_data(name##Id id) { return storage().stem##_table.data(*this, id); }
// Creating and setting both take the write handle before they touch the table, and the table
// accepts the change only together with that handle.
#define KESTRINE_INPUT(name, stem, value)                                                          \
  name##Id Database::new_##stem(value v) {                                                         \
    auto w = cancel_others_and_get_mut();                                                          \
    return storage().stem##_table.create(w, std::move(v));                                         \
  }                                                                                                \
  const value &Database::stem##_data(name##Id id) {                                                \
    return storage().stem##_table.data(*this, id);                                                 \
  }                                                                                                \
  void Database::set_##stem(name##Id id, value v) {                                                \
    auto w = cancel_others_and_get_mut();                                                          \
    storage().stem##_table.set(w, id, std::move(v));                                               \
  }
#define KESTRINE_SINGLETON(name, stem, value)                                                      \
  const value &Database::stem() { return storage().stem##_table.get(*this); }                      \
  void Database::set_##stem(value v) {                                                             \
    auto w = cancel_others_and_get_mut();                                                          \
    storage().stem##_table.set(w, std::move(v));                                                   \
  }
// The update accessor asserts that the running query created the record, then tells the caches,
// and only then gives out a mutable reference. The caches are told once per call, so a memo made
// after the call is not dropped by later writes through the same reference; call the accessor
// again before such a write.
#define KESTRINE_TRACKED(name, stem, record)                                                       \
  name##Id Database::new_##stem(record fields) {                                                   \
    return storage().stem##_table.new_struct(*this, std::move(fields));                            \
  }                                                                                                \
  const record &Database::stem##_data(name##Id id) {                                               \
    return storage().stem##_table.data(*this, id);                                                 \
  }                                                                                                \
  record &Database::stem##_data_for_update(name##Id id) {                                          \
    KESTRINE_ASSERT(runtime().local_state().is_output_of_active_query(stem##_key_index(id)),       \
                    "a tracked record is changed only by the query that created it");              \
    updating_in_place(*this, id);                                                                  \
    return const_cast<record &>(storage().stem##_table.data(*this, id));                           \
  }                                                                                                \
  incr::DatabaseKeyIndex Database::stem##_key_index(name##Id id) {                                 \
    return storage().stem##_table.key_index(id);                                                   \
  }
// The last column of a query's table entry is pasted onto this prefix and so selects one of three
// forms: Present stores the given value for the key, Stub stops the program when called, and
// Absent defines no function. Another word there does not compile.
#define KESTRINE_SPECIFY_Present(stem, key, value)                                                 \
  void Database::specify_##stem(const key &k, value v) {                                           \
    storage().stem##_query.specify(*this, k, std::move(v));                                        \
  }
#define KESTRINE_SPECIFY_Stub(stem, key, value)                                                    \
  void Database::specify_##stem(const key &, value) { specify_not_implemented(); }
#define KESTRINE_SPECIFY_Absent(stem, key, value)
// `set_` stores a value for the key and `reset_` evicts what is held for it, both through a write
// handle. Reading goes through `fetch` of the query's table.
#define KESTRINE_QUERY(number, name, stem, key, value, specify)                                    \
  const value &Database::stem(const key &k) { return storage().stem##_query.fetch(*this, k); }     \
  void Database::set_##stem(const key &k, value v) {                                               \
    auto w = cancel_others_and_get_mut();                                                          \
    storage().stem##_query.set(w, k, std::move(v));                                                \
  }                                                                                                \
  void Database::reset_##stem(const key &k) {                                                      \
    auto w = cancel_others_and_get_mut();                                                          \
    storage().stem##_query.evict(w, k);                                                            \
  }                                                                                                \
  KESTRINE_SPECIFY_##specify(stem, key, value)
#include "kestrine/db/ingredients.def"
#undef KESTRINE_SPECIFY_Present
#undef KESTRINE_SPECIFY_Stub
#undef KESTRINE_SPECIFY_Absent

namespace {
// A dependency can name a whole ingredient without a key; callers here need one record, so a
// missing key fails the assertion.
incr::Id key_of(incr::DependencyIndex d) {
  std::optional<incr::Id> key = d.key_index();
  KESTRINE_ASSERT(key.has_value(), "called `Option::unwrap()` on a `None` value");
  return *key;
}
} // namespace

// Checks the key of an input or query dependency before the base class does the real comparison.
// Interned, singleton and tracked dependencies pass through unchecked.
bool Database::maybe_changed_after(incr::DependencyIndex target, incr::Revision r) {
  incr::IngredientIndex index = target.ingredient_index();
  switch (index.kind()) {
  case incr::IngredientKind::Input: key_of(target); break;
  case incr::IngredientKind::Query: {
    // Two queries have keys with a special id form, one a singleton and one an ordinal. Both calls
    // are made for their check of the id; the converted ordinal is discarded.
    incr::Id key = key_of(target);
    if (index == storage().package_dep_graph_query.index())
      incr::Id::assert_singleton(key);
    else if (index == storage().open_index_type_query.index())
      ord_repr_from_id(key);
    break;
  }
  default: break;
  }
  return incr::Database::maybe_changed_after(target, r);
}

// Only tracked records and query values can be outputs of a query. A tracked record needs nothing
// here, a query value must carry a key and goes on to the base class, and the remaining kinds stop
// the program.
void Database::mark_validated_output(incr::DatabaseKeyIndex executor,
                                     incr::DependencyIndex output) {
  incr::IngredientIndex index = output.ingredient_index();
  switch (index.kind()) {
  case incr::IngredientKind::Interned:
  case incr::IngredientKind::Input:
  case incr::IngredientKind::Singleton:
    kestrine::fatal(fmt::format("entered unreachable code: mark_validated_output: {}",
                                ingredient_debug_name(index)));
  case incr::IngredientKind::Tracked: return;
  case incr::IngredientKind::Query: key_of(output); break;
  }
  incr::Database::mark_validated_output(executor, output);
}

TyId Database::sym_ty(SymId sym) { return storage().sym_table.late(*this, sym, &Sym::ty); }
// Giving a type to a symbol that had none keeps the resolved instances; replacing one type by
// another drops them all, and does so before the new type is stored.
void Database::set_sym_ty(SymId sym, TyId ty) {
  // A resolution that read the symbol's type then holds only while the type stays.
  if (storage().sym_table.late(*this, sym, &Sym::ty))
    used_units_cache().types_updating();
  storage().sym_table.set_late(*this, sym, &Sym::ty, ty);
}

// ---- The database's own operations ----

void Database::set_kibitz(std::optional<Kibitz> cursor) {
  // The level is tested first so that the cursor text is not formatted when debug logging is off.
  if (log_enabled(Level::Debug, kTarget))
    log::debug(kTarget, "set_kibitz {}",
               cursor ? fmt::format("Some({})", *cursor) : std::string("None"));
  // The old cursor is taken out before its unit's parse mode is reset, so `kibitz_` is empty
  // during that step. Resetting must come before the new mode is set: when the cursor moves within
  // one unit, both calls concern that unit and the cursor mode has to be the last one written.
  std::optional<Kibitz> old = std::exchange(kibitz_, std::nullopt);
  if (old)
    set_unit_parse_mode(old->unit, ParseMode::plain(false, true, parse_flag_));
  kibitz_ = cursor;
  if (cursor)
    set_unit_parse_mode(cursor->unit, ParseMode::cursor(cursor->mode, cursor->pos));
}

// The outer cursor is saved in the initialiser list, before the new one replaces it. Scopes nest:
// with A outside and B inside, leaving B brings A back, and leaving A restores whatever was set
// before, possibly nothing. The database must outlive the scope.
KibitzScope::KibitzScope(Database &db, const Kibitz &cursor) : db_(db), outer_(db.kibitz()) {
  db_.set_kibitz(cursor);
}
KibitzScope::~KibitzScope() { db_.set_kibitz(outer_); }

std::string_view kibitz_mode_name(KibitzMode m) {
  // Indexed by the numeric value of the mode, so the order must follow the enumeration. A value of
  // 7 or more gives "?".
  static constexpr std::string_view kNames[] = {"Hover",          "Definition",    "TypeDefinition",
                                                "Implementation", "TypeHierarchy", "Completion",
                                                "Signature"};
  auto i = static_cast<size_t>(m);
  return i < std::size(kNames) ? kNames[i] : "?";
}

Result<SourceFileId> Database::intern_normalised(std::string path) {
  // Interning by text gives equal paths the same id, which is why callers pass an absolute,
  // normalised path. The path is copied here because the log line still needs it.
  SourceFileId file = intern_source_file(SourceFilePath{path});
  log::debug(kTarget, "Create {} '{}'", file, path);
  return file;
}

namespace {
// An absolute, lexically normal host path.
Result<std::string> absolute_path(std::string_view host_path) {
  std::error_code ec;
  // A relative path is taken from the current directory of the process. The error code overload
  // reports a failure as a result instead of throwing.
  std::filesystem::path p =
      std::filesystem::absolute(std::filesystem::path(std::string(host_path)), ec);
  if (ec)
    return fail("{}: {}", host_path, ec.message());
  // Normalising works on the text alone: /src/a/../b.pas becomes /src/b.pas without asking the
  // file system, even where a is a link.
  return p.lexically_normal().string();
}
} // namespace

Result<SourceFileId> Database::source_file_for_path(std::string_view path) {
  // A registered path is answered at once, without checking that the file still exists.
  if (auto known = paths_->find(path))
    return *known;
  // Only the queries of a revision share what it found missing; any other caller (loading
  // a project, say) asks the file system, which may have changed since.
  bool in_query = runtime().local_state().query_in_progress();
  incr::Revision revision = runtime().current_revision();
  if (in_query)
    if (std::optional<Error> missing = paths_->find_missing(path, revision))
      return std::unexpected(std::move(*missing));
  // The lambda gathers every way to fail, from resolving the path to the missing file, into one
  // result, so a single place below can remember the failure.
  Result<SourceFileId> found = [&]() -> Result<SourceFileId> {
    Result<std::string> host = platform::resolve_host_path(path);
    if (!host)
      return std::unexpected(host.error());
    Result<std::string> absolute = absolute_path(*host);
    if (!absolute)
      return std::unexpected(absolute.error());
    std::error_code ec;
    // A plainly absent file leaves the error code clear, so the message is supplied here; a code
    // is set when the file could not be examined, for instance for lack of permission.
    if (!std::filesystem::exists(*absolute, ec))
      return fail("{}: {}", *absolute,
                  ec ? ec.message() : std::string("No such file or directory"));
    return intern_normalised(std::move(*absolute));
  }();
  // Only failures are kept, under the path as the caller wrote it. A success is not added to the
  // path map, which this file fills through `register_file_path` alone.
  if (!found && in_query)
    paths_->insert_missing(path, revision, found.error());
  return found;
}

// Unlike `source_file_for_path`, this does not require the file to exist, so a document not yet on
// disk still gets an id. When the path cannot be resolved to a host path, its text with forward
// slashes is used instead of failing.
Result<SourceFileId> Database::source_file_for_document(std::string_view path) {
  if (auto known = paths_->find(path))
    return *known;
  Result<std::string> host = platform::resolve_host_path(path);
  Result<std::string> absolute = absolute_path(host ? *host : platform::to_forward_slashes(path));
  if (!absolute)
    return std::unexpected(absolute.error());
  return intern_normalised(std::move(*absolute));
}

// The text is the key exactly as given: a later lookup with other letter case or other separators
// does not find it here and takes the slower way.
void Database::register_file_path(std::string_view path, SourceFileId file) {
  paths_->insert(path, file);
}
// Clears the registered files and the remembered failures for every handle that shares the map,
// snapshots included. Ids already given out are not touched.
void Database::clear_file_paths() { paths_->clear(); }

} // namespace kestrine::db
