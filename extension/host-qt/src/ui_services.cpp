/*
 * Implements the host's user interface services with Qt widgets: menus, command search, key
 * dispatch, dockable windows, options pages, message tabs, splash and About entries, theming,
 * images and message boxes. Extensions hand in models, callbacks and pictures; the services keep
 * them in member containers and build widgets from them on request. User input travels back the
 * other way: a Qt signal or a key code is matched to a stored model, and its action or handler is
 * run. Such code may call back into the same service, so several methods first copy the pointer,
 * function or container they are about to use.
 */
#include "host_qt/ui_services.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QMimeDatabase>
#include <QStyle>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "corvane/log/log.h"

namespace quillstone::host_qt {

namespace host = fennick::host;

namespace {

// The low byte of a shortcut is a virtual key and these bits above it are the modifiers. For
// example, 0x6053 is 0x4000 + 0x2000 + 0x53, which is Ctrl+Shift+S.
constexpr ShortCut kShiftKey = 0x2000, kCtrlKey = 0x4000, kAltKey = 0x8000;

// Folds only the ASCII letters and ignores the locale. The bytes of other UTF-8 characters pass
// through unchanged, so names that differ in the case of an accented letter stay different.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return out;
}

// Ampersands are left in, because Qt reads them in menu text as mnemonic marks.
QString Caption(const std::string &caption) { return QString::fromStdString(caption); }

// Drops mnemonic marks the way Qt shows them: "Save &As" becomes "Save As" and "A && B" becomes "A
// & B". A lone ampersand at the very end has nothing to mark and is kept.
std::string WithoutAmpersands(const QString &text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out.toStdString();
}

/// The name of a virtual key on a US layout; empty for a key without one.
std::string VirtualKeyName(uint8_t vk) {
  // Virtual key codes of digits and capital letters equal their ASCII codes, so the code itself is
  // the name.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
    return std::string(1, char(vk));
  // The function keys are contiguous: 0x70 gives F1 and 0x87 gives 0x17 + 1 = 24, F24.
  if (vk >= 0x70 && vk <= 0x87)
    return "F" + std::to_string(vk - 0x70 + 1);
  switch (vk) {
  case 0x08: return "Backspace";
  case 0x09: return "Tab";
  case 0x0D: return "Enter";
  case 0x1B: return "Esc";
  case 0x20: return "Space";
  case 0x21: return "PgUp";
  case 0x22: return "PgDn";
  case 0x23: return "End";
  case 0x24: return "Home";
  case 0x25: return "Left";
  case 0x26: return "Up";
  case 0x27: return "Right";
  case 0x28: return "Down";
  case 0x2D: return "Ins";
  case 0x2E: return "Del";
  case 0xBA: return ";";
  case 0xBB: return "=";
  case 0xBC: return ",";
  case 0xBD: return "-";
  case 0xBE: return ".";
  case 0xBF: return "/";
  case 0xC0: return "`";
  case 0xDB: return "[";
  case 0xDC: return "\\";
  case 0xDD: return "]";
  case 0xDE: return "'";
  default: return {};
  }
}

// Searches depth first, testing an item before its children, and returns the first match or null.
// The result is a bare pointer that lives only as long as the tree holds the item.
template <class F>
host::MenuItem *Walk(const std::vector<std::shared_ptr<host::MenuItem>> &items, const F &match) {
  for (const auto &item : items) {
    if (match(*item))
      return item.get();
    if (host::MenuItem *found = Walk(item->items, match))
      return found;
  }
  return nullptr;
}

// Runs an undo function at most once, on Dispose. Destroying the object does not run it, so a
// registration whose handle is merely dropped stays in force.
class Registration final : public host::Disposable {
public:
  explicit Registration(std::function<void()> undo) : undo_(std::move(undo)) {}
  ~Registration() override = default;
  void Dispose() override {
    // The member is emptied before the call, so a second Dispose, even one made from inside the
    // undo function, does nothing.
    if (auto undo = std::exchange(undo_, nullptr))
      undo();
  }

private:
  std::function<void()> undo_;
};

} // namespace

// Builds text such as "Ctrl+Alt+Shift+F5", with the modifiers in that fixed order whatever the
// bits. The result is empty for 0 and for a key without a name, even if modifiers are set. Fill
// puts the text after a tab, where a Qt menu shows it as the shortcut without binding the key.
QString KeySequenceText(ShortCut shortcut) {
  if (shortcut == 0)
    return {};
  std::string name = VirtualKeyName(static_cast<uint8_t>(shortcut & 0xFF));
  if (name.empty())
    return {};
  QString text;
  if (shortcut & kCtrlKey)
    text += "Ctrl+";
  if (shortcut & kAltKey)
    text += "Alt+";
  if (shortcut & kShiftKey)
    text += "Shift+";
  return text + QString::fromStdString(name);
}

// ---- main menu ----

std::vector<std::string> QtMainMenu::item_names() const {
  std::vector<std::string> names;
  for (const auto &item : items_)
    names.push_back(item->name);
  return names;
}

// Adds a top-level item and rebuilds the whole bar. An index past the end appends: 99 in a bar of
// three items becomes 3.
void QtMainMenu::insert(size_t index, std::shared_ptr<host::MenuItem> item) {
  index = std::min(index, items_.size());
  // An item on the bar has no parent, whatever menu it belonged to before.
  item->parent = nullptr;
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  redraw();
}

// Looks at the top level only; for an item nested in a menu it returns false and changes nothing.
bool QtMainMenu::remove(const host::MenuItem *item) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->get() == item) {
      // This may release the last reference to the item, so the argument must not be followed from
      // here on.
      items_.erase(it);
      redraw();
      return true;
    }
  }
  return false;
}

// Searches all levels and compares addresses without reading through the argument. The menu
// callbacks rely on that, since they may ask about an item that has already been destroyed.
bool QtMainMenu::contains(const host::MenuItem *item) const {
  return Walk(items_, [&](const host::MenuItem &m) { return &m == item; }) != nullptr;
}

// Finds a top-level item only, ignoring ASCII case; find_anywhere also searches the submenus.
host::MenuItem *QtMainMenu::find(std::string_view name) const {
  for (const auto &item : items_)
    if (Lower(item->name) == Lower(name))
      return item.get();
  return nullptr;
}

host::MenuItem *QtMainMenu::find_anywhere(std::string_view name) const {
  std::string lower = Lower(name);
  return Walk(items_, [&](const host::MenuItem &m) { return Lower(m.name) == lower; });
}

// Matches the name of the action, not that of the menu item that carries it. Items without an
// action are passed over, but their children are still searched.
std::shared_ptr<host::Action> QtMainMenu::find_action(std::string_view name) const {
  std::string lower = Lower(name);
  host::MenuItem *item = Walk(
      items_, [&](const host::MenuItem &m) { return m.action && Lower(m.action->name) == lower; });
  return item ? item->action : nullptr;
}

// Disabled and hidden actions are skipped, so a later item with the same shortcut can still
// answer. Zero is refused at once, or it would match the first usable action whose shortcut is 0.
std::shared_ptr<host::Action> QtMainMenu::action_with_shortcut(ShortCut shortcut) const {
  if (shortcut == 0)
    return nullptr;
  host::MenuItem *item = Walk(items_, [&](const host::MenuItem &m) {
    return m.action && m.action->shortcut == shortcut && m.action->enabled && m.action->visible;
  });
  return item ? item->action : nullptr;
}

// Reads the captions back from the Qt bar rather than from the model, so it reports what is really
// drawn, without mnemonic marks.
std::vector<std::string> QtMainMenu::drawn_captions() const {
  std::vector<std::string> captions;
  for (QAction *action : bar_->actions())
    if (action->isVisible())
      captions.push_back(WithoutAmpersands(action->text()));
  return captions;
}

namespace {

/// Draws the items of `item` into `menu`; each submenu is drawn when it opens. The
/// callbacks find their model by address in the live menu, so a model removed meanwhile
/// is never touched.
void Fill(QMenu *menu, const host::MenuItem *item, const QtMainMenu *owner) {
  menu->clear();
  for (const auto &child : item->items) {
    if (child->caption == "-") {
      menu->addSeparator();
      continue;
    }
    // Children win over an action: an item that has both is drawn as a submenu, and its action is
    // not run from here. An item with neither becomes an empty submenu.
    if (!child->items.empty() || !child->action) {
      QMenu *sub = menu->addMenu(Caption(child->caption));
      sub->setObjectName(QString::fromStdString(child->name));
      const host::MenuItem *model = child.get();
      // The submenu is the context object of the connection, so the handler goes away together
      // with it.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, model, owner] {
        if (owner->contains(model))
          Fill(sub, model, owner);
      });
      // Drawn now as well, so that the entries exist before the first opening. The handler above
      // draws them again with the state the actions have by then.
      Fill(sub, model, owner);
      continue;
    }
    const host::Action &action = *child->action;
    // The item's own caption takes precedence; the action's caption is used when that is empty.
    QAction *qaction =
        menu->addAction(Caption(child->caption.empty() ? action.caption : child->caption));
    qaction->setObjectName(QString::fromStdString(child->name));
    qaction->setEnabled(action.enabled);
    qaction->setVisible(action.visible);
    // An entry is checkable only while it is checked, so other entries show no check box. This has
    // to come before setChecked, which Qt ignores on an action that is not checkable.
    qaction->setCheckable(action.checked);
    qaction->setChecked(action.checked);
    // The key is shown; the keyboard dispatch runs it (see QtKeyboard).
    if (QString keys = KeySequenceText(action.shortcut); !keys.isEmpty())
      qaction->setText(qaction->text() + '\t' + keys);
    const host::MenuItem *model = child.get();
    QObject::connect(qaction, &QAction::triggered, qaction, [model, owner] {
      if (!owner->contains(model) || !model->action)
        return;
      // This copy keeps the action alive if running it removes its own menu item.
      std::shared_ptr<host::Action> run = model->action;
      run->execute();
    });
  }
}

} // namespace

// Rebuilds the bar from the model. The old menus are children of the bar and clearing it does not
// delete them, so they are collected first. They go through deleteLater because the change may
// come from an action running inside one of them.
void QtMainMenu::redraw() {
  for (QAction *action : bar_->actions())
    if (QMenu *menu = action->menu())
      menu->deleteLater();
  bar_->clear();
  for (const auto &item : items_) {
    QMenu *menu = new QMenu(Caption(item->caption), bar_);
    menu->setObjectName(QString::fromStdString(item->name));
    const host::MenuItem *model = item.get();
    // Each opening redraws the menu, so changes to captions, states and children show up without a
    // call to redraw.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, model, this] {
      if (contains(model))
        Fill(menu, model, this);
    });
    Fill(menu, model, this);
    bar_->addMenu(menu);
  }
}

// ---- command search ----

int QtCommandSearch::add_action_list(std::shared_ptr<host::ActionList> list,
                                     const std::string &category) {
  // The number returned is the handle for remove_action_list. The counter only moves up here, so
  // removing a list does not free its number for the next one.
  int index = next_++;
  lists_[index] = {std::move(list), category};
  return index;
}

void QtCommandSearch::remove_action_list(int index) { lists_.erase(index); }

std::vector<std::pair<std::string, std::shared_ptr<host::Action>>>
QtCommandSearch::actions() const {
  // Collected anew on each call, so actions added to a registered list later are included. An
  // action that is in two lists appears twice, once under each category.
  std::vector<std::pair<std::string, std::shared_ptr<host::Action>>> out;
  for (const auto &[index, entry] : lists_)
    for (const auto &action : entry.first->actions)
      out.emplace_back(entry.second, action);
  return out;
}

// Opens a window that does not block the caller and deletes itself when closed. Its list is a
// snapshot: actions that are disabled or hidden now are left out and do not appear later.
QDialog *QtCommandSearch::show(QWidget *parent) const {
  auto *dialog = new QDialog(parent);
  dialog->setObjectName("IdeInsight");
  dialog->setWindowTitle("IDE Insight");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto *filter = new QLineEdit(dialog);
  filter->setObjectName("IdeInsightFilter");
  auto *list = new QListWidget(dialog);
  list->setObjectName("IdeInsightList");
  auto layout = new QVBoxLayout(dialog);
  layout->addWidget(filter);
  layout->addWidget(list);
  // The window holds the actions it offers, so that a list removed meanwhile cannot
  // leave it pointing at nothing.
  auto offered = std::make_shared<std::vector<std::shared_ptr<host::Action>>>();
  for (const auto &[category, action] : actions()) {
    if (!action->enabled || !action->visible)
      continue;
    // The filter searches this whole text, so typing a category name finds all the actions in it.
    auto *item = new QListWidgetItem(
        QString::fromStdString(category + ": " + WithoutAmpersands(Caption(action->caption))),
        list);
    // Stores the position the action is about to take in the offered list. Skipped actions take no
    // position, so the numbers have no gaps.
    item->setData(Qt::UserRole, static_cast<qulonglong>(offered->size()));
    offered->push_back(action);
  }
  // Rows are hidden, not removed, so shortening the filter brings them back; an empty filter
  // matches every row.
  QObject::connect(filter, &QLineEdit::textChanged, list, [list](const QString &text) {
    for (int i = 0; i < list->count(); ++i)
      list->item(i)->setHidden(!list->item(i)->text().contains(text, Qt::CaseInsensitive));
  });
  QObject::connect(
      list, &QListWidget::itemActivated, dialog, [dialog, offered](QListWidgetItem *item) {
        // A pointer of its own keeps the action alive independently of the dialog, which is closed
        // before the action runs.
        std::shared_ptr<host::Action> action = (*offered)[item->data(Qt::UserRole).toULongLong()];
        dialog->close();
        action->execute();
      });
  // Enter in the filter field runs the first row still visible, through the same handler as
  // activating it in the list. With no visible row it does nothing.
  QObject::connect(filter, &QLineEdit::returnPressed, list, [list] {
    for (int i = 0; i < list->count(); ++i)
      if (!list->item(i)->isHidden()) {
        emit list->itemActivated(list->item(i));
        return;
      }
  });
  dialog->resize(480, 360);
  dialog->show();
  filter->setFocus();
  return dialog;
}

// ---- keyboard ----

namespace {

// Gathers the keys a binding asks for into a vector owned by the caller, which must outlive this
// object.
class CollectKeys final : public host::KeyBindingServices {
public:
  explicit CollectKeys(std::vector<std::pair<ShortCut, host::KeyHandler>> &keys) : keys_(keys) {}
  void add_key_binding(ShortCut key, host::KeyHandler handler) override {
    // Only keys that have a name can be bound; modifiers do not help, so 0x4000 alone is refused
    // because its low byte is 0.
    if (key == 0 || VirtualKeyName(static_cast<uint8_t>(key & 0xFF)).empty())
      throw std::invalid_argument("The IDE does not bind this key");
    keys_.emplace_back(key, std::move(handler));
  }

private:
  std::vector<std::pair<ShortCut, host::KeyHandler>> &keys_;
};

} // namespace

int QtKeyboard::add_binding(std::shared_ptr<host::KeyboardBinding> binding) {
  // The keys are collected in a local first and stored after bind_keyboard returns. If that call
  // throws, no entry is left behind. The local may be moved only then, because the collector
  // refers to its key list.
  Bound bound{binding, {}};
  CollectKeys services(bound.keys);
  binding->bind_keyboard(services);
  int index = next_++;
  bindings_[index] = std::move(bound);
  return index;
}

void QtKeyboard::remove_binding(int index) { bindings_.erase(index); }

std::string QtKeyboard::key_name(uint8_t virtual_key) const { return VirtualKeyName(virtual_key); }

// Offers the key to the newest binding first, and within a binding in the order the keys were
// added. A handler that answers Unhandled passes the key on to the next match. The result is true
// when the key has been consumed.
bool QtKeyboard::dispatch(ShortCut key) {
  if (key == 0)
    return false;
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    for (const auto &[bound, handler] : it->second.keys) {
      if (bound != key)
        continue;
      host::KeyHandler run = handler; // the handler may remove its binding
      host::KeyBindingResult result = host::KeyBindingResult::Unhandled;
      try {
        result = run(key);
      } catch (...) {
        host::ReportException(std::current_exception());
        // A handler that threw counts as having consumed the key, so no other handler acts on it.
        return true;
      }
      if (result == host::KeyBindingResult::Handled)
        return true;
    }
  }
  return false;
}

// ---- desktop ----

host::DisposableRef QtDesktop::register_dockable(const std::string &name,
                                                 std::function<void()> create) {
  dockables_[name] = std::move(create);
  return std::make_shared<Registration>([this, name] { dockables_.erase(name); });
}

// An empty optional means the value was never set, which differs from one set to an empty string.
std::optional<std::string> QtDesktop::value(const std::string &name, const std::string &key) const {
  auto it = values_.find({name, key});
  if (it == values_.end())
    return std::nullopt;
  return it->second;
}

void QtDesktop::set_value(const std::string &name, const std::string &key,
                          const std::string &value) {
  values_[{name, key}] = value;
}

bool QtDesktop::show_dockable(const std::string &name) {
  auto it = dockables_.find(name);
  if (it == dockables_.end())
    return false;
  // Works on a copy, because the factory may dispose its own registration and so erase the entry
  // while it runs.
  auto create = it->second;
  try {
    create();
  } catch (...) {
    host::ReportException(std::current_exception());
  }
  // True means that the name is registered; a factory that threw is reported but does not change
  // the result.
  return true;
}

std::vector<std::string> QtDesktop::dockable_names() const {
  std::vector<std::string> names;
  for (const auto &[name, create] : dockables_)
    names.push_back(name);
  return names;
}

// ---- options dialog ----

QtOptionsDialog::~QtOptionsDialog() { cancel(); }

// A dialog that is already open does not gain the page, because it works on the copy taken in
// open_at.
void QtOptionsDialog::register_addin_options(std::shared_ptr<host::AddInOptions> options) {
  pages_.push_back(std::move(options));
}

void QtOptionsDialog::unregister_addin_options(const host::AddInOptions *options) {
  // A page that goes while the dialog shows it takes the dialog with it.
  for (const auto &shown : shown_)
    if (shown.get() == options) {
      // The loop must end right after this call, since cancel empties the very list it is walking.
      cancel();
      break;
    }
  std::erase_if(pages_, [&](const auto &p) { return p.get() == options; });
}

std::vector<std::string> QtOptionsDialog::captions() const {
  std::vector<std::string> out;
  for (const auto &page : pages_)
    out.push_back(page->caption());
  return out;
}

// Opens the dialog at the page with the given caption, or at the first page if none matches. A
// dialog that is still open is cancelled first. The call returns while the new one is on screen.
void QtOptionsDialog::open_at(const std::string &caption) {
  cancel();
  auto *dialog = new QDialog(parent_);
  dialog->setObjectName("OptionsDialog");
  dialog->setWindowTitle("Options");
  dialog->resize(720, 480);
  auto *tree = new QTreeWidget(dialog);
  tree->setHeaderHidden(true);
  tree->setObjectName("OptionsTree");
  auto *stack = new QStackedWidget(dialog);
  stack->setObjectName("OptionsPages");
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  auto *split = new QHBoxLayout();
  split->addWidget(tree, 1);
  split->addWidget(stack, 3);
  auto *layout = new QVBoxLayout(dialog);
  layout->addLayout(split);
  layout->addWidget(buttons);

  // The dialog keeps its own copy of the page list. The three vectors run in parallel, so index i
  // means the same page in each, and pages registered meanwhile cannot shift it.
  shown_ = pages_;
  frames_.clear();
  widgets_.clear();
  frames_.resize(shown_.size());
  widgets_.resize(shown_.size(), nullptr);
  std::map<QString, QTreeWidgetItem *> groups;
  QTreeWidgetItem *selected = nullptr, *first = nullptr;
  for (size_t i = 0; i < shown_.size(); ++i) {
    // Dots in a caption make levels in the tree: "Editor.Colors.Dark" gives the groups "Editor"
    // and "Colors" and the leaf "Dark".
    QStringList parts = QString::fromStdString(shown_[i]->caption()).split('.');
    QTreeWidgetItem *parent = nullptr;
    QString path;
    for (int p = 0; p + 1 < parts.size(); ++p) {
      // Groups are keyed by their full path, such as "Editor.Colors.", so groups of the same name
      // under different parents stay apart while pages with a common prefix share one.
      path += parts[p] + '.';
      auto &node = groups[path];
      if (node == nullptr) {
        node = parent ? new QTreeWidgetItem(parent, {parts[p]})
                      : new QTreeWidgetItem(tree, {parts[p]});
        node->setExpanded(true);
      }
      parent = node;
    }
    auto *leaf = parent ? new QTreeWidgetItem(parent, {parts.back()})
                        : new QTreeWidgetItem(tree, {parts.back()});
    // Only leaves carry a page index. Selecting a group node therefore leaves the current page in
    // place.
    leaf->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
    if (first == nullptr)
      first = leaf;
    if (shown_[i]->caption() == caption)
      selected = leaf;
  }
  if (selected == nullptr)
    selected = first;
  tree->expandAll();
  // A page's frame is made when the page is first shown.
  QObject::connect(
      tree, &QTreeWidget::currentItemChanged, stack, [this, stack](QTreeWidgetItem *item) {
        if (item == nullptr || !item->data(0, Qt::UserRole).isValid())
          return;
        size_t i = item->data(0, Qt::UserRole).toULongLong();
        if (widgets_[i] == nullptr) {
          try {
            frames_[i] = shown_[i]->frame_factory()();
          } catch (...) {
            host::ReportException(std::current_exception());
          }
          // If the factory threw or gave no frame or widget, a label with the caption takes the
          // page's place. It is recorded like any page, so the factory is not tried again in this
          // dialog.
          QWidget *widget =
              frames_[i] ? static_cast<QWidget *>(frames_[i]->native_widget()) : nullptr;
          if (widget == nullptr)
            widget = new QLabel(QString::fromStdString(shown_[i]->caption()));
          widgets_[i] = widget;
          stack->addWidget(widget);
          // The page hears about its frame only after the widget is in the stack.
          if (frames_[i])
            shown_[i]->frame_created(frames_[i].get());
        }
        stack->setCurrentWidget(widgets_[i]);
      });
  // OK goes through accept rather than straight to the dialog, so that a page can refuse and keep
  // it open.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [this] { accept(); });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, [this] { cancel(); });
  // Covers Esc and the window's close button. When close has already run, dialog_ is null and the
  // call does nothing.
  QObject::connect(dialog, &QDialog::rejected, dialog, [this] { cancel(); });
  dialog_ = dialog;
  // This runs the handler above at once and makes the first frame. It comes after dialog_ is set,
  // so current_page already works during that call.
  if (selected != nullptr)
    tree->setCurrentItem(selected);
  dialog->show();
}

QWidget *QtOptionsDialog::current_page() const {
  if (!dialog_)
    return nullptr;
  auto *stack = dialog_->findChild<QStackedWidget *>("OptionsPages");
  return stack ? stack->currentWidget() : nullptr;
}

// Validates the pages that have a frame; pages the user never opened are not asked. The first
// refusal returns false with the dialog still open, before any page is told that it closed.
bool QtOptionsDialog::accept() {
  if (!dialog_)
    return false;
  for (size_t i = 0; i < shown_.size(); ++i)
    if (frames_[i] && !shown_[i]->validate_contents())
      return false;
  close(true);
  return true;
}

void QtOptionsDialog::cancel() { close(false); }

// Common end of accept and cancel: tells the opened pages the outcome, releases their frames and
// then discards the dialog.
void QtOptionsDialog::close(bool accepted) {
  if (!dialog_)
    return;
  QPointer<QDialog> dialog = dialog_;
  // The state moves into locals before any page is called, so a page that calls cancel from
  // dialog_closed finds no open dialog and does not start a second close.
  dialog_ = nullptr;
  auto shown = std::move(shown_);
  auto frames = std::move(frames_);
  auto widgets = std::move(widgets_);
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!frames[i])
      continue;
    try {
      shown[i]->dialog_closed(accepted);
    } catch (...) {
      host::ReportException(std::current_exception());
    }
  }
  // The frames go first, while the extension that made them is surely loaded.
  for (size_t i = 0; i < frames.size(); ++i) {
    // The frame's widget leaves the stack before its frame is released, so the later deletion of
    // the dialog does not reach it. Labels that stand in for a page stay and go with the dialog.
    if (frames[i] && frames[i]->native_widget() != nullptr)
      widgets[i]->setParent(nullptr);
    frames[i].reset();
  }
  if (dialog) {
    // Deletion is deferred because this may be running inside a signal of the dialog or of its
    // buttons.
    dialog->hide();
    dialog->deleteLater();
  }
}

// ---- message view ----

QTreeWidget *QtMessageView::tree(const std::string &group) const {
  auto it = trees_.find(group);
  return it == trees_.end() ? nullptr : it->second;
}

// Does nothing for a group that exists. The methods that add or show messages call it first, so a
// group comes into being on first use.
void QtMessageView::add_group(const std::string &group) {
  if (tree(group) != nullptr)
    return;
  auto *view = new QTreeWidget(tabs_);
  view->setHeaderHidden(true);
  view->setObjectName(QString::fromStdString(group));
  QObject::connect(view, &QTreeWidget::itemDoubleClicked, view, [this](QTreeWidgetItem *item) {
    // An item carries its file in UserRole and its line and column in the two roles after it, as
    // set in AddMessage. Titles have no file, so a double click on them opens nothing.
    QString file = item->data(0, Qt::UserRole).toString();
    if (!file.isEmpty() && open_)
      open_(file.toStdString(), item->data(0, Qt::UserRole + 1).toInt(),
            item->data(0, Qt::UserRole + 2).toInt());
  });
  trees_[group] = view;
  tabs_->addTab(view, QString::fromStdString(group));
}

// Empties the group but keeps its tab; an unknown group is ignored and not created.
void QtMessageView::clear_group(const std::string &group) {
  if (QTreeWidget *view = tree(group))
    view->clear();
}

void QtMessageView::show_group(const std::string &group) {
  add_group(group);
  tabs_->setCurrentWidget(tree(group));
  // Selecting a tab is not enough when the panel around the tabs is hidden, so the parent widget
  // is shown too.
  if (QWidget *dock = tabs_->parentWidget())
    dock->show();
}

void QtMessageView::add_title(const std::string &group, const std::string &title) {
  add_group(group);
  auto *item = new QTreeWidgetItem(tree(group), {QString::fromStdString(title)});
  QFont font = item->font(0);
  font.setBold(true);
  item->setFont(0, font);
}

namespace {

// Fills an item from a message and adds its children recursively. The item must already be in a
// tree, because Qt keeps the expanded state in the view.
void AddMessage(QTreeWidgetItem *item, const host::Message &message) {
  item->setText(0, QString::fromStdString(message.text));
  if (message.bold) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
  }
  if (!message.file_name.empty()) {
    item->setData(0, Qt::UserRole, QString::fromStdString(message.file_name));
    item->setData(0, Qt::UserRole + 1, message.line);
    item->setData(0, Qt::UserRole + 2, message.column);
  }
  for (const auto &child : message.children)
    AddMessage(new QTreeWidgetItem(item), child);
  item->setExpanded(true);
}

// Writes an item and its children as text, indented two spaces per level, with bold shown by
// asterisks. A bold "Failed" at depth 1 becomes "  **Failed**".
void Lines(QTreeWidgetItem *item, int depth, std::vector<std::string> &out) {
  std::string text = item->text(0).toStdString();
  if (item->font(0).bold())
    text = "**" + text + "**";
  out.push_back(std::string(2 * depth, ' ') + text);
  for (int i = 0; i < item->childCount(); ++i)
    Lines(item->child(i), depth + 1, out);
}

// Compares the whole text exactly, including case, and tests an item before its children.
QTreeWidgetItem *FindText(QTreeWidgetItem *item, const QString &text) {
  if (item->text(0) == text)
    return item;
  for (int i = 0; i < item->childCount(); ++i)
    if (QTreeWidgetItem *found = FindText(item->child(i), text))
      return found;
  return nullptr;
}

} // namespace

void QtMessageView::add_message(const std::string &group, host::Message message) {
  add_group(group);
  AddMessage(new QTreeWidgetItem(tree(group)), message);
}

std::vector<std::string> QtMessageView::groups() const {
  std::vector<std::string> out;
  for (int i = 0; i < tabs_->count(); ++i)
    out.push_back(tabs_->tabText(i).toStdString());
  return out;
}

std::vector<std::string> QtMessageView::lines(const std::string &group) const {
  std::vector<std::string> out;
  if (QTreeWidget *view = tree(group))
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      Lines(view->topLevelItem(i), 0, out);
  return out;
}

// Acts as a double click on the first item with this text, through the same signal a real one
// uses. True means that the item was found, even if it has no file to open.
bool QtMessageView::activate(const std::string &group, const std::string &text) {
  QTreeWidget *view = tree(group);
  if (view == nullptr)
    return false;
  for (int i = 0; i < view->topLevelItemCount(); ++i)
    if (QTreeWidgetItem *item = FindText(view->topLevelItem(i), QString::fromStdString(text))) {
      emit view->itemDoubleClicked(item, 0);
      return true;
    }
  return false;
}

// ---- splash, About ----

void QtSplashScreen::add_plugin_bitmap(const std::string &title, const host::GraphicArray &icons) {
  // The entry is stored before the callback runs, with an empty description, since a splash entry
  // has none.
  entries_.push_back({title, {}, icons});
  if (on_entry_)
    on_entry_(title);
}

int QtAboutBox::add_plugin_info(const std::string &title, const std::string &description,
                                const host::GraphicArray &icons) {
  int index = next_++;
  entries_[index] = {title, description, icons};
  return index;
}

void QtAboutBox::remove_plugin_info(int index) { entries_.erase(index); }

std::vector<PluginEntry> QtAboutBox::entries() const {
  std::vector<PluginEntry> out;
  for (const auto &[index, entry] : entries_)
    out.push_back(entry);
  return out;
}

namespace {

// Puts the pictures that decode into one icon, from which Qt picks the fitting size. Data that
// cannot be decoded is skipped; if nothing is left the icon is null.
QIcon IconOf(const host::GraphicArray &icons) {
  QIcon icon;
  for (const auto &g : icons) {
    QPixmap pixmap;
    if (pixmap.loadFromData(g.data.data(), static_cast<uint>(g.data.size())))
      icon.addPixmap(pixmap);
  }
  return icon;
}

} // namespace

// Opens a window that does not block the caller and deletes itself when closed. Titles, icons and
// descriptions are copied into the list, so removing an entry later does not affect an open
// window.
QDialog *QtAboutBox::show(QWidget *parent) const {
  auto *dialog = new QDialog(parent);
  dialog->setObjectName("AboutBox");
  dialog->setWindowTitle("About Quillstone Host");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto *list = new QListWidget(dialog);
  list->setObjectName("AboutList");
  auto *description = new QLabel(dialog);
  description->setWordWrap(true);
  for (const auto &[index, entry] : entries_) {
    auto *item =
        new QListWidgetItem(IconOf(entry.icons), QString::fromStdString(entry.title), list);
    item->setData(Qt::UserRole, QString::fromStdString(entry.description));
  }
  QObject::connect(list, &QListWidget::currentItemChanged, description,
                   [description](QListWidgetItem *item) {
                     description->setText(item ? item->data(Qt::UserRole).toString() : QString());
                   });
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  // The Close button has the reject role in Qt, so it arrives as rejected.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  auto *layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel("Quillstone Host", dialog));
  layout->addWidget(list);
  layout->addWidget(description);
  layout->addWidget(buttons);
  // Done after the connection above, so that selecting the first row also fills in its
  // description.
  if (list->count() > 0)
    list->setCurrentRow(0);
  dialog->resize(480, 360);
  dialog->show();
  return dialog;
}

// ---- theming, images, dialogs ----

host::DisposableRef QtTheming::on_theme_changed(std::function<void()> changed) {
  int index = next_++;
  (*listeners_)[index] = std::move(changed);
  // The handle holds the listener map weakly, so disposing it after the map is gone does nothing.
  std::weak_ptr<std::map<int, std::function<void()>>> listeners = listeners_;
  return std::make_shared<Registration>([listeners, index] {
    if (auto l = listeners.lock())
      l->erase(index);
  });
}

// Reads the application palette, so it follows set_theme: with "Dark" it returns 0x2B for each
// component.
host::Rgb QtTheming::window_color() const {
  QColor c = QApplication::palette().color(QPalette::Window);
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
          static_cast<uint8_t>(c.blue())};
}

// A null form is ignored. Any other pointer must have been made from a QWidget pointer, because a
// cast from void cannot adjust or check it.
void QtTheming::apply_theme(void *form) {
  if (auto *widget = static_cast<QWidget *>(form))
    widget->setPalette(QApplication::palette());
}

// Exactly "Dark", in that case, selects the dark palette; any other name restores the standard
// palette of the current style. The palette is set before the listeners run, so they already read
// the new colours.
void QtTheming::set_theme(std::string theme) {
  theme_ = std::move(theme);
  if (theme_ == "Dark") {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x3C, 0x3C, 0x3C));
    dark.setColor(QPalette::ButtonText, Qt::white);
    QApplication::setPalette(dark);
  } else {
    QApplication::setPalette(QApplication::style()->standardPalette());
  }
  // Walks a copy, so a listener may add or dispose registrations while it runs. One that is
  // disposed during the round is still called in it, and one that is added waits for the next
  // change.
  auto listeners = *listeners_;
  for (auto &[index, changed] : listeners) {
    try {
      changed();
    } catch (...) {
      // A listener that throws is reported and the remaining ones still run.
      host::ReportException(std::current_exception());
    }
  }
}

// Returns the position of the new icon in the list. A picture that cannot be decoded still takes a
// position, with an empty icon, so the numbering does not depend on the data.
int QtImages::add_image(const std::string &name, const host::Graphic &image) {
  QPixmap pixmap;
  pixmap.loadFromData(image.data.data(), static_cast<uint>(image.data.size()));
  icons_.emplace_back(name, QIcon(pixmap));
  return static_cast<int>(icons_.size()) - 1;
}

std::optional<host::Graphic> QtImages::file_type_icon(std::string_view extension) const {
  // The extension is expected with its dot: ".cpp" gives "file.cpp". Matching by extension looks
  // at the name alone, so no such file has to exist.
  QMimeType type = QMimeDatabase().mimeTypeForFile(
      QString::fromStdString("file" + std::string(extension)), QMimeDatabase::MatchExtension);
  // Tries the icon of the exact type first and then that of its general class. The result is empty
  // when the icon theme has neither.
  QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (icon.isNull())
    return std::nullopt;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!icon.pixmap(16, 16).save(&buffer, "PNG"))
    return std::nullopt;
  return host::Graphic{16, 16, std::vector<uint8_t>(png.begin(), png.end())};
}

// An index out of range, such as -1, gives a null icon instead of failing.
QIcon QtImages::icon(int index) const {
  return index >= 0 && static_cast<size_t>(index) < icons_.size() ? icons_[index].second : QIcon();
}

std::string QtImages::name(int index) const {
  return index >= 0 && static_cast<size_t>(index) < icons_.size() ? icons_[index].first
                                                                  : std::string();
}

// The text is recorded in either mode. Outside recording mode a message box also appears, and the
// call returns when the user closes it.
void QtDialogs::show_message(std::string_view text) {
  shown_.emplace_back(text);
  if (!recording_)
    QMessageBox::information(parent_, "Quillstone Host",
                             QString::fromUtf8(text.data(), text.size()));
}

void QtDialogs::show_error(std::string_view text) {
  shown_.emplace_back(text);
  if (!recording_)
    QMessageBox::critical(parent_, "Quillstone Host", QString::fromUtf8(text.data(), text.size()));
}

// In recording mode the preset answer is returned without asking. Otherwise only the Yes button
// gives true, so dismissing the box counts as a refusal.
bool QtDialogs::confirm(std::string_view text) {
  shown_.emplace_back(text);
  if (recording_)
    return answer_;
  return QMessageBox::question(parent_, "Quillstone Host",
                               QString::fromUtf8(text.data(), text.size())) == QMessageBox::Yes;
}

} // namespace quillstone::host_qt
