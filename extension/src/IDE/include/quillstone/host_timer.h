// A timer of the extension's runtime over the IDE's timers: each enabling starts a new
// repeating IDE timer, disabling (or destruction) stops it.
//
//   THostTimer timer;
//   timer.SetOnTimer([] { check(); });
//   timer.SetInterval(300000);
//   timer.SetEnabled(true);        // the IDE calls check() every 5 minutes
#pragma once

#include "corvane/timer.h"
#include "fennick/host/disposable.h"

namespace quillstone::bootstrap {

class THostTimer final : public corvane::ITimer {
public:
  ~THostTimer() override { Stop(); }
  /// A running timer starts its interval again at the new length.
  void SetInterval(uint32_t milliseconds) override;
  uint32_t GetInterval() const override { return interval_; }
  /// Without the IDE's timers enabling raises `EIntfCastError`.
  void SetEnabled(bool enabled) override;
  bool GetEnabled() const override { return running_ != nullptr; }
  void SetOnTimer(TNotifyEvent handler) override { handler_ = std::move(handler); }

private:
  void Stop();
  uint32_t interval_ = 1000;
  TNotifyEvent handler_;
  fennick::host::DisposableRef running_; // the IDE timer while enabled
};

} // namespace quillstone::bootstrap
