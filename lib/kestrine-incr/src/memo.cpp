/*
 * Decides whether a stored result can be kept by durability alone, and stamps a kept result with
 * the current revision. Stamping also tells the owners of the query's outputs that those are still
 * valid.
 */
#include "kestrine/incr/memo.h"

#include <fmt/format.h>

#include "kestrine/incr/database.h"
#include "kestrine/incr/runtime.h"
#include "support/fatal.h"
#include "support/log.h"

namespace kestrine::incr {

namespace {
constexpr std::string_view kMemoTarget = "kestrine_incr::inc::query::memo";
} // namespace

bool check_durability(const MemoHeader &memo, const Runtime &runtime) {
  // Compares the last change at the memo's durability with its last verification. A change in
  // revision 4 and a check in revision 6 pass; a change in revision 7 fails.
  Revision last_changed = runtime.last_changed_revision(memo.revisions.durability);
  bool result = last_changed <= memo.verified_at.load();
  if (log_enabled(Level::Debug, kMemoTarget))
    log::debug(kMemoTarget, "check_durability(last_changed={} <= verified_at={}) = {}",
               last_changed, memo.verified_at, result);
  return result;
}

void mark_as_verified(const MemoHeader &memo, Database &db, DatabaseKeyIndex key) {
  memo.verified_at.store(db.runtime().current_revision());
  memo.revisions.origin.for_each_output(
      [&](DependencyIndex output) { db.mark_validated_output(key, output); });
}

namespace detail {
void assert_eq_failed(std::string_view what, const std::string &left, const std::string &right) {
  // An empty text selects the message form without the colon.
  if (what.empty())
    kestrine::fatal(
        fmt::format("assertion `left == right` failed\n  left: {}\n right: {}", left, right));
  kestrine::fatal(fmt::format("assertion `left == right` failed: {}\n  left: {}\n right: {}", what,
                              left, right));
}
} // namespace detail

} // namespace kestrine::incr
