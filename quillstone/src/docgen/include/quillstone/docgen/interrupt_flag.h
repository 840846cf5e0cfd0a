// The flag through which a console interrupt asks running work to stop.
//
//   InterruptFlag flag;                 // clear
//   InterruptFlag seen_by_worker = flag;
//   flag.set();                         // seen_by_worker.is_set() == true from now on
//
// The interrupt handler sets it; the analysis and the renderers only read it, with plain
// atomic loads, before each project and each unit (and an `InterruptRelay` during one).
#pragma once

#include <atomic>
#include <memory>

namespace quillstone::docgen {

/// A shared flag, clear at first; once set it stays set. Copies share the flag.
class InterruptFlag {
public:
  InterruptFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  /// A new flag that reads as set when `parent` (may be null) is set, and that can also
  /// be set on its own without setting `parent`: one part of a run stopping early.
  /// `parent` is read as a flag of its own: the flags it is made within are not watched.
  static InterruptFlag within(const InterruptFlag *parent) {
    InterruptFlag child;
    if (parent)
      child.parent_ = parent->flag_;
    return child;
  }
  bool is_set() const {
    return flag_->load(std::memory_order_relaxed) ||
           (parent_ && parent_->load(std::memory_order_relaxed));
  }
  void set() const { flag_->store(true, std::memory_order_relaxed); }

private:
  std::shared_ptr<std::atomic<bool>> flag_;
  std::shared_ptr<std::atomic<bool>> parent_; // null for a flag of its own
};

/// Whether `interrupt` is set; never when it is null (work that cannot be interrupted).
inline bool interrupted(const InterruptFlag *interrupt) { return interrupt && interrupt->is_set(); }

} // namespace quillstone::docgen
