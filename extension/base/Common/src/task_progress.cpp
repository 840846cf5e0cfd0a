/*
 * Closes a progress dialog when its task ends or the user cancels. SetTask starts a timer that
 * polls the task; completion or CancelClicked sets the modal result and requests the close, and
 * Closed then cancels the token source if the user gave up.
 */
#include "corvane/task_progress.h"

namespace corvane::progressform {

TTaskProgressController::TTaskProgressController(ITimer &timer, TCloseRequest close)
    : timer_(timer), close_(std::move(close)) {
  timer_.SetEnabled(false);
  timer_.SetInterval(kCheckTaskIntervalMs);
  timer_.SetOnTimer([this] { CheckTask(); });
}

TTaskProgressController::~TTaskProgressController() {
  timer_.SetEnabled(false);
  // The handler captures this, so it must not outlive the controller.
  timer_.SetOnTimer(nullptr);
}

void TTaskProgressController::SetTask(threading::ITaskRef task,
                                      std::shared_ptr<threading::ICancellationTokenSource> source) {
  task_ = std::move(task);
  source_ = std::move(source);
  modal_result_ = TModalResult::None;
  timer_.SetEnabled(true);
}

void TTaskProgressController::CheckTask() {
  // Off during the check, so that no tick arrives while the close request runs; a finished task
  // leaves it off.
  timer_.SetEnabled(false);
  if (task_ && task_->IsCompleted())
    SetModalResult(TModalResult::Ok);
  else
    timer_.SetEnabled(true);
}

void TTaskProgressController::CancelClicked() { SetModalResult(TModalResult::Cancel); }

bool TTaskProgressController::CloseQuery() const {
  return !task_ || task_->IsCanceled() || modal_result_ != TModalResult::None;
}

void TTaskProgressController::Closed() {
  timer_.SetEnabled(false);
  if (modal_result_ == TModalResult::Cancel && source_) {
    auto source = std::move(source_); // a second close cancels nothing
    source->Cancel();
  }
}

void TTaskProgressController::SetModalResult(TModalResult result) {
  // Stored first because CloseQuery reads it to allow the close.
  modal_result_ = result;
  if (close_)
    close_(result);
}

} // namespace corvane::progressform
