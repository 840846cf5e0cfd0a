// Database handles: the root database, its snapshots and exclusive writes.
//
// A `Database` is one handle of a database. The root handle is made with a new storage;
// each thread that asks queries takes a snapshot, an RAII value with its own runtime and
// query stack that shares the storage:
//
//   ToyDb db;                                  // root handle, revision R1
//   std::jthread worker([&, snap = db.snapshot()]() mutable { use(snap); });
//   auto w = db.cancel_others_and_get_mut();   // raises the cancellation flag, waits
//                                              // until every snapshot is dropped, starts R2
//   db.storage().texts.set(w, id, "new");
//
// Reads run on any number of handles within one revision; a write never overlaps a read.
// Only the root handle writes, and never while it runs a query. A writer that waits longer
// than the warning interval logs a warning (target kestrine_incr::runtime) and goes on
// waiting.
//
// The engine's dispatch entry points (`maybe_changed_after`, `mark_validated_output`,
// `drop_stale_output`, `cycle_recovery`) find the ingredient by its index.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "kestrine/incr/ingredient.h"
#include "kestrine/incr/runtime.h"

namespace kestrine::incr {

struct SnapshotTag {};
inline constexpr SnapshotTag kSnapshot{};

/// Proof of exclusive access to a database, returned by `cancel_others_and_get_mut`.
/// Every write of an ingredient asks for it. Valid until the handle's next read.
class WriteAccess {
public:
  Runtime &runtime() const { return runtime_; }
  WriteAccess(const WriteAccess &) = delete;
  WriteAccess &operator=(const WriteAccess &) = delete;

private:
  friend class Database;
  explicit WriteAccess(Runtime &runtime) : runtime_(runtime) {}
  Runtime &runtime_;
};

/// A writer logs a warning each time it has waited this long for snapshots to drop.
inline constexpr std::chrono::milliseconds kWriterWaitWarning{2000};

class Database {
public:
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;
  /// Releases this handle; a writer waiting for it wakes.
  virtual ~Database();

  Runtime &runtime() { return runtime_; }
  DatabaseStorage &storage() { return *storage_; }
  /// True for snapshots; the root handle has runtime id 0.
  bool is_snapshot() const { return runtime_.id().counter != 0; }

  /// Unwinds with Cancelled::WriterWaiting when a writer waits. For long-running code
  /// between steps.
  void unwind_if_cancelled() { runtime_.unwind_if_cancelled(); }
  /// Asks the work on this handle to stop: its running query and every later one unwind
  /// with Cancelled::Requested at their next poll, for the rest of the handle's life;
  /// other handles go on (a query that waits for this one's claim gets HolderUnwound).
  /// One atomic store; any thread may call it while this handle lives.
  void request_cancellation() { runtime_.request_cancellation(); }

  /// The only way to change the database: raises the cancellation flag, waits until this
  /// is the only live handle, starts the next revision and frees what the previous one
  /// kept alive. Stops the program on a snapshot and while a query runs on this handle.
  WriteAccess cancel_others_and_get_mut();

  /// Whether the value behind `target` may have changed after `r` (dispatched by kind).
  bool maybe_changed_after(DependencyIndex target, Revision r);
  /// Tells the ingredient of `output` that `executor` was validated.
  void mark_validated_output(DatabaseKeyIndex executor, DependencyIndex output);
  /// Tells the ingredient of `output` that `executor` no longer produced it.
  void drop_stale_output(DatabaseKeyIndex executor, DependencyIndex output);
  CycleRecovery cycle_recovery(IngredientIndex ingredient);

  /// Number of live handles of this database (root and snapshots).
  size_t live_handles() const;
  /// How long a writer waits before each warning (default kWriterWaitWarning).
  void set_writer_wait_warning(std::chrono::milliseconds interval);

protected:
  /// A root handle over a new storage.
  explicit Database(std::shared_ptr<DatabaseStorage> storage);
  /// A snapshot of `parent`; stops the program when `parent` runs a query.
  Database(Database &parent, SnapshotTag);

private:
  struct Handles {
    mutable std::mutex mutex;
    std::condition_variable released;
    size_t live = 0;
    std::chrono::milliseconds warn_after = kWriterWaitWarning;
  };
  std::shared_ptr<Handles> handles_;
  std::shared_ptr<DatabaseStorage> storage_;
  Runtime runtime_;
};

/// A handle whose storage has the type `S`; `D` is the final handle type.
///
///   class ToyDb : public incr::DatabaseOf<ToyDb, ToyStorage> { using DatabaseOf::DatabaseOf; };
///   ToyDb db;  ToyDb snap = db.snapshot();
template <class D, class S> class DatabaseOf : public Database {
public:
  DatabaseOf() : Database(std::make_shared<S>()) {}
  DatabaseOf(DatabaseOf &parent, SnapshotTag tag) : Database(parent, tag) {}

  S &storage() { return static_cast<S &>(Database::storage()); }
  /// A new handle for another thread; call it on the thread that owns this handle, while
  /// it runs no query.
  D snapshot() { return D(static_cast<D &>(*this), kSnapshot); }
};

} // namespace kestrine::incr
