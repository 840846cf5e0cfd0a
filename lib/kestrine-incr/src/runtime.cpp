/*
 * Gives each database handle a runtime id and its own query stack over shared revisions and a
 * shared wait graph. When a query is claimed elsewhere, the runtime lends its stack to the graph
 * and sleeps until the holder finishes, unwinds or is found to be in a cycle. The runtime whose
 * wait would close a cycle resolves it before it sleeps.
 */
#include "kestrine/incr/runtime.h"

#include <algorithm>

#include "kestrine/incr/database.h"
#include "support/fatal.h"

namespace kestrine::incr {

Runtime::Runtime() : shared_(std::make_shared<SharedState>()), id_{0} {}

Runtime Runtime::snapshot_of(Runtime &parent) {
  KESTRINE_ASSERT(!parent.local_.query_in_progress(),
                  "it is not legal to `snapshot` during a query");
  RuntimeId id{parent.shared_->next_runtime_id.fetch_add(1, std::memory_order_relaxed)};
  return Runtime(parent.shared_, id);
}

void Runtime::report_tracked_write(Durability d) {
  Revision now = current_revision();
  // Raises the level written and those below it, except slot 0, which holds the current revision.
  // For level 2, slots 1 and 2 get the new value.
  for (size_t i = 1; i <= static_cast<size_t>(d); ++i)
    shared_->revisions.at(i).store(now, std::memory_order_seq_cst);
}

std::pair<DatabaseKeyIndex, uint32_t>
Runtime::disambiguate_entity(IngredientIndex table, Revision reset_revision, uint64_t data_hash) {
  // Ties the query to the table's reset revision, so that a reset counts as a change to what it
  // read.
  report_tracked_read(DependencyIndex::for_table(table), Durability::HIGH, reset_revision);
  return local_.disambiguate(data_hash);
}

void Runtime::unwind_cancelled() {
  report_untracked_read();
  bool writer = shared_->cancellation_flag.load(std::memory_order_relaxed);
  Cancelled::raise(writer ? CancelReason::WriterWaiting : CancelReason::Requested);
}

Revision Runtime::new_revision() {
  Revision next = current_revision().next();
  shared_->revisions[0].store(next, std::memory_order_seq_cst);
  shared_->cancellation_flag.store(false, std::memory_order_relaxed);
  return next;
}

void Runtime::wait_for_holder(Database &db, DatabaseKeyIndex key, RuntimeId other,
                              std::unique_lock<std::mutex> &shard) {
  std::unique_lock graph_lock(shared_->graph_mutex);
  DependencyGraph &graph = shared_->graph;
  if (graph.depends_on(other, id_)) {
    resolve_cycle(db, graph, key, other);
    KESTRINE_ASSERT(!graph.depends_on(other, id_),
                    "assertion failed: !dg.depends_on(other_id, self.id())");
  }
  LocalState::Stack stack = local_.lend_query_stack();
  auto condition = graph.record_wait(id_, key, other, std::move(stack));
  // The shard stays locked until the wait is recorded under the graph mutex. Otherwise the holder
  // could release the claim and look for waiters before this one is listed.
  shard.unlock();
  ++stats_.blocked_waits;
  auto [back, outcome] = graph.wait_for_result(id_, graph_lock, condition);
  graph_lock.unlock();
  // The stack must be back before a raise below, since unwinding guards pop from it.
  local_.reclaim_query_stack(std::move(back));
  switch (outcome.kind) {
  case WaitOutcomeKind::Done: return;
  case WaitOutcomeKind::Unwound: Cancelled::raise(CancelReason::HolderUnwound);
  case WaitOutcomeKind::Cycle: outcome.cycle->raise();
  }
}

// Takes two walks: the first merges all participants into one query, the second copies that result
// into those that can recover.
void Runtime::resolve_cycle(Database &db, DependencyGraph &graph, DatabaseKeyIndex key,
                            RuntimeId other) {
  ActiveQuery cycle_query(key);
  LocalState::Stack stack = local_.lend_query_stack();
  std::vector<DatabaseKeyIndex> participants;
  graph.walk_cycle(id_, stack, key, other, [&](std::span<ActiveQuery> run) {
    for (ActiveQuery &q : run) {
      cycle_query.absorb(q);
      participants.push_back(q.key());
    }
  });
  KESTRINE_ASSERT(!participants.empty(), "called `Option::unwrap()` on a `None` value");
  // Starts the list at the smallest key, so one cycle reads the same whichever runtime finds it:
  // C, A, B becomes A, B, C.
  std::rotate(participants.begin(), std::min_element(participants.begin(), participants.end()),
              participants.end());
  std::vector<Edge> not_inputs;
  for (const DatabaseKeyIndex &p : participants)
    not_inputs.push_back(Edge{EdgeKind::Input, p});
  // The participants' reads of each other are dropped, which leaves the inputs from outside the
  // cycle.
  cycle_query.remove_edges(not_inputs);
  Cycle cycle(std::move(participants));

  graph.walk_cycle(id_, stack, key, other, [&](std::span<ActiveQuery> run) {
    // Marks from the first recovering query to the top of the run, including queries above it that
    // cannot recover themselves; those below it stay unmarked.
    auto first = std::find_if(run.begin(), run.end(), [&](const ActiveQuery &q) {
      return db.cycle_recovery(q.key().ingredient_index) != CycleRecovery::Panic;
    });
    for (auto it = first; it != run.end(); ++it) {
      it->take_revisions_of(cycle_query);
      KESTRINE_ASSERT(!it->cycle().has_value(), "assertion failed: aq.cycle.is_none()");
      it->cycle() = cycle;
    }
  });

  auto [self_recovers, others_recover] = graph.release_recovering_runtimes(id_, stack, key, other);
  local_.reclaim_query_stack(std::move(stack));
  if (self_recovers)
    cycle.raise();
  // A woken runtime has left the chain, so the caller can now wait for the holder without closing
  // a cycle.
  if (others_recover)
    return;
  cycle.raise_unrecovered();
}

void Runtime::wake_waiters(DatabaseKeyIndex key, WaitOutcomeKind outcome) {
  std::lock_guard lock(shared_->graph_mutex);
  shared_->graph.wake_dependents(key, WaitOutcome{outcome, std::nullopt});
}

} // namespace kestrine::incr
