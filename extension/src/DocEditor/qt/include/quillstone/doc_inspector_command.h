// The extension's Documentation Inspector command: the inspector window made on first
// use, its controller following the caret, and the window's visibility and activation
// turning the controller on and off.
//
//   TDocInspectorCommand inspector(configurations_xml, page_file);
//   inspector.SetDocProvider(docs);                  // again after a server restart
//   inspector.SetShortcut(QKeySequence("Ctrl+Shift+D"));
//   inspector.Show();                                // the command's action
//
// While the window is the active one the controller is suspended, so that the page does
// not change under the user's hands; once it is left, the controller follows the caret
// again and the window's pending edits are saved. The command owns the window and the
// controller and takes the inspector events for its life. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QKeySequence>

#include "quillstone/doc_inspector_controller.h"
#include "quillstone/doc_provider.h"
#include "quillstone/documentation_inspector_host_form.h"

namespace quillstone::editor {

/// How long the first lookup may take before the busy cursor.
inline constexpr uint32_t kInspectorReloadDelayMs = 300;

class TDocInspectorCommand {
public:
  TDocInspectorCommand(std::string configuration_path, std::string page_file);
  ~TDocInspectorCommand();
  TDocInspectorCommand(const TDocInspectorCommand &) = delete;
  TDocInspectorCommand &operator=(const TDocInspectorCommand &) = delete;

  /// The provider of every page from now on (the window's presenter too, when it exists).
  void SetDocProvider(std::shared_ptr<IDocProvider> provider);
  /// The command's own keys; in the window they go back to the code editor.
  void SetShortcut(const QKeySequence &keys);
  /// Brings the code editor to the front; by default the top edit view is shown.
  void SetSwitchToCodeEditor(std::function<void()> handler) {
    switch_to_code_ = std::move(handler);
  }
  /// Fills the structure view of the hyperlink dialog before it opens.
  void SetPrepareHyperlinkForm(TPrepareHyperlinkForm prepare);
  /// Called once with each window just made, before it is first shown (to theme it).
  void SetOnHostCreated(std::function<void(TfrmDocumentationViewHost &)> handler) {
    on_host_created_ = std::move(handler);
  }

  /// The command: the window made when needed, shown and focused, the summary focused.
  void Show();
  /// The window, made when needed, with design mode asked for its next load.
  TfrmDocumentationViewHost &EnsureHost(bool switch_to_design);

  TfrmDocumentationViewHost *Host() const { return host_.get(); }
  TDocInspectorController *Controller() const { return controller_.get(); }

private:
  void EnsureController();
  void VisibilityChanged(bool visible, bool switch_to_design);
  void Activation(TfrmDocumentationViewHost &host, bool active);

  std::string configuration_path_;
  std::string page_file_;
  std::shared_ptr<IDocProvider> provider_;
  QKeySequence shortcut_;
  std::function<void()> switch_to_code_;
  TPrepareHyperlinkForm prepare_hyperlink_form_;
  std::function<void(TfrmDocumentationViewHost &)> on_host_created_;
  std::unique_ptr<TfrmDocumentationViewHost> host_;
  std::unique_ptr<TDocInspectorController> controller_;
};

} // namespace quillstone::editor
