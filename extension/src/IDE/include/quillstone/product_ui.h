// The product's own windows, which need a widget toolkit: the About dialog, the two
// option pages and the facts of a bug report. libquillstone-ide.so installs the Qt ones;
// without them the bootstrapper uses plain ones that show through the IDE's dialogs.
//
//   SetProductUi(std::make_shared<TQtProductUi>());   // before the IDE loads the product
//   ui->ShowAbout({"Quillstone 2025 - Tessaly (Version 6.2.0.1027)", "<credits>"});
#pragma once

#include <memory>
#include <string>

#include "corvane/feedback.h"
#include "corvane/update/update_windows.h"
#include "fennick/host/ui.h"
#include "fennick/theming.h"
#include "quillstone/commands/doc_command_runner.h"
#include "quillstone/commands/doc_scope.h"
#include "quillstone/doc_provider.h"
#include "quillstone/options.h"

namespace quillstone::bootstrap {

/// What the About dialog shows.
struct TAboutContent {
  std::string Title;   ///< "%s (Version %s)" of the product name and the version
  std::string Credits; ///< the text of Credits.md; empty when the file is missing
};

/// Reads `credits_file` into the credits; a file that is missing or cannot be read leaves
/// them empty.
TAboutContent LoadAboutContent(std::string title, const std::string &credits_file);

/// What the Documentation Inspector is made with and shown with.
struct TInspectorSetup {
  std::string ConfigurationsFile; ///< the page configuration
  std::string PageFile;           ///< the page the window writes and shows
  std::shared_ptr<IDocProvider> DocProvider;
  fennick::host::ShortCut Shortcut = 0; ///< the command's key, which goes back to the code
  fennick::theming::IThemingService *Theming = nullptr;
};

class IProductUi {
public:
  virtual ~IProductUi() = default;
  /// Shows the About dialog modally.
  virtual void ShowAbout(const TAboutContent &content) = 0;
  /// The pages "Shortcuts" and "Update" of the options dialog, over `options`.
  virtual std::unique_ptr<fennick::host::OptionsFrame>
  CreateShortcutsFrame(std::shared_ptr<options::IOptionsProvider> options) = 0;
  virtual std::unique_ptr<fennick::host::OptionsFrame>
  CreateUpdateFrame(std::shared_ptr<options::IOptionsProvider> options) = 0;
  /// The machine as a bug report describes it.
  virtual corvane::feedback::TSystemFacts SystemFacts() = 0;
  /// The update manager's windows; they live as long as this.
  virtual corvane::update::IUpdateUi &UpdateUi() = 0;
  /// The scope dialog of the check and format commands: the chosen index, none for Cancel.
  virtual std::optional<int> ShowScopeDialog(const commands::TScopeDialogModel &model) = 0;
  /// The shared progress window over a command's request.
  virtual void ShowTaskProgress(const commands::ITaskRef &task,
                                const std::shared_ptr<commands::ICancellationTokenSource> &source,
                                const std::string &caption) = 0;
  /// The documentation provider of the running server (null: it stopped); windows that
  /// ask the server move to it. Windows without a toolkit have none.
  virtual void SetDocProvider(std::shared_ptr<IDocProvider> /*provider*/) {}
  /// The Documentation Explorer over the page configuration `configurations_file`, its
  /// window registered with `theming` when it is made; without a toolkit there is no such
  /// window.
  virtual void ShowDocExplorer(const std::string & /*configurations_file*/,
                               fennick::theming::IThemingService * /*theming*/) {}
  /// The Documentation Inspector, made on first use (and registered for theming); `show`
  /// shows and focuses it, else it is only made (the desktop shows it). Windows without a
  /// toolkit have none.
  virtual void ShowDocInspector(const TInspectorSetup & /*setup*/, bool /*show*/) {}
  /// The command's key changed: the inspector's back-to-code action takes it.
  virtual void SetInspectorShortcut(fennick::host::ShortCut /*shortcut*/) {}
  /// Closes and frees the inspector window, when there is one.
  virtual void FreeDocInspector() {}
};

/// The update windows without a toolkit: what they would show is a message of the IDE,
/// and the user makes no choice (an offer is not downloaded from here).
class TPlainUpdateUi final : public corvane::update::IUpdateUi {
public:
  std::unique_ptr<corvane::update::IUpdateAvailableWindow>
  CreateUpdateAvailableWindow(corvane::update::IUpdateActionHandler &handler) override;
  std::unique_ptr<corvane::update::IDownloadUpdateWindow>
  CreateDownloadWindow(TInstallHandler install) override;
  void ShowMessage(const std::string &text) override;
};

/// The windows without a toolkit: the pages are their models, the About dialog and the
/// update windows are messages of the IDE, the scope is the preselected one, the system
/// facts come from uname.
class TPlainProductUi final : public IProductUi {
public:
  void ShowAbout(const TAboutContent &content) override;
  std::unique_ptr<fennick::host::OptionsFrame>
  CreateShortcutsFrame(std::shared_ptr<options::IOptionsProvider> options) override;
  std::unique_ptr<fennick::host::OptionsFrame>
  CreateUpdateFrame(std::shared_ptr<options::IOptionsProvider> options) override;
  corvane::feedback::TSystemFacts SystemFacts() override;
  corvane::update::IUpdateUi &UpdateUi() override { return update_ui_; }
  /// No dialog: the scope the dialog would preselect.
  std::optional<int> ShowScopeDialog(const commands::TScopeDialogModel &model) override {
    return model.ItemIndex;
  }
  /// No window: the command waits with the busy cursor alone.
  void ShowTaskProgress(const commands::ITaskRef &,
                        const std::shared_ptr<commands::ICancellationTokenSource> &,
                        const std::string &) override {}

private:
  TPlainUpdateUi update_ui_;
};

/// The windows the next bootstrapper uses; null restores the plain ones.
void SetProductUi(std::shared_ptr<IProductUi> ui);
std::shared_ptr<IProductUi> GetProductUi();

} // namespace quillstone::bootstrap
