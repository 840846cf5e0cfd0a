// Unnamed event objects for waits between threads.
//
//   TManualResetEvent done(false);
//   std::thread([&] { work(); done.SetEvent(); }).detach();
//   done.WaitFor(1000);   // true when set within a second
//
// A manual-reset event stays set until `ResetEvent`; an auto-reset event lets one waiter
// through per `SetEvent` and clears itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

namespace corvane::threading {

/// A wait of no limit, for every timeout in milliseconds.
inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

namespace detail {
struct AnyWaiter;
struct EventAccess;
} // namespace detail
class TEvent;

/// Waits up to `timeout_ms` (INFINITE: no limit) until one of `events` is set; the index
/// of the first one found set (an auto-reset one is cleared), or -1 on time-out. Wakes
/// only when one of them is set.
int WaitForAny(std::span<TEvent *const> events, uint32_t timeout_ms = INFINITE);

/// The wait of a thread that keeps running a loop of its own meanwhile.
struct TServingWait {
  /// Runs the loop until `done()` holds or `timeout_ms` passed (INFINITE: no limit);
  /// checks `done()` again whenever `wake` has been called.
  std::function<bool(const std::function<bool()> &done, uint32_t timeout_ms)> serve;
  /// Any thread.
  std::function<void()> wake;
};

/// As `WaitForAny`, with `wait.serve` as the wait: setting one of `events` calls
/// `wait.wake`.
int WaitForAny(std::span<TEvent *const> events, uint32_t timeout_ms, const TServingWait &wait);

class TEvent {
public:
  TEvent(bool manual_reset, bool initial_state) : manual_(manual_reset), set_(initial_state) {}
  TEvent(const TEvent &) = delete;
  TEvent &operator=(const TEvent &) = delete;

  void SetEvent();
  void ResetEvent();
  /// Waits up to `timeout_ms` (INFINITE: no limit); true when the event was set.
  bool WaitFor(uint32_t timeout_ms = INFINITE);
  /// Whether the event is set now; does not clear an auto-reset event.
  bool IsSet() const;

private:
  friend struct detail::EventAccess;
  const bool manual_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool set_;
  std::vector<detail::AnyWaiter *> any_waiters_; // threads in `WaitForAny` on this event
};

class TManualResetEvent : public TEvent {
public:
  explicit TManualResetEvent(bool initial_state = false) : TEvent(true, initial_state) {}
};

class TAutoResetEvent : public TEvent {
public:
  explicit TAutoResetEvent(bool initial_state = false) : TEvent(false, initial_state) {}
};

} // namespace corvane::threading
