// Inputs: what the database is told from outside, written only with exclusive access.
//
// An `InputIngredient<T>` is a table of records created and changed from outside any
// query; a `SingletonIngredient<T>` holds one value. Every value carries a stamp (the
// revision it was stored in and its durability); a read inside a query records that stamp,
// so a query that read an input finds it changed once it is stored again:
//
//   auto w = db.cancel_others_and_get_mut();     // R2
//   Id p = db.storage().projects.create(w, Project{...});
//   ...
//   auto w2 = db.cancel_others_and_get_mut();    // R3
//   db.storage().projects.set(w2, p, Project{...});   // stamped R3, LOW
//   db.storage().projects.data(db, p)            // records (Input Project p, LOW, R3)
//
// Storing an equal value is a change like any other. Replacing a value of durability
// MEDIUM or HIGH reports a tracked write, so memos of that durability are checked again.
#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "kestrine/incr/database.h"
#include "kestrine/incr/id.h"
#include "kestrine/incr/ingredient.h"
#include "kestrine/incr/seg_vec.h"
#include "support/fatal.h"

namespace kestrine::incr {

/// One stored input value with its stamp.
template <class T> struct InputCell {
  T value;
  Revision changed_at;
  Durability durability;
};

/// A table of input records. `IdT` is `Id` or a `TypedId<Tag>`.
template <class T, class IdT = Id> class InputIngredient final : public Ingredient {
public:
  InputIngredient(DatabaseStorage &storage, std::string_view name)
      : Ingredient(storage, IngredientKind::Input, name) {}
  ~InputIngredient() override {
    uint32_t n = slots_.reserved();
    for (uint32_t i = 0; i < n; ++i)
      delete slots_.slot(i).load(std::memory_order_relaxed);
  }

  /// Creates a record stamped with the current revision.
  IdT create(const WriteAccess &w, T value, Durability durability = Durability::LOW,
             std::source_location where = std::source_location::current()) {
    uint32_t index = slots_.reserve();
    Id id = Id::from_index(index, where);
    slots_.slot(index).store(
        new InputCell<T>{std::move(value), w.runtime().current_revision(), durability},
        std::memory_order_release);
    return detail::wrap_id<IdT>(id);
  }
  /// Replaces the record of `id` and restamps it.
  void set(const WriteAccess &w, IdT id, T value, Durability durability = Durability::LOW) {
    InputCell<T> &cell = this->cell(detail::unwrap_id(id));
    w.runtime().report_tracked_write(cell.durability);
    cell.value = std::move(value);
    cell.changed_at = w.runtime().current_revision();
    cell.durability = durability;
  }
  /// Changes the record of `id` in place through `f(T&)` and restamps it (a field setter).
  template <class F>
  void update(const WriteAccess &w, IdT id, F &&f, Durability durability = Durability::LOW) {
    InputCell<T> &cell = this->cell(detail::unwrap_id(id));
    w.runtime().report_tracked_write(cell.durability);
    f(cell.value);
    cell.changed_at = w.runtime().current_revision();
    cell.durability = durability;
  }
  /// The record of `id`; records a read with its stamp. Lock-free.
  const T &data(Database &db, IdT id) {
    const InputCell<T> &c = cell(detail::unwrap_id(id));
    db.runtime().report_tracked_read(DatabaseKeyIndex{index(), detail::unwrap_id(id)}, c.durability,
                                     c.changed_at);
    return c.value;
  }
  /// The stamp of `id` without recording a read.
  const InputCell<T> &peek(IdT id) const { return cell(detail::unwrap_id(id)); }
  uint32_t size() const { return slots_.reserved(); }

  bool maybe_changed_after(Database &, std::optional<Id> key, Revision r) override {
    KESTRINE_ASSERT(key.has_value(), "called `Option::unwrap()` on a `None` value");
    return cell(*key).changed_at > r;
  }

private:
  InputCell<T> &cell(Id id) const {
    return *slots_.find(id.index())->load(std::memory_order_acquire);
  }

  mutable SegVec<std::atomic<InputCell<T> *>> slots_;
};

/// One input value, absent until its first store; its key is `Id::singleton()`.
template <class T> class SingletonIngredient final : public Ingredient {
public:
  SingletonIngredient(DatabaseStorage &storage, std::string_view name)
      : Ingredient(storage, IngredientKind::Singleton, name) {}

  /// Stores `value` stamped with the current revision; the old value is dropped.
  void set(const WriteAccess &w, T value, Durability durability = Durability::LOW) {
    if (cell_)
      w.runtime().report_tracked_write(cell_->durability);
    cell_ = std::make_unique<InputCell<T>>(
        InputCell<T>{std::move(value), w.runtime().current_revision(), durability});
  }
  /// The value; records a read with its stamp. Stops with "Singleton not found" before
  /// the first store.
  const T &get(Database &db) {
    KESTRINE_ASSERT(cell_ != nullptr, "Singleton not found");
    db.runtime().report_tracked_read(DatabaseKeyIndex{index(), Id::singleton()}, cell_->durability,
                                     cell_->changed_at);
    return cell_->value;
  }
  bool is_set() const { return cell_ != nullptr; }

  /// An empty singleton counts as unchanged.
  bool maybe_changed_after(Database &, std::optional<Id>, Revision r) override {
    return cell_ && cell_->changed_at > r;
  }

private:
  std::unique_ptr<InputCell<T>> cell_;
};

} // namespace kestrine::incr
