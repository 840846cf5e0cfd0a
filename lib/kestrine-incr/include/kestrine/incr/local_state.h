// The stack of running queries of one runtime, and what each of them has read so far.
//
// While a runtime computes or verifies a query, an `ActiveQuery` for it sits on the
// runtime's `LocalState`; every read the query makes is recorded on the top record as an
// Input edge, every value it creates or assigns as an Output edge, and its durability
// and changed-at revision fold as reports come in:
//
//   push(q)                        -> stack [q]         durability HIGH, changed_at R1
//   report_tracked_read(a, LOW, R3) -> q: [(Input, a)]   durability LOW,  changed_at R3
//   report_tracked_read(a, HIGH, R2)-> unchanged edges (each edge once, first position kept)
//
// A `LocalState` belongs to the thread that owns its handle. While the runtime is blocked
// on another runtime its stack is lent to the dependency graph and is absent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "kestrine/incr/edge_set.h"
#include "kestrine/incr/id.h"
#include "kestrine/incr/origin.h"
#include "kestrine/incr/revision.h"
#include "kestrine/incr/unwind.h"
#include "support/log.h"

namespace kestrine::incr {

/// The record of one running query.
class ActiveQuery {
public:
  explicit ActiveQuery(DatabaseKeyIndex key, uint64_t run = 0);
  ActiveQuery(const ActiveQuery &other);
  ActiveQuery(ActiveQuery &&) noexcept;
  ActiveQuery &operator=(ActiveQuery &&) noexcept;
  ~ActiveQuery();

  DatabaseKeyIndex key() const { return key_; }
  /// The run this record stands for: unique on its runtime while the record keeps every
  /// edge it recorded, 0 once edges were removed or replaced (see `LocalState::active_run`).
  uint64_t run() const { return run_; }
  Revision changed_at() const { return changed_at_; }
  Durability durability() const { return durability_; }
  const std::optional<Cycle> &cycle() const { return cycle_; }
  std::optional<Cycle> &cycle() { return cycle_; }
  /// Everything recorded so far, in order of first report.
  const std::vector<Edge> &edges() const { return edges_; }

  /// Adds `edge` unless present; returns whether it was new. No allocation once the
  /// record has room (records keep their room across `reset`). A repeat of the latest new
  /// edge (a record read field by field) is answered without the set.
  bool add_edge(const Edge &edge) {
    if (!edges_.empty() && edges_.back() == edge)
      return false;
    if (!edge_index_.insert(edge))
      return false;
    edges_.push_back(edge);
    return true;
  }
  bool has_edge(const Edge &edge) const;
  /// Folds a read: durability := min, changed_at := max.
  void fold(Durability durability, Revision changed_at) {
    durability_ = min(durability_, durability);
    changed_at_ = max(changed_at_, changed_at);
  }
  void mark_untracked(Revision now) {
    untracked_read_ = true;
    durability_ = Durability::LOW;
    changed_at_ = now;
  }
  /// The next disambiguator for `data_hash` within this query: 0, 1, 2, ...
  uint32_t disambiguate(uint64_t data_hash) {
    return data_hash == 0 ? unhashed_count_++ : disambiguate_hashed(data_hash);
  }
  /// Folds `other` into this record (used while a cycle is collected).
  void absorb(const ActiveQuery &other);
  /// Removes every edge equal to one of `drop`, keeping the order of the others.
  void remove_edges(std::span<const Edge> drop);
  /// Replaces changed_at, durability and edges by those of `from`.
  void take_revisions_of(const ActiveQuery &from);

  /// The revisions of the finished query: origin Derived (or DerivedUntracked after an
  /// untracked read) with the edges in recorded order; the shared empty list when none.
  QueryRevisions revisions() const;

  /// Resets the record for reuse by another query (as run `run`), keeping its allocations.
  void reset(DatabaseKeyIndex key, uint64_t run = 0);

private:
  uint32_t disambiguate_hashed(uint64_t data_hash);

  std::vector<Edge> edges_;
  EdgeSet edge_index_;                                     // the members of `edges_`
  absl::flat_hash_map<uint64_t, uint32_t> disambiguators_; // of every data hash but 0
  uint32_t unhashed_count_ = 0;                            // disambiguators handed out for hash 0
  DatabaseKeyIndex key_;
  uint64_t run_ = 0; // see run()
  Revision changed_at_ = Revision::start();
  std::optional<Cycle> cycle_;
  bool untracked_read_ = false;
  Durability durability_ = Durability::HIGH;
};

class LocalState;

/// Proof of one push; completing it pops and hands over the record, destroying it
/// without completing (a query that unwinds, or needed no execution) pops and drops it.
class ActiveQueryGuard {
public:
  ActiveQueryGuard(ActiveQueryGuard &&other) noexcept
      : local_(other.local_), key_(other.key_), push_len_(other.push_len_) {
    other.local_ = nullptr;
  }
  ActiveQueryGuard &operator=(ActiveQueryGuard &&) = delete;
  ~ActiveQueryGuard();

  DatabaseKeyIndex key() const { return key_; }
  /// Pops the record (checking the stack length) and returns it; the guard is used up.
  ActiveQuery complete();

private:
  friend class LocalState;
  ActiveQueryGuard(LocalState *local, DatabaseKeyIndex key, size_t push_len)
      : local_(local), key_(key), push_len_(push_len) {}
  LocalState *local_;
  DatabaseKeyIndex key_;
  size_t push_len_;
};

/// The query stack of one runtime.
class LocalState {
public:
  using Stack = std::vector<ActiveQuery>;

  LocalState() : stack_(Stack{}) {}

  /// Pushes a record for `key`; stops with "local stack taken" while the stack is lent.
  ActiveQueryGuard push_active_query(DatabaseKeyIndex key);

  /// Records a read on the top record (nothing on an empty stack), after a debug event
  /// (target kestrine_incr::runtime::local_state). Unwinds with the top record's cycle
  /// when it takes part in a recovering cycle.
  void report_query_read_and_unwind_if_cycle_resulted(DependencyIndex input, Durability durability,
                                                      Revision changed_at) {
    if (log_enabled(Level::Debug, kLocalStateLogTarget)) [[unlikely]]
      log_query_read(input, durability, changed_at);
    if (!stack_) [[unlikely]]
      stack_taken();
    if (stack_->empty())
      return;
    ActiveQuery &top = stack_->back();
    top.add_edge(Edge{EdgeKind::Input, input});
    top.fold(durability, changed_at);
    if (top.cycle()) [[unlikely]]
      raise_top_cycle();
  }
  /// Marks the top record as having read something untracked.
  void report_untracked_read(Revision now);
  /// Key, durability and changed-at of the top record; none on an empty stack.
  struct ActiveInfo {
    DatabaseKeyIndex key;
    Durability durability;
    Revision changed_at;
  };
  std::optional<ActiveInfo> active_query();
  /// Adds (Output, target) to the top record; nothing on an empty stack.
  void add_output(DependencyIndex target);
  /// Whether the top record holds (Output, target); false on an empty stack.
  bool is_output_of_active_query(DependencyIndex target);
  /// The top record's key and its next disambiguator for `data_hash`; stops with
  /// "assertion failed: self.query_in_progress()" on an empty stack.
  std::pair<DatabaseKeyIndex, uint32_t> disambiguate(uint64_t data_hash);
  /// The run of the top record; 0 on an empty or lent stack. Everything the running query
  /// read under one run is on its record, so a memo of reads tagged with the run may stand
  /// in for reading again while the run is the active one: a later push (another query, or
  /// this key run again) gets a new run.
  uint64_t active_run() const { return stack_ && !stack_->empty() ? stack_->back().run() : 0; }
  /// Whether a query is running (false while the stack is lent).
  bool query_in_progress() const { return stack_ && !stack_->empty(); }
  /// Number of records (0 while lent).
  size_t depth() const { return stack_ ? stack_->size() : 0; }
  /// The top record, or null on an empty or lent stack.
  const ActiveQuery *top() const { return stack_ && !stack_->empty() ? &stack_->back() : nullptr; }
  /// Whether the top record is the one of `key` (false on an empty or lent stack).
  bool is_top_query(DatabaseKeyIndex key) const {
    return stack_ && !stack_->empty() && stack_->back().key() == key;
  }
  /// Whether a record for `key` is on the stack (a linear scan; for slow paths).
  bool is_active(DatabaseKeyIndex key) const;
  /// The recorded key of every record, bottom first (for tests and diagnostics).
  std::vector<DatabaseKeyIndex> keys() const;

  /// Moves the stack out while the runtime blocks; "query stack already taken" if absent.
  Stack lend_query_stack();
  /// Puts a lent stack back; "query stack not taken" if one is present.
  void reclaim_query_stack(Stack stack);

  /// Takes the cycle of the top record (recovering queries), or none.
  std::optional<Cycle> take_top_cycle();

  /// Gives a finished record back so its allocations serve the next push.
  void recycle(ActiveQuery &&record);

private:
  friend class ActiveQueryGuard;
  static constexpr std::string_view kLocalStateLogTarget = "kestrine_incr::runtime::local_state";
  void log_query_read(DependencyIndex input, Durability durability, Revision changed_at);
  [[noreturn]] static void stack_taken();
  [[noreturn]] void raise_top_cycle();
  ActiveQuery pop_balanced(size_t push_len);
  Stack &borrow_stack(const char *absent_message);

  std::optional<Stack> stack_;
  uint64_t last_run_ = 0;          // the run of the latest push
  std::vector<ActiveQuery> spare_; // finished records kept for their capacity
};

} // namespace kestrine::incr
