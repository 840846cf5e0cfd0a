// The runtime of one database handle and the state that all runtimes of a database share.
//
// Every handle (the root database and each snapshot) has a `Runtime`: its `RuntimeId`, its
// query stack (`LocalState`) and a reference to the `SharedState` holding the clock (one
// last-changed revision per durability), the cancellation flag and the dependency graph.
//
//   rt.current_revision()              // R1 in a fresh database
//   rt.last_changed_revision(HIGH)     // R1 until a HIGH value is replaced
//   rt.unwind_if_cancelled()           // one relaxed load; unwinds with Cancelled when set
//
// A runtime is used only by the thread that owns its handle; only `SharedState` is shared.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "kestrine/incr/dependency_graph.h"
#include "kestrine/incr/id.h"
#include "kestrine/incr/local_state.h"
#include "kestrine/incr/revision.h"

namespace kestrine::incr {

class Database;

/// Shared by every runtime of one database.
struct SharedState {
  /// Cell 0: the current revision; cell d (1, 2): the last revision in which a value of
  /// durability d or higher changed.
  std::array<AtomicRevision, kDurabilityCount> revisions{AtomicRevision(Revision::start()),
                                                         AtomicRevision(Revision::start()),
                                                         AtomicRevision(Revision::start())};
  std::atomic<uint64_t> next_runtime_id{1};
  std::mutex graph_mutex;
  DependencyGraph graph; // guarded by graph_mutex
  std::atomic<bool> cancellation_flag{false};
};

/// Counters of one runtime's slow paths, for tests and benchmarks.
struct RuntimeStats {
  uint64_t executions = 0;         // query bodies run
  uint64_t deep_verifications = 0; // memos verified edge by edge
  uint64_t blocked_waits = 0;      // waits for another runtime's claim
  uint64_t claims = 0;             // keys claimed to verify or run them (reads off the fast path)
};

class Runtime {
public:
  /// A root runtime: new shared state, id 0.
  Runtime();
  /// A snapshot's runtime: shares `parent`'s state, takes the next id. Stops the program
  /// when `parent` is running a query.
  static Runtime snapshot_of(Runtime &parent);
  Runtime(Runtime &&) = default;
  Runtime(const Runtime &) = delete;

  RuntimeId id() const { return id_; }
  Revision current_revision() const {
    return shared_->revisions[0].load(std::memory_order_acquire);
  }
  /// The last revision in which a value of durability `d` or higher changed.
  Revision last_changed_revision(Durability d) const {
    return shared_->revisions[static_cast<size_t>(d)].load(std::memory_order_acquire);
  }

  /// Records a read on the running query (nothing outside queries).
  void report_tracked_read(DependencyIndex input, Durability durability, Revision changed_at) {
    local_.report_query_read_and_unwind_if_cycle_resulted(input, durability, changed_at);
  }
  /// After a stored value of durability `d` was replaced (exclusive access): cells 1..d
  /// become the current revision.
  void report_tracked_write(Durability d);
  /// The running query read something the engine cannot track.
  void report_untracked_read() { local_.report_untracked_read(current_revision()); }
  /// The identity under which the running query creates a tracked struct; records a read
  /// of the table first.
  std::pair<DatabaseKeyIndex, uint32_t>
  disambiguate_entity(IngredientIndex table, Revision reset_revision, uint64_t data_hash);

  bool cancellation_pending() const {
    return shared_->cancellation_flag.load(std::memory_order_relaxed) ||
           requested_->load(std::memory_order_relaxed);
  }
  /// Unwinds with Cancelled::WriterWaiting when a writer waits, with Cancelled::Requested
  /// when this handle was asked to stop; two loads otherwise.
  void unwind_if_cancelled() {
    if (cancellation_pending()) [[unlikely]]
      unwind_cancelled();
  }
  /// Marks the running query untracked and unwinds with Cancelled (WriterWaiting, or
  /// Requested when only this handle was asked to stop).
  [[noreturn]] void unwind_cancelled();
  /// Asks the queries of this runtime to stop at their next poll, for the rest of its
  /// life. One atomic store; any thread may call it while the runtime lives.
  void request_cancellation() { requested_->store(true, std::memory_order_relaxed); }

  /// Number of runtimes of this database blocked on another's claim (takes the graph lock).
  size_t blocked_runtimes() const {
    std::lock_guard lock(shared_->graph_mutex);
    return shared_->graph.blocked_count();
  }

  LocalState &local_state() { return local_; }
  SharedState &shared() { return *shared_; }
  RuntimeStats &stats() { return stats_; }

  /// Blocks until `other` releases `key`, which it holds; `shard` is the locked shard of
  /// the key's claim map, unlocked once the wait is recorded. Returns when the holder
  /// finished normally; unwinds with Cancelled::HolderUnwound when it unwound, and with
  /// the Cycle when waiting would close a cycle.
  void wait_for_holder(Database &db, DatabaseKeyIndex key, RuntimeId other,
                       std::unique_lock<std::mutex> &shard);
  /// Wakes the runtimes waiting for `key` with `outcome`.
  void wake_waiters(DatabaseKeyIndex key, WaitOutcomeKind outcome);

private:
  friend class Database;
  Runtime(std::shared_ptr<SharedState> shared, RuntimeId id)
      : shared_(std::move(shared)), id_(id) {}
  void set_cancellation_flag() {
    shared_->cancellation_flag.store(true, std::memory_order_relaxed);
  }
  /// Starts the next revision and clears the cancellation flag (exclusive access).
  Revision new_revision();
  /// Handles a wait that would close a cycle, with the graph locked.
  void resolve_cycle(Database &db, DependencyGraph &graph, DatabaseKeyIndex key, RuntimeId other);

  std::shared_ptr<SharedState> shared_;
  RuntimeId id_;
  LocalState local_;
  RuntimeStats stats_;
  // Set by `request_cancellation` (from any thread); boxed so that the runtime stays movable.
  std::unique_ptr<std::atomic<bool>> requested_ = std::make_unique<std::atomic<bool>>(false);
};

} // namespace kestrine::incr
