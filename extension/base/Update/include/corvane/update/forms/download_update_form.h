// The window of a running update download: "Downloading..." with a bar that runs
// without an end, then "Download completed." and Install, or the failure's text.
//
//   TfrmDownloadUpdate window(install, ide_window);
//   window.StartDownload("Quillstone Update", source);   // shown, centred on the IDE
//   window.DownloadCompleted("/home/u/.../Updates/Setup.exe");
//   // Install -> install(path): the manager shows the installer's folder
//
// Cancel asks "Cancel the download?" and, on Yes, cancels the source and hides the
// window. Closing the window (close box, Escape) runs what the right-hand button does:
// Cancel while the download runs, Close once it has ended. The window has its own
// taskbar button. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QString>

#include "corvane/components/base_form.h"
#include "corvane/update/update_windows.h"

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane::update {

class TfrmDownloadUpdate final : public components::TBaseForm, public IDownloadUpdateWindow {
  Q_OBJECT

public:
  /// Asks the user a yes/no question; true for Yes.
  using TConfirm = std::function<bool(const QString &question)>;

  /// `install` gets the installer path when the user chooses Install; the window is
  /// centred on `main_window` (may be null: its screen) when shown.
  TfrmDownloadUpdate(IUpdateUi::TInstallHandler install, QWidget *main_window);
  ~TfrmDownloadUpdate() override;

  void StartDownload(const std::string &caption,
                     std::shared_ptr<threading::ICancellationTokenSource> source) override;
  bool IsShowing() const override { return isVisible(); }
  void BringToFront() override;
  void DownloadCompleted(const std::string &installer_path) override;
  void DownloadFailed(const std::string &text) override;

  /// Replaces the confirmation dialog (a message box with Yes and No).
  void SetConfirm(TConfirm confirm) { confirm_ = std::move(confirm); }

  QLabel *lblMessage() const { return lbl_message_; }
  QProgressBar *pbDownload() const { return pb_download_; }
  QPushButton *btnInstall() const { return btn_install_; }
  QPushButton *btnCancel() const { return btn_cancel_; }
  QAction *actInstall() const { return act_install_; }
  QAction *actCancel() const { return act_cancel_; }
  QAction *actClose() const { return act_close_; }
  /// The action the right-hand button runs now.
  QAction *CancelButtonAction() const { return cancel_button_action_; }

  /// Escape and the close box run the right-hand button's action.
  void reject() override;

private:
  void SetCancelButtonAction(QAction *action);
  void Cancel();
  void Install();
  void CloseWindow();

  IUpdateUi::TInstallHandler install_;
  QPointer<QWidget> main_window_;
  TConfirm confirm_;
  std::shared_ptr<threading::ICancellationTokenSource> source_;
  std::string installer_path_;
  QLabel *lbl_message_ = nullptr;
  QProgressBar *pb_download_ = nullptr;
  QPushButton *btn_install_ = nullptr;
  QPushButton *btn_cancel_ = nullptr;
  QAction *act_install_ = nullptr;
  QAction *act_cancel_ = nullptr;
  QAction *act_close_ = nullptr;
  QAction *cancel_button_action_ = nullptr;
};

} // namespace corvane::update
