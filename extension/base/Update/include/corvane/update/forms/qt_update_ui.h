// The update manager's windows and messages in a Qt host.
//
//   TQtUpdateUi ui(ide_main_window);
//   TUpdateManager manager(service, ui, {...});
//
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include "corvane/update/update_windows.h"

namespace corvane::update {

class TQtUpdateUi final : public IUpdateUi {
public:
  /// `main_window` (may be null) centres the download window and owns the message boxes.
  explicit TQtUpdateUi(QWidget *main_window) : main_window_(main_window) {}

  std::unique_ptr<IUpdateAvailableWindow>
  CreateUpdateAvailableWindow(IUpdateActionHandler &handler) override;
  std::unique_ptr<IDownloadUpdateWindow> CreateDownloadWindow(TInstallHandler install) override;
  /// A modal message box captioned "Software Update".
  void ShowMessage(const std::string &text) override;

private:
  QPointer<QWidget> main_window_;
};

} // namespace corvane::update
