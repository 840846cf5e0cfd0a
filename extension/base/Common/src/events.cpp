#include "corvane/threading/events.h"

#include <chrono>

namespace corvane::threading {

void TEvent::SetEvent() {
  {
    std::lock_guard lock(mu_);
    set_ = true;
  }
  if (manual_)
    cv_.notify_all();
  else
    cv_.notify_one();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(mu_);
  set_ = false;
}

bool TEvent::IsSet() const {
  std::lock_guard lock(mu_);
  return set_;
}

bool TEvent::WaitFor(uint32_t timeout_ms) {
  std::unique_lock lock(mu_);
  auto is_set = [&] { return set_; };
  if (timeout_ms == INFINITE)
    cv_.wait(lock, is_set);
  else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), is_set))
    return false;
  if (!manual_)
    set_ = false;
  return true;
}

} // namespace corvane::threading
