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
  bool is_set() const { return flag_->load(std::memory_order_relaxed); }
  void set() const { flag_->store(true, std::memory_order_relaxed); }

private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

/// Whether `interrupt` is set; never when it is null (work that cannot be interrupted).
inline bool interrupted(const InterruptFlag* interrupt) { return interrupt && interrupt->is_set(); }

} // namespace quillstone::docgen
