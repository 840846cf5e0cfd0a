/*
 * Keeps one runtime's stack of running queries and what each has read, written and found out about
 * cycles. A push returns a guard; completing the guard hands the record to the caller, while
 * dropping it sends the record to a spare list that later pushes reuse. The whole stack can be
 * lent out while the runtime blocks or resolves a cycle, and until it is reclaimed most operations
 * on it are fatal.
 */
#include "kestrine/incr/local_state.h"

#include <algorithm>

#include <fmt/format.h>

#include "support/fatal.h"
#include "support/log.h"

namespace kestrine::incr {

// ---- ActiveQuery ----

ActiveQuery::ActiveQuery(DatabaseKeyIndex key, uint64_t run) : key_(key), run_(run) {}
// Copies what was gathered but not the run number, which is 0 here; a pushed record gets its own
// from last_run_.
ActiveQuery::ActiveQuery(const ActiveQuery &other)
    : edges_(other.edges_), edge_index_(other.edge_index_), disambiguators_(other.disambiguators_),
      unhashed_count_(other.unhashed_count_), key_(other.key_), run_(0),
      changed_at_(other.changed_at_), cycle_(other.cycle_), untracked_read_(other.untracked_read_),
      durability_(other.durability_) {}
ActiveQuery::ActiveQuery(ActiveQuery &&) noexcept = default;
ActiveQuery &ActiveQuery::operator=(ActiveQuery &&) noexcept = default;
ActiveQuery::~ActiveQuery() = default;

bool ActiveQuery::has_edge(const Edge &edge) const { return edge_index_.contains(edge); }

uint32_t ActiveQuery::disambiguate_hashed(uint64_t data_hash) {
  // A hash not seen before starts at 0, so equal hashes within one query get 0, 1, 2 in call
  // order. The reset for the next query starts them again.
  uint32_t &count = disambiguators_[data_hash];
  return count++;
}

// Merges toward the weaker guarantee: the later change, the lower durability, and untracked if
// either side is. Revisions 3 and 5 give 5.
void ActiveQuery::absorb(const ActiveQuery &other) {
  changed_at_ = max(changed_at_, other.changed_at_);
  durability_ = min(durability_, other.durability_);
  untracked_read_ = untracked_read_ || other.untracked_read_;
  for (const Edge &e : other.edges_)
    add_edge(e);
}

void ActiveQuery::remove_edges(std::span<const Edge> drop) {
  auto dropped = [&](const Edge &e) {
    return std::find(drop.begin(), drop.end(), e) != drop.end();
  };
  edges_.erase(std::remove_if(edges_.begin(), edges_.end(), dropped), edges_.end());
  // The index must hold the same edges as the list, so it is rebuilt after the removal.
  edge_index_.assign(edges_);
  run_ = 0;
}

// Replaces the revisions and edges but keeps the key, the cycle, the disambiguators and the
// untracked flag.
void ActiveQuery::take_revisions_of(const ActiveQuery &from) {
  changed_at_ = from.changed_at_;
  durability_ = from.durability_;
  edges_ = from.edges_;
  edge_index_ = from.edge_index_;
  run_ = 0;
}

QueryRevisions ActiveQuery::revisions() const {
  QueryEdges edges(edges_);
  return QueryRevisions{changed_at_, durability_,
                        untracked_read_ ? QueryOrigin::derived_untracked(std::move(edges))
                                        : QueryOrigin::derived(std::move(edges))};
}

void ActiveQuery::reset(DatabaseKeyIndex key, uint64_t run) {
  // Has to run before edges_ is cleared, since it may find the occupied slots by walking those
  // edges.
  edge_index_.clear_for(edges_);
  edges_.clear();
  disambiguators_.clear();
  unhashed_count_ = 0;
  key_ = key;
  run_ = run;
  // The start revision and HIGH durability are the neutral values for the max and min that absorb
  // applies.
  changed_at_ = Revision::start();
  cycle_.reset();
  untracked_read_ = false;
  durability_ = Durability::HIGH;
}

// ---- ActiveQueryGuard ----

ActiveQueryGuard::~ActiveQueryGuard() {
  // Null after complete, so the record is popped once. Otherwise, for instance during unwinding,
  // it goes back to the spare list.
  if (local_)
    local_->recycle(local_->pop_balanced(push_len_));
}

ActiveQuery ActiveQueryGuard::complete() {
  LocalState *local = local_;
  local_ = nullptr;
  return local->pop_balanced(push_len_);
}

// ---- LocalState ----

LocalState::Stack &LocalState::borrow_stack(const char *absent_message) {
  if (!stack_) [[unlikely]]
    kestrine::fatal(absent_message);
  return *stack_;
}

ActiveQueryGuard LocalState::push_active_query(DatabaseKeyIndex key) {
  Stack &stack = borrow_stack("local stack taken");
  if (!spare_.empty()) {
    stack.push_back(std::move(spare_.back()));
    spare_.pop_back();
    stack.back().reset(key, ++last_run_);
  } else {
    stack.emplace_back(key, ++last_run_);
  }
  // The guard remembers the depth after its push, 1 for the outermost query. Its pop must find the
  // same depth, so guards have to end in reverse order.
  return ActiveQueryGuard(this, key, stack.size());
}

ActiveQuery LocalState::pop_balanced(size_t push_len) {
  Stack &stack = borrow_stack("query stack taken");
  if (stack.size() != push_len) [[unlikely]]
    kestrine::fatal(fmt::format("assertion `left == right` failed\n  left: {}\n right: {}",
                                stack.size(), push_len));
  ActiveQuery top = std::move(stack.back());
  stack.pop_back();
  return top;
}

void LocalState::recycle(ActiveQuery &&record) {
  // Keeps up to 64 records so that their buffers can be used again; beyond that the caller's
  // record is simply destroyed.
  if (spare_.size() < 64)
    spare_.push_back(std::move(record));
}

void LocalState::log_query_read(DependencyIndex input, Durability durability, Revision changed_at) {
  log::debug(
      kLocalStateLogTarget,
      "report_query_read_and_unwind_if_cycle_resulted(input={}, durability={}, changed_at={})",
      input, durability, changed_at);
}

void LocalState::stack_taken() { kestrine::fatal("query stack taken"); }

void LocalState::raise_top_cycle() {
  // The caller must already know that the stack is present and that its top record holds a cycle.
  Cycle cycle = *stack_->back().cycle();
  cycle.raise();
}

void LocalState::report_untracked_read(Revision now) {
  Stack &stack = borrow_stack("query stack taken");
  // A read outside a query has no record to mark and is ignored.
  if (!stack.empty())
    stack.back().mark_untracked(now);
}

std::optional<LocalState::ActiveInfo> LocalState::active_query() {
  Stack &stack = borrow_stack("query stack taken");
  if (stack.empty())
    return std::nullopt;
  const ActiveQuery &top = stack.back();
  return ActiveInfo{top.key(), top.durability(), top.changed_at()};
}

void LocalState::add_output(DependencyIndex target) {
  Stack &stack = borrow_stack("query stack taken");
  if (!stack.empty())
    stack.back().add_edge(Edge{EdgeKind::Output, target});
}

bool LocalState::is_output_of_active_query(DependencyIndex target) {
  Stack &stack = borrow_stack("query stack taken");
  return !stack.empty() && stack.back().has_edge(Edge{EdgeKind::Output, target});
}

std::pair<DatabaseKeyIndex, uint32_t> LocalState::disambiguate(uint64_t data_hash) {
  Stack &stack = borrow_stack("query stack taken");
  KESTRINE_ASSERT(!stack.empty(), "assertion failed: self.query_in_progress()");
  ActiveQuery &top = stack.back();
  // The active query's key comes with the number, because the count is unique only within that
  // query.
  return {top.key(), top.disambiguate(data_hash)};
}

// While the stack is lent out this answers false instead of failing.
bool LocalState::is_active(DatabaseKeyIndex key) const {
  return stack_ && std::any_of(stack_->begin(), stack_->end(),
                               [&](const ActiveQuery &q) { return q.key() == key; });
}

std::vector<DatabaseKeyIndex> LocalState::keys() const {
  std::vector<DatabaseKeyIndex> out;
  if (stack_)
    for (const ActiveQuery &q : *stack_)
      out.push_back(q.key());
  return out;
}

LocalState::Stack LocalState::lend_query_stack() {
  if (!stack_) [[unlikely]]
    kestrine::fatal("query stack already taken");
  Stack out = std::move(*stack_);
  // A moved-from optional still counts as filled. The reset is what lets the other methods detect
  // a lent stack and lets reclaim_query_stack accept it back.
  stack_.reset();
  return out;
}

void LocalState::reclaim_query_stack(Stack stack) {
  if (stack_) [[unlikely]]
    kestrine::fatal("query stack not taken");
  stack_ = std::move(stack);
}

std::optional<Cycle> LocalState::take_top_cycle() {
  Stack &stack = borrow_stack("query stack taken");
  if (stack.empty() || !stack.back().cycle())
    return std::nullopt;
  std::optional<Cycle> out = std::move(stack.back().cycle());
  // The move leaves the optional filled, so without this reset a second call would return an
  // emptied cycle.
  stack.back().cycle().reset();
  return out;
}

} // namespace kestrine::incr
