// A repeating timer on the main thread, behind a seam that tests replace.
//
//   FakeTimer timer;
//   timer.SetOnTimer([&] { ++ticks; });
//   timer.SetInterval(50);
//   timer.SetEnabled(true);
//   timer.Tick();              // true: the handler ran, as after 50 ms
//
// The host's timer calls the handler on the main thread every interval while enabled.
#pragma once

#include <cstdint>
#include <functional>

namespace corvane {

class ITimer {
public:
  using TNotifyEvent = std::function<void()>;
  virtual ~ITimer() = default;
  /// The time between calls of the handler, in milliseconds.
  virtual void SetInterval(uint32_t milliseconds) = 0;
  virtual uint32_t GetInterval() const = 0;
  /// Enabling starts a new interval; disabling stops the calls.
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool GetEnabled() const = 0;
  virtual void SetOnTimer(TNotifyEvent handler) = 0;
};

/// A timer that ticks only when told.
class FakeTimer final : public ITimer {
public:
  void SetInterval(uint32_t milliseconds) override { interval_ = milliseconds; }
  uint32_t GetInterval() const override { return interval_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool GetEnabled() const override { return enabled_; }
  void SetOnTimer(TNotifyEvent handler) override { handler_ = std::move(handler); }
  /// Calls the handler as one elapsed interval would; false (no call) when disabled.
  bool Tick() {
    if (!enabled_ || !handler_)
      return false;
    handler_();
    return true;
  }

private:
  uint32_t interval_ = 1000;
  bool enabled_ = false;
  TNotifyEvent handler_;
};

} // namespace corvane
