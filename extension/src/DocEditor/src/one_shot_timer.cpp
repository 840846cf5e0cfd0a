/*
 * Calls tick_ once after interval_ by way of the IDE's timer service; Start replaces a pending
 * wait, and does nothing more without that service.
 */
#include "quillstone/one_shot_timer.h"

#include "fennick/host/host.h"

namespace quillstone::editor {

void TOneShotTimer::Start() {
  Stop();
  auto *host = fennick::host::IdeServices();
  auto *timers = host ? host->timers() : nullptr;
  if (!timers)
    return;
  running_ = timers->start(interval_, false, [this] {
    // Cleared before the callback, so tick_ may call Start or Stop without disposing the timer
    // that is firing.
    running_ = nullptr;
    tick_();
  });
}

void TOneShotTimer::Stop() {
  if (auto running = std::move(running_)) {
    running_ = nullptr;
    running->Dispose();
  }
}

} // namespace quillstone::editor
