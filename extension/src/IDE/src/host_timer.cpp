/*
 * Wraps one repeating timer of the IDE, whose handle in running_ also tells whether it is on; the
 * interval is handed over at the start, so changing it means a restart.
 */
#include "quillstone/host_timer.h"

#include "corvane/exceptions.h"
#include "fennick/host/host.h"

namespace quillstone::bootstrap {

void THostTimer::SetInterval(uint32_t milliseconds) {
  interval_ = milliseconds;
  if (running_) {
    Stop();
    SetEnabled(true);
  }
}

void THostTimer::SetEnabled(bool enabled) {
  Stop();
  if (!enabled)
    return;
  fennick::host::Host *ide = fennick::host::IdeServices();
  fennick::host::Timers *timers = ide ? ide->timers() : nullptr;
  if (!timers)
    throw corvane::EIntfCastError("Interface not supported: the IDE offers no timers");
  running_ = timers->start(interval_, true, [this] {
    if (handler_)
      handler_();
  });
}

// running_ is emptied before Dispose, so the timer already counts as stopped during that call and
// a second Stop does nothing.
void THostTimer::Stop() {
  fennick::host::DisposableRef running = std::move(running_);
  running_.reset();
  if (running)
    running->Dispose();
}

} // namespace quillstone::bootstrap
