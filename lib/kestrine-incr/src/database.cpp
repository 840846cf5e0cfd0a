/*
 * Registers ingredients by kind, routes dependency questions to the ingredient that owns them, and
 * counts the handles that share one storage. A snapshot shares its parent's handle record and adds
 * one to the count; its destructor takes that one away and wakes a waiting writer. A write sets
 * the cancellation flag, waits until its own handle is the only live one, then opens a new
 * revision and resets the registered ingredients before it gives out write access.
 */
#include "kestrine/incr/database.h"

#include <fmt/format.h>

#include "support/fatal.h"
#include "support/log.h"

namespace kestrine::incr {

namespace {
constexpr std::string_view kRuntimeTarget = "kestrine_incr::runtime";
constexpr std::string_view kVerifyTarget = "kestrine_incr::inc::query::verify";
} // namespace

// ---- Ingredient and DatabaseStorage ----

Ingredient::Ingredient(DatabaseStorage &storage, IngredientKind kind, std::string_view name)
    : index_(storage.add(this, kind)), name_(name) {}

// Fatal by default, so an ingredient that can be recorded as a query's output has to override this
// before mark_as_verified walks the outputs of such a query.
void Ingredient::mark_validated_output(Database &, DatabaseKeyIndex, std::optional<Id>) {
  kestrine::fatal(fmt::format("entered unreachable code: mark_validated_output: {}({})",
                              ingredient_kind_name(index_.kind()), index_.position()));
}

void Ingredient::drop_stale_output(Database &, DatabaseKeyIndex, std::optional<Id>) {}

IngredientIndex DatabaseStorage::add(Ingredient *ingredient, IngredientKind kind) {
  auto &list = by_kind_[static_cast<size_t>(kind)];
  // The new entry's position is the old list size, so this bound keeps positions at 65534 or lower
  // and the cast to uint16_t loses nothing.
  KESTRINE_ASSERT(list.size() < 0xFFFF, "too many ingredients of one kind");
  list.push_back(ingredient);
  return IngredientIndex::make(kind, static_cast<uint16_t>(list.size() - 1));
}

Ingredient &DatabaseStorage::ingredient(IngredientIndex index) const {
  const auto &list = by_kind_[static_cast<size_t>(index.kind())];
  if (index.position() >= list.size()) [[unlikely]]
    kestrine::fatal(fmt::format("no ingredient {}", index));
  return *list[index.position()];
}

void DatabaseStorage::reset_for_new_revision() {
  for (auto &list : by_kind_)
    for (Ingredient *i : list)
      i->reset_for_new_revision();
}

// ---- Database ----

Database::Database(std::shared_ptr<DatabaseStorage> storage)
    : handles_(std::make_shared<Handles>()), storage_(std::move(storage)) {
  handles_->live = 1;
}

Database::Database(Database &parent, SnapshotTag)
    : handles_(parent.handles_), storage_(parent.storage_),
      runtime_(Runtime::snapshot_of(parent.runtime_)) {
  // The count goes up last, after snapshot_of has checked that the parent runs no query.
  std::lock_guard lock(handles_->mutex);
  ++handles_->live;
}

Database::~Database() {
  std::lock_guard lock(handles_->mutex);
  --handles_->live;
  // The storage reference goes while the mutex is still held. A writer that then sees live == 1
  // knows this handle no longer shares the storage.
  storage_.reset();
  handles_->released.notify_all();
}

size_t Database::live_handles() const {
  std::lock_guard lock(handles_->mutex);
  return handles_->live;
}

void Database::set_writer_wait_warning(std::chrono::milliseconds interval) {
  std::lock_guard lock(handles_->mutex);
  handles_->warn_after = interval;
}

WriteAccess Database::cancel_others_and_get_mut() {
  KESTRINE_ASSERT(!is_snapshot(), "only the root database handle writes; snapshots only read");
  KESTRINE_ASSERT(!runtime_.local_state().query_in_progress(),
                  "cannot write to the database while a query runs on this handle");
  KESTRINE_ASSERT(storage_ != nullptr, "called `Option::unwrap()` on a `None` value");
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point next_warning;
  bool first = true;
  for (;;) {
    runtime_.set_cancellation_flag();
    std::unique_lock lock(handles_->mutex);
    if (handles_->live == 1)
      break;
    if (first) {
      // The first deadline is read here because warn_after is guarded by the mutex.
      next_warning = start + handles_->warn_after;
      first = false;
    }
    if (handles_->released.wait_until(lock, next_warning) == std::cv_status::timeout) {
      auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      log::warn(kRuntimeTarget,
                "writer has waited {} ms for {} other database handle(s) to be dropped",
                waited.count(), handles_->live - 1);
      // Steps from the previous deadline, not from the time of waking. With an interval of 1000 ms
      // the deadlines fall 1000, 2000 and 3000 ms after start, however late a wakeup comes.
      next_warning += handles_->warn_after;
    }
  }
  // Runs only after the wait, since it clears the cancellation flag that makes the other handles
  // stop.
  runtime_.new_revision();
  storage_->reset_for_new_revision();
  return WriteAccess(runtime_);
}

bool Database::maybe_changed_after(DependencyIndex target, Revision r) {
  if (log_enabled(Level::Trace, kVerifyTarget)) [[unlikely]]
    log::trace(kVerifyTarget, "maybe_changed_after({}, {})", target, r);
  return storage_->ingredient(target.ingredient_index())
      .maybe_changed_after(*this, target.key_index(), r);
}

void Database::mark_validated_output(DatabaseKeyIndex executor, DependencyIndex output) {
  storage_->ingredient(output.ingredient_index())
      .mark_validated_output(*this, executor, output.key_index());
}

void Database::drop_stale_output(DatabaseKeyIndex executor, DependencyIndex output) {
  storage_->ingredient(output.ingredient_index())
      .drop_stale_output(*this, executor, output.key_index());
}

CycleRecovery Database::cycle_recovery(IngredientIndex ingredient) {
  return storage_->ingredient(ingredient).cycle_recovery();
}

} // namespace kestrine::incr
