/*
 * Creates the Documentation Explorer window on first use, shows it and keeps its provider current.
 * Show calls EnsureWindow, which builds and wires the window once and returns the same one while
 * it exists. SetDocProvider may come before or after that: a provider set early is handed over at
 * creation, a later one replaces it in the open window.
 */
#include "quillstone/explorer/doc_explorer_command.h"

#include "corvane/exceptions.h"
#include "quillstone/explorer/explorer_logic.h"

namespace quillstone::explorer {

TDocExplorerCommand::TDocExplorerCommand(std::string configuration_path, std::string page_file,
                                         std::string last_run_file)
    : configuration_path_(std::move(configuration_path)), page_file_(std::move(page_file)),
      last_run_file_(std::move(last_run_file)) {}

// Deleting null is harmless, so this also covers a window that was never created.
TDocExplorerCommand::~TDocExplorerCommand() { delete window_.data(); }

void TDocExplorerCommand::SetDocProvider(std::shared_ptr<IDocProvider> provider) {
  provider_ = std::move(provider);
  // The window's tree and page must not go on asking a stopped client.
  if (window_)
    window_->ReplaceDocProvider(provider_);
}

TfrmDocExplorer &TDocExplorerCommand::EnsureWindow() {
  if (window_)
    return *window_;
  auto *window = new TfrmDocExplorer(configuration_path_, page_file_, last_run_file_);
  window_ = window;
  std::shared_ptr<structure::IImageListProvider> images =
      images_factory_ ? images_factory_(*window) : nullptr;
  if (!images) {
    fennick::host::Host *host = host_ ? host_ : fennick::host::IdeServices();
    images = std::make_shared<structure::TImageListProvider>(
        views::MakeStructureImages(host ? host->theming() : nullptr));
  }
  window->Initialize(provider_, std::move(images));
  if (make_hyperlink_dialog_)
    window->EditorFrame().SetHyperlinkDialog(make_hyperlink_dialog_);
  window->SubscribeSelection();
  if (on_created_)
    on_created_(*window);
  // The creation callback has run last, after the provider, images and selection were set up.
  return *window;
}

void TDocExplorerCommand::Show() {
  // An existing window can still be brought up without a provider; only creating a new one
  // requires it.
  if (!provider_ && !window_)
    throw corvane::EInvalidOpException("The Documentation Explorer needs a running server.");
  TfrmDocExplorer &window = EnsureWindow();
  if (window.isMinimized())
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  fennick::host::Host *host = host_ ? host_ : fennick::host::IdeServices();
  if (host)
    window.StructureView().RevealActiveFile(ActiveFileInfoOf(*host));
  window.show();
  window.raise();
  window.activateWindow();
  window.FocusStructureTree();
}

} // namespace quillstone::explorer
