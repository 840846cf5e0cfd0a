// What the update manager needs of the windows and dialogs it shows, so that its rules
// run without a desktop. The Qt forms (corvane/update/forms/) implement these; tests use
// fakes that record what was shown.
//
//   auto window = ui.CreateUpdateAvailableWindow(manager);   // made on first use, kept
//   window->ShowResponse(response);     // caption, message, button, release notes
//   ...                                 // the user closes it: manager.HandleUpdateAction(...)
//
// Everything here runs on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "corvane/threading/cancellation.h"
#include "language_server_protocol/messages/update_records.h"

namespace corvane::update {

using language_server_protocol::messages::TUpdateCheckResponse;

/// The user's answer in the update window.
enum class TUpdateAction { Download, Install, RemindLater };

/// Who hears the update window's answer.
class IUpdateActionHandler {
public:
  virtual ~IUpdateActionHandler() = default;
  /// The window closed with `action` (RemindLater when no button was chosen) for the
  /// answer it showed.
  virtual void HandleUpdateAction(const TUpdateCheckResponse &response, TUpdateAction action) = 0;
};

/// "New update is available.": the offer, its release notes and the choice.
class IUpdateAvailableWindow {
public:
  virtual ~IUpdateAvailableWindow() = default;
  /// Shows `response` with no choice made yet: "Install" when its installer is verified,
  /// else "Download"; the release notes when it names them.
  virtual void ShowResponse(const TUpdateCheckResponse &response) = 0;
  virtual bool IsShowing() const = 0;
  /// Restores the window when minimised and puts it in front.
  virtual void BringToFront() = 0;
};

/// "Downloading...": the running download, then its end.
class IDownloadUpdateWindow {
public:
  virtual ~IDownloadUpdateWindow() = default;
  /// Shows the window for a new download under `caption`; `source` is cancelled when the
  /// user cancels it.
  virtual void StartDownload(const std::string &caption,
                             std::shared_ptr<threading::ICancellationTokenSource> source) = 0;
  virtual bool IsShowing() const = 0;
  virtual void BringToFront() = 0;
  /// The download ended with the verified installer at `installer_path`.
  virtual void DownloadCompleted(const std::string &installer_path) = 0;
  /// The download failed; `text` says so.
  virtual void DownloadFailed(const std::string &text) = 0;
};

/// Makes the windows and shows the manager's messages.
class IUpdateUi {
public:
  /// Called with the verified installer path when the user chooses Install.
  using TInstallHandler = std::function<void(const std::string &installer_path)>;

  virtual ~IUpdateUi() = default;
  virtual std::unique_ptr<IUpdateAvailableWindow>
  CreateUpdateAvailableWindow(IUpdateActionHandler &handler) = 0;
  virtual std::unique_ptr<IDownloadUpdateWindow> CreateDownloadWindow(TInstallHandler install) = 0;
  /// A message box with `text` and an OK button.
  virtual void ShowMessage(const std::string &text) = 0;
};

} // namespace corvane::update
