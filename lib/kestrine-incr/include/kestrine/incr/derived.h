// A derived (memoized) query: one traits type drives `DerivedIngredient<Q>`.
//
// The traits type names the query's database handle, key and value types and its body:
//
//   struct LineCount {
//     using Db = ToyDb;                      // the handle type bodies receive
//     using Key = TextId;                    // Id, TypedId<Tag>, NoKey, or any hashable
//     using Value = size_t;
//     static constexpr std::string_view kName = "line_count";
//     static size_t execute(ToyDb& db, TextId key);          // the body
//     // optional:
//     static bool equal(const size_t& a, const size_t& b);   // backdating equality (default ==)
//     static Id key_to_id(const Key&); static Key id_to_key(Id);  // custom dense key ids
//     static constexpr CycleRecovery kCycleRecovery = CycleRecovery::Fallback;
//     static size_t recover(ToyDb&, const Cycle&, TextId);   // value standing in for a cycle
//     static DatabaseKeyIndex specify_entity(ToyDb&, TextId); // enables `specify`
//   };
//   struct ToyStorage : incr::DatabaseStorage { incr::DerivedIngredient<LineCount> lines{*this}; };
//   size_t n = db.storage().lines.fetch(db, text);
//
// Keys become dense `Id`s at the entry (interning keys that are not ids), and each key's
// memo cell is an atomic pointer in a lock-free segmented vector indexed by the id. A valid
// memo is returned without a lock, a claim, a push or an allocation. Replaced memos are
// retired until the next revision (which starts only with exclusive access), so value
// references stay valid for the rest of the revision; set and evict, which run with
// exclusive access, free the replaced memo at once.
//
// The hot path (`fetch`) is inline here; the slow paths are in "derived_impl.h", which one
// `.cpp` per database includes to instantiate the queries (`template class ...`), while
// other translation units see `extern template class DerivedIngredient<Q>;`.
#pragma once

#include <atomic>
#include <concepts>
#include <optional>
#include <type_traits>

#include "kestrine/incr/database.h"
#include "kestrine/incr/id.h"
#include "kestrine/incr/ingredient.h"
#include "kestrine/incr/interner.h"
#include "kestrine/incr/memo.h"
#include "kestrine/incr/origin.h"
#include "kestrine/incr/seg_vec.h"
#include "kestrine/incr/sync.h"

namespace kestrine::incr {

namespace detail {

template <class T> struct IsTypedId : std::false_type {};
template <class Tag> struct IsTypedId<TypedId<Tag>> : std::true_type {};

template <class Q>
concept HasCustomKeyIds = requires(const typename Q::Key &k, Id id) {
  { Q::key_to_id(k) } -> std::same_as<Id>;
  { Q::id_to_key(id) } -> std::same_as<typename Q::Key>;
};

template <class Q>
concept HasEqual = requires(const typename Q::Value &a) {
  { Q::equal(a, a) } -> std::convertible_to<bool>;
};

template <class Q>
concept CanSpecify = requires(typename Q::Db &db, const typename Q::Key &k) {
  { Q::specify_entity(db, k) } -> std::same_as<DatabaseKeyIndex>;
};

template <class Q> constexpr CycleRecovery cycle_recovery_of() {
  if constexpr (requires { Q::kCycleRecovery; })
    return Q::kCycleRecovery;
  else
    return CycleRecovery::Panic;
}

template <class Q>
constexpr bool kKeyIsDirect =
    HasCustomKeyIds<Q> || std::is_same_v<typename Q::Key, Id> ||
    std::is_same_v<typename Q::Key, NoKey> || IsTypedId<typename Q::Key>::value;

/// Holds an intern table for keys that are not ids; empty otherwise.
template <class Q, bool Direct = kKeyIsDirect<Q>> struct KeyIds {
  Id to_id(const typename Q::Key &key) {
    using K = typename Q::Key;
    if constexpr (HasCustomKeyIds<Q>)
      return Q::key_to_id(key);
    else if constexpr (std::is_same_v<K, Id>)
      return key;
    else if constexpr (std::is_same_v<K, NoKey>)
      return Id::singleton();
    else
      return key.as_id();
  }
  typename Q::Key from_id(Id id) const {
    using K = typename Q::Key;
    if constexpr (HasCustomKeyIds<Q>)
      return Q::id_to_key(id);
    else if constexpr (std::is_same_v<K, Id>)
      return id;
    else if constexpr (std::is_same_v<K, NoKey>) {
      Id::assert_singleton(id);
      return NoKey{};
    } else
      return K::from_id(id);
  }
};
template <class Q> struct KeyIds<Q, false> {
  Id to_id(const typename Q::Key &key) { return table.intern(key); }
  const typename Q::Key &from_id(Id id) const { return table.data(id); }
  InternTable<typename Q::Key> table;
};

} // namespace detail

template <class Q> class DerivedIngredient final : public Ingredient {
public:
  using Db = typename Q::Db;
  using Key = typename Q::Key;
  using Value = typename Q::Value;
  using MemoT = Memo<Value>;

  explicit DerivedIngredient(DatabaseStorage &storage)
      : Ingredient(storage, IngredientKind::Query, Q::kName) {}
  ~DerivedIngredient() override;

  /// The value of the query for `key`, valid until the next revision begins. Verifies,
  /// waits for another thread or runs the body as needed; records the read on the caller.
  /// Unwinds with Cancelled or Cycle; a failure of the body passes through.
  const Value &fetch(Db &db, const Key &key) { return *fetch_stamp(db, key).value; }

  /// Like `fetch`, with the value's durability and changed-at revision.
  ValueStamp<Value> fetch_stamp(Db &db, const Key &key) {
    Runtime &rt = db.runtime();
    rt.unwind_if_cancelled();
    DatabaseKeyIndex dki{index(), keys_.to_id(key)};
    ValueStamp<Value> stamp;
    if (!try_valid_memo(db, rt, dki, stamp)) [[unlikely]]
      stamp = fetch_cold(db, dki);
    rt.report_tracked_read(dki, stamp.durability, stamp.changed_at);
    return stamp;
  }

  /// Stores `value` for `key` from outside any query (origin BaseInput, stamped with the
  /// current revision); the replaced memo is freed at once.
  void set(const WriteAccess &w, const Key &key, Value value,
           Durability durability = Durability::LOW);
  /// Drops the value of a memo computed by the body (origin Derived), keeping its
  /// revisions and edges; other memos are left alone. The old value is freed at once.
  void evict(const WriteAccess &w, const Key &key);
  /// From inside the query that created the key's entity: stores `value` as the key's
  /// memo (origin Assigned) and records it as an output of the running query.
  void specify(Db &db, const Key &key, Value value) requires detail::CanSpecify<Q>;

  /// The address of `key`'s memo.
  DatabaseKeyIndex key_index(const Key &key) { return {index(), keys_.to_id(key)}; }
  /// The key's current memo, or null; for tests and diagnostics.
  const MemoT *peek_memo(const Key &key) { return load(keys_.to_id(key)); }
  /// Number of memos waiting for the next revision to be freed.
  size_t retired_count() const;

  bool maybe_changed_after(Database &db, std::optional<Id> key, Revision r) override;
  void mark_validated_output(Database &db, DatabaseKeyIndex executor,
                             std::optional<Id> output) override;
  CycleRecovery cycle_recovery() const override { return detail::cycle_recovery_of<Q>(); }
  void reset_for_new_revision() override;

private:
  MemoT *load(Id id) const {
    const std::atomic<MemoT *> *cell = memos_.find(id.index());
    return cell ? cell->load(std::memory_order_acquire) : nullptr;
  }
  static ValueStamp<Value> stamp_of(const MemoT &m) {
    return {&*m.value, m.revisions.durability, m.revisions.changed_at};
  }
  /// The hot path: a memo with a value, verified now or protected by its durability.
  bool try_valid_memo(Db &db, Runtime &rt, DatabaseKeyIndex dki, ValueStamp<Value> &out) {
    const MemoT *m = load(dki.key_index);
    if (!m || !m->value)
      return false;
    if (m->verified_at.load() != rt.current_revision()) {
      // A value set from outside stands until it is set again, whatever changed.
      if (!check_durability(*m, rt) && m->revisions.origin.kind != OriginKind::BaseInput)
        return false;
      mark_as_verified(*m, db, dki);
    }
    out = stamp_of(*m);
    return true;
  }

  ValueStamp<Value> fetch_cold(Db &db, DatabaseKeyIndex dki);
  bool deep_verify(Db &db, const MemoT &memo, DatabaseKeyIndex dki);
  ValueStamp<Value> execute(Db &db, ActiveQueryGuard guard, const MemoT *old);
  void backdate(const MemoT &old, const Value &value, QueryRevisions &revisions);
  void report_stale_outputs(Db &db, DatabaseKeyIndex executor, const MemoT &old,
                            const QueryRevisions &revisions);
  MemoT *store_memo(Id id, MemoT *memo);
  void retire(MemoT *memo);
  /// Validates the query that assigned `memo` (verifying or re-running it).
  void validate_assigner(Db &db, const MemoT &memo);

  mutable SegVec<std::atomic<MemoT *>> memos_;
  std::atomic<MemoT *> retired_{nullptr};
  SyncMap sync_;
  detail::KeyIds<Q> keys_;
};

} // namespace kestrine::incr
