// The extension's Documentation Explorer command: the one explorer window, made on first
// use with a new structure provider and image list, and on every use restored when
// minimised, moved to the file the user edits, shown and given the tree's focus.
//
//   TDocExplorerCommand explorer(configurations_xml, TLocations::ExplorerPage(),
//                                TLocations::LastRunFile());
//   explorer.SetDocProvider(docs);     // again after a server restart: the open window's
//                                      // tree and page move to the new provider
//   explorer.Show();                   // the command's action
//
// A closed window frees itself; the next use makes a new one. The command frees an open
// window when it goes. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "fennick/host/host.h"
#include "quillstone/explorer/doc_explorer_form.h"

namespace quillstone::explorer {

class TDocExplorerCommand {
public:
  using TImagesFactory =
      std::function<std::shared_ptr<structure::IImageListProvider>(TfrmDocExplorer &)>;
  using TFormCreated = std::function<void(TfrmDocExplorer &)>;

  TDocExplorerCommand(std::string configuration_path, std::string page_file,
                      std::string last_run_file);
  ~TDocExplorerCommand();
  TDocExplorerCommand(const TDocExplorerCommand &) = delete;
  TDocExplorerCommand &operator=(const TDocExplorerCommand &) = delete;

  /// The provider of every window from now on; an open window moves to it at once.
  void SetDocProvider(std::shared_ptr<IDocProvider> provider);
  /// The tree's icons of a new window; by default the light or dark list of the IDE's
  /// theme.
  void SetImagesFactory(TImagesFactory factory) { images_factory_ = std::move(factory); }
  /// Makes the hyperlink dialog of a new window's page.
  void SetHyperlinkDialog(editor::TDocumentationEditorFrame::TMakeHyperlinkDialog handler) {
    make_hyperlink_dialog_ = std::move(handler);
  }
  /// Called once for each new window, before it is first shown (theming it, say).
  void SetOnFormCreated(TFormCreated handler) { on_created_ = std::move(handler); }
  /// Where the file the user edits is asked; the installed IDE services when null.
  void SetHost(fennick::host::Host *host) { host_ = host; }

  /// The command: the window made when needed, restored, the active file revealed, shown
  /// and the tree focused. Without a provider no window is made: `EInvalidOpException`.
  void Show();
  /// The open window; null when there is none.
  TfrmDocExplorer *Window() const { return window_.data(); }
  const std::string &PageFile() const { return page_file_; }

private:
  TfrmDocExplorer &EnsureWindow();

  std::string configuration_path_;
  std::string page_file_;
  std::string last_run_file_;
  std::shared_ptr<IDocProvider> provider_;
  TImagesFactory images_factory_;
  editor::TDocumentationEditorFrame::TMakeHyperlinkDialog make_hyperlink_dialog_;
  TFormCreated on_created_;
  fennick::host::Host *host_ = nullptr;
  QPointer<TfrmDocExplorer> window_;
};

} // namespace quillstone::explorer
