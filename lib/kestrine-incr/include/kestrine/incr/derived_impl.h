// The slow paths of `DerivedIngredient<Q>`: claim, deep verification, execution with
// backdating, set, evict, specify and output validation.
//
// Include this in the one `.cpp` that instantiates a database's queries:
//
//   #include "kestrine/incr/derived_impl.h"
//   template class kestrine::incr::DerivedIngredient<LineCount>;
#pragma once

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "kestrine/incr/derived.h"
#include "support/fatal.h"

namespace kestrine::incr {

namespace detail {
/// Stops with the text of a failed equality assertion showing both sides.
[[noreturn]] void assert_eq_failed(std::string_view what, const std::string &left,
                                   const std::string &right);

/// Runs `body` (the verification or execution of a claimed key) and returns its result. A
/// failure other than a cancellation or a cycle is noted on `claim` on its way out, so that
/// it is logged once when waiters see only HolderUnwound.
template <class F> auto run_claimed(QueryClaim &claim, F &&body) {
  // Handlers are tried in order, so the two plain rethrows must stay ahead of the catch-all, which
  // would otherwise note cancellations and cycles as failures.
  try {
    return body();
  } catch (const Cancelled &) {
    throw;
  } catch (const Cycle &) {
    throw;
  } catch (...) {
    claim.note_failure(std::current_exception());
    throw;
  }
}
} // namespace detail

// Frees the memos still in their slots, then the retired ones. No memo is in both places, since
// `store_memo` retires a memo only after exchanging it out of its slot.
template <class Q> DerivedIngredient<Q>::~DerivedIngredient() {
  memos_.for_each_allocated(
      [](uint32_t, std::atomic<MemoT *> &cell) { delete cell.load(std::memory_order_relaxed); });
  reset_for_new_revision();
}

// Walks the list without taking it, so it must not overlap `reset_for_new_revision`, which deletes
// the nodes.
template <class Q> size_t DerivedIngredient<Q>::retired_count() const {
  size_t n = 0;
  for (MemoT *m = retired_.load(std::memory_order_acquire); m; m = m->next_retired)
    ++n;
  return n;
}

// Detaches the whole list in one exchange, then frees it. The link is read before each delete
// because it lives inside the memo.
template <class Q> void DerivedIngredient<Q>::reset_for_new_revision() {
  MemoT *m = retired_.exchange(nullptr, std::memory_order_acq_rel);
  while (m) {
    MemoT *next = m->next_retired;
    delete m;
    m = next;
  }
}

// Lock-free push. A failed exchange writes the current head into `memo->next_retired`, so the
// empty loop body already retries with the right link.
template <class Q> void DerivedIngredient<Q>::retire(MemoT *memo) {
  memo->next_retired = retired_.load(std::memory_order_relaxed);
  while (!retired_.compare_exchange_weak(memo->next_retired, memo, std::memory_order_release,
                                         std::memory_order_relaxed)) {
  }
}

template <class Q>
typename DerivedIngredient<Q>::MemoT *DerivedIngredient<Q>::store_memo(Id id, MemoT *memo) {
  // The replaced memo is retired and not deleted, because another thread may still be reading
  // through a pointer it loaded earlier; it lives until the next reset.
  MemoT *old = memos_.slot(id.index()).exchange(memo, std::memory_order_acq_rel);
  if (old)
    retire(old);
  return memo;
}

template <class Q> void DerivedIngredient<Q>::validate_assigner(Db &db, const MemoT &memo) {
  // Verifies the assigning query, or runs it again (which may specify this key anew);
  // when it is verified, its output edges mark this memo verified. An assigner running on
  // this thread right now is left alone: it has not specified this key in this run (yet).
  DatabaseKeyIndex assigner = memo.revisions.origin.assigner;
  if (db.runtime().local_state().is_active(assigner))
    return;
  // The answer is ignored; the call matters for its effect on the assigner and, through the
  // assigner's output edges, on this memo.
  db.maybe_changed_after(assigner, memo.verified_at.load());
}

template <class Q>
ValueStamp<typename Q::Value> DerivedIngredient<Q>::fetch_cold(Db &db, DatabaseKeyIndex dki) {
  // Each pass either returns a valid memo, or wins the claim and verifies or executes, or starts
  // over with a fresh load.
  Runtime &rt = db.runtime();
  bool assigner_checked = false;
  for (;;) {
    // A value its creator assigned is valid when the creator is: ask the creator first,
    // before this key is claimed, so that the creator's own work never meets our claim.
    if (const MemoT *m = load(dki.key_index);
        m && m->value && m->revisions.origin.kind == OriginKind::Assigned && !assigner_checked) {
      // Asks the assigner at most once per call. If the memo is still not valid afterwards, this
      // pass goes on to claim the key like any other.
      assigner_checked = true;
      validate_assigner(db, *m);
      ValueStamp<Value> stamp;
      if (try_valid_memo(db, rt, dki, stamp))
        return stamp;
    }
    std::optional<QueryClaim> claim = sync_.claim(db, dki);
    if (!claim) {
      ValueStamp<Value> stamp;
      if (try_valid_memo(db, rt, dki, stamp))
        return stamp;
      continue;
    }
    ++rt.stats().claims;
    return detail::run_claimed(*claim, [&] {
      ActiveQueryGuard guard = rt.local_state().push_active_query(dki);
      // Loaded again under the claim, since another thread may have stored a newer memo before the
      // claim was won.
      const MemoT *old = load(dki.key_index);
      // An evicted memo has revisions but no value, so it cannot be returned even if its edges
      // would verify. It still goes to `execute`, which needs its old outputs.
      if (old && old->value && deep_verify(db, *old, dki))
        return stamp_of(*old); // guard pops, then the claim is released
      return execute(db, std::move(guard), old);
    });
  }
}

// Decides whether `memo` still holds without running its own body, trying the cheap tests first:
// the revision, the durability, the origin, and last the recorded edges. A false result means that
// validity could not be shown, not that the value differs.
template <class Q>
bool DerivedIngredient<Q>::deep_verify(Db &db, const MemoT &memo, DatabaseKeyIndex dki) {
  Runtime &rt = db.runtime();
  if (memo.verified_at.load() == rt.current_revision())
    return true;
  if (check_durability(memo, rt)) {
    mark_as_verified(memo, db, dki);
    return true;
  }
  const QueryOrigin &origin = memo.revisions.origin;
  switch (origin.kind) {
  // An assigned value has no reads of its own to check; it becomes verified through
  // `mark_validated_output` when its assigner is verified.
  case OriginKind::Assigned: return false;
  case OriginKind::BaseInput: mark_as_verified(memo, db, dki); return true;
  case OriginKind::DerivedUntracked: return false;
  case OriginKind::Derived: break;
  }
  ++rt.stats().deep_verifications;
  // Inputs are compared with the revision of the last verification, not with `changed_at`. For a
  // memo verified in R3, an input changed in R2 passes (2 > 3 is false), while one changed in R4
  // fails it.
  Revision last_verified = memo.verified_at.load();
  // Edges are walked in order and the walk stops at the first changed input, because a later read
  // may have depended on that input's value and might not happen in a new run.
  for (const Edge &edge : origin.edges.input_outputs()) {
    if (edge.kind == EdgeKind::Input) {
      if (db.maybe_changed_after(edge.target, last_verified))
        return false;
    } else {
      db.mark_validated_output(dki, edge.target);
    }
  }
  mark_as_verified(memo, db, dki);
  return true;
}

// Gives a recomputed but equal value its old `changed_at`, so that readers need not run again. If
// the old value changed in R2 and an equal one is computed in R5, the stamp goes back to R2, and a
// reader verified in R4 sees no change (2 > 4 is false).
template <class Q>
void DerivedIngredient<Q>::backdate(const MemoT &old, const Value &value,
                                    QueryRevisions &revisions) {
  // A drop in durability counts as a change even when the values are equal: readers that relied on
  // the higher durability must learn of it, or their durability check could skip this key.
  if (!old.value || revisions.durability < old.revisions.durability)
    return;
  bool equal;
  if constexpr (detail::HasEqual<Q>)
    equal = Q::equal(*old.value, value);
  else
    equal = *old.value == value;
  if (!equal)
    return;
  KESTRINE_ASSERT(old.revisions.changed_at <= revisions.changed_at,
                  "assertion failed: old_memo.revisions.changed_at <= revisions.changed_at");
  revisions.changed_at = old.revisions.changed_at;
}

template <class Q>
void DerivedIngredient<Q>::report_stale_outputs(Db &db, DatabaseKeyIndex executor, const MemoT &old,
                                                const QueryRevisions &revisions) {
  const QueryOrigin &before = old.revisions.origin;
  if (!before.has_edges())
    return;
  // Starts from all old outputs and removes those produced again. With old outputs A and B and new
  // ones B and C, only A is dropped; erasing C has no effect. The drops follow the hash set's
  // order, which is unspecified.
  absl::flat_hash_set<DependencyIndex> stale;
  before.for_each_output([&](DependencyIndex d) { stale.insert(d); });
  if (stale.empty())
    return;
  revisions.origin.for_each_output([&](DependencyIndex d) { stale.erase(d); });
  for (const DependencyIndex &d : stale)
    db.drop_stale_output(executor, d);
}

template <class Q>
ValueStamp<typename Q::Value> DerivedIngredient<Q>::execute(Db &db, ActiveQueryGuard guard,
                                                            const MemoT *old) {
  Runtime &rt = db.runtime();
  ++rt.stats().executions;
  Revision revision_now = rt.current_revision();
  DatabaseKeyIndex dki = guard.key();
  std::optional<Value> value;
  // Two nested tries are needed: an exception that leaves the inner cycle handler, from `raise` or
  // from `Q::recover`, is not caught by its sibling handlers, but it does reach the outer
  // clean-up.
  try {
    try {
      value.emplace(Q::execute(db, keys_.from_id(dki.key_index)));
    } catch (const Cycle &cycle) {
      if constexpr (detail::cycle_recovery_of<Q>() == CycleRecovery::Fallback) {
        if (!rt.local_state().take_top_cycle())
          cycle.raise(); // not a participant that recovers: pass it on
        value.emplace(Q::recover(db, cycle, keys_.from_id(dki.key_index)));
      } else {
        cycle.raise();
      }
    }
  } catch (...) {
    // The tracked structs made so far stand as they were left; the unwind goes on.
    if (const ActiveQuery *top = rt.local_state().top(); top && top->key() == dki)
      for (const Edge &e : top->edges())
        if (e.kind == EdgeKind::Output &&
            e.target.ingredient_index().kind() == IngredientKind::Tracked)
          db.storage()
              .ingredient(e.target.ingredient_index())
              .abandon_output(db, e.target.key_index());
    throw;
  }

  ActiveQuery popped = guard.complete();
  KESTRINE_ASSERT(!popped.cycle().has_value(), "assertion failed: popped_query.cycle.is_none()");
  // Must be read before `popped` is moved into `recycle` on the next line.
  QueryRevisions revisions = popped.revisions();
  rt.local_state().recycle(std::move(popped));

  // The memo is stamped with the revision seen before the body ran, so a revision that moved
  // meanwhile would make the stamp wrong; the program stops instead.
  if (Revision now = rt.current_revision(); now != revision_now)
    detail::assert_eq_failed("revision altered during query execution", fmt::format("{}", now),
                             fmt::format("{}", revision_now));

  // The tracked structs this run created are final now: each learns whether it changed.
  revisions.origin.for_each_output([&](DependencyIndex d) {
    if (d.ingredient_index().kind() == IngredientKind::Tracked)
      db.storage()
          .ingredient(d.ingredient_index())
          .complete_output(db, d.key_index(), revisions.durability);
  });

  // Both steps need the old memo and the new `revisions`, so they come before the store, which
  // moves `revisions` away and retires the old memo.
  if (old) {
    backdate(*old, *value, revisions);
    report_stale_outputs(db, dki, *old, revisions);
  }
  // The callers still hold the claim here, so the new memo is in its slot before anyone else can
  // claim the key.
  MemoT *stored =
      store_memo(dki.key_index, new MemoT(std::move(value), revision_now, std::move(revisions)));
  return stamp_of(*stored);
}

// Answers whether the value changed after `r` from the memo alone where possible, and claims the
// key only when its edges must be walked or its body run.
template <class Q>
bool DerivedIngredient<Q>::maybe_changed_after(Database &base, std::optional<Id> key, Revision r) {
  Db &db = static_cast<Db &>(base);
  Runtime &rt = db.runtime();
  rt.unwind_if_cancelled();
  KESTRINE_ASSERT(key.has_value(), "called `Option::unwrap()` on a `None` value");
  DatabaseKeyIndex dki{index(), *key};
  bool assigner_checked = false;
  for (;;) {
    const MemoT *m = load(dki.key_index);
    // With no memo there is nothing to compare with, so the answer is the cautious one and nothing
    // is computed.
    if (!m)
      return true;
    if (m->verified_at.load() == rt.current_revision())
      return m->revisions.changed_at > r;
    // A value stored by `set` stays valid until it is set again, so it needs no claim and no edge
    // walk.
    if (check_durability(*m, rt) || m->revisions.origin.kind == OriginKind::BaseInput) {
      mark_as_verified(*m, db, dki);
      return m->revisions.changed_at > r;
    }
    if (m->revisions.origin.kind == OriginKind::Assigned && !assigner_checked) {
      assigner_checked = true;
      validate_assigner(db, *m);
      // Reloads the memo, because the assigner may have verified it or replaced it by specifying
      // the key anew.
      continue;
    }
    std::optional<QueryClaim> claim = sync_.claim(db, dki);
    if (!claim)
      continue;
    ++rt.stats().claims;
    return detail::run_claimed(*claim, [&] {
      ActiveQueryGuard guard = rt.local_state().push_active_query(dki);
      const MemoT *old = load(dki.key_index);
      if (!old)
        return true;
      // Works for an evicted memo too, since verification needs only the revisions and edges.
      if (deep_verify(db, *old, dki))
        return old->revisions.changed_at > r;
      // Running the body pays off only when an old value exists: an equal result is then backdated
      // and may still answer false. Without one, the answer is true at once.
      if (old->value)
        return execute(db, std::move(guard), old).changed_at > r;
      return true;
    });
  }
}

template <class Q>
void DerivedIngredient<Q>::mark_validated_output(Database &db, DatabaseKeyIndex executor,
                                                 std::optional<Id> output) {
  KESTRINE_ASSERT(output.has_value(), "called `Option::unwrap()` on a `None` value");
  const MemoT *m = load(*output);
  if (!m)
    return;
  const QueryOrigin &origin = m->revisions.origin;
  // Only a memo assigned by this very executor may be marked through its output edge; any other
  // origin or assigner stops the program.
  if (origin.kind != OriginKind::Assigned)
    kestrine::fatal(fmt::format("expected a query assigned by `{}`, not `{}`", executor, origin));
  if (origin.assigner != executor)
    detail::assert_eq_failed("", fmt::format("{}", origin.assigner), fmt::format("{}", executor));
  mark_as_verified(*m, db, DatabaseKeyIndex{index(), *output});
}

template <class Q>
void DerivedIngredient<Q>::set(const WriteAccess &w, const Key &key, Value value,
                               Durability durability) {
  Runtime &rt = w.runtime();
  Revision now = rt.current_revision();
  auto *memo =
      new MemoT(std::move(value), now, QueryRevisions{now, durability, QueryOrigin::base_input()});
  MemoT *old = memos_.slot(keys_.to_id(key).index()).exchange(memo, std::memory_order_acq_rel);
  if (old) {
    // Reports the durability of the old memo, not the new one, because existing readers took the
    // old level into account. It must be read before the delete.
    rt.report_tracked_write(old->revisions.durability);
    delete old; // exclusive access: nobody can hold it
  }
}

template <class Q> void DerivedIngredient<Q>::evict(const WriteAccess &, const Key &key) {
  std::atomic<MemoT *> *cell = memos_.find(keys_.to_id(key).index());
  MemoT *old = cell ? cell->load(std::memory_order_acquire) : nullptr;
  // Only values computed from tracked reads are evicted; one that was set or specified could not
  // be regained by running the body.
  if (!old || old->revisions.origin.kind != OriginKind::Derived)
    return;
  // Keeps the verified revision and the edges, so `maybe_changed_after` can still answer for this
  // key without its value.
  auto *replacement = new MemoT(std::nullopt, old->verified_at.load(), old->revisions);
  cell->store(replacement, std::memory_order_release);
  delete old; // exclusive access: nobody can hold it
}

template <class Q>
void DerivedIngredient<Q>::specify(Db &db, const Key &key,
                                   Value value) requires detail::CanSpecify<Q> {
  Runtime &rt = db.runtime();
  LocalState &local = rt.local_state();
  std::optional<LocalState::ActiveInfo> active = local.active_query();
  KESTRINE_ASSERT(active.has_value(), "can only use `specify` with an active query");
  DatabaseKeyIndex entity = Q::specify_entity(db, key);
  KESTRINE_ASSERT(local.is_output_of_active_query(entity),
                  "can only use `specfiy` on entities created during current query");
  Revision revision_now = rt.current_revision();
  Id id = keys_.to_id(key);
  // The value is as new and as durable as what the creator has read up to this call. If its latest
  // change so far is R3, this memo is stamped R3 unless backdated further.
  QueryRevisions revisions{active->changed_at, active->durability,
                           QueryOrigin::assigned(active->key)};
  if (const MemoT *old = load(id)) {
    backdate(*old, value, revisions);
    report_stale_outputs(db, entity, *old, revisions);
  }
  store_memo(id, new MemoT(std::move(value), revision_now, std::move(revisions)));
  // Records the output edge by which a later verification of the creator reaches this memo and
  // marks it verified.
  local.add_output(DatabaseKeyIndex{index(), id});
}

} // namespace kestrine::incr
