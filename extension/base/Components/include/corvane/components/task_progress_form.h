// The modal window that waits for a long task: a line of text, a bar that runs without
// an end and a Cancel button (also the Escape key). The window closes itself when the
// task has completed; Cancel closes it and cancels the task's token source. The window's
// own close command does nothing while the task runs.
//
//   TfrmTaskProgress progress(ide_window);
//   progress.SetTask(task, source);
//   progress.lblInfo()->setText("Checking the documentation...");
//   if (progress.exec() == int(TModalResult::Cancel)) ...   // the source was cancelled
//
// The logic is TTaskProgressController's (corvane/task_progress.h); this form shows it.
// A frameless dialog in the base form's font, centred on its screen each time it is
// shown. Main thread only.
#pragma once

#include <memory>

#include "corvane/components/base_form.h"
#include "corvane/components/qt_timer.h"
#include "corvane/task_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane::components {

class TfrmTaskProgress : public TBaseForm {
  Q_OBJECT

public:
  explicit TfrmTaskProgress(QWidget *parent = nullptr);
  ~TfrmTaskProgress() override;

  /// Watches `task` from now on (every 50 ms); `source` (may be null) is cancelled when
  /// the window is closed with Cancel.
  void SetTask(threading::ITaskRef task,
               std::shared_ptr<threading::ICancellationTokenSource> source);

  QLabel *lblInfo() const { return lbl_info_; }
  QPushButton *btnCancel() const { return btn_cancel_; }
  QProgressBar *progressBar() const { return progress_bar_; }
  /// How the window was closed last; None while it is open.
  progressform::TModalResult ModalResult() const { return controller_.ModalResult(); }

  /// Closes with the result `r` (exec() returns it) and tells the controller.
  void done(int r) override;
  /// Escape and the Cancel button: the modal result Cancel.
  void reject() override;
  /// Showing centres the window on its screen (its parent's, when it has one).
  void setVisible(bool visible) override;

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  QLabel *lbl_info_ = nullptr;
  QProgressBar *progress_bar_ = nullptr;
  QPushButton *btn_cancel_ = nullptr;
  TQtTimer tmr_check_task_;                          ///< the QTimer "tmrCheckTask"
  progressform::TTaskProgressController controller_; ///< uses the timer: declared after it
};

} // namespace corvane::components
