// The memo of one key of a derived query, and its two validity checks.
//
// A memo holds the optional value (absent after eviction), `verified_at` (the last revision
// in which it was known valid; the only field that changes after it was stored) and its
// `QueryRevisions`. A stored memo is otherwise immutable: a new value is a new memo.
//
//   check_durability(memo, rt)   // true when no value of the memo's durability (or
//                                // higher) changed after verified_at
//   mark_as_verified(memo, db, key)  // verified_at := now; reports each Output edge as
//                                    // validated, in order
//
// Memos are handed out as plain pointers. A memo replaced while the database is shared
// waits in its query's retired list until the next revision begins, so every pointer and
// value reference obtained in a revision stays valid for the rest of that revision.
#pragma once

#include <optional>

#include "kestrine/incr/id.h"
#include "kestrine/incr/origin.h"
#include "kestrine/incr/revision.h"

namespace kestrine::incr {

class Database;
class Runtime;

/// The value-independent part of a memo.
struct MemoHeader {
  MemoHeader(Revision verified, QueryRevisions revs)
      : verified_at(verified), revisions(std::move(revs)) {}
  mutable AtomicRevision verified_at; // moves forward only, by atomic stores
  QueryRevisions revisions;
};

template <class V> struct Memo : MemoHeader {
  Memo(std::optional<V> v, Revision verified, QueryRevisions revs)
      : MemoHeader(verified, std::move(revs)), value(std::move(v)) {}
  std::optional<V> value;
  Memo *next_retired = nullptr; // link of the retired list
};

/// Whether no value of `memo`'s durability or higher changed after its verified_at.
/// Emits a debug event (target kestrine_incr::inc::query::memo) with the comparison.
bool check_durability(const MemoHeader &memo, const Runtime &runtime);

/// Stores the current revision into verified_at, then reports every Output edge of a
/// Derived or DerivedUntracked origin to `db.mark_validated_output`, in order.
void mark_as_verified(const MemoHeader &memo, Database &db, DatabaseKeyIndex key);

} // namespace kestrine::incr
