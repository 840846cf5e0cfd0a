// A timer that fires once after its interval on the host's timers, restarted by `Start`.
//
//   TOneShotTimer timer(400, [&] { Save(); });
//   timer.Start();  timer.Start();   // fires once, 400 ms after the second start
//
// Without host timers it never fires. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "fennick/host/disposable.h"

namespace quillstone::editor {

class TOneShotTimer {
public:
  TOneShotTimer(uint32_t interval_ms, std::function<void()> tick)
      : interval_(interval_ms), tick_(std::move(tick)) {}
  ~TOneShotTimer() { Stop(); }
  TOneShotTimer(const TOneShotTimer &) = delete;
  TOneShotTimer &operator=(const TOneShotTimer &) = delete;

  void SetInterval(uint32_t interval_ms) { interval_ = interval_ms; }
  uint32_t Interval() const { return interval_; }
  /// Stops a running interval and starts a new one.
  void Start();
  void Stop();
  bool Running() const { return running_ != nullptr; }

private:
  uint32_t interval_;
  std::function<void()> tick_;
  fennick::host::DisposableRef running_;
};

} // namespace quillstone::editor
