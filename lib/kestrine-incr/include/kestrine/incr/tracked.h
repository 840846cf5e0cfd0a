// Tracked structs: records that a running query creates, identified by who created them.
//
// A tracked struct's identity is its `TrackedKey`: the creating query's key and the number
// that query handed out for this creation (0, 1, 2, ... in creation order within one
// execution, across all tracked types). When the query runs again and creates a struct
// under the same key, the table finds its predecessor by that key:
//
//   run 1 of parse(u): new_struct(Sym{"Foo", loc 10}) -> Id 1   (key: parse(u), #0)
//   run 2, equal fields: new_struct(Sym{"Foo", loc 10}) -> Id 1   (same id: results backdate)
//   run 3, a field differs: new_struct(Sym{"Foo", loc 12}) -> Id 2 (new id: readers re-run)
//
// Reading a struct's fields records only a read of the whole table, which never changes:
// readers learn of new fields through new ids. A field that can only be known after the
// struct exists (a symbol's type) is a `LateField`: an atomic cell that the creating query
// sets while it runs, read with its own stamp so that readers of that field see its changes.
// Records are never freed or replaced while the table lives, so an id never dangles.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <type_traits>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include "kestrine/incr/database.h"
#include "kestrine/incr/id.h"
#include "kestrine/incr/ingredient.h"
#include "kestrine/incr/seg_vec.h"
#include "kestrine/utils/fatal.h"

namespace kestrine::incr {

/// The identity of a tracked struct.
struct TrackedKey {
  DatabaseKeyIndex query_key;
  uint32_t disambiguator;
  friend bool operator==(const TrackedKey&, const TrackedKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const TrackedKey& k) {
    return H::combine(std::move(h), k.query_key, k.disambiguator);
  }
};

template <class T, class IdT, class Eq>
class TrackedStructIngredient;

/// A field of a tracked record set after the record exists, by the query that created it.
/// Lock-free; it takes no part in comparing records on re-creation (it compares equal).
template <class V>
class LateField {
  static_assert(std::is_trivially_copyable_v<V> && sizeof(V) <= 8, "a late field holds a small plain value");

public:
  LateField() = default;
  LateField(const LateField& other) : value_(other.peek()) {}
  LateField& operator=(const LateField& other) {
    value_.store(other.peek(), std::memory_order_relaxed);
    return *this;
  }
  /// The value without recording a read (the table's `late` records one).
  V peek() const { return value_.load(std::memory_order_acquire); }
  friend bool operator==(const LateField&, const LateField&) { return true; }

private:
  template <class, class, class>
  friend class TrackedStructIngredient;
  void store(V v) { value_.store(v, std::memory_order_release); }
  std::atomic<V> value_{};
};

/// The table of one tracked type. `Eq` compares the fields of a re-created struct with its
/// predecessor's; `IdT` is `Id` or a `TypedId<Tag>`.
template <class T, class IdT = Id, class Eq = std::equal_to<T>>
class TrackedStructIngredient final : public Ingredient {
public:
  TrackedStructIngredient(DatabaseStorage& storage, std::string_view name)
      : Ingredient(storage, IngredientKind::Tracked, name) {}
  ~TrackedStructIngredient() override {
    uint32_t n = slots_.reserved();
    for (uint32_t i = 0; i < n; ++i)
      delete slots_.slot(i).load(std::memory_order_relaxed);
  }

  /// Creates the struct (or finds its predecessor with equal fields) and records it as an
  /// output of the running query. Stops with "assertion failed: self.query_in_progress()"
  /// outside any query.
  IdT new_struct(Database& db, T fields, std::source_location where = std::source_location::current()) {
    Runtime& rt = db.runtime();
    auto [query_key, disambiguator] = rt.disambiguate_entity(index(), reset_revision_, 0);
    TrackedKey key{query_key, disambiguator};
    size_t h = absl::HashOf(key);
    Shard& shard = shards_[h >> (sizeof(size_t) * 8 - kShardBits)];
    Id id = Id::singleton();
    {
      std::lock_guard lock(shard.mutex);
      report_table_read(rt);
      auto it = shard.ids.find(key);
      if (it != shard.ids.end() && Eq{}(record(it->second).fields, fields)) {
        id = it->second; // equal fields: the predecessor stands, the given fields are dropped
      } else {
        uint32_t index = slots_.reserve();
        id = Id::from_index(index, where);
        slots_.slot(index).store(new Record{std::move(fields), key, AtomicRevision(rt.current_revision()),
                                            std::atomic<uint8_t>{0}},
                                 std::memory_order_release);
        shard.ids.insert_or_assign(key, id);
      }
    }
    rt.local_state().add_output(DatabaseKeyIndex{this->index(), id});
    return detail::wrap_id<IdT>(id);
  }

  /// The fields of `id`; records a read of the whole table. Lock-free.
  const T& data(Database& db, IdT id) {
    report_table_read(db.runtime());
    return record(detail::unwrap_id(id)).fields;
  }
  /// The late field `field` of `id`; records a read of this struct with the field's stamp.
  template <class V>
  V late(Database& db, IdT id, LateField<V> T::*field) {
    const Record& r = record(detail::unwrap_id(id));
    db.runtime().report_tracked_read(DatabaseKeyIndex{index(), detail::unwrap_id(id)},
                                     static_cast<Durability>(r.late_durability.load(std::memory_order_acquire)),
                                     r.late_changed_at.load());
    return (r.fields.*field).peek();
  }
  /// Sets a late field of `id`, which the running query must have created in this run. A
  /// different value restamps the struct's late fields with the current revision.
  template <class V>
  void set_late(Database& db, IdT id, LateField<V> T::*field, V value) {
    LocalState& local = db.runtime().local_state();
    DatabaseKeyIndex key{index(), detail::unwrap_id(id)};
    KESTRINE_ASSERT(local.is_output_of_active_query(key),
                    "a late field can only be set by the query that created the struct");
    Record& r = record(detail::unwrap_id(id));
    LateField<V>& cell = const_cast<LateField<V>&>(r.fields.*field);
    if (cell.peek() == value)
      return;
    cell.store(value);
    r.late_durability.store(static_cast<uint8_t>(local.active_query()->durability), std::memory_order_release);
    r.late_changed_at.store(db.runtime().current_revision());
  }

  /// The struct as a key of queries and a target of output edges.
  DatabaseKeyIndex key_index(IdT id) const { return {index(), detail::unwrap_id(id)}; }
  /// The identity of `id`.
  const TrackedKey& tracked_key(IdT id) const { return record(detail::unwrap_id(id)).key; }
  uint32_t size() const { return slots_.reserved(); }

  /// The table never changes; one struct changes when a late field of it changes.
  bool maybe_changed_after(Database&, std::optional<Id> key, Revision r) override {
    if (!key)
      return reset_revision_ > r;
    return record(*key).late_changed_at.load() > r;
  }
  /// Tracked outputs need no validation.
  void mark_validated_output(Database&, DatabaseKeyIndex, std::optional<Id>) override {}

private:
  static constexpr int kShardBits = 4;
  struct Record {
    T fields;
    TrackedKey key;
    AtomicRevision late_changed_at;
    std::atomic<uint8_t> late_durability;
  };
  struct alignas(64) Shard {
    std::mutex mutex;
    absl::flat_hash_map<TrackedKey, Id> ids;
  };
  Record& record(Id id) const { return *slots_.find(id.index())->load(std::memory_order_acquire); }
  void report_table_read(Runtime& rt) {
    rt.report_tracked_read(DependencyIndex::for_table(index()), Durability::HIGH, reset_revision_);
  }

  mutable SegVec<std::atomic<Record*>> slots_;
  std::array<Shard, size_t{1} << kShardBits> shards_;
  Revision reset_revision_ = Revision::start();
};

} // namespace kestrine::incr
