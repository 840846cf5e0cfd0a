/*
 * Records which runtime is blocked on which, and passes a blocked runtime's query stack back to it
 * together with the outcome. A blocked runtime has one entry in waits_, so following blocked_on
 * gives a single chain; dependents_ finds the waiters of a key, and results_ keeps an outcome
 * until its runtime collects it. The three maps have to change together, under the graph mutex
 * that Runtime holds around these calls.
 */
#include "kestrine/incr/dependency_graph.h"

#include <algorithm>

#include "support/fatal.h"

namespace kestrine::incr {

namespace {
constexpr const char *kAbsent = "called `Option::unwrap()` on a `None` value";

// Returns the stack size when the key is absent, which makes the callers' subspan from that point
// empty.
size_t first_with_key(const LocalState::Stack &stack, DatabaseKeyIndex key) {
  auto it = std::find_if(stack.begin(), stack.end(),
                         [&](const ActiveQuery &q) { return q.key() == key; });
  return static_cast<size_t>(it - stack.begin());
}
} // namespace

// Follows the chain of waits from one runtime. If 3 waits on 5 and 5 on 7, depends_on(3, 7) sees
// 5, then 7, and is true. The walk ends because Runtime breaks a cycle before it records the wait
// that would close it.
bool DependencyGraph::depends_on(RuntimeId from, RuntimeId to) const {
  RuntimeId p = from;
  for (auto it = waits_.find(p); it != waits_.end(); it = waits_.find(p)) {
    RuntimeId q = it->second.blocked_on;
    if (q == to)
      return true;
    p = q;
  }
  // Matters when from equals to and is not blocked: a runtime that asks for a key it holds itself
  // counts as a cycle.
  return p == to;
}

std::shared_ptr<std::condition_variable> DependencyGraph::record_wait(RuntimeId from,
                                                                      DatabaseKeyIndex key,
                                                                      RuntimeId to,
                                                                      LocalState::Stack stack) {
  if (from == to) [[unlikely]]
    kestrine::fatal(
        fmt::format("assertion `left != right` failed\n  left: {}\n right: {}", from, to));
  auto condition = std::make_shared<std::condition_variable>();
  // The stack lives in the edge while its owner sleeps, so that another thread can walk it and
  // mark its queries during cycle handling.
  waits_.insert_or_assign(from, WaitEdge{std::move(stack), key, to, condition});
  dependents_[key].push_back(from);
  return condition;
}

std::pair<LocalState::Stack, WaitOutcome>
DependencyGraph::wait_for_result(RuntimeId id, std::unique_lock<std::mutex> &lock,
                                 const std::shared_ptr<std::condition_variable> &condition) {
  for (;;) {
    // Looking for the result before each wait covers both an outcome stored before the sleep began
    // and a spurious wakeup.
    if (auto it = results_.find(id); it != results_.end()) {
      auto result = std::move(it->second);
      results_.erase(it);
      return result;
    }
    condition->wait(lock);
  }
}

void DependencyGraph::wake_dependents(DatabaseKeyIndex key, const WaitOutcome &outcome) {
  auto it = dependents_.find(key);
  if (it == dependents_.end())
    return;
  absl::InlinedVector<RuntimeId, 4> list = std::move(it->second);
  dependents_.erase(it);
  for (RuntimeId id : list)
    wake_runtime(id, outcome);
}

// Requires a recorded wait. It leaves dependents_ alone, so the caller must have taken the id out
// of that list.
void DependencyGraph::wake_runtime(RuntimeId id, WaitOutcome outcome) {
  auto it = waits_.find(id);
  if (it == waits_.end()) [[unlikely]]
    kestrine::fatal("not blocked");
  WaitEdge edge = std::move(it->second);
  waits_.erase(it);
  // The result is stored before the notify, since the sleeper goes by results_ and not by the
  // signal.
  results_.insert_or_assign(id, std::make_pair(std::move(edge.stack), std::move(outcome)));
  edge.condition->notify_one();
}

// Visits the part of each stack that belongs to the cycle. Say runtime 1 holds A and wants B,
// while 2 holds B and wants A: with from = 1, key = B and to = 2, it visits 2's stack from B
// upward, then 1's from A upward. The stack of from comes as an argument because its wait is not
// recorded yet.
void DependencyGraph::walk_cycle(RuntimeId from, LocalState::Stack &from_stack,
                                 DatabaseKeyIndex key, RuntimeId to,
                                 const std::function<void(std::span<ActiveQuery>)> &visit_run) {
  RuntimeId id = to;
  DatabaseKeyIndex k = key;
  while (!(id == from)) {
    auto it = waits_.find(id);
    if (it == waits_.end()) [[unlikely]]
      kestrine::fatal(kAbsent);
    WaitEdge &edge = it->second;
    size_t start = first_with_key(edge.stack, k);
    visit_run(std::span<ActiveQuery>(edge.stack).subspan(start));
    id = edge.blocked_on;
    k = edge.blocked_on_key;
  }
  size_t start = first_with_key(from_stack, k);
  visit_run(std::span<ActiveQuery>(from_stack).subspan(start));
}

// Wakes the runtimes on the cycle that have a marked query and returns two flags: whether from
// itself has one, and whether another runtime was woken.
std::pair<bool, bool> DependencyGraph::release_recovering_runtimes(RuntimeId from,
                                                                   LocalState::Stack &from_stack,
                                                                   DatabaseKeyIndex key,
                                                                   RuntimeId to) {
  RuntimeId id = to;
  DatabaseKeyIndex k = key;
  bool others = false;
  while (!(id == from)) {
    auto it = waits_.find(id);
    if (it == waits_.end()) [[unlikely]]
      kestrine::fatal(kAbsent);
    WaitEdge &edge = it->second;
    // Copied now because wake_runtime erases this edge, and the walk still needs the next step.
    RuntimeId next_id = edge.blocked_on;
    DatabaseKeyIndex next_key = edge.blocked_on_key;
    size_t start = first_with_key(edge.stack, k);
    const ActiveQuery *recovering = nullptr;
    // Searches from the top down, so the innermost marked query supplies the cycle.
    for (size_t i = edge.stack.size(); i > start; --i)
      if (edge.stack[i - 1].cycle()) {
        recovering = &edge.stack[i - 1];
        break;
      }
    if (recovering) {
      Cycle cycle = *recovering->cycle();
      auto list = dependents_.find(next_key);
      if (list == dependents_.end()) [[unlikely]]
        kestrine::fatal(kAbsent);
      auto &ids = list->second;
      // Without this removal, a later wake_dependents for the key would call wake_runtime for a
      // runtime that no longer waits, which is fatal.
      ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
      if (ids.empty())
        dependents_.erase(list);
      wake_runtime(id, WaitOutcome{WaitOutcomeKind::Cycle, std::move(cycle)});
      others = true;
    }
    id = next_id;
    k = next_key;
  }
  size_t start = first_with_key(from_stack, k);
  bool self = std::any_of(from_stack.begin() + static_cast<std::ptrdiff_t>(start), from_stack.end(),
                          [](const ActiveQuery &q) { return q.cycle().has_value(); });
  return {self, others};
}

} // namespace kestrine::incr
