// Tracked structs: records that a running query creates, identified by who created them.
//
// A tracked struct's identity is its `TrackedKey`: the creating query's key and the number
// that query handed out for this creation (0, 1, 2, ... in creation order within one
// execution, across all tracked types). When the query runs again and creates a struct
// under the same key, the struct keeps its id and gets a new record; when the creating
// query finishes, each new record is compared with the one it replaced, and keeps that
// one's changed-at revision when all fields (late ones included) are equal:
//
//   run 1 of parse(u): new_struct(Sym{"Foo", loc 10}) -> Id 1   (key: parse(u), #0)
//   run 2, equal fields:   new_struct(Sym{"Foo", loc 10}) -> Id 1, changed at R1 (readers stay)
//   run 3, a field differs: new_struct(Sym{"Foo", loc 12}) -> Id 1, changed at R3 (readers re-run)
//
// The creating query may change a record in place while it runs (`data_for_update`,
// `set_late`): only the record it ends with counts. Reading a struct's fields records a
// read of that struct with its stamp, except the creator's reads of its own records.
// While the creator runs again, other threads read the last finished record; when the run
// unwinds (a cancellation, the completion stop), its records stand as it left them, and
// count as changed until a later run finishes.
// A replaced record stays readable until the next revision begins and is freed then, so
// a reference obtained in a revision stays valid for the rest of it, and the records of
// a query that runs again and again do not pile up.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include "kestrine/incr/database.h"
#include "kestrine/incr/id.h"
#include "kestrine/incr/ingredient.h"
#include "kestrine/incr/seg_vec.h"
#include "support/fatal.h"

namespace kestrine::incr {

/// The identity of a tracked struct.
struct TrackedKey {
  DatabaseKeyIndex query_key;
  uint32_t disambiguator;
  friend bool operator==(const TrackedKey &, const TrackedKey &) = default;
  template <class H> friend H AbslHashValue(H h, const TrackedKey &k) {
    return H::combine(std::move(h), k.query_key, k.disambiguator);
  }
};

template <class T, class IdT, class Eq> class TrackedStructIngredient;

/// A field of a tracked record set after the record exists, by the query that created it.
/// Lock-free; compares by value, like the other fields.
template <class V> class LateField {
  static_assert(std::is_trivially_copyable_v<V> && sizeof(V) <= 8,
                "a late field holds a small plain value");

public:
  LateField() = default;
  LateField(const LateField &other) : value_(other.peek()) {}
  LateField &operator=(const LateField &other) {
    value_.store(other.peek(), std::memory_order_relaxed);
    return *this;
  }
  /// The value without recording a read (the table's `late` records one).
  V peek() const { return value_.load(std::memory_order_acquire); }
  friend bool operator==(const LateField &a, const LateField &b) { return a.peek() == b.peek(); }

private:
  template <class, class, class> friend class TrackedStructIngredient;
  void store(V v) { value_.store(v, std::memory_order_release); }
  std::atomic<V> value_{};
};

/// The table of one tracked type. `Eq` compares a re-created struct's final fields with
/// those of the record it replaced; `IdT` is `Id` or a `TypedId<Tag>`.
template <class T, class IdT = Id, class Eq = std::equal_to<T>>
class TrackedStructIngredient final : public Ingredient {
public:
  TrackedStructIngredient(DatabaseStorage &storage, std::string_view name)
      : Ingredient(storage, IngredientKind::Tracked, name) {}
  ~TrackedStructIngredient() override {
    uint32_t n = slots_.reserved();
    for (uint32_t i = 0; i < n; ++i) {
      Record *r = slots_.slot(i).load(std::memory_order_relaxed);
      if (r && r->state.load(std::memory_order_relaxed) != State::Final)
        delete r->predecessor.load(std::memory_order_relaxed);
      delete r;
    }
    reset_for_new_revision();
  }

  /// Creates the struct, or gives its predecessor's id (same creator, same creation
  /// number) a new record, and records it as an output of the running query. Stops with
  /// "assertion failed: self.query_in_progress()" outside any query.
  IdT new_struct(Database &db, T fields,
                 std::source_location where = std::source_location::current()) {
    Runtime &rt = db.runtime();
    auto [query_key, disambiguator] = rt.disambiguate_entity(index(), reset_revision_, 0);
    TrackedKey key{query_key, disambiguator};
    size_t h = absl::HashOf(query_key);
    Shard &shard = shards_[h >> (sizeof(size_t) * 8 - kShardBits)];
    auto *fresh = new Record(std::move(fields), key, rt.current_revision());
    Id id = Id::singleton();
    {
      std::lock_guard lock(shard.mutex);
      // Counted per shard, under its lock: one counter for all threads would be a cache
      // line that every creation on every thread writes.
      shard.created.store(shard.created.load(std::memory_order_relaxed) + 1,
                          std::memory_order_relaxed);
      std::vector<uint32_t> &made = shard.made_by[query_key];
      if (disambiguator >= made.size())
        made.resize(size_t{disambiguator} + 1, 0);
      uint32_t &made_id = made[disambiguator];
      if (made_id != 0) {
        id = Id::from_u32(made_id);
        std::atomic<Record *> &slot = slots_.slot(id.index());
        Record *old = slot.load(std::memory_order_acquire);
        if (old->state.load(std::memory_order_acquire) != State::Final) {
          // A run that never finished (it unwound): its readers may have seen what it left,
          // so the new record counts as changed; the last finished one is still owned here.
          fresh->predecessor.store(old->predecessor.load(std::memory_order_acquire),
                                   std::memory_order_relaxed);
          fresh->after_unfinished = true;
          retire(old);
        } else {
          fresh->predecessor.store(old,
                                   std::memory_order_relaxed); // owned by `fresh` until it is final
        }
        slot.store(fresh, std::memory_order_release);
      } else {
        uint32_t index = slots_.reserve();
        id = Id::from_index(index, where);
        slots_.slot(index).store(fresh, std::memory_order_release);
        made_id = id.as_u32();
      }
    }
    rt.local_state().add_output(DatabaseKeyIndex{this->index(), id});
    return detail::wrap_id<IdT>(id);
  }

  /// The fields of `id`; records a read of the struct with its stamp (none for its
  /// creator). While the creator runs again, other queries than the creator's own see the
  /// struct's last finished record. Lock-free.
  const T &data(Database &db, IdT id) {
    return visible(db.runtime(), detail::unwrap_id(id)).fields;
  }
  /// The late field `field` of `id`; records a read like `data`.
  template <class V> V late(Database &db, IdT id, LateField<V> T::*field) {
    return (visible(db.runtime(), detail::unwrap_id(id)).fields.*field).peek();
  }
  /// Sets a late field of `id`, which the running query must have created in this run.
  template <class V> void set_late(Database &db, IdT id, LateField<V> T::*field, V value) {
    LocalState &local = db.runtime().local_state();
    DatabaseKeyIndex key{index(), detail::unwrap_id(id)};
    KESTRINE_ASSERT(local.is_output_of_active_query(key),
                    "a late field can only be set by the query that created the struct");
    Record &r = record(detail::unwrap_id(id));
    const_cast<LateField<V> &>(r.fields.*field).store(value);
  }

  /// The struct as a key of queries and a target of output edges.
  DatabaseKeyIndex key_index(IdT id) const { return {index(), detail::unwrap_id(id)}; }
  /// The identity of `id`.
  const TrackedKey &tracked_key(IdT id) const { return record(detail::unwrap_id(id)).key; }
  /// The revision in which the fields of `id` last changed (the current one while its
  /// creator builds it).
  Revision changed_at(IdT id) const { return record(detail::unwrap_id(id)).changed_at.load(); }
  /// Number of ids handed out.
  uint32_t size() const { return slots_.reserved(); }
  /// Number of records allocated: one per id, the last finished ones that structs being
  /// built hold, and the replaced ones that wait for the next revision.
  size_t live_records() const {
    size_t created = 0;
    for (const Shard &shard : shards_)
      created += shard.created.load(std::memory_order_relaxed);
    return created - freed_.load(std::memory_order_relaxed);
  }

  /// The whole table never changes; one struct changes when its creator ends with other
  /// fields than before (or stops creating it). A struct that its creator is building on
  /// this thread counts as changed; one built elsewhere answers by its last finished record.
  bool maybe_changed_after(Database &db, std::optional<Id> key, Revision r) override {
    if (!key)
      return reset_revision_ > r;
    const Record &rec = record(*key);
    if (rec.state.load(std::memory_order_acquire) != State::Building)
      return rec.changed_at.load() > r;
    const Record *before = rec.predecessor.load(std::memory_order_acquire);
    if (!before || db.runtime().local_state().is_active(rec.key.query_key))
      return true;
    return before->changed_at.load() > r;
  }
  /// Tracked outputs need no validation.
  void mark_validated_output(Database &, DatabaseKeyIndex, std::optional<Id>) override {}
  /// The creator ran again without creating the struct: its readers must learn of it.
  void drop_stale_output(Database &db, DatabaseKeyIndex, std::optional<Id> output) override {
    if (output)
      record(*output).changed_at.store(db.runtime().current_revision());
  }
  /// The creator finished with durability `durability`: the record is final. It keeps the
  /// changed-at revision of the record it replaced when their fields are equal, the
  /// durability did not drop and no unwound run came between.
  void complete_output(Database &db, std::optional<Id> output, Durability durability) override {
    if (!output)
      return;
    Record &r = record(*output);
    if (r.state.load(std::memory_order_relaxed) != State::Building)
      return;
    Record *before = r.predecessor.exchange(nullptr, std::memory_order_acq_rel);
    bool same =
        before &&
        durability >= static_cast<Durability>(before->durability.load(std::memory_order_relaxed)) &&
        Eq{}(before->fields, r.fields);
    same = same && !r.after_unfinished;
    r.changed_at.store(same ? before->changed_at.load() : db.runtime().current_revision());
    r.durability.store(static_cast<uint8_t>(durability), std::memory_order_relaxed);
    r.state.store(State::Final, std::memory_order_release);
    if (before)
      retire(before); // readers of this revision may still hold it
  }
  /// The creator unwound before it finished: what it made so far is what the struct's
  /// readers see from now on, changed in this revision; the next run of the creator
  /// compares with the last finished record.
  void abandon_output(Database &db, std::optional<Id> output) override {
    if (!output)
      return;
    Record &r = record(*output);
    if (r.state.load(std::memory_order_relaxed) != State::Building)
      return;
    r.changed_at.store(db.runtime().current_revision());
    r.durability.store(static_cast<uint8_t>(Durability::LOW), std::memory_order_relaxed);
    r.state.store(State::Abandoned, std::memory_order_release);
  }
  /// Frees the records replaced in the ending revision. Exclusive access.
  void reset_for_new_revision() override {
    Record *r = retired_.exchange(nullptr, std::memory_order_acq_rel);
    while (r) {
      Record *next = r->next_retired;
      delete r;
      freed_.fetch_add(1, std::memory_order_relaxed);
      r = next;
    }
  }

private:
  static constexpr int kShardBits = 8; // 256 shards: threads that create at once seldom share one
  /// Building: its creator's run has not ended. Final: it ended with this record.
  /// Abandoned: it unwound; the record stands as it was left.
  enum class State : uint8_t { Building, Final, Abandoned };
  struct Record {
    Record(T f, TrackedKey k, Revision now) : fields(std::move(f)), key(k), changed_at(now) {}
    T fields;
    TrackedKey key;
    AtomicRevision changed_at;          // when the fields last changed (final once built)
    std::atomic<uint8_t> durability{0}; // the creator's, once built
    std::atomic<State> state{State::Building};
    std::atomic<Record *> predecessor{
        nullptr};                   // the last finished record of this id, unless Final (owned)
    bool after_unfinished = false;  // it replaced a record of a run that unwound
    Record *next_retired = nullptr; // link of the retired list
  };
  /// The ids of the structs of the creators whose key hashes to this shard: for each
  /// creator, by creation number (a query's numbers are dense, shared by every tracked
  /// type, so a table's list has gaps), 0 for none.
  struct alignas(64) Shard {
    std::mutex mutex;
    absl::flat_hash_map<DatabaseKeyIndex, std::vector<uint32_t>> made_by;
    std::atomic<size_t> created{0}; // records allocated for this shard's creators
  };
  Record &record(Id id) const { return *slots_.find(id.index())->load(std::memory_order_acquire); }
  /// The record a read of `id` sees, after recording the read on the running query.
  const Record &visible(Runtime &rt, Id id) {
    const Record &r = record(id);
    const Record *seen = &r;
    if (r.state.load(std::memory_order_acquire) == State::Building) {
      LocalState &local = rt.local_state();
      if (local.is_top_query(r.key.query_key))
        return r; // the creator reads its own work: nothing to record
      const Record *before = r.predecessor.load(std::memory_order_acquire);
      if (!before || local.is_active(r.key.query_key)) {
        // A query called by the creator sees the work unfinished; so does everyone when
        // the struct has no finished record yet.
        rt.report_tracked_read(DatabaseKeyIndex{index(), id}, Durability::LOW,
                               rt.current_revision());
        return r;
      }
      seen = before;
    }
    rt.report_tracked_read(
        DatabaseKeyIndex{index(), id},
        static_cast<Durability>(seen->durability.load(std::memory_order_relaxed)),
        seen->changed_at.load());
    return *seen;
  }
  void retire(Record *r) {
    r->next_retired = retired_.load(std::memory_order_relaxed);
    while (!retired_.compare_exchange_weak(r->next_retired, r, std::memory_order_release,
                                           std::memory_order_relaxed)) {
    }
  }

  mutable SegVec<std::atomic<Record *>> slots_;
  std::array<Shard, size_t{1} << kShardBits> shards_;
  std::atomic<Record *> retired_{nullptr};
  std::atomic<size_t> freed_{0}; // records deleted before the table
  Revision reset_revision_ = Revision::start();
};

} // namespace kestrine::incr
