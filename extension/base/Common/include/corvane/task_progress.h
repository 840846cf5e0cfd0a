// What the progress window does while it waits for a task: it looks at the task every
// 50 ms, closes itself when the task has completed, and cancels the task when the user
// closes it with Cancel. The window itself only shows it.
//
//   TTaskProgressController progress(timer, [&](TModalResult r) { dialog.done(int(r)); });
//   progress.SetTask(task, source);   // then the dialog is shown modally
//   ...                               // the task completes: the next tick closes with Ok
//
// Everything here runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "corvane/threading/cancellation.h"
#include "corvane/threading/task.h"
#include "corvane/timer.h"

namespace corvane::progressform {

/// How a modal window was closed, with the numbers the IDE's forms use.
enum class TModalResult : int32_t { None = 0, Ok = 1, Cancel = 2 };

/// The interval at which the task is looked at.
inline constexpr uint32_t kCheckTaskIntervalMs = 50;

class TTaskProgressController {
public:
  using TCloseRequest = std::function<void(TModalResult)>;

  /// `timer` (kept by the caller, outlives this) gets the interval and this handler and is
  /// disabled. `close` is called when a modal result is set: the window then closes,
  /// asking `CloseQuery` and calling `Closed`.
  TTaskProgressController(ITimer &timer, TCloseRequest close);
  ~TTaskProgressController();

  /// Watches `task` from now on, with no modal result yet, and enables the timer.
  /// `source` (may be null) is cancelled when the window is closed with Cancel.
  void SetTask(threading::ITaskRef task,
               std::shared_ptr<threading::ICancellationTokenSource> source);

  /// The Cancel button or the Escape key.
  void CancelClicked();
  /// Whether the window may close: no task, a cancelled task, or a modal result set. So
  /// the system's close command does nothing while the task runs.
  bool CloseQuery() const;
  /// The window has closed: with Cancel, the source is cancelled (once).
  void Closed();

  TModalResult ModalResult() const { return modal_result_; }

private:
  void CheckTask();
  void SetModalResult(TModalResult result);

  ITimer &timer_;
  TCloseRequest close_;
  threading::ITaskRef task_;
  std::shared_ptr<threading::ICancellationTokenSource> source_;
  TModalResult modal_result_ = TModalResult::None;
};

} // namespace corvane::progressform
