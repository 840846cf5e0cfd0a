// Claims: at most one runtime verifies or executes one key of a query at a time.
//
// Each derived query has a `SyncMap` from key `Id` to the runtime holding its claim. A
// runtime that finds the key free claims it and holds a `QueryClaim` while it verifies or
// executes; one that finds it held by another runtime blocks in the dependency graph until
// the holder releases it, and then starts over:
//
//   for (;;) {
//     if (fast path succeeds) return ...;
//     auto claim = sync.claim(db, key);   // none: we waited; look again
//     if (!claim) continue;
//     ... verify or execute ...
//   }                                     // ~QueryClaim wakes waiters (Done or Unwound)
//
// A wait that would close a cycle (also a key held by this runtime further down its own
// stack) is detected before it begins and unwinds with the `Cycle`.
#pragma once

#include <array>
#include <exception>
#include <mutex>
#include <optional>

#include <absl/container/flat_hash_map.h>

#include "kestrine/incr/id.h"

namespace kestrine::incr {

class Database;
class Runtime;
class SyncMap;

/// The proof of a claim; releasing it removes the entry and wakes any waiters, telling
/// them whether this thread was unwinding.
class QueryClaim {
public:
  QueryClaim(QueryClaim &&other) noexcept
      : map_(other.map_), runtime_(other.runtime_), key_(other.key_), uncaught_(other.uncaught_),
        failure_(std::move(other.failure_)) {
    other.map_ = nullptr;
  }
  QueryClaim &operator=(QueryClaim &&) = delete;
  ~QueryClaim();

  DatabaseKeyIndex key() const { return key_; }
  /// Notes the failure (not a cancellation or cycle) with which the holder is unwinding,
  /// so that it can be logged once when waiters see only HolderUnwound.
  void note_failure(std::exception_ptr failure) { failure_ = std::move(failure); }

private:
  friend class SyncMap;
  QueryClaim(SyncMap *map, Runtime *runtime, DatabaseKeyIndex key)
      : map_(map), runtime_(runtime), key_(key), uncaught_(std::uncaught_exceptions()) {}
  SyncMap *map_;
  Runtime *runtime_;
  DatabaseKeyIndex key_;
  int uncaught_;
  std::exception_ptr failure_;
};

class SyncMap {
public:
  SyncMap() = default;
  SyncMap(const SyncMap &) = delete;

  /// Claims `key` for `db`'s runtime; returns none after waiting for another holder.
  std::optional<QueryClaim> claim(Database &db, DatabaseKeyIndex key);

private:
  friend class QueryClaim;
  struct Entry {
    RuntimeId holder;
    bool anyone_waiting;
  };
  struct alignas(64) Shard {
    std::mutex mutex;
    absl::flat_hash_map<uint32_t, Entry> claims;
  };
  static constexpr size_t kShards = 16;
  Shard &shard_for(Id key) { return shards_[(key.as_u32() * 0x9E3779B1u) >> 28]; }
  /// Removes the claim; returns whether anyone waited.
  bool release(Id key);

  std::array<Shard, kShards> shards_;
};

} // namespace kestrine::incr
