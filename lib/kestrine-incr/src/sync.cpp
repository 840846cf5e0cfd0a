/*
 * Lets one runtime at a time compute a given query. The first to claim a key gets a QueryClaim; a
 * later one blocks in the runtime and gets nothing back, so its caller has to look for the result
 * again. Destroying the claim releases the key and wakes the waiters with the outcome.
 */
#include "kestrine/incr/sync.h"

#include <exception>

#include "kestrine/incr/database.h"
#include "kestrine/incr/runtime.h"
#include "support/fatal.h"
#include "support/log.h"

namespace kestrine::incr {

namespace {
constexpr std::string_view kRuntimeTarget = "kestrine_incr::runtime";

std::string describe(const std::exception_ptr &failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

/// Logs a holder's failure that its waiters see only as HolderUnwound, once per failure
/// even when it unwinds through several claims of this thread.
void log_failure_once(const std::exception_ptr &failure, DatabaseKeyIndex key) {
  thread_local std::exception_ptr last_logged;
  // Rethrown copies of one exception_ptr compare equal, so nested claims that unwind together log
  // a single line.
  if (failure == last_logged)
    return;
  last_logged = failure;
  log::error(kRuntimeTarget,
             "query {} failed while other threads waited for it (they stop with HolderUnwound): {}",
             key, describe(failure));
}
} // namespace

QueryClaim::~QueryClaim() {
  if (!map_)
    return;
  WaitOutcomeKind outcome =
      std::uncaught_exceptions() > uncaught_ ? WaitOutcomeKind::Unwound : WaitOutcomeKind::Done;
  // The entry goes before the wakeup, so a woken runtime can claim the key at once.
  if (map_->release(key_.key_index)) {
    if (outcome == WaitOutcomeKind::Unwound && failure_)
      log_failure_once(failure_, key_);
    runtime_->wake_waiters(key_, outcome);
  }
}

std::optional<QueryClaim> SyncMap::claim(Database &db, DatabaseKeyIndex key) {
  Runtime &rt = db.runtime();
  Shard &shard = shard_for(key.key_index);
  std::unique_lock lock(shard.mutex);
  auto [it, inserted] = shard.claims.try_emplace(key.key_index.as_u32(), Entry{rt.id(), false});
  if (inserted) {
    lock.unlock();
    return QueryClaim(this, &rt, key);
  }
  // Set under the shard lock that release also takes, so the holder cannot miss this waiter.
  it->second.anyone_waiting = true;
  RuntimeId holder = it->second.holder;
  rt.wait_for_holder(db, key, holder, lock);
  return std::nullopt;
}

bool SyncMap::release(Id key) {
  Shard &shard = shard_for(key);
  std::lock_guard lock(shard.mutex);
  auto it = shard.claims.find(key.as_u32());
  if (it == shard.claims.end()) [[unlikely]]
    kestrine::fatal("called `Option::unwrap()` on a `None` value");
  bool waiting = it->second.anyone_waiting;
  shard.claims.erase(it);
  return waiting;
}

} // namespace kestrine::incr
