// The Documentation Inspector as the product shows it: the inspector command over the
// per-user page, its window themed by the IDE, and the hyperlink dialog's structure view
// filled with the open group and the file being edited.
//
//   TQtDocInspector inspector;
//   inspector.Show(setup, /*show=*/true);      // the command's action
//   inspector.SetDocProvider(nullptr);          // the server stopped
//
// Main thread only; needs the host's QApplication.
#pragma once

#include <memory>

#include "fennick/host/host.h"
#include "quillstone/product_ui.h"
#include "quillstone/structure/active_file.h"

namespace quillstone::editor {
class TDocInspectorCommand;
}
namespace quillstone::views {
class TfrmStructureView;
}

class QWidget;

namespace quillstone::forms {

/// A window of the extension as the theming service sees it; it forgets the window once
/// that is gone (the service holds it weakly: keep the answer as long as the window).
std::shared_ptr<fennick::theming::IThemedForm> MakeThemedWidget(QWidget *form);

/// The file the user edits as the structure view reveals it: the top edit view's file
/// with the first project of the group that lists it; else the active project with no
/// file; empty without a group.
structure::TActiveFileInfo ActiveFileOf(fennick::host::Host &host);

/// Binds `view` to a structure tree over `docs` with the pictures of the IDE's theme, and
/// reveals the active file in it.
void PrepareHyperlinkForm(views::TfrmStructureView &view, std::shared_ptr<IDocProvider> docs,
                          fennick::host::Host *host);

class TQtDocInspector {
public:
  TQtDocInspector();
  ~TQtDocInspector();
  TQtDocInspector(const TQtDocInspector &) = delete;
  TQtDocInspector &operator=(const TQtDocInspector &) = delete;

  /// Makes the command and its window when needed, gives the window the setup's provider
  /// and key, and shows it when `show`.
  void Show(const bootstrap::TInspectorSetup &setup, bool show);
  void SetDocProvider(std::shared_ptr<IDocProvider> provider);
  /// The key of the window's back-to-code action (0: none).
  void SetShortcut(fennick::host::ShortCut shortcut);
  editor::TDocInspectorCommand *Command() const { return command_.get(); }

private:
  std::shared_ptr<IDocProvider> docs_;
  std::unique_ptr<editor::TDocInspectorCommand> command_;
  std::shared_ptr<fennick::theming::IThemedForm> themed_; // held weakly by the theming service
};

} // namespace quillstone::forms
