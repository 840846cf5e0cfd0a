// Interned values: every distinct value gets one small, stable `Id` for the life of the
// database.
//
//   InternedIngredient<CaseInsensitiveName> names{storage, "SymKey"};
//   Id a = names.intern(db, "Foo");    // Id { value: 1 }
//   Id b = names.intern(db, "FOO");    // the same id: equal by the type's equality
//   names.data(db, a)                  // "Foo", the first spelling interned
//
// `InternTable` is the table itself (no dependency tracking); `InternedIngredient` adds the
// read reports that make it a table of the database. Interning takes one shard's mutex for
// the whole lookup-or-insert, so equal values interned at once on two threads get one id;
// `data` takes no lock. Values are boxed once and never moved, copied or freed while the
// table lives.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <type_traits>

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include "kestrine/incr/database.h"
#include "kestrine/incr/id.h"
#include "kestrine/incr/ingredient.h"
#include "kestrine/incr/seg_vec.h"

namespace kestrine::incr {

template <class T, class Hash = absl::Hash<T>, class Eq = std::equal_to<T>> class InternTable {
public:
  InternTable() = default;
  InternTable(const InternTable &) = delete;
  ~InternTable() {
    uint32_t n = slots_.reserved();
    for (uint32_t i = 0; i < n; ++i)
      delete slots_.slot(i).load(std::memory_order_relaxed);
  }

  /// The id of `value`, interning it on first use (the value is moved into the box).
  Id intern(T &&value, std::source_location where = std::source_location::current()) {
    return intern_value(std::move(value), where);
  }
  /// The id of `value`; copies it only when it is interned for the first time.
  Id intern(const T &value, std::source_location where = std::source_location::current()) {
    return intern_value(value, where);
  }
  /// The id of the value equal to `key`, a `K` that `T` is built from and compares equal
  /// with; builds the value only when it is interned for the first time. `hash` must be
  /// `Hash{}(T(key))`, so a caller that has the key's hash at hand saves building a value
  /// to look it up.
  template <class K>
  Id intern_hashed(const K &key, size_t hash,
                   std::source_location where = std::source_location::current()) {
    return find_or_insert(key, hash, where);
  }

  /// The value `id` was issued for; `id` must come from this table. Lock-free.
  const T &data(Id id) const {
    return slots_.find(id.index())->load(std::memory_order_acquire)->value;
  }
  /// Number of values interned.
  uint32_t size() const { return slots_.reserved(); }

private:
  static constexpr int kShardBits = 8; // 256 shards: threads that intern at once seldom share one
  struct Box {
    T value;
    Id id;
    size_t hash;
  };
  template <class K> struct Probe {
    const K *key;
    size_t hash;
  };
  /// `Eq` on a boxed value and a key; the default equality compares a `K` as it is.
  template <class K> static bool equal(const T &value, const K &key) {
    if constexpr (std::is_same_v<Eq, std::equal_to<T>>)
      return value == key;
    else
      return Eq{}(value, key);
  }
  struct BoxHash {
    using is_transparent = void;
    size_t operator()(const Box *b) const { return b->hash; }
    template <class K> size_t operator()(const Probe<K> &p) const { return p.hash; }
  };
  struct BoxEq {
    using is_transparent = void;
    bool operator()(const Box *a, const Box *b) const { return a == b; }
    template <class K> bool operator()(const Box *a, const Probe<K> &p) const {
      return a->hash == p.hash && equal(a->value, *p.key);
    }
    template <class K> bool operator()(const Probe<K> &p, const Box *a) const {
      return (*this)(a, p);
    }
  };
  struct alignas(64) Shard {
    std::mutex mutex;
    absl::flat_hash_set<Box *, BoxHash, BoxEq> set;
  };

  /// Looks `value` up and boxes it (copied or moved, as `V` says) only when it is new.
  template <class V> Id intern_value(V &&value, std::source_location where) {
    size_t h = Hash{}(value);
    return find_or_insert(std::forward<V>(value), h, where);
  }
  /// Looks `key` (whose value hashes to `h`) up and builds its box from it only when it is
  /// new, moving from `key` when it is a `T` rvalue.
  template <class K> Id find_or_insert(K &&key, size_t h, std::source_location where) {
    using Key = std::remove_cvref_t<K>;
    Shard &shard = shards_[h >> (sizeof(size_t) * 8 - kShardBits)];
    std::lock_guard lock(shard.mutex);
    if (auto it = shard.set.find(Probe<Key>{&key, h}); it != shard.set.end())
      return (*it)->id;
    uint32_t index = slots_.reserve();
    Box *box = new Box{T(std::forward<K>(key)), Id::from_index(index, where), h};
    slots_.slot(index).store(box, std::memory_order_release);
    shard.set.insert(box);
    return box->id;
  }

  mutable SegVec<std::atomic<Box *>> slots_;
  std::array<Shard, size_t{1} << kShardBits> shards_;
};

/// An interned type as a table of the database. `IdT` is `Id` or a `TypedId<Tag>`.
template <class T, class IdT = Id, class Hash = absl::Hash<T>, class Eq = std::equal_to<T>>
class InternedIngredient final : public Ingredient {
public:
  InternedIngredient(DatabaseStorage &storage, std::string_view name)
      : Ingredient(storage, IngredientKind::Interned, name) {}

  /// The id of `value`, interning it on first use; records a read of the table.
  IdT intern(Database &db, T value, std::source_location where = std::source_location::current()) {
    report_read(db);
    return detail::wrap_id<IdT>(table_.intern(std::move(value), where));
  }
  /// The id of the value equal to `key`, whose value hashes to `hash` (see
  /// `InternTable::intern_hashed`); records a read of the table.
  template <class K>
  IdT intern_hashed(Database &db, const K &key, size_t hash,
                    std::source_location where = std::source_location::current()) {
    report_read(db);
    return detail::wrap_id<IdT>(table_.intern_hashed(key, hash, where));
  }
  /// The value of `id`; records a read of the table. Lock-free.
  const T &data(Database &db, IdT id) {
    report_read(db);
    return table_.data(detail::unwrap_id(id));
  }
  uint32_t size() const { return table_.size(); }

  /// Interned values never change.
  bool maybe_changed_after(Database &, std::optional<Id>, Revision r) override {
    return reset_revision_ > r;
  }

private:
  void report_read(Database &db) {
    db.runtime().report_tracked_read(DependencyIndex::for_table(index()), Durability::HIGH,
                                     reset_revision_);
  }

  InternTable<T, Hash, Eq> table_;
  Revision reset_revision_ = Revision::start();
};

} // namespace kestrine::incr
