/*
 * Runs a desktop window that serves as the IDE for one extension loaded from a shared library. The
 * window and menus are built first, then the host is published through SetIdeServices, and
 * load_extension later hands it to the library's entry point. Open files live in modules_ under
 * normalised names; each editor widget carries that name as its object name, which is how a tab
 * leads back to its module. Notifiers, key bindings, timers and menus the extension leaves behind
 * are dropped before the library is unmapped, because their code lives in it.
 */
#include "host_qt/qt_host.h"

#include <dlfcn.h>

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

#include <filesystem>

#include <fmt/format.h>

#include "corvane/exceptions.h"
#include "corvane/log/log.h"
#include "fennick/qt_keys.h"

namespace quillstone::host_qt {

namespace fs = std::filesystem;
namespace host = fennick::host;

namespace {

// Or-ed with a key code: kCtrl | 'S' is 0x4000 + 0x53 = 0x4053. KeyDispatch looks actions up by
// what ShortCutOfQtKey returns, so shortcuts must be built in that same form.
constexpr host::ShortCut kCtrl = 0x4000;

/// The host's own top-level menus: their component names and captions.
struct OwnMenu {
  const char *name;
  const char *caption;
};
// The order here is the order in the menu bar, as build_menus inserts each entry at its own index.
// It also looks the menus up by these names, and operator[] of the map yields a null pointer for
// an unknown one, so a name changed here must be changed there too.
constexpr OwnMenu kOwnMenus[] = {
    {"FileMenu", "&File"}, {"ViewMenu", "&View"}, {"ToolsMenu", "&Tools"}, {"HelpMenu", "&Help"}};

// Builds a menu item together with its action. The name is copied into the item, not moved,
// because the action's name is derived from it: "FileSave" gets "actFileSave". A key of 0 stands
// for no shortcut.
std::shared_ptr<host::MenuItem> Item(std::string name, std::string caption, host::ShortCut key,
                                     std::function<void()> run) {
  auto item = std::make_shared<host::MenuItem>(name, caption);
  item->action = std::make_shared<host::Action>();
  item->action->name = "act" + name;
  item->action->caption = caption;
  // drop_extension_objects recognises the host's own entries by this category; without it they
  // would be taken out of their menus at unload.
  item->action->category = "Host";
  item->action->shortcut = key;
  item->action->on_execute = std::move(run);
  return item;
}

/// The file as compared: absolute and normal; the case of a name is compared as written
/// (the host's file system tells names apart by case).
std::string Normal(const std::string &file_name) {
  std::error_code ec;
  // Unlike canonical, this accepts a path whose last parts do not exist, and resolves links in the
  // part that does. /src/a/../b.pas and /src/b.pas compare equal when a is a plain directory. On
  // an error the path is only tidied as text.
  fs::path p = fs::weakly_canonical(fs::absolute(file_name), ec);
  return (ec ? fs::absolute(file_name).lexically_normal() : p).string();
}

// RegisterWizard is a plain function with no host argument and finds its host here. The pointer is
// set just around the entry point's call in load_extension, so a registration at another time is
// refused.
QtHost *g_loading = nullptr; // the host whose extension is being initialised

/// Hands keys to the host before the widget that has the focus sees them.
class KeyDispatch final : public QObject {
public:
  KeyDispatch(QtHost &host, QObject *parent) : QObject(parent), host_(host) {}

protected:
  // Installed on qApp, it sees the events of the whole application and must pick out those of the
  // host window. True swallows the key; false lets Qt deliver it as usual.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
      return false;
    auto *key = static_cast<QKeyEvent *>(event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // A dialog is a window of its own, so keys typed there are left to it.
    if (widget == nullptr || widget->window() != host_.window())
      return false;
    host::ShortCut shortcut = fennick::keybinding::ShortCutOfQtKey(
        key->key(), static_cast<uint32_t>(key->modifiers().toInt()));
    // Menu items without a key carry the shortcut 0, so a key that maps to 0 must not get as far
    // as the menu lookup.
    if (shortcut == 0)
      return false;
    bool in_editor = false;
    // The event may go to a child of the editor, so the search climbs the parents. The answer
    // decides whether editor key bindings are tried before the menu.
    for (QWidget *w = widget; w != nullptr; w = w->parentWidget())
      if (qobject_cast<QsciScintilla *>(w) != nullptr)
        in_editor = true;
    if (event->type() == QEvent::ShortcutOverride)
      return false;
    return host_.dispatch_key(shortcut, in_editor);
  }

private:
  QtHost &host_;
};

/// Asks before the window closes while editors hold unsaved changes.
class CloseGuard final : public QObject {
public:
  CloseGuard(QtHost &host, QObject *parent) : QObject(parent), host_(host) {}

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() != QEvent::Close || watched != host_.window())
      return false;
    if (host_.may_quit())
      return false;
    // Ignoring the event tells Qt that the close is refused, and returning true keeps it from the
    // window, whose own handler could accept it again. The Exit command comes through here too, as
    // it calls close().
    event->ignore();
    return true;
  }

private:
  QtHost &host_;
};

} // namespace

// The order matters: build_menus fills the bar that build_window sets up, and the host is
// announced as the IDE services only once its parts exist. Both filters are children of the window
// and are deleted with it.
QtHost::QtHost(HostSettings settings)
    : product_info_(settings.version, std::move(settings.bin_folder), std::move(settings.app)) {
  build_window();
  build_menus();
  host::SetIdeServices(this);
  qApp->installEventFilter(new KeyDispatch(*this, window_.get()));
  window_->installEventFilter(new CloseGuard(*this, window_.get()));
}

// The extension goes first, while the window, editors and dialogs that its shutdown may use still
// exist. The global services pointer is cleared only if it still points at this host, so that a
// different registration survives.
QtHost::~QtHost() {
  unload_extension();
  options_->cancel();
  close_group();
  modules_.clear();
  if (host::IdeServices() == this)
    host::SetIdeServices(nullptr);
}

corvane::threading::MainThreadService *QtHost::main_thread() {
  return &corvane::threading::MainThread();
}

void QtHost::build_window() {
  window_ = std::make_unique<QMainWindow>();
  window_->setObjectName("MainWindow");
  window_->setWindowTitle("Quillstone Host");
  window_->resize(1200, 800);
  editor_tabs_ = new QTabWidget(window_.get());
  editor_tabs_->setObjectName("Editors");
  editor_tabs_->setTabsClosable(true);
  editor_tabs_->setDocumentMode(true);
  window_->setCentralWidget(editor_tabs_);
  QObject::connect(editor_tabs_, &QTabWidget::currentChanged, window_.get(),
                   [this](int tab) { editor_activated(tab); });
  QObject::connect(editor_tabs_, &QTabWidget::tabCloseRequested, window_.get(), [this](int tab) {
    // The object name is the file name. It is copied into a string before close_module destroys
    // the widget that holds it.
    if (auto *w = editor_tabs_->widget(tab))
      if (may_discard(w->objectName().toStdString()))
        close_module(w->objectName().toStdString());
  });

  auto *projects = new QDockWidget("Projects", window_.get());
  projects->setObjectName("ProjectsDock");
  project_tree_ = new QTreeWidget(projects);
  project_tree_->setObjectName("ProjectTree");
  project_tree_->setHeaderHidden(true);
  projects->setWidget(project_tree_);
  window_->addDockWidget(Qt::LeftDockWidgetArea, projects);
  QObject::connect(project_tree_, &QTreeWidget::itemActivated, window_.get(),
                   [this](QTreeWidgetItem *item) {
                     QString file = item->data(0, Qt::UserRole).toString();
                     if (!file.isEmpty() && fs::path(file.toStdString()).extension() != ".dproj")
                       if (QtSourceEditor *editor = open_editor(file.toStdString()))
                         editor->view()->show();
                   });

  message_dock_ = new QDockWidget("Messages", window_.get());
  message_dock_->setObjectName("MessagesDock");
  auto *message_tabs = new QTabWidget(message_dock_);
  message_tabs->setObjectName("MessageGroups");
  message_dock_->setWidget(message_tabs);
  window_->addDockWidget(Qt::BottomDockWidgetArea, message_dock_);
  window_->resizeDocks({message_dock_}, {180}, Qt::Vertical);
  messages_ = std::make_unique<QtMessageView>(
      message_tabs, [this](const std::string &file, int line, int column) {
        if (QtSourceEditor *editor = open_editor(file)) {
          editor->view()->show();
          editor->view()->set_caret({line > 0 ? line : 1, column > 0 ? column : 1});
        }
      });
  options_ = std::make_unique<QtOptionsDialog>(window_.get());
  dialogs_ = std::make_unique<QtDialogs>(window_.get());
  menu_ = std::make_unique<QtMainMenu>(window_->menuBar());
  window_->statusBar();
}

void QtHost::build_menus() {
  std::map<std::string, std::shared_ptr<host::MenuItem>> menus;
  for (const OwnMenu &m : kOwnMenus) {
    auto item = std::make_shared<host::MenuItem>(m.name, m.caption);
    menus[m.name] = item;
    // Kept so that drop_extension_objects can tell the host's menus from added ones. It compares
    // pointers, so these very objects must go into the bar.
    own_menus_.push_back(item);
  }
  menus["FileMenu"]->add(Item("FileOpenGroup", "&Open Project Group...", 0, [this] {
    QString file = QFileDialog::getOpenFileName(window_.get(), "Open Project Group", {},
                                                "Project groups (*.groupproj);;Projects (*.dproj)");
    if (file.isEmpty())
      return;
    if (auto opened = open_group(file.toStdString()); !opened)
      dialogs_->show_error(opened.error().display());
  }));
  menus["FileMenu"]->add(Item("FileSave", "&Save", kCtrl | 'S', [this] {
    if (auto saved = save_top(); !saved)
      dialogs_->show_error(saved.error().display());
  }));
  menus["FileMenu"]->add(Item("FileClose", "&Close", 0, [this] {
    if (host::EditView *view = top_view())
      if (may_discard(view->source_editor()->file_name()))
        close_module(view->source_editor()->file_name());
  }));
  menus["FileMenu"]->add(std::make_shared<host::MenuItem>("FileSep1", "-"));
  menus["FileMenu"]->add(Item("FileExit", "E&xit", 0, [this] { window_->close(); }));
  menus["ViewMenu"]->add(Item("ViewProjects", "&Project Manager", 0,
                              [this] { project_tree_->parentWidget()->show(); }));
  menus["ViewMenu"]->add(Item("ViewMessages", "&Messages", 0, [this] { message_dock_->show(); }));
  menus["ViewMenu"]->add(Item("ViewIdeInsight", "IDE &Insight...", kCtrl | 0xBE /* . */,
                              [this] { command_search_.show(window_.get()); }));
  menus["ToolsMenu"]->add(Item("ToolsOptions", "&Options...", 0, [this] {
    auto captions = options_->captions();
    options_->open_at(captions.empty() ? std::string() : captions.front());
  }));
  menus["HelpMenu"]->add(Item("HelpAbout", "&About...", 0, [this] { about_.show(window_.get()); }));
  for (size_t i = 0; i < own_menus_.size(); ++i)
    menu_->insert(i, own_menus_[i]);
}

void QtHost::handle_exception(const std::exception_ptr &error) {
  std::string text = corvane::ExceptionText(error);
  corvane::log::LogError(corvane::log::category::Main, "{}", text);
  dialogs_->show_error(text);
}

// ---- modules ----

std::vector<host::Module *> QtHost::modules() {
  std::vector<host::Module *> out;
  for (const auto &m : modules_)
    out.push_back(m.get());
  return out;
}

// modules_ holds names that went through Normal, so the name asked for must go through it too. The
// module stays owned by the list, and the pointer is good until close_module.
QtModule *QtHost::module_of(const std::string &file_name) const {
  std::string normal = Normal(file_name);
  for (const auto &m : modules_)
    if (m->file_name() == normal)
      return m.get();
  return nullptr;
}

host::Module *QtHost::find_module(const std::string &file_name) { return module_of(file_name); }

host::Module *QtHost::open_module(const std::string &file_name) {
  if (QtModule *module = module_of(file_name))
    return module;
  return open_editor(file_name) ? module_of(file_name) : nullptr;
}

// Iterates over a copy, so a notifier may add or remove registrations during its call; one removed
// meanwhile is still called this time. An exception is reported and the remaining notifiers are
// still told.
void QtHost::notify_file(host::FileNotification code, const std::string &file_name) {
  auto notifiers = ide_notifiers_;
  for (auto &[index, notifier] : notifiers) {
    try {
      notifier->file_notification(code, file_name);
    } catch (...) {
      host::ReportException(std::current_exception());
    }
  }
}

// Returns the file's editor, opening it if needed, or null after showing why it cannot be read.
// With show false a new editor gets no tab, which is how projects ask for files; a later call with
// show true adds a tab to that same editor.
QtSourceEditor *QtHost::open_editor(const std::string &file_name, bool show) {
  if (QtModule *module = module_of(file_name)) {
    if (show && editor_tabs_->indexOf(module->editor()->widget()) < 0)
      add_tab(*module->editor());
    return module->editor();
  }
  std::string normal = Normal(file_name);
  // Read before anything is announced, so an unreadable file sends neither FileOpening nor
  // FileOpened.
  auto source = ReadSourceFile(normal);
  if (!source) {
    dialogs_->show_error(fmt::format("Cannot open {}: {}", normal, source.error().display()));
    return nullptr;
  }
  notify_file(host::FileNotification::FileOpening, normal);
  auto editor = std::make_unique<QtSourceEditor>(normal, source->text, source->bom);
  QtSourceEditor *raw = editor.get();
  QsciScintilla *widget = raw->widget();
  raw->view()->set_show([this, raw] {
    add_tab(*raw);
    // add_tab returns early for an editor that already has a tab, so the tab is selected
    // explicitly.
    editor_tabs_->setCurrentWidget(raw->widget());
  });
  raw->set_on_modified([this, raw] {
    auto notifiers = editor_notifiers_;
    for (auto &[index, notifier] : notifiers)
      notifier->view_modified(raw->view());
  });
  // Until it has a tab the editor belongs to the window, hidden.
  widget->setParent(window_.get());
  widget->hide();
  // The module must be listed before the steps below: listeners of FileOpened may look it up, and
  // selecting the new tab runs editor_activated, which searches the list.
  modules_.push_back(std::make_unique<QtModule>(normal, std::move(editor)));
  notify_file(host::FileNotification::FileOpened, normal);
  if (show)
    add_tab(*raw);
  return raw;
}

void QtHost::add_tab(QtSourceEditor &editor) {
  QsciScintilla *widget = editor.widget();
  if (editor_tabs_->indexOf(widget) >= 0)
    return;
  int tab = editor_tabs_->addTab(
      widget, QString::fromStdString(fs::path(editor.file_name()).filename().string()));
  editor_tabs_->setTabToolTip(tab, QString::fromStdString(editor.file_name()));
  editor_tabs_->setCurrentIndex(tab);
}

bool QtHost::close_module(const std::string &file_name) {
  std::string normal = Normal(file_name);
  auto it = std::find_if(modules_.begin(), modules_.end(),
                         [&](const auto &m) { return m->file_name() == normal; });
  if (it == modules_.end())
    return false;
  notify_file(host::FileNotification::FileClosing, normal);
  // Taken off the list first, so module_of no longer finds the dying module, yet kept alive until
  // its notifiers have been told and its tab is gone. removeTab does not delete the page; the
  // reset does.
  std::unique_ptr<QtModule> module = std::move(*it);
  modules_.erase(it);
  module->editor()->notify_destroyed();
  int tab = editor_tabs_->indexOf(module->editor()->widget());
  if (tab >= 0)
    editor_tabs_->removeTab(tab);
  module.reset();
  return true;
}

// True means the close may go ahead: the file is not open, has no changes, or the user agreed to
// lose them.
bool QtHost::may_discard(const std::string &file_name) {
  QtModule *module = module_of(file_name);
  if (module == nullptr || !module->editor()->modified())
    return true;
  return dialogs_->confirm(fmt::format("{} has changes that are not saved. Close it anyway?",
                                       fs::path(file_name).filename().string()));
}

// Asks one question for all files. With a.pas and b.pas unsaved the list reads "a.pas, b.pas";
// editors without a tab count as well.
bool QtHost::may_quit() {
  std::vector<std::string> unsaved;
  for (const auto &m : modules_)
    if (m->editor()->modified())
      unsaved.push_back(fs::path(m->file_name()).filename().string());
  if (unsaved.empty())
    return true;
  std::string names;
  for (const std::string &name : unsaved)
    names += (names.empty() ? "" : ", ") + name;
  return dialogs_->confirm(
      fmt::format("These files have changes that are not saved: {}. Quit anyway?", names));
}

// Having no current tab counts as success. The cast holds because top_view takes its view from a
// QtModule, whose editor is a QtSourceEditor.
kestrine::Result<void> QtHost::save_top() {
  host::EditView *view = top_view();
  if (view == nullptr)
    return {};
  return static_cast<QtSourceEditor *>(view->source_editor())->save();
}

void QtHost::editor_activated(int tab) {
  // Qt sends -1 when the last tab has gone.
  QWidget *widget = tab >= 0 ? editor_tabs_->widget(tab) : nullptr;
  if (widget == nullptr)
    return;
  QtModule *module = module_of(widget->objectName().toStdString());
  if (module == nullptr)
    return;
  auto notifiers = editor_notifiers_;
  for (auto &[index, notifier] : notifiers)
    notifier->view_activated(module->editor()->view());
}

// ---- editors ----

host::EditView *QtHost::top_view() {
  QWidget *widget = editor_tabs_->currentWidget();
  if (widget == nullptr)
    return nullptr;
  QtModule *module = module_of(widget->objectName().toStdString());
  return module ? module->editor()->view() : nullptr;
}

// Includes editors that have no tab, which top_view cannot return.
std::vector<host::SourceEditor *> QtHost::buffers() {
  std::vector<host::SourceEditor *> out;
  for (const auto &m : modules_)
    out.push_back(m->editor());
  return out;
}

int QtHost::add_notifier(std::shared_ptr<host::EditServicesNotifier> notifier) {
  // One counter serves both kinds of notifier, so an index is unique across the two maps. That
  // lets remove_notifier erase it from both without knowing its kind, as at most one of them holds
  // it.
  int index = next_notifier_++;
  editor_notifiers_[index] = std::move(notifier);
  return index;
}

int QtHost::add_notifier(std::shared_ptr<host::IdeNotifier> notifier) {
  int index = next_notifier_++;
  ide_notifiers_[index] = std::move(notifier);
  return index;
}

void QtHost::remove_notifier(int index) {
  editor_notifiers_.erase(index);
  ide_notifiers_.erase(index);
}

std::optional<int> QtHost::right_margin(std::string_view options_name) const {
  if (options_name.starts_with("Borland.EditOptions."))
    return 80;
  return std::nullopt;
}

// ---- the group ----

kestrine::Result<void> QtHost::open_group(const std::string &file_name) {
  std::vector<std::string> problems;
  std::string normal = Normal(file_name);
  // Loaded before the old group is closed, so a failure leaves that group in place. Editors are
  // not tied to the group and stay open across the change.
  auto group = LoadProjectGroup(normal, problems);
  if (!group)
    return std::unexpected(group.error());
  close_group();
  notify_file(host::FileNotification::FileOpening, normal);
  group_ = std::move(*group);
  for (const auto &project : group_->project_list())
    project->set_open_editor([this](const std::string &file) -> host::SourceEditor * {
      return open_editor(file, false);
    });
  fill_project_tree();
  window_->setWindowTitle(
      QString::fromStdString("Quillstone Host - " + fs::path(normal).filename().string()));
  for (const std::string &problem : problems)
    messages_->add_message("Project Group", {problem, {}, 0, 0, {}, false});
  notify_file(host::FileNotification::FileOpened, normal);
  if (host::Project *active = group_->active_project())
    notify_file(host::FileNotification::ActiveProjectChanged, active->file_name());
  return {};
}

void QtHost::close_group() {
  if (!group_)
    return;
  // Sent while the group still exists, as its name is needed here.
  notify_file(host::FileNotification::FileClosing, group_->file_name());
  group_.reset();
  project_tree_->clear();
}

void QtHost::fill_project_tree() {
  project_tree_->clear();
  auto *root = new QTreeWidgetItem(
      project_tree_, {QString::fromStdString(fs::path(group_->file_name()).filename().string())});
  root->setData(0, Qt::UserRole, QString::fromStdString(group_->file_name()));
  for (const auto &project : group_->project_list()) {
    auto *node = new QTreeWidgetItem(root, {QString::fromStdString(project->name())});
    node->setData(0, Qt::UserRole, QString::fromStdString(project->file_name()));
    if (project.get() == group_->active_project()) {
      QFont font = node->font(0);
      font.setBold(true);
      node->setFont(0, font);
    }
    std::vector<std::string> files;
    if (!project->main_source().empty())
      files.push_back(project->main_source());
    for (const std::string &file : project->module_files())
      files.push_back(file);
    for (const std::string &file : files) {
      auto *leaf =
          new QTreeWidgetItem(node, {QString::fromStdString(fs::path(file).filename().string())});
      leaf->setData(0, Qt::UserRole, QString::fromStdString(file));
      leaf->setToolTip(0, QString::fromStdString(file));
    }
  }
  // Depth 0 opens the group node only: the projects show, their files stay folded in.
  project_tree_->expandToDepth(0);
}

QWidget *QtHost::message_dock() const { return message_dock_; }

// ---- keys ----

bool QtHost::dispatch_key(host::ShortCut key, bool in_editor) {
  // In an editor the registered bindings win over the menu; elsewhere only the menu is asked.
  // False gives the key back to Qt, so ordinary typing reaches the editor.
  if (in_editor && keyboard_.dispatch(key))
    return true;
  // Held while it runs: the action may take its own menu away.
  if (std::shared_ptr<host::Action> action = menu_->action_with_shortcut(key))
    return action->execute();
  return false;
}

// ---- the extension ----

bool QtHost::RegisterWizard(host::Wizard *wizard) {
  if (g_loading == nullptr || wizard == nullptr)
    return false;
  g_loading->wizards_.emplace_back(wizard);
  return true;
}

kestrine::Result<void> QtHost::load_extension(const std::string &library) {
  if (library_ != nullptr)
    return std::unexpected(kestrine::Error("An extension is loaded already"));
  // RTLD_NOW makes an unresolved function fail here, with a message from dlerror, and not at its
  // first call. RTLD_LOCAL keeps the library's symbols from resolving those of libraries loaded
  // later.
  void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr)
    return std::unexpected(kestrine::Error::format("Cannot load {}: {}", library, dlerror()));
  auto *init = reinterpret_cast<host::InitWizardFunction *>(dlsym(handle, host::kInitWizardSymbol));
  if (init == nullptr) {
    dlclose(handle);
    return std::unexpected(
        kestrine::Error::format("{} has no entry point {}", library, host::kInitWizardSymbol));
  }
  // Recorded before the entry point runs: unload_extension does nothing while library_ is null,
  // and a failed start relies on it to drop the wizards registered so far and close the library.
  library_ = handle;
  g_loading = this;
  terminate_ = nullptr;
  bool ok = init(this, &RegisterWizard, &terminate_);
  g_loading = nullptr;
  if (!ok) {
    unload_extension();
    return std::unexpected(
        kestrine::Error::format("The extension {} did not start (see its log)", library));
  }
  return {};
}

// The order is fixed: the terminate function, the wizards, whatever else is still registered, and
// the mapping last. The earlier steps run the library's code or destroy objects that depend on it,
// so dlclose must not move up.
void QtHost::unload_extension() {
  if (library_ == nullptr)
    return;
  options_->cancel();
  // The entry point may leave this unset. An exception is reported and not passed on, so the rest
  // of the unload still happens.
  if (terminate_ != nullptr) {
    try {
      terminate_();
    } catch (...) {
      host::ReportException(std::current_exception());
    }
    terminate_ = nullptr;
  }
  // The wizards go last first; each undoes its registrations.
  while (!wizards_.empty())
    wizards_.pop_back();
  drop_extension_objects();
  // The library's code runs no more; a thread of it still running has kept it mapped.
  dlclose(library_);
  library_ = nullptr;
  // The shutdown may have changed the global pointer, but this host lives on and must stay
  // reachable.
  if (host::IdeServices() != this)
    host::SetIdeServices(this);
}

// Drops what the wizards did not take back and counts it for one warning: 1 notifier, 2 key
// bindings and 1 top-level menu give 1 + 2 + 1 = 4. Notifiers on single editors are dropped
// without being counted. The host's own menus and the open files stay.
void QtHost::drop_extension_objects() {
  // What the extension left registered holds its code: it goes while the code is mapped.
  size_t left = editor_notifiers_.size() + ide_notifiers_.size() + keyboard_.binding_count();
  editor_notifiers_.clear();
  ide_notifiers_.clear();
  for (const auto &m : modules_)
    m->editor()->drop_notifiers();
  left += timers_.live();
  timers_.stop_all();
  keyboard_.clear();
  command_search_.clear();
  desktop_.clear();
  theming_.clear();
  options_->clear();
  std::vector<std::shared_ptr<host::MenuItem>> own = own_menus_;
  // A snapshot of the names, because remove changes the menu while the loop runs.
  std::vector<std::string> names = menu_->item_names();
  for (const std::string &name : names) {
    host::MenuItem *item = menu_->find(name);
    bool ours = std::any_of(own.begin(), own.end(), [&](const auto &m) { return m.get() == item; });
    if (!ours) {
      menu_->remove(item);
      ++left;
    }
  }
  for (auto &m : own)
    std::erase_if(m->items, [&](const std::shared_ptr<host::MenuItem> &child) {
      // The host's own separator has no action and so looks foreign; the test for the caption "-"
      // is what keeps it.
      bool foreign = !child->action || child->action->category != "Host";
      left += foreign && child->caption != "-" ? 1 : 0;
      return foreign && child->caption != "-";
    });
  if (left > 0)
    corvane::log::LogFmt(corvane::log::category::Main, corvane::log::TLogLevel::Warn, nullptr,
                         "the extension left {} registrations at unload", left);
  // Queued deletions of menus drawn from its models run now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace quillstone::host_qt
