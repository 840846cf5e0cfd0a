// Which blocked runtime waits for which key held by which other runtime.
//
// One `DependencyGraph` per database, guarded by the dependency-graph lock of its shared
// state. A runtime that must wait for another records a `WaitEdge` (lending its whole query
// stack to the graph), sleeps on its own condition variable, and is woken with a
// `WaitOutcome` when the holder releases the key. A wait that would close a circle is
// detected before it is recorded (`depends_on`), under the same holding of the lock.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "kestrine/incr/id.h"
#include "kestrine/incr/local_state.h"
#include "kestrine/incr/unwind.h"

namespace kestrine::incr {

/// How a wait ended.
enum class WaitOutcomeKind : uint8_t {
  /// The claim was released normally.
  Done = 0,
  /// The claim was released while its holder was unwinding.
  Unwound = 1,
  /// The waiter takes part in a cycle from which one of its queries recovers.
  Cycle = 2,
};

struct WaitOutcome {
  WaitOutcomeKind kind = WaitOutcomeKind::Done;
  std::optional<incr::Cycle> cycle;
};

class DependencyGraph {
public:
  /// Whether `from` waits, directly or through others, for `to`; a runtime depends on itself.
  bool depends_on(RuntimeId from, RuntimeId to) const;

  /// Records that `from` waits for `key`, held by `to`, lending `stack`.
  /// Returns the condition variable the waiter sleeps on.
  std::shared_ptr<std::condition_variable> record_wait(RuntimeId from, DatabaseKeyIndex key,
                                                       RuntimeId to, LocalState::Stack stack);
  /// Waits, releasing `lock` while asleep, until a result for `id` is stored; returns it.
  std::pair<LocalState::Stack, WaitOutcome>
  wait_for_result(RuntimeId id, std::unique_lock<std::mutex> &lock,
                  const std::shared_ptr<std::condition_variable> &cv);

  /// Wakes every runtime waiting for `key`, in the order they began to wait.
  void wake_dependents(DatabaseKeyIndex key, const WaitOutcome &outcome);

  /// Visits the records of a cycle: for each runtime on the circle, its stack from the
  /// record that waits (or is waited for) up to its top. `from_stack` is the detecting
  /// runtime's own stack. The visitor gets each record and may change it.
  void walk_cycle(RuntimeId from, LocalState::Stack &from_stack, DatabaseKeyIndex key, RuntimeId to,
                  const std::function<void(std::span<ActiveQuery>)> &visit_run);

  /// Wakes the runtimes of the circle that recover, with the cycle; returns (this runtime
  /// recovers, others recover).
  std::pair<bool, bool> release_recovering_runtimes(RuntimeId from, LocalState::Stack &from_stack,
                                                    DatabaseKeyIndex key, RuntimeId to);

  /// Number of blocked runtimes (for tests).
  size_t blocked_count() const { return waits_.size(); }

private:
  struct WaitEdge {
    LocalState::Stack stack;
    DatabaseKeyIndex blocked_on_key;
    RuntimeId blocked_on;
    std::shared_ptr<std::condition_variable> condition;
  };
  void wake_runtime(RuntimeId id, WaitOutcome outcome);

  absl::flat_hash_map<RuntimeId, WaitEdge> waits_;
  absl::flat_hash_map<DatabaseKeyIndex, absl::InlinedVector<RuntimeId, 4>> dependents_;
  absl::flat_hash_map<RuntimeId, std::pair<LocalState::Stack, WaitOutcome>> results_;
};

} // namespace kestrine::incr
