// The host program's services root: the main window with its menus, editors, project
// tree and message view, every IDE service of the host interfaces over Qt, the open
// project group and the loaded extension library.
//
//   QtHost host({.version = TIdeVersion::Delphi12});
//   host.open_group("examples/sample/Sample.groupproj");
//   host.load_extension("build/ide/libquillstone-ide.so");   // INITWIZARD0001
//   host.window()->show();  app.exec();
//   host.unload_extension();
//
// Construct it after the QApplication and after the main thread is installed; it
// installs itself as the services root. Main thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/clock.h"
#include "fennick/host/host.h"
#include "fennick/host/wizard.h"
#include "host_qt/platform_services.h"
#include "host_qt/projects.h"
#include "host_qt/source_editor.h"
#include "host_qt/ui_services.h"

class QTabWidget;
class QTreeWidget;
class QDockWidget;

namespace quillstone::host_qt {

struct HostSettings {
  TIdeVersion version = fennick::versions::kBuildIdeVersion;
  std::string bin_folder; ///< the folder of the host program
  std::string app;        ///< the host program
};

class QtModule final : public fennick::host::Module {
public:
  QtModule(std::string file_name, std::unique_ptr<QtSourceEditor> editor)
      : file_name_(std::move(file_name)), editor_(std::move(editor)) {}
  std::string file_name() const override { return file_name_; }
  fennick::host::SourceEditor *source_editor() override { return editor_.get(); }
  QtSourceEditor *editor() const { return editor_.get(); }

private:
  std::string file_name_;
  std::unique_ptr<QtSourceEditor> editor_;
};

class QtHost final : public fennick::host::Host,
                     public fennick::host::ModuleServices,
                     public fennick::host::PackageServices,
                     public fennick::host::EditorServices,
                     public fennick::host::IdeNotifiers {
public:
  explicit QtHost(HostSettings settings);
  ~QtHost() override;
  QtHost(const QtHost &) = delete;
  QtHost &operator=(const QtHost &) = delete;

  // ---- the services root ----
  corvane::threading::MainThreadService *main_thread() override;
  corvane::Clock *clock() override { return &clock_; }
  fennick::host::Timers *timers() override { return &timers_; }
  fennick::host::Shell *shell() override { return &shell_; }
  fennick::host::Environment *environment() override { return &environment_; }
  fennick::host::ProductInfo *product_info() override { return &product_info_; }
  fennick::host::ModuleServices *module_services() override { return this; }
  fennick::host::PackageServices *package_services() override { return this; }
  fennick::host::EditorServices *editor_services() override { return this; }
  fennick::host::IdeNotifiers *ide_notifiers() override { return this; }
  fennick::host::MainMenu *main_menu() override { return menu_.get(); }
  fennick::host::CommandSearch *command_search() override { return &command_search_; }
  fennick::host::Keyboard *keyboard() override { return &keyboard_; }
  fennick::host::Desktop *desktop() override { return &desktop_; }
  fennick::host::OptionsDialog *options_dialog() override { return options_.get(); }
  fennick::host::MessageView *message_view() override { return messages_.get(); }
  fennick::host::SplashScreen *splash_screen() override { return &splash_; }
  fennick::host::AboutBox *about_box() override { return &about_; }
  fennick::host::Theming *theming() override { return &theming_; }
  fennick::host::Images *images() override { return &images_; }
  fennick::host::Dialogs *dialogs() override { return dialogs_.get(); }
  void handle_exception(const std::exception_ptr &error) override;

  // ---- modules ----
  fennick::host::ProjectGroup *project_group() override { return group_.get(); }
  std::vector<fennick::host::Module *> modules() override;
  fennick::host::Module *find_module(const std::string &file_name) override;
  fennick::host::Module *open_module(const std::string &file_name) override;
  std::vector<std::string> packages() const override { return {}; }

  // ---- editors ----
  fennick::host::EditView *top_view() override;
  std::vector<fennick::host::SourceEditor *> buffers() override;
  int add_notifier(std::shared_ptr<fennick::host::EditServicesNotifier> notifier) override;
  void remove_notifier(int index) override;
  std::optional<int> right_margin(std::string_view options_name) const override;

  // ---- IDE notifiers (the IdeNotifiers overloads) ----
  int add_notifier(std::shared_ptr<fennick::host::IdeNotifier> notifier) override;
  // remove_notifier(int) is shared: both registries hand out distinct indices.

  // ---- what the program and its tests drive ----
  /// Opens the group (closing the one open), fills the project tree and tells the
  /// notifiers; problems with its projects go to the message view.
  kestrine::Result<void> open_group(const std::string &file_name);
  void close_group();
  /// The module's editor, opened when it is not; null when the file cannot be read (the
  /// reason is shown). `show`: the editor gets a tab of the window (a project's main
  /// source is opened without one until the user opens it).
  QtSourceEditor *open_editor(const std::string &file_name, bool show = true);
  /// Closes the module's editor (unsaved changes are dropped).
  bool close_module(const std::string &file_name);
  /// Whether the module's editor may close: it has no unsaved changes, or the user says
  /// they may go.
  bool may_discard(const std::string &file_name);
  /// Whether the window may close: no editor has unsaved changes, or the user says they
  /// may go.
  bool may_quit();
  /// Saves the editor in front; an error names the file.
  kestrine::Result<void> save_top();
  /// Loads the extension library and calls its entry point; an error names the library.
  kestrine::Result<void> load_extension(const std::string &library);
  /// Deletes the wizards, drops what the extension left registered and unloads it.
  void unload_extension();
  bool extension_loaded() const { return library_ != nullptr; }
  /// A key as the window got it: the keyboard bindings while an editor has the focus,
  /// then the menu actions; whether one handled it.
  bool dispatch_key(fennick::host::ShortCut key, bool in_editor);

  QMainWindow *window() const { return window_.get(); }
  QtMainMenu &menu() { return *menu_; }
  QtKeyboard &keys() { return keyboard_; }
  QtCommandSearch &search() { return command_search_; }
  QtDesktop &desktop_service() { return desktop_; }
  QtOptionsDialog &options() { return *options_; }
  QtMessageView &messages() { return *messages_; }
  QtSplashScreen &splash() { return splash_; }
  QtAboutBox &about() { return about_; }
  QtTheming &theme() { return theming_; }
  QtImages &image_list() { return images_; }
  QtDialogs &message_boxes() { return *dialogs_; }
  QtShell &shell_service() { return shell_; }
  QtTimers &timer_service() { return timers_; }
  QtProductInfo &product() { return product_info_; }
  QtProjectGroup *group() const { return group_.get(); }
  QTreeWidget *project_tree() const { return project_tree_; }
  QTabWidget *editor_tabs() const { return editor_tabs_; }
  QWidget *message_dock() const;
  size_t wizard_count() const { return wizards_.size(); }

private:
  void build_window();
  void build_menus();
  void fill_project_tree();
  void notify_file(fennick::host::FileNotification code, const std::string &file_name);
  void editor_activated(int tab);
  void add_tab(QtSourceEditor &editor);
  QtModule *module_of(const std::string &file_name) const;
  void drop_extension_objects();
  static bool RegisterWizard(fennick::host::Wizard *wizard);

  corvane::SystemClock clock_;
  QtTimers timers_;
  QtShell shell_;
  QtEnvironment environment_;
  QtProductInfo product_info_;
  QtCommandSearch command_search_;
  QtKeyboard keyboard_;
  QtDesktop desktop_;
  QtSplashScreen splash_;
  QtAboutBox about_;
  QtTheming theming_;
  QtImages images_;

  std::unique_ptr<QMainWindow> window_;
  QTabWidget *editor_tabs_ = nullptr;
  QTreeWidget *project_tree_ = nullptr;
  QDockWidget *message_dock_ = nullptr;
  std::unique_ptr<QtMainMenu> menu_;
  std::unique_ptr<QtOptionsDialog> options_;
  std::unique_ptr<QtMessageView> messages_;
  std::unique_ptr<QtDialogs> dialogs_;
  std::vector<std::shared_ptr<fennick::host::MenuItem>> own_menus_; // File, View, Tools, Help

  std::unique_ptr<QtProjectGroup> group_;
  std::vector<std::unique_ptr<QtModule>> modules_;
  std::map<int, std::shared_ptr<fennick::host::EditServicesNotifier>> editor_notifiers_;
  std::map<int, std::shared_ptr<fennick::host::IdeNotifier>> ide_notifiers_;
  int next_notifier_ = 0;

  void *library_ = nullptr;
  std::vector<std::unique_ptr<fennick::host::Wizard>> wizards_;
  fennick::host::WizardTerminateProc terminate_ = nullptr;
};

} // namespace quillstone::host_qt
