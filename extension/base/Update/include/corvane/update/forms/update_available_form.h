// The window that tells of a newer release: what is offered against what is installed,
// its release notes, and the choice of downloading (or installing a verified download)
// now or being reminded later.
//
//   TfrmUpdateAvailable window(manager);   // the manager hears the choice
//   window.ShowResponse(response);         // "Quillstone 6.2.0.0 is available, you have 6.1.0.0"
//   // Download -> manager.HandleUpdateAction(response, Download); the close box or
//   // Escape -> RemindLater
//
// The release notes are a local page the server wrote; the view shows it with scripts
// off and loads nothing from the network. The window is not modal, centred on the
// screen, and reused for later answers: each showing starts with no choice made.
// Main thread only.
#pragma once

#include <optional>

#include "corvane/components/base_form.h"
#include "corvane/update/update_windows.h"

class QLabel;
class QPushButton;
class QWebEngineUrlRequestInterceptor;

namespace corvane::components {
class TDocHostUIHandler;
class TWebBrowserEx;
} // namespace corvane::components

namespace corvane::update {

class TfrmUpdateAvailable final : public components::TBaseForm, public IUpdateAvailableWindow {
  Q_OBJECT

public:
  /// `handler` hears each closing of a showing whose answer has an update; it outlives
  /// the window.
  explicit TfrmUpdateAvailable(IUpdateActionHandler &handler);
  ~TfrmUpdateAvailable() override;

  void ShowResponse(const TUpdateCheckResponse &response) override;
  bool IsShowing() const override { return isVisible(); }
  void BringToFront() override;

  QLabel *stMessage() const { return st_message_; }
  QPushButton *btnDownloadOrInstall() const { return btn_download_or_install_; }
  QPushButton *btnRemindMeLater() const { return btn_remind_me_later_; }
  components::TWebBrowserEx *wbReleaseNotes() const { return wb_release_notes_; }

  /// Every way of closing ends here: the choice made, or RemindLater, goes to the handler.
  void done(int r) override;

private:
  void Choose(TUpdateAction action);

  IUpdateActionHandler &handler_;
  QLabel *st_message_ = nullptr;
  components::TWebBrowserEx *wb_release_notes_ = nullptr;
  QPushButton *btn_download_or_install_ = nullptr;
  QPushButton *btn_remind_me_later_ = nullptr;
  components::TDocHostUIHandler *doc_host_ = nullptr;     ///< owned by the window
  QWebEngineUrlRequestInterceptor *local_only_ = nullptr; ///< owned by the window
  TUpdateCheckResponse response_;
  std::optional<TUpdateAction> pending_action_;
  bool showing_response_ = false; ///< a showing not yet answered
};

} // namespace corvane::update
