#include "corvane/threading/events.h"

#include <algorithm>
#include <chrono>

namespace corvane::threading {

namespace detail {

// One thread in `WaitForAny`: every event it waits on wakes it when set.
struct AnyWaiter {
  std::mutex mu;
  std::condition_variable cv;
  bool woken = false;
  const std::function<void()> *wake = nullptr; // instead of `cv`, for a serving wait
  void Wake() {
    if (wake) {
      (*wake)();
      return;
    }
    std::lock_guard lock(mu);
    woken = true;
    cv.notify_one();
  }
};

struct EventAccess {
  // Makes `waiter` one that each of `events` wakes when set.
  static void Add(std::span<TEvent *const> events, AnyWaiter &waiter) {
    for (TEvent *event : events) {
      std::lock_guard lock(event->mu_);
      event->any_waiters_.push_back(&waiter);
    }
  }
  static void Remove(std::span<TEvent *const> events, AnyWaiter &waiter) {
    for (TEvent *event : events) {
      std::lock_guard lock(event->mu_);
      auto &list = event->any_waiters_;
      list.erase(std::find(list.begin(), list.end(), &waiter));
    }
  }
  // The index of the first of `events` found set (an auto-reset one is cleared), or -1.
  static int TakeFirstSet(std::span<TEvent *const> events) {
    for (size_t i = 0; i < events.size(); ++i) {
      TEvent &event = *events[i];
      std::lock_guard lock(event.mu_);
      if (event.set_) {
        if (!event.manual_)
          event.set_ = false;
        return static_cast<int>(i);
      }
    }
    return -1;
  }
};

} // namespace detail

using detail::EventAccess;

// Notifies under the lock: a waiter that returns may free the event at once, and must not
// find this call still inside it.
void TEvent::SetEvent() {
  std::lock_guard lock(mu_);
  set_ = true;
  for (detail::AnyWaiter *waiter : any_waiters_)
    waiter->Wake();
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

int WaitForAny(std::span<TEvent *const> events, uint32_t timeout_ms) {
  detail::AnyWaiter waiter;
  EventAccess::Add(events, waiter);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int found = -1;
  for (;;) {
    found = EventAccess::TakeFirstSet(events);
    if (found >= 0)
      break;
    // An event set since the look above has woken the waiter already, so no wake is lost.
    std::unique_lock lock(waiter.mu);
    if (timeout_ms == INFINITE) {
      waiter.cv.wait(lock, [&] { return waiter.woken; });
    } else if (!waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; })) {
      break;
    }
    waiter.woken = false;
  }
  EventAccess::Remove(events, waiter);
  return found;
}

int WaitForAny(std::span<TEvent *const> events, uint32_t timeout_ms, const TServingWait &wait) {
  detail::AnyWaiter waiter;
  waiter.wake = &wait.wake;
  EventAccess::Add(events, waiter);
  int found = -1;
  try {
    // Registered before the first look: an event set after it wakes the loop.
    wait.serve(
        [&] {
          if (found < 0)
            found = EventAccess::TakeFirstSet(events);
          return found >= 0;
        },
        timeout_ms);
  } catch (...) {
    EventAccess::Remove(events, waiter);
    throw;
  }
  EventAccess::Remove(events, waiter);
  return found;
}

} // namespace corvane::threading
