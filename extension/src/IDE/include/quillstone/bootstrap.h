// The extension class of the product, which the IDE loads through `INITWIZARD0001`:
//
//   INITWIZARD0001(&host, &register_wizard, &terminate)
//     -> a loader for TBootstrapper ("Corvane.Quillstone-Tessaly"), executed at once
//
// Construction finds the installation (the folder above the library's), activation reads
// the options, opens the client log, binds the commands, starts `quillstone server` with
// the services over it and registers the product with the IDE; each registration goes to
// the context, which undoes them in reverse at unload. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "corvane/jsonrpc/pipe_connection_factory.h"
#include "corvane/log/file_appender.h"
#include "corvane/update/update_manager.h"
#include "corvane/update/update_service.h"
#include "fennick/extension.h"
#include "fennick/imaging.h"
#include "fennick/registrations.h"
#include "fennick/theming.h"
#include "fennick/workspace_sync.h"
#include "quillstone/client.h"
#include "quillstone/commands/doc_commands.h"
#include "quillstone/doc_provider.h"
#include "quillstone/options.h"
#include "quillstone/product.h"
#include "quillstone/product_ui.h"
#include "quillstone/tools_module.h"

namespace quillstone::bootstrap {

inline constexpr std::string_view kExtensionId = product::kExtensionId;
inline constexpr std::string_view kExtensionName = product::kDisplayName;

/// Names the library the IDE loaded by an address of its code (null forgets it); the
/// installation root is the parent of its folder. Until it is set, the running program
/// stands for it (a test program in a build tree's bin/ finds the same root). The entry
/// point sets it at each load.
void SetExtensionModuleAnchor(const void *code);
/// The file of that library (or of the running program).
std::string ExtensionModuleFile();

class TBootstrapper : public fennick::extension::TExtension {
public:
  /// Finds the installation and the version, makes the commands and the icons.
  TBootstrapper();
  /// Removes the About entry and the message group, stops the services, closes the log.
  ~TBootstrapper() override;

  static std::string ExtensionId() { return std::string(kExtensionId); }
  static std::string ExtensionName() { return std::string(kExtensionName); }
  /// Reads the options and registers the product with the IDE; each registration is
  /// attached to `context`. `EInOutError` when the user's data folder is not absolute;
  /// a server that cannot be started raises what the client raised.
  void Activate(const fennick::extension::ContextRef &context) override;

  /// The installation root joined with `path`.
  std::string ResolvePath(std::string_view path) const;
  /// Starts the server and the client, the workspace synchronisation, the documentation
  /// provider and the About entry; attaches their registrations.
  void StartServices(const fennick::extension::ContextRef &context);
  /// Ends the workspace synchronisation and the client (shutdown and exit).
  void StopServices();

  const std::string &InstallationRoot() const { return root_; }
  /// "Configurations.xml" below the installation root: the page configuration the
  /// documentation inspector reads.
  std::string ConfigurationsFile() const { return ResolvePath("Configurations.xml"); }
  const std::string &Version() const { return version_; }
  const std::string &Title() const { return title_; }
  TdmQuillstoneDataModule &Tools() { return *tools_; }
  const fennick::host::GraphicArray &Icons() const { return icons_; }
  fennick::theming::IThemingService &ThemingService() const { return *theming_; }
  fennick::imaging::IImageService &ImageService() const { return *images_; }
  /// The running product client; null while the services are stopped.
  TQuillstoneClient *Client() const { return client_.get(); }
  std::shared_ptr<IDocProvider> DocProvider() const { return doc_provider_; }
  options::IOptionsProvider *Options() const { return options_.get(); }
  /// The update manager of the running server; null while the services are stopped.
  corvane::update::TUpdateManager *UpdateManager() const { return update_manager_.get(); }

private:
  fennick::extension::TPluginInfo PluginInfo() const;
  void SetUpHost(const fennick::extension::ContextRef &context);
  void BindActions();
  void OpenLogAppender();
  void UpdateDebugLoggingCheck();
  void OnUpdateOptionsChanged(options::IOptionsProvider *sender);
  void OnShortcutOptionsChanged(options::IOptionsProvider *sender);
  void ApplyUpdateOptions();
  void CheckForUpdates();
  void CheckDocumentation();

  // The command handlers.
  void GenerateDocumentation();
  void OpenCommandPrompt();
  void RestartServer();
  void SwitchDebugLogging();
  void ShowLogs();
  void ReportIssue();
  void ShowAbout();
  void ShowOptions();
  void ShowDocExplorer();
  /// Shows the Documentation Inspector (made when `show` is false, as the desktop asks).
  void ShowDocInspector(bool show = true);

  std::string root_;
  std::string version_;
  std::string title_;
  fennick::host::GraphicArray icons_;
  std::shared_ptr<fennick::theming::IThemingService> theming_;
  std::shared_ptr<fennick::imaging::IImageService> images_;
  std::shared_ptr<fennick::extension::IAboutBoxUpdater> about_;
  std::shared_ptr<IProductUi> ui_;
  std::unique_ptr<TdmQuillstoneDataModule> tools_;
  std::weak_ptr<fennick::extension::IExtensionContext> context_;

  corvane::jsonrpc::TPipeJsonRpcConnectionFactory connections_;
  std::unique_ptr<TQuillstoneClient> client_;
  std::unique_ptr<fennick::workspace_sync::TWorkspaceSync> sync_;
  fennick::host::DisposableRef sync_registration_;
  std::shared_ptr<IDocProvider> doc_provider_;
  std::unique_ptr<commands::TDocCommands> doc_commands_; // over the running server's provider
  std::unique_ptr<corvane::update::TUpdateService> update_service_;
  std::unique_ptr<corvane::update::TUpdateManager> update_manager_;
  bool updates_started_ = false;                       // activation started the update manager
  bool message_group_ = false;                         // the check command added its group
  std::shared_ptr<options::IOptionsProvider> options_; // from activation on
  fennick::host::DisposableRef update_listener_;
  std::unique_ptr<corvane::log::TNonBlockingFileAppender> appender_;
};

} // namespace quillstone::bootstrap
