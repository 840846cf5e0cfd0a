/*
 * Puts the extension together, ties it to the IDE and takes it down again. The constructor builds
 * what outlasts a server session: dialogs, menu actions and documentation commands. `Activate`
 * then reads the options, binds the actions, starts the server client and registers menu, pages
 * and window with the IDE. Whatever rests on the server connection is made in `StartServices` and
 * dropped in `StopServices`, so a restart replaces that half while the menu and its handlers stay.
 * Handlers reach the current services through the members, and several need the options or context
 * that `Activate` stores, so it has to run first.
 */
#include "quillstone/bootstrap.h"

#include <filesystem>

#include "corvane/exceptions.h"
#include "corvane/feedback.h"
#include "corvane/file_utils.h"
#include "fennick/disposing.h"
#include "fennick/host/host.h"
#include "fennick/ide.h"
#include "fennick/known_images.h"
#include "fennick/versions.h"
#include "kestrine/platform/program_location.h"
#include "quillstone/command_lines.h"
#include "quillstone/globals.h"
#include "quillstone/host_timer.h"
#include "quillstone/key_bindings.h"
#include "quillstone/option_pages.h"
#include "quillstone/product_images.h"
#include "quillstone/utils.h"
#include "quillstone/workspace_host.h"

namespace quillstone::bootstrap {

using corvane::log::TLogLevel;
using fennick::extension::ContextRef;
using fennick::host::Host;
using globals::TLocations;

namespace {

// Turns missing IDE services into an exception, so callers use the reference without a check. The
// destructor asks `IdeServices` itself instead, because there a missing IDE is no error.
Host &Ide() {
  Host *ide = fennick::host::IdeServices();
  if (!ide)
    throw corvane::EIntfCastError("Interface not supported: no IDE services");
  return *ide;
}

/// Opens an address or a folder for the user; a failure is the command's.
void ShellOpen(std::string_view target) {
  fennick::host::Shell *shell = Ide().shell();
  if (!shell)
    throw corvane::EIntfCastError("Interface not supported: the IDE offers no shell");
  corvane::RaiseIfError(shell->open(target));
}

/// The product's one-line description and the maker's notice.
constexpr std::string_view kDescription =
    "Quillstone writes, checks and publishes the documentation comments of Delphi "
    "projects.\n\nCopyright (c) Corvane. https://www.corvane.example/quillstone";

// Kept as a file name: the code may be unmapped again while this stays (a build of
// shared libraries keeps the bootstrapper in one beside the extension's library).
std::string &ModuleFile() {
  static std::string file;
  return file;
}

} // namespace

// Null clears the stored name, which sends `ExtensionModuleFile` back to its fallbacks. The
// bootstrapper's constructor reads the result once for root and version, so an anchor set later
// does not change those.
void SetExtensionModuleAnchor(const void *code) {
  ModuleFile() = code ? fennick::ide::ModulePathOf(code) : std::string();
}

// Prefers the anchored module, then the running program's path, then the extension module's path.
// `value_or` evaluates its argument in any case, so the last lookup runs even when the program
// path is known.
std::string ExtensionModuleFile() {
  if (!ModuleFile().empty())
    return ModuleFile();
  return kestrine::platform::program_path().value_or(fennick::ide::ExtensionModulePath());
}

TBootstrapper::TBootstrapper() {
  std::string module = ExtensionModuleFile();
  // Two steps up from the module file: "/opt/q/bin/ext.so" gives "/opt/q". `ResolvePath("bin")`
  // therefore leads back to the module's folder only while the library sits exactly one folder
  // below the root.
  root_ = std::filesystem::path(module).parent_path().parent_path().string();
  version_ = corvane::utils::GetFileVersionString(module);
  title_ = ProductTitle(product::kProductName, version_);
  theming_ = fennick::theming::CreateThemingService();
  images_ = fennick::imaging::CreateImageService();
  fennick::known_images::InitializeIcons(*images_, theming_->IsLightTheme(),
                                         images::ProductImageSets());
  ui_ = GetProductUi();
  tools_ = std::make_unique<TdmQuillstoneDataModule>();
  // The callbacks hold a plain pointer, so `ui_` has to outlive `doc_commands_`; the destructor
  // resets the commands explicitly while `ui_` is still there. The provider starts as null and is
  // supplied by `StartServices`.
  IProductUi *ui = ui_.get();
  doc_commands_ = std::make_unique<commands::TDocCommands>(
      nullptr,
      [ui](const commands::TScopeDialogModel &model) { return ui->ShowScopeDialog(model); },
      [ui](const commands::ITaskRef &task,
           const std::shared_ptr<commands::ICancellationTokenSource> &source,
           const std::string &caption) { ui->ShowTaskProgress(task, source, caption); });
  doc_commands_->SetOpenOptions([this] { ShowOptions(); });
  icons_ = {images::ProductIcon(24), images::ProductIcon(48)};
}

// Takes things down from the users to what they use: the update manager and the commands go before
// the services they work with. The message group is cleared only if a documentation check has run
// and the IDE still offers a message view.
TBootstrapper::~TBootstrapper() {
  if (about_) {
    about_->Dispose();
    about_.reset();
  }
  update_manager_.reset();
  if (message_group_)
    if (Host *ide = fennick::host::IdeServices())
      if (fennick::host::MessageView *view = ide->message_view())
        view->clear_group(std::string(commands::kMessageGroup));
  doc_commands_.reset();
  // A destructor is noexcept by default, so an exception leaving it would end the whole IDE
  // process.
  try {
    StopServices();
  } catch (...) {
    // The IDE goes on unloading; the server ends with its connection.
  }
  update_listener_.reset();
  appender_.reset();
  // The module's logger is as it was before activation read the option.
  corvane::log::SetLogLevel(TLogLevel::Info);
}

std::string TBootstrapper::ResolvePath(std::string_view path) const {
  return corvane::utils::CombinePath(root_, path);
}

fennick::extension::TPluginInfo TBootstrapper::PluginInfo() const {
  return {title_, std::string(kDescription), icons_};
}

// The order matters: the options must exist before the listeners and `BindActions`, which reads
// the log level for the check mark. The log level must be set before `StartServices`, which passes
// it on to the server's command line. The update manager is started last, once the host
// registrations are in place.
void TBootstrapper::Activate(const ContextRef &context) {
  context_ = context;
  TLocations::RequireAbsoluteBaseDir();
  options_ = std::make_shared<options::TQuillstoneOptionsProvider>(TLocations::SettingsFile());
  update_listener_ =
      options_->OnChanged(options::TOptionSection::osUpdate,
                          options::TNotifyEvent::Of(this, &TBootstrapper::OnUpdateOptionsChanged));
  context->Attach(update_listener_);
  context->Attach(options_->OnChanged(
      options::TOptionSection::osShortcuts,
      options::TNotifyEvent::Of(this, &TBootstrapper::OnShortcutOptionsChanged)));
  corvane::log::SetLogLevel(options_->GetOptions().LogLevel);
  if (options_->GetOptions().LogLevel != TLogLevel::Off)
    OpenLogAppender();
  BindActions();
  StartServices(context);
  SetUpHost(context);
  update_manager_->Start();
  // Tells `RestartServer` that the schedule was running. It stays false when an earlier step
  // throws, and a restart then leaves the new manager unstarted.
  updates_started_ = true;
}

void TBootstrapper::OpenLogAppender() {
  corvane::utils::ForceDirectoriesOrRaise(TLocations::LogsDir());
  appender_ = std::make_unique<corvane::log::TNonBlockingFileAppender>(TLocations::ClientLogFile());
}

void TBootstrapper::OnUpdateOptionsChanged(options::IOptionsProvider *) { ApplyUpdateOptions(); }

// Passes on just the inspector's shortcut. The actions' own keys are the business of
// `SetUpKeyBindings`, which gets the same options provider in `SetUpHost`.
void TBootstrapper::OnShortcutOptionsChanged(options::IOptionsProvider *sender) {
  ui_->SetInspectorShortcut(sender->GetOptions().Shortcuts.DocInspector);
}

void TBootstrapper::ApplyUpdateOptions() {
  // Options can change while no manager exists, for instance after a restart that failed halfway.
  // Nothing is lost by returning, since `StartServices` calls this again for each manager it
  // makes.
  if (!update_manager_)
    return;
  const options::TUpdateOptions &update = options_->GetOptions().Update;
  update_manager_->ApplyOptions({update.AutoCheck, update.AutoDownload});
}

void TBootstrapper::CheckDocumentation() {
  doc_commands_->CheckDoc();
  // Whatever the check showed, its message group goes with the extension.
  message_group_ = true;
}

void TBootstrapper::CheckForUpdates() {
  // Null before the first start and after a restart whose `StartServices` threw before it reached
  // the manager.
  if (!update_manager_)
    throw corvane::EInvalidOpException("The Quillstone server is not running.");
  update_manager_->CheckNow();
}

// Builds from the connection upwards: client, workspace sync, documentation provider, update
// service, update manager. Each later part holds a reference or pointer into an earlier one, so
// the order is fixed. The manager is configured here but not started; `Activate` and
// `RestartServer` do that.
void TBootstrapper::StartServices(const ContextRef &context) {
  auto launcher =
      std::make_shared<language_server_protocol::client::TLanguageServerLauncher>(&connections_);
  TCommandLine command_line =
      BuildServerCommandLine(ResolvePath(product::kServerProgram), corvane::log::GetLogLevel(),
                             TLocations::ServerLogFile());
  auto client = std::make_unique<TQuillstoneClient>(launcher, std::move(command_line));
  client->Start(workspace::CreateInitializeParams(Ide()));
  // The member is filled only after `Start` has returned. If `Start` throws, the local client is
  // destroyed and `client_` stays null.
  client_ = std::move(client);

  sync_ = std::make_unique<fennick::workspace_sync::TWorkspaceSync>(
      *client_->LanguageClient(), workspace::WorkspaceDescriber());
  sync_registration_ = sync_->Start();
  context->Attach(sync_registration_);

  doc_provider_ = std::make_shared<TDocProvider>(client_.get());
  doc_commands_->SetDocProvider(doc_provider_);
  ui_->SetDocProvider(doc_provider_);

  // Null on first activation. On a restart the previous About box entry is disposed first, so that
  // the new one replaces it instead of joining it.
  if (about_)
    about_->Dispose();
  about_ = fennick::extension::CreateAboutBoxUpdater(PluginInfo());
  context->Attach(about_);

  update_service_ =
      std::make_unique<corvane::update::TUpdateService>(client_->LanguageClient()->Connection());
  corvane::update::TUpdateManagerSetup setup;
  setup.UpdatesDir = TLocations::UpdatesDir();
  setup.ScheduleFile = TLocations::UpdateScheduleFile();
  setup.Timer = std::make_unique<THostTimer>();
  update_manager_ = std::make_unique<corvane::update::TUpdateManager>(
      *update_service_, ui_->UpdateUi(), std::move(setup));
  ApplyUpdateOptions();
}

// The reverse of `StartServices`. It also copes with a start that stopped partway, as the
// registration is tested and resetting an empty pointer does nothing.
void TBootstrapper::StopServices() {
  if (sync_registration_) {
    // The member is emptied before `Dispose` runs, so a call that comes back here meanwhile, or
    // after a throw, does not dispose the registration twice.
    fennick::host::DisposableRef registration = std::move(sync_registration_);
    sync_registration_.reset();
    registration->Dispose();
  }
  sync_.reset();
  update_manager_.reset();
  update_service_.reset();
  // The destructor has already reset the commands when it calls this. Commands and dialogs must
  // let go of the provider before `client_` is destroyed, because the provider keeps a plain
  // pointer to that client.
  if (doc_commands_)
    doc_commands_->SetDocProvider(nullptr);
  if (ui_)
    ui_->SetDocProvider(nullptr);
  doc_provider_.reset();
  client_.reset();
}

void TBootstrapper::SetUpHost(const ContextRef &context) {
  fennick::extension::TPluginInfo info = PluginInfo();
  fennick::extension::AddSplashScreenBitmap(info);
  // `StartServices` has normally made the entry already; this covers the case where it is still
  // missing, without adding a second one.
  if (!about_) {
    about_ = fennick::extension::CreateAboutBoxUpdater(info);
    context->Attach(about_);
  }
  context->Attach(fennick::extension::AddMainMenu(
      std::string(product::kMenuName), std::string(product::kMenuCaption), tools_->pmTools));
  if (fennick::host::Desktop *desktop = Ide().desktop()) {
    fennick::host::DisposableRef dockable = desktop->register_dockable(
        std::string(product::kDockableFormName), [this] { ShowDocInspector(false); });
    // A shared copy, so the dialogs still exist when the registration is disposed, even if the
    // bootstrapper has released its own reference.
    std::shared_ptr<IProductUi> owner = ui_;
    // The window goes with its registration.
    context->Attach(std::make_shared<fennick::disposing::TDelegatedDisposable>([dockable, owner] {
      dockable->Dispose();
      owner->FreeDocInspector();
    }));
  }
  context->Attach(fennick::extension::RegisterActionList(tools_->actlstTools,
                                                         std::string(product::kBindingName)));
  // The page factories capture shared copies rather than `this`, so the IDE can call them for as
  // long as it keeps the pages registered.
  std::shared_ptr<options::IOptionsProvider> options = options_;
  std::shared_ptr<IProductUi> ui = ui_;
  context->Attach(fennick::extension::RegisterAddInOptions(
      std::string(options::kShortcutsPageCaption),
      [ui, options] { return ui->CreateShortcutsFrame(options); }));
  context->Attach(fennick::extension::RegisterAddInOptions(
      std::string(options::kUpdatePageCaption),
      [ui, options] { return ui->CreateUpdateFrame(options); }));
  context->Attach(SetUpKeyBindings(options_, tools_->ShortcutActions()));
}

void TBootstrapper::BindActions() {
  TdmQuillstoneDataModule &tools = *tools_;
  // `Find` answers null for an unknown name and the result is dereferenced at once, so each name
  // here must match a row of `kActionRows` exactly. The handler keeps `this`, which must outlive
  // the action.
  auto bind = [&](std::string_view name, void (TBootstrapper::*method)()) {
    utils::BindActionMethod(*tools.Find(name), this, method);
  };
  // The handler copies the view, not the text behind it. Pass constants with static storage; the
  // characters of a temporary string would be gone by the time the action runs.
  auto open = [&](std::string_view name, std::string_view url) {
    utils::BindActionProc(*tools.Find(name), [url] { ShellOpen(url); });
  };
  bind("actGenerateDoc", &TBootstrapper::GenerateDocumentation);
  bind("actOptions", &TBootstrapper::ShowOptions);
  bind("actCheckForUpdates", &TBootstrapper::CheckForUpdates);
  bind("actCheckDoc", &TBootstrapper::CheckDocumentation);
  // A plain pointer is enough because `doc_commands_` is made once in the constructor and survives
  // server restarts; only its provider is exchanged.
  commands::TDocCommands *docs = doc_commands_.get();
  utils::BindActionProc(*tools.Find("actFormatDoc"), [docs] { docs->FormatDoc(); });
  utils::BindActionProc(*tools.Find("actFoldDoc"), [docs] { docs->FoldDoc(); });
  utils::BindActionProc(*tools.Find("actUnfoldDoc"), [docs] { docs->UnfoldDoc(); });
  bind("actAbout", &TBootstrapper::ShowAbout);
  bind("actDocumentationExplorer", &TBootstrapper::ShowDocExplorer);
  utils::BindActionProc(*tools.Find("actDocumentationInspector"), [this] { ShowDocInspector(); });
  bind("actCommandLinePrompt", &TBootstrapper::OpenCommandPrompt);
  bind("actRestartQuillstoneServer", &TBootstrapper::RestartServer);
  bind("actDebugLogging", &TBootstrapper::SwitchDebugLogging);
  bind("actShowLogs", &TBootstrapper::ShowLogs);
  bind("actReportIssue", &TBootstrapper::ReportIssue);
  open("actDocumentation", product::kDocumentationUrl);
  open("actReleaseNotes", product::kReleaseNotesUrl);
  open("actVisitWebsite", product::kWebsiteUrl);
  open("actCommunity", product::kCommunityUrl);
  open("actEmailSupport", product::kSupportMailUrl);
  open("actSearchFeatureRequests", product::kFeatureSearchUrl);
  tools.Find("actAbout")->caption = "About " + std::string(product::kDisplayName);
  UpdateDebugLoggingCheck();
}

void TBootstrapper::UpdateDebugLoggingCheck() {
  // Every level but Off counts as checked, so a level of Info set in the options shows the mark
  // too.
  tools_->Find("actDebugLogging")->checked = options_->GetOptions().LogLevel != TLogLevel::Off;
}

void TBootstrapper::GenerateDocumentation() {
  fennick::host::ModuleServices *modules = Ide().module_services();
  // With no module services a null group is passed on, and without a resulting project the command
  // ends silently.
  std::optional<std::string> project =
      DocumentationSourceFile(modules ? modules->project_group() : nullptr);
  if (!project)
    return;
  std::error_code error;
  // The overload with an error code does not throw: a path that cannot be examined counts as a
  // missing documentation project.
  bool exists = std::filesystem::is_regular_file(DocumentationProjectFile(*project), error);
  corvane::RaiseIfError(utils::RunWizard(ResolvePath("bin"),
                                         WizardParameters(*project, exists, GetCompilerNumber())));
}

void TBootstrapper::OpenCommandPrompt() {
  Host &ide = Ide();
  // Starts from the extension's root and moves to the active project's folder if there is one:
  // "/p/App.dproj" gives "/p".
  std::string cwd = root_;
  if (fennick::host::ModuleServices *modules = ide.module_services())
    if (fennick::host::ProjectGroup *group = modules->project_group())
      if (fennick::host::Project *project = group->active_project())
        cwd = std::filesystem::path(project->file_name()).parent_path().string();
  fennick::host::Environment *environment = ide.environment();
  auto launch =
      PromptLaunch(ResolvePath("bin"), cwd,
                   environment ? environment->block() : corvane::utils::GetEnvironmentVariables());
  if (!launch) {
    // A prompt that cannot be prepared is reported in a dialog where the IDE has one, otherwise as
    // an exception. Failures of the spawn itself are raised in either case.
    if (fennick::host::Dialogs *dialogs = ide.dialogs()) {
      dialogs->show_message(launch.error().display());
      return;
    }
    corvane::RaiseError(launch.error());
  }
  fennick::host::Shell *shell = ide.shell();
  if (!shell)
    throw corvane::EIntfCastError("Interface not supported: the IDE offers no shell");
  corvane::RaiseIfError(shell->spawn_with_environment(launch->program, launch->args, launch->cwd,
                                                      launch->environment));
}

void TBootstrapper::RestartServer() {
  // The context is held weakly, so this fails both before `Activate` and once the IDE has released
  // the context. Checking before `StopServices` keeps the running server alive in that case.
  ContextRef context = context_.lock();
  if (!context)
    throw corvane::EInvalidOpException("The extension is not active.");
  StopServices();
  StartServices(context);
  // The new server's manager keeps the schedule going, as the first one did.
  if (updates_started_)
    update_manager_->Start();
}

void TBootstrapper::SwitchDebugLogging() {
  // A switch between two states, not a memory of the old level: Info goes to Off, and the next use
  // gives Debug.
  TLogLevel level =
      options_->GetOptions().LogLevel == TLogLevel::Off ? TLogLevel::Debug : TLogLevel::Off;
  options_->SetLogLevel(level);
  // Closes the present log file before `OpenLogAppender` opens the same path again.
  appender_.reset();
  corvane::log::SetLogLevel(level);
  if (level != TLogLevel::Off)
    OpenLogAppender();
  UpdateDebugLoggingCheck();
  // The server learns its log level from the command line, so it takes a restart to apply the new
  // one. The level has to be set before this point.
  tools_->Find("actRestartQuillstoneServer")->execute();
}

void TBootstrapper::ShowLogs() {
  // Before logging was ever on there is no folder, and the desktop would fail to open it.
  corvane::utils::ForceDirectoriesOrRaise(TLocations::LogsDir());
  ShellOpen(TLocations::LogsDir());
}

void TBootstrapper::ReportIssue() {
  Host &ide = Ide();
  fennick::host::ProductInfo *product = ide.product_info();
  // Without product information the report is still made, with language and application absent and
  // an empty program version.
  std::string description = IdeDescription(
      fennick::versions::IdeVersionName(fennick::versions::kBuildIdeVersion),
      product ? product->install_language() : std::nullopt, product ? product->app() : std::nullopt,
      product ? product->program_version() : "");
  corvane::feedback::TIssueReporter reporter(std::string(product::kProductName), version_,
                                             description, std::string(product::kNewIssueUrl),
                                             ui_->SystemFacts());
  const std::string_view labels[] = {corvane::feedback::kBugLabel};
  ShellOpen(reporter.GetIssueUrl(labels));
}

void TBootstrapper::ShowAbout() {
  ui_->ShowAbout(LoadAboutContent(title_, ResolvePath(product::kCreditsFile)));
}

void TBootstrapper::ShowDocInspector(bool show) {
  // The shortcut is read from the action at each call, so the window gets the current key. The
  // provider may be null while no server runs.
  ui_->ShowDocInspector({ConfigurationsFile(), TLocations::StartPage(), doc_provider_,
                         tools_->Find("actDocumentationInspector")->shortcut, theming_.get()},
                        show);
}

void TBootstrapper::ShowDocExplorer() {
  ui_->ShowDocExplorer(ConfigurationsFile(), theming_.get());
}

void TBootstrapper::ShowOptions() {
  fennick::host::OptionsDialog *dialog = Ide().options_dialog();
  if (!dialog)
    throw corvane::EIntfCastError("Interface not supported: the IDE offers no options dialog");
  // Uses the caption under which `SetUpHost` registered the shortcuts page; the two must stay the
  // same for the dialog to open there.
  dialog->open_at(std::string(options::kShortcutsPageCaption));
}

} // namespace quillstone::bootstrap
