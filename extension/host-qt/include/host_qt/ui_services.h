// The host's user-interface services: the main menu drawn from the menu models, the
// command search, keyboard bindings with the dispatch of keys, dockable windows, the
// options dialog hosting option frames, the message view, the splash screen and About
// entries, theming, images and dialogs.
//
//   QtMainMenu menu(window.menuBar());
//   menu.insert(2, quillstone_menu);          // drawn before the item that was at 2
//   keyboard.dispatch(kCtrl | 'D');           // a binding's handler, else a menu action
//
// Main thread only.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fennick/host/ui.h"

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QMenuBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace quillstone::host_qt {

using fennick::host::ShortCut;

/// The QKeySequence text of a shortcut ("Shift+Ctrl+D" -> "Ctrl+Shift+D"); empty for 0.
QString KeySequenceText(ShortCut shortcut);

class QtMainMenu final : public fennick::host::MainMenu {
public:
  explicit QtMainMenu(QMenuBar *bar) : bar_(bar) {}
  std::vector<std::string> item_names() const override;
  void insert(size_t index, std::shared_ptr<fennick::host::MenuItem> item) override;
  bool remove(const fennick::host::MenuItem *item) override;
  bool contains(const fennick::host::MenuItem *item) const override;

  /// The top-level item of that name (any letter case), or null.
  fennick::host::MenuItem *find(std::string_view name) const;
  /// The item of that name anywhere in the menu, or null.
  fennick::host::MenuItem *find_anywhere(std::string_view name) const;
  /// The action of that name (any letter case) anywhere in the menu, or null.
  std::shared_ptr<fennick::host::Action> find_action(std::string_view name) const;
  /// The enabled, visible action with that shortcut, or null.
  std::shared_ptr<fennick::host::Action> action_with_shortcut(ShortCut shortcut) const;
  /// The captions of the menu bar as drawn, "&" removed.
  std::vector<std::string> drawn_captions() const;
  /// Draws the top level again (each submenu is drawn as it opens).
  void redraw();

private:
  QMenuBar *bar_;
  std::vector<std::shared_ptr<fennick::host::MenuItem>> items_;
};

class QtCommandSearch final : public fennick::host::CommandSearch {
public:
  int add_action_list(std::shared_ptr<fennick::host::ActionList> list,
                      const std::string &category) override;
  void remove_action_list(int index) override;
  void clear() { lists_.clear(); }
  /// The actions offered, with their categories.
  std::vector<std::pair<std::string, std::shared_ptr<fennick::host::Action>>> actions() const;
  /// The search window (not modal): a filter over "Category: Caption" of the enabled,
  /// visible actions; activating one closes the window and runs it. It goes with `parent`.
  QDialog *show(QWidget *parent) const;

private:
  std::map<int, std::pair<std::shared_ptr<fennick::host::ActionList>, std::string>> lists_;
  int next_ = 0;
};

class QtKeyboard final : public fennick::host::Keyboard {
public:
  int add_binding(std::shared_ptr<fennick::host::KeyboardBinding> binding) override;
  void remove_binding(int index) override;
  std::string key_name(uint8_t virtual_key) const override;

  /// Offers the key to the bindings, the latest first; whether one handled it.
  bool dispatch(ShortCut key);
  size_t binding_count() const { return bindings_.size(); }
  void clear() { bindings_.clear(); }

private:
  struct Bound {
    std::shared_ptr<fennick::host::KeyboardBinding> binding;
    std::vector<std::pair<ShortCut, fennick::host::KeyHandler>> keys;
  };
  std::map<int, Bound> bindings_;
  int next_ = 0;
};

class QtDesktop final : public fennick::host::Desktop {
public:
  fennick::host::DisposableRef register_dockable(const std::string &name,
                                                 std::function<void()> create) override;
  std::optional<std::string> value(const std::string &name, const std::string &key) const override;
  void set_value(const std::string &name, const std::string &key,
                 const std::string &value) override;

  /// Creates the registered form of that name; false when none is registered.
  bool show_dockable(const std::string &name);
  std::vector<std::string> dockable_names() const;
  void clear() { dockables_.clear(); }

private:
  std::map<std::string, std::function<void()>> dockables_;
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

/// The options dialog: a tree of groups and pages beside the page shown. A frame with a
/// native widget shows it; any other frame shows its caption.
class QtOptionsDialog final : public fennick::host::OptionsDialog {
public:
  explicit QtOptionsDialog(QWidget *parent) : parent_(parent) {}
  ~QtOptionsDialog() override;
  void register_addin_options(std::shared_ptr<fennick::host::AddInOptions> options) override;
  void unregister_addin_options(const fennick::host::AddInOptions *options) override;
  void open_at(const std::string &caption) override;

  /// The dialog while it is open (it is not modal), or null.
  QDialog *dialog() const { return dialog_; }
  /// OK: the pages validate, then each hears the dialog closed; false when a page refused.
  bool accept();
  void cancel();
  std::vector<std::string> captions() const;
  /// Closes the dialog and forgets every page.
  void clear() {
    cancel();
    pages_.clear();
  }
  /// The page shown, or null.
  QWidget *current_page() const;

private:
  void close(bool accepted);

  QWidget *parent_;
  std::vector<std::shared_ptr<fennick::host::AddInOptions>> pages_;
  QPointer<QDialog> dialog_;
  std::vector<std::shared_ptr<fennick::host::AddInOptions>> shown_; // the pages of the dialog
  std::vector<std::unique_ptr<fennick::host::OptionsFrame>> frames_;
  std::vector<QWidget *> widgets_;
};

/// The message view: a tab per group, each a tree of titles and messages. A message with
/// a file opens it at its line on a double click.
class QtMessageView final : public fennick::host::MessageView {
public:
  using OpenLocation = std::function<void(const std::string &file, int line, int column)>;
  QtMessageView(QTabWidget *tabs, OpenLocation open) : tabs_(tabs), open_(std::move(open)) {}
  void add_group(const std::string &group) override;
  void clear_group(const std::string &group) override;
  void show_group(const std::string &group) override;
  void add_title(const std::string &group, const std::string &title) override;
  void add_message(const std::string &group, fennick::host::Message message) override;

  std::vector<std::string> groups() const;
  /// The lines of a group as shown, children indented by two spaces each; a bold line
  /// (a title) is marked with "**" on both sides.
  std::vector<std::string> lines(const std::string &group) const;
  /// Activates the first message whose text is `text`, as a double click would.
  bool activate(const std::string &group, const std::string &text);

private:
  QTreeWidget *tree(const std::string &group) const;

  QTabWidget *tabs_;
  OpenLocation open_;
  std::map<std::string, QTreeWidget *> trees_;
};

struct PluginEntry {
  std::string title;
  std::string description;
  fennick::host::GraphicArray icons;
};

class QtSplashScreen final : public fennick::host::SplashScreen {
public:
  void add_plugin_bitmap(const std::string &title,
                         const fennick::host::GraphicArray &icons) override;
  const std::vector<PluginEntry> &entries() const { return entries_; }
  /// Called with each title as it arrives (the splash window shows it).
  void set_on_entry(std::function<void(const std::string &)> on_entry) {
    on_entry_ = std::move(on_entry);
  }

private:
  std::vector<PluginEntry> entries_;
  std::function<void(const std::string &)> on_entry_;
};

class QtAboutBox final : public fennick::host::AboutBox {
public:
  int add_plugin_info(const std::string &title, const std::string &description,
                      const fennick::host::GraphicArray &icons) override;
  void remove_plugin_info(int index) override;
  std::vector<PluginEntry> entries() const;
  /// The About window listing the entries (not modal); it goes with `parent`.
  QDialog *show(QWidget *parent) const;

private:
  std::map<int, PluginEntry> entries_;
  int next_ = 0;
};

class QtTheming final : public fennick::host::Theming {
public:
  bool enabled() const override { return true; }
  std::string active_theme() const override { return theme_; }
  fennick::host::DisposableRef on_theme_changed(std::function<void()> changed) override;
  /// The window colour of the application's palette.
  fennick::host::Rgb window_color() const override;
  /// Gives the window the application's palette.
  void apply_theme(void *form) override;
  /// Switches the theme ("Dark" takes a dark palette, any other name a light one) and
  /// tells the listeners.
  void set_theme(std::string theme);
  void clear() { listeners_->clear(); }

private:
  std::string theme_ = "Light";
  std::shared_ptr<std::map<int, std::function<void()>>> listeners_ =
      std::make_shared<std::map<int, std::function<void()>>>();
  int next_ = 0;
};

class QtImages final : public fennick::host::Images {
public:
  int add_image(const std::string &name, const fennick::host::Graphic &image) override;
  /// The desktop icon theme's picture of the file type, as a 16-pixel PNG.
  std::optional<fennick::host::Graphic> file_type_icon(std::string_view extension) const override;
  size_t count() const { return icons_.size(); }
  QIcon icon(int index) const;
  std::string name(int index) const;

private:
  std::vector<std::pair<std::string, QIcon>> icons_;
};

/// Message boxes; tests make them record the texts and answer questions by a preset.
class QtDialogs final : public fennick::host::Dialogs {
public:
  explicit QtDialogs(QWidget *parent) : parent_(parent) {}
  void show_message(std::string_view text) override;
  void show_error(std::string_view text) override;
  bool confirm(std::string_view text) override;

  void set_recording(bool recording, bool answer = true) {
    recording_ = recording;
    answer_ = answer;
  }
  const std::vector<std::string> &shown() const { return shown_; }

private:
  QWidget *parent_;
  bool recording_ = false;
  bool answer_ = true;
  std::vector<std::string> shown_;
};

} // namespace quillstone::host_qt
