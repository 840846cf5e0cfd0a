// A fake IDE for tests of the extension: every host interface, driven by tables and
// recording every registration, on a queued main thread with a fake clock.
//
//   FakeIde ide;                                   // installs itself, its main thread, its clock
//   ide.open_project_group({.file_name = "/p/All.groupproj", .projects = {{...}}});
//   auto* buffer = ide.open_file("/p/Unit1.pas", "unit Unit1;");   // FileOpening, FileOpened
//   ide.advance(2000);                             // timers due by then fire, queued calls run
//   ide.events   -> {"menu+ QuillstoneMenu", "about+ 0", ..., "about- 0", "menu- QuillstoneMenu"}
//
// A call of a service off the main thread raises `EAssertionFailed`. A service can be
// withdrawn (`offers`) to play an IDE that does not offer it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "corvane/clock.h"
#include "corvane/threading/main_thread.h"
#include "fennick/host/host.h"
#include "fennick/host/page_host.h"
#include "fennick/host/wizard.h"
#include "support/error.h"

namespace fennick::testing {

// ---- The tables a project group is made from ----

struct ConfigurationSpec {
  std::string name;
  std::string parent; ///< empty for the root ("Base")
  std::map<std::string, std::string> properties;
  /// Properties set for one platform only: platform -> name -> value.
  std::map<std::string, std::map<std::string, std::string>> platform_properties;
};

struct ProjectSpec {
  std::string file_name;
  std::string project_type = "Application";
  std::string guid;
  std::string main_source; ///< file name of the .dpr/.dpk; empty for none
  std::string main_source_text;
  std::vector<ConfigurationSpec> configurations;
  std::string active_configuration;
  std::vector<std::string> platforms = {"Win32", "Win64"};
  std::string active_platform = "Win32";
  std::vector<std::string> modules;
  std::map<std::string, std::string> options;
};

struct ProjectGroupSpec {
  std::string file_name;
  std::vector<ProjectSpec> projects;
  size_t active_project = 0;
};

class FakeIde;
class FakeSourceEditor;

class FakeEditControl final : public host::EditControl, public host::Folding {
public:
  explicit FakeEditControl(FakeIde &ide, bool can_fold) : ide_(ide), can_fold_(can_fold) {}
  host::CaretPosition caret() const override;
  host::DisposableRef on_caret_changed(std::function<void(host::CaretPosition)> changed) override;
  int top_line() const override;
  int bottom_line() const override;
  host::Folding *folding() override;
  bool block_is_elided(int line) const override;
  bool elide(int line) override;
  bool unelide(int line) override;
  int previous_unelided_line(int line) const override;

  /// Moves the caret as the user would: the caret listeners hear it.
  void move_caret(host::CaretPosition position);
  /// Scrolls so that `line` is on top, keeping the number of lines on screen.
  void scroll_to(int line) {
    bottom_ += line - top_;
    top_ = line;
  }
  void set_visible_lines(int top, int bottom) {
    top_ = top;
    bottom_ = bottom;
  }
  /// Lines folded away under each folded block: block line -> last line of the block.
  std::map<int, int> foldable; ///< what may be folded
  std::set<int> folded;

private:
  FakeIde &ide_;
  bool can_fold_;
  host::CaretPosition caret_;
  int top_ = 1, bottom_ = 40;
  std::map<int, std::function<void(host::CaretPosition)>> listeners_;
  int next_listener_ = 0;
};

class FakeEditView final : public host::EditView {
public:
  FakeEditView(FakeIde &ide, FakeSourceEditor &editor, bool can_fold)
      : ide_(ide), editor_(editor), control_(ide, can_fold) {}
  host::SourceEditor *source_editor() override;
  host::EditControl *edit_control() override;
  void set_caret(host::CaretPosition position) override;
  void set_top_line(int line) override;
  void repaint() override { ++repaints; }
  void show() override;
  FakeEditControl &control() { return control_; }
  int repaints = 0;

private:
  FakeIde &ide_;
  FakeSourceEditor &editor_;
  FakeEditControl control_;
};

class FakeSourceEditor final : public host::SourceEditor, public host::Module {
public:
  FakeSourceEditor(FakeIde &ide, std::string file_name, std::string text);
  // SourceEditor
  std::string file_name() const override { return file_name_; }
  std::string text() const override;
  corvane::TDateTime modified_time() const override;
  uint64_t change_count() const override;
  std::vector<host::EditView *> views() override;
  int add_notifier(std::shared_ptr<host::EditorNotifier> notifier) override;
  void remove_notifier(int index) override;
  std::unique_ptr<host::EditWriter> create_undoable_writer() override;
  // Module
  host::SourceEditor *source_editor() override { return this; }

  /// Replaces the text as typing would: one change, one undo entry, notifiers hear it.
  void type_text(std::string text);
  /// Undoes the last committed change; false when there is none.
  bool undo();
  size_t undo_count() const { return undo_.size(); }
  size_t notifier_count() const { return notifiers_.size(); }
  /// Adds a view (the first is made with the editor).
  FakeEditView &add_view(bool can_fold = true);
  FakeEditView &view(size_t i = 0) { return *views_.at(i); }
  /// Tells the notifiers the editor goes away (the host removes them afterwards).
  void notify_destroyed();

private:
  friend class FakeEditWriter;
  void apply(std::string text);
  FakeIde &ide_;
  std::string file_name_;
  std::string text_;
  uint64_t changes_ = 0;
  corvane::TDateTime modified_ = 0;
  std::vector<std::string> undo_; // the texts before each change
  std::map<int, std::shared_ptr<host::EditorNotifier>> notifiers_;
  int next_notifier_ = 0;
  std::vector<std::unique_ptr<FakeEditView>> views_;
};

/// A page host that records what the extension asks of the page.
class FakePageHost final : public host::PageHost {
public:
  void navigate(const std::string &url) override;
  host::DisposableRef on_document_complete(std::function<void()> complete) override;
  bool busy() const override { return busy_; }
  void stop() override;
  void set_focus() override { focused_ = true; }
  bool has_focus() const override { return focused_; }
  void run_script(const std::string &js) override { scripts.push_back(js); }
  void eval(const std::string &js,
            std::function<void(kestrine::Result<std::string>)> done) override;
  host::PageSelection selection() const override { return selection_; }
  bool exec(const std::string &command, const std::string &value) override;
  void paste_html(const std::string &html) override { pasted.push_back(html); }
  void set_external(std::shared_ptr<host::PageExternal> external) override {
    external_ = std::move(external);
  }
  host::DisposableRef
  add_input_filter(std::function<bool(const host::PageInput &)> filter) override;

  /// The page finished loading: the document-complete callbacks run.
  void complete_document();
  /// The page pushes a new selection.
  void push_selection(host::PageSelection selection) { selection_ = std::move(selection); }
  /// The page calls `window.external`; none when no external object is set.
  std::optional<std::string> call_external(const std::string &method, const std::string &json_args);
  /// Input reaches the page; whether a filter swallowed it.
  bool input(const host::PageInput &event);

  std::vector<std::string> navigations, scripts, commands, pasted;
  /// Answers `eval`: the script in, the result (or the page's error) out.
  std::function<kestrine::Result<std::string>(const std::string &)> evaluator;

private:
  bool busy_ = false, focused_ = false;
  host::PageSelection selection_;
  std::shared_ptr<host::PageExternal> external_;
  std::map<int, std::function<void()>> complete_;
  std::map<int, std::function<bool(const host::PageInput &)>> filters_;
  int next_ = 0;
};

class FakeIde final : public host::Host,
                      host::Timers,
                      host::Shell,
                      host::Environment,
                      host::ProductInfo,
                      host::ModuleServices,
                      host::PackageServices,
                      host::EditorServices,
                      host::MainMenu,
                      host::CommandSearch,
                      host::Keyboard,
                      host::Desktop,
                      host::OptionsDialog,
                      host::MessageView,
                      host::SplashScreen,
                      host::AboutBox,
                      host::Theming,
                      host::Images,
                      host::Dialogs {
public:
  /// The epoch of the fake clock: 2026-12-19 09:00.
  static corvane::TDateTime StartTime();

  /// Installs itself as the services root, its main thread and its clock; the main menu
  /// starts with `main_menu` ("FileMenu", ..., "ToolsMenu", "HelpMenu").
  explicit FakeIde(std::vector<std::string> main_menu = {"FileMenu", "EditMenu", "ViewMenu",
                                                         "ProjectMenu", "ToolsMenu", "HelpMenu"});
  ~FakeIde() override;
  FakeIde(const FakeIde &) = delete;
  FakeIde &operator=(const FakeIde &) = delete;

  // ---- What the test drives ----
  /// Moves the fake clock on; each timer due by then fires in time order; queued calls run.
  void advance(uint32_t ms);
  /// Runs the calls queued so far on the main thread.
  size_t run_pending() { return main_.run_pending(); }
  void open_project_group(const ProjectGroupSpec &spec);
  void close_project_group();
  /// Opens one project without a group file, as the IDE does: FileOpening of the project,
  /// an implicit group named `group_file` with it active, FileOpened, its main source.
  void open_project(const ProjectSpec &spec, const std::string &group_file);
  /// Adds a project to the open group: FileOpening, FileOpened of the project file.
  void add_project(const ProjectSpec &spec);
  /// Tells the IDE notifiers of a file event without changing anything else.
  void notify_file(host::FileNotification code, const std::string &file_name) {
    notify_files(code, file_name);
  }
  /// Opens a file in an editor with one view: FileOpening, FileOpened.
  FakeSourceEditor *open_file(const std::string &file_name, std::string text, bool can_fold = true);
  /// FileClosing, then the editor's notifiers hear `destroyed`, then it goes.
  void close_file(const std::string &file_name);
  FakeSourceEditor *buffer(const std::string &file_name);
  void set_top_view(FakeEditView *view);
  void activate_project(size_t index);
  /// Plays the options dialog on the page of `caption`: makes the frame, validates it,
  /// asks its help context (`last_help_context`) and closes with OK (`accept`, when
  /// valid) or Cancel; the validation's answer.
  bool show_options_page(const std::string &caption, bool accept);
  /// The caption the options dialog was last opened at; empty when it never was.
  const std::string &opened_options_page() const { return open_options_page_; }
  /// The options page registered under `caption`; null when none.
  host::AddInOptions *options_page(const std::string &caption) const;
  /// A key press in the code editor: the handlers bound to `key`, oldest binding first,
  /// until one answers handled; whether one did.
  bool press_key(host::ShortCut key);
  struct BoundKeyboard {
    std::string name, display_name;
    host::KeyboardBinding::Type type;
    std::vector<host::ShortCut> keys; ///< in the order they were bound
  };
  /// The keyboard bindings in place, oldest first.
  std::vector<BoundKeyboard> keyboard_bindings() const;

  // ---- Loading an extension library as the IDE does ----
  /// `dlopen`s the library and calls its entry point; the wizards it registers are kept.
  /// Fails when the library or its entry point cannot be found; answers the entry's result.
  kestrine::Result<bool> load_extension(const std::string &path);
  /// Deletes the wizards, last first, then `dlclose`s the library.
  void unload_extension();
  const std::vector<std::unique_ptr<host::Wizard>> &wizards() const { return wizards_; }

  // ---- What the test reads and sets ----
  /// Services the IDE offers; a withdrawn one makes its getter answer null.
  struct Offers {
    bool about_box = true, splash_screen = true, main_menu = true, command_search = true,
         keyboard = true, editor_services = true, options_dialog = true, message_view = true,
         product_info = true, theming = true, images = true, desktop = true, dialogs = true,
         package_services = true;
  } offers;
  /// Every registration and its undo in order: "menu+ <name> @<index>", "menu- <name>",
  /// "about+ <index>", "about- <index>", "insight+ <index>", "insight- <index>",
  /// "keys+ <name>", "keys- <index>", "editnotifier+ <index>", "editnotifier- <index>",
  /// "idenotifier+ <index>", "idenotifier- <index>", "options+ <caption>",
  /// "options- <caption>", "dockable+ <name>", "dockable- <name>", "timer+", "timer-".
  std::vector<std::string> events;
  struct AboutEntry {
    std::string title, description;
  };
  std::map<int, AboutEntry> about_entries;
  std::vector<std::string> splash_titles;
  struct Spawned {
    std::string program;
    std::vector<std::string> args;
    std::string cwd;
    /// What `spawn_with_environment` gave; none for `spawn` (the IDE's own).
    std::optional<std::vector<corvane::utils::TEnvironmentPair>> environment;
  };
  std::vector<Spawned> spawned;
  std::vector<std::string> opened;     ///< targets of `Shell::open`
  std::vector<std::string> exceptions; ///< texts of what reached `handle_exception`
  std::vector<std::string> dialog_texts;
  /// Keys the keyboard refuses to bind (another binding owns them).
  std::set<host::ShortCut> refused_keys;
  /// The layout's names of keys outside the fixed shortcut table (a US layout).
  std::map<uint8_t, std::string> key_names = {{0x60, "Num 0"}, {0x6A, "Num *"}, {0xBA, ";"},
                                              {0xBB, "="},     {0xBC, ","},     {0xBD, "-"},
                                              {0xBE, "."},     {0xBF, "/"}};
  int last_help_context = -1;
  bool confirm_answer = true;
  std::map<std::string, int> right_margins = {{"Borland.EditOptions.Pascal", 80}};
  std::string bin = "/opt/embarcadero/studio/23.0/bin";
  std::string version = "29.0.53571.9782";
  std::string key = "Software\\Embarcadero\\BDS\\23.0";
  std::optional<std::string> language = "EN", application = "Delphi";
  std::vector<corvane::utils::TEnvironmentPair> environment_block = {{"PATH", "/usr/bin"}};
  std::string data_dir = "/home/user/.local/share";
  std::vector<std::string> loaded_packages = {"coreide290.bpl"};
  std::string theme = "Light";
  bool theming_enabled = true;
  host::Rgb window = {255, 255, 255};
  /// Forms the host themed, in order.
  std::vector<void *> themed_forms;
  /// The pictures the IDE holds by name, and the desktop's icons by file extension.
  std::map<std::string, host::Graphic> ide_images;
  std::map<std::string, host::Graphic> file_type_icons;
  /// The IDE switches to another theme: the theme listeners hear it.
  void change_theme(std::string name, host::Rgb window_color);
  struct MessageGroup {
    std::vector<std::string> titles;
    std::vector<host::Message> messages;
    bool shown = false;
  };
  std::map<std::string, MessageGroup> message_groups;
  std::vector<std::string> image_names;
  std::vector<std::shared_ptr<host::MenuItem>> menu_items; ///< the top level
  std::map<std::string, std::map<std::string, std::string>> desktop_values;
  /// Files that `ModuleServices::open_module` can open that are not open: name -> text.
  std::map<std::string, std::string> disk_files;

  corvane::FakeClock &fake_clock() { return clock_; }
  corvane::threading::QueuedMainThread &queued_main_thread() { return main_; }
  /// Raises `EAssertionFailed` off the main thread.
  void check_main_thread(const char *what) const;

  // ---- host::Host ----
  corvane::threading::MainThreadService *main_thread() override { return &main_; }
  corvane::Clock *clock() override { return &clock_; }
  host::Timers *timers() override { return this; }
  host::Shell *shell() override { return this; }
  host::Environment *environment() override { return this; }
  host::ProductInfo *product_info() override { return offers.product_info ? this : nullptr; }
  host::ModuleServices *module_services() override { return this; }
  host::PackageServices *package_services() override {
    return offers.package_services ? this : nullptr;
  }
  host::EditorServices *editor_services() override {
    return offers.editor_services ? this : nullptr;
  }
  host::IdeNotifiers *ide_notifiers() override { return &ide_notifier_list_; }
  host::MainMenu *main_menu() override { return offers.main_menu ? this : nullptr; }
  host::CommandSearch *command_search() override { return offers.command_search ? this : nullptr; }
  host::Keyboard *keyboard() override { return offers.keyboard ? this : nullptr; }
  host::Desktop *desktop() override { return offers.desktop ? this : nullptr; }
  host::OptionsDialog *options_dialog() override { return offers.options_dialog ? this : nullptr; }
  host::MessageView *message_view() override { return offers.message_view ? this : nullptr; }
  host::SplashScreen *splash_screen() override { return offers.splash_screen ? this : nullptr; }
  host::AboutBox *about_box() override { return offers.about_box ? this : nullptr; }
  host::Theming *theming() override { return offers.theming ? this : nullptr; }
  host::Images *images() override { return offers.images ? this : nullptr; }
  host::Dialogs *dialogs() override { return offers.dialogs ? this : nullptr; }
  void handle_exception(const std::exception_ptr &error) override;

private:
  friend class FakeSourceEditor;
  friend class FakeEditControl;
  friend class FakeEditView;
  class FakeProject;
  class FakeConfiguration;

  // Timers
  host::DisposableRef start(uint32_t interval_ms, bool repeat, std::function<void()> tick) override;
  // Shell
  kestrine::Result<void> open(std::string_view target) override;
  kestrine::Result<void> spawn(const std::string &program, const std::vector<std::string> &args,
                               const std::string &cwd) override;
  kestrine::Result<void>
  spawn_with_environment(const std::string &program, const std::vector<std::string> &args,
                         const std::string &cwd,
                         const std::vector<corvane::utils::TEnvironmentPair> &environment) override;
  // Environment
  std::vector<corvane::utils::TEnvironmentPair> block() const override;
  std::string user_data_dir() const override;
  // ProductInfo
  std::string bin_folder() const override;
  std::string program_version() const override;
  std::string base_key() const override;
  std::optional<std::string> install_language() const override;
  std::optional<std::string> app() const override;
  // ModuleServices
  host::ProjectGroup *project_group() override;
  std::vector<host::Module *> modules() override;
  host::Module *find_module(const std::string &file_name) override;
  host::Module *open_module(const std::string &file_name) override;
  // PackageServices
  std::vector<std::string> packages() const override;
  // EditorServices
  host::EditView *top_view() override;
  std::vector<host::SourceEditor *> buffers() override;
  int add_notifier(std::shared_ptr<host::EditServicesNotifier> notifier) override;
  void remove_notifier(int index) override;
  std::optional<int> right_margin(std::string_view options_name) const override;
  // MainMenu
  std::vector<std::string> item_names() const override;
  void insert(size_t index, std::shared_ptr<host::MenuItem> item) override;
  bool remove(const host::MenuItem *item) override;
  bool contains(const host::MenuItem *item) const override;
  // CommandSearch
  int add_action_list(std::shared_ptr<host::ActionList> list, const std::string &category) override;
  void remove_action_list(int index) override;
  // Keyboard
  int add_binding(std::shared_ptr<host::KeyboardBinding> binding) override;
  void remove_binding(int index) override;
  std::string key_name(uint8_t virtual_key) const override;
  // Desktop
  host::DisposableRef register_dockable(const std::string &name,
                                        std::function<void()> create) override;
  std::optional<std::string> value(const std::string &name, const std::string &key) const override;
  void set_value(const std::string &name, const std::string &key,
                 const std::string &value) override;
  // OptionsDialog
  void register_addin_options(std::shared_ptr<host::AddInOptions> options) override;
  void unregister_addin_options(const host::AddInOptions *options) override;
  void open_at(const std::string &caption) override;
  // MessageView
  void add_group(const std::string &group) override;
  void clear_group(const std::string &group) override;
  void show_group(const std::string &group) override;
  void add_title(const std::string &group, const std::string &title) override;
  void add_message(const std::string &group, host::Message message) override;
  // SplashScreen, AboutBox
  void add_plugin_bitmap(const std::string &title, const host::GraphicArray &icons) override;
  int add_plugin_info(const std::string &title, const std::string &description,
                      const host::GraphicArray &icons) override;
  void remove_plugin_info(int index) override;
  // Theming, Images
  bool enabled() const override;
  std::string active_theme() const override;
  host::DisposableRef on_theme_changed(std::function<void()> changed) override;
  host::Rgb window_color() const override { return window; }
  void apply_theme(void *form) override { themed_forms.push_back(form); }
  int add_image(const std::string &name, const host::Graphic &image) override;
  std::optional<host::Graphic> file_type_icon(std::string_view extension) const override;
  std::optional<host::Graphic> ide_image(std::string_view name) const override;
  // Dialogs
  void show_message(std::string_view text) override;
  void show_error(std::string_view text) override;
  bool confirm(std::string_view text) override;

  void notify_files(host::FileNotification code, const std::string &file_name);

  corvane::threading::QueuedMainThread main_;
  corvane::FakeClock clock_;
  uint64_t now_ms_ = 0;
  struct Timer {
    uint64_t due_ms;
    uint32_t interval_ms;
    bool repeat;
    std::function<void()> tick;
  };
  std::map<int, Timer> timers_;
  int next_id_ = 0;

  struct Group;
  std::unique_ptr<Group> group_;
  std::vector<std::unique_ptr<FakeSourceEditor>> editors_;
  FakeEditView *top_view_ = nullptr;
  std::map<int, std::shared_ptr<host::EditServicesNotifier>> edit_notifiers_;
  struct IdeNotifierList final : host::IdeNotifiers {
    explicit IdeNotifierList(FakeIde &ide) : ide(ide) {}
    int add_notifier(std::shared_ptr<host::IdeNotifier> notifier) override;
    void remove_notifier(int index) override;
    FakeIde &ide;
    std::map<int, std::shared_ptr<host::IdeNotifier>> list;
  } ide_notifier_list_{*this};
  std::map<int, std::pair<std::shared_ptr<host::ActionList>, std::string>> action_lists_;
  struct KeyboardEntry {
    std::shared_ptr<host::KeyboardBinding> binding;
    std::vector<std::pair<host::ShortCut, host::KeyHandler>> keys;
  };
  std::map<int, KeyboardEntry> key_bindings_;
  std::map<std::string, std::function<void()>> dockables_;
  std::vector<std::shared_ptr<host::AddInOptions>> options_pages_;
  std::map<int, std::function<void()>> theme_listeners_;
  std::string open_options_page_;

  void *library_ = nullptr;
  std::vector<std::unique_ptr<host::Wizard>> wizards_;
};

} // namespace fennick::testing
