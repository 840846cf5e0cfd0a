// The IDE's user interface as the extension reaches it: the main menu, actions and the
// command search, key bindings, dockable windows, option pages, the message view, the
// splash screen and About box, theming and images, and simple dialogs.
//
//   auto menu = std::make_shared<MenuItem>("QuillstoneMenu", "&Quillstone");
//   host.main_menu()->insert(host.main_menu()->item_names().size(), menu);   // last
//
// Menu items and actions are plain models of ours that the host shows; the rest are
// services of the host. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennick/host/disposable.h"

namespace fennick::host {

/// An image as encoded bytes (PNG, BMP) with its size.
struct Graphic {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> data;
};
using GraphicArray = std::vector<Graphic>;

/// A key with its modifiers: the low byte is the Windows virtual-key code (so settings
/// files stay as the Windows product writes them), 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt;
/// 0 is no key.
using ShortCut = uint16_t;

class Action {
public:
  std::string name;
  std::string caption;
  std::string category;
  ShortCut shortcut = 0; ///< the key that runs it; 0 for none
  bool enabled = true;
  bool visible = true;
  bool checked = false;
  std::function<void()> on_execute;
  /// Runs `on_execute` when set and the action is enabled; whether it ran. An exception
  /// of it goes to `ReportException`.
  bool execute() const;
};

class ActionList {
public:
  std::string name;
  std::vector<std::shared_ptr<Action>> actions;
};

/// A menu item; its items form a submenu. `parent` is set by `MenuItem::add` and by the
/// host's menu.
class MenuItem {
public:
  MenuItem(std::string name = {}, std::string caption = {})
      : name(std::move(name)), caption(std::move(caption)) {}
  std::string name;
  std::string caption;
  std::shared_ptr<Action> action; ///< null for a submenu or a separator
  std::vector<std::shared_ptr<MenuItem>> items;
  MenuItem *parent = nullptr;

  void add(std::shared_ptr<MenuItem> item);
  /// Removes the direct child `item`; false when it is not one.
  bool remove(const MenuItem *item);
};

/// The top level of the IDE's main menu.
class MainMenu {
public:
  virtual ~MainMenu() = default;
  /// The component names of the top-level items, in order.
  virtual std::vector<std::string> item_names() const = 0;
  /// Inserts `item` at `index` (0 ..= count) of the top level.
  virtual void insert(size_t index, std::shared_ptr<MenuItem> item) = 0;
  /// Removes `item` from the top level; false when it is not there.
  virtual bool remove(const MenuItem *item) = 0;
  virtual bool contains(const MenuItem *item) const = 0;
};

/// IDE Insight: the IDE's command search.
class CommandSearch {
public:
  virtual ~CommandSearch() = default;
  /// Offers the list's actions under `category`; answers an index for the removal.
  virtual int add_action_list(std::shared_ptr<ActionList> list, const std::string &category) = 0;
  virtual void remove_action_list(int index) = 0;
};

/// What a key handler answers: `Unhandled` lets the IDE go on with its own handling.
enum class KeyBindingResult { Unhandled, Handled };
using KeyHandler = std::function<KeyBindingResult(ShortCut key)>;

/// What the IDE hands a keyboard binding while the binding adds its keys.
class KeyBindingServices {
public:
  virtual ~KeyBindingServices() = default;
  /// Binds the single key `key` to `handler`; throws when the IDE refuses the key.
  virtual void add_key_binding(ShortCut key, KeyHandler handler) = 0;
};

/// A named set of keys. A partial binding adds its keys to the current keyboard; a
/// complete one would replace the keyboard.
class KeyboardBinding {
public:
  enum class Type { Complete, Partial };
  virtual ~KeyboardBinding() = default;
  virtual Type binding_type() const = 0;
  virtual std::string name() const = 0;
  virtual std::string display_name() const = 0;
  /// Adds the binding's keys; the IDE calls it once, while it adds the binding.
  virtual void bind_keyboard(KeyBindingServices &services) = 0;
};

class Keyboard {
public:
  virtual ~Keyboard() = default;
  /// Adds `binding`, which binds its keys during the call; answers an index for the removal.
  virtual int add_binding(std::shared_ptr<KeyboardBinding> binding) = 0;
  virtual void remove_binding(int index) = 0;
  /// The keyboard layout's name of a virtual key ("-" for 0xBD on a US layout); empty when
  /// the key has no name.
  virtual std::string key_name(uint8_t virtual_key) const = 0;
};

/// Dockable windows and the values the desktop file keeps for each ("Visible",
/// "Toolbar", "Tabs").
class Desktop {
public:
  virtual ~Desktop() = default;
  /// Registers a dockable form under `name`; `create` makes it when the desktop shows it.
  virtual DisposableRef register_dockable(const std::string &name,
                                          std::function<void()> create) = 0;
  virtual std::optional<std::string> value(const std::string &name,
                                           const std::string &key) const = 0;
  virtual void set_value(const std::string &name, const std::string &key,
                         const std::string &value) = 0;
};

/// A page of the options dialog, made by the page's factory when the page is shown.
class OptionsFrame {
public:
  virtual ~OptionsFrame() = default;
  virtual int help_context() const { return 0; }
  /// The toolkit's widget that draws the page (a `QWidget*` for the Qt host); null for a
  /// page without one.
  virtual void *native_widget() { return nullptr; }
};
using OptionsFrameFactory = std::function<std::unique_ptr<OptionsFrame>()>;

/// What the options dialog asks of a registered page.
class AddInOptions {
public:
  virtual ~AddInOptions() = default;
  virtual std::string area() const = 0;
  /// "Group.Page": the dot separates the group node from the page name.
  virtual std::string caption() const = 0;
  virtual OptionsFrameFactory frame_factory() const = 0;
  virtual bool include_in_ide_insight() const = 0;
  /// The dialog made the frame; it keeps owning it.
  virtual void frame_created(OptionsFrame *frame) = 0;
  virtual bool validate_contents() = 0;
  virtual void dialog_closed(bool accepted) = 0;
  virtual int help_context() const = 0;
};

class OptionsDialog {
public:
  virtual ~OptionsDialog() = default;
  virtual void register_addin_options(std::shared_ptr<AddInOptions> options) = 0;
  virtual void unregister_addin_options(const AddInOptions *options) = 0;
  /// Opens the dialog at the page of that caption.
  virtual void open_at(const std::string &caption) = 0;
};

/// A line of the message view; its children show below it as a tree.
struct Message {
  std::string text;
  std::string file_name; ///< empty: not a location
  int line = 0;
  int column = 0;
  std::vector<Message> children;
  bool bold = false; ///< the line is drawn in bold (a heading over its children)
};

class MessageView {
public:
  virtual ~MessageView() = default;
  /// Adds the group, or finds it when it exists.
  virtual void add_group(const std::string &group) = 0;
  virtual void clear_group(const std::string &group) = 0;
  virtual void show_group(const std::string &group) = 0;
  virtual void add_title(const std::string &group, const std::string &title) = 0;
  virtual void add_message(const std::string &group, Message message) = 0;
};

class SplashScreen {
public:
  virtual ~SplashScreen() = default;
  virtual void add_plugin_bitmap(const std::string &title, const GraphicArray &icons) = 0;
};

class AboutBox {
public:
  virtual ~AboutBox() = default;
  /// Adds an entry; answers its index.
  virtual int add_plugin_info(const std::string &title, const std::string &description,
                              const GraphicArray &icons) = 0;
  virtual void remove_plugin_info(int index) = 0;
};

/// A colour's red, green and blue components.
struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb &, const Rgb &) = default;
};

class Theming {
public:
  virtual ~Theming() = default;
  /// False in IDEs without theming.
  virtual bool enabled() const = 0;
  /// "Light", "Dark", "Mountain Mist" ...
  virtual std::string active_theme() const = 0;
  virtual DisposableRef on_theme_changed(std::function<void()> changed) = 0;
  /// The window colour of the active theme (the style's, else the system's); white for a
  /// host that does not tell.
  virtual Rgb window_color() const { return {255, 255, 255}; }
  /// Themes the window `form` (a `QWidget*` for the Qt host) as the IDE's own windows.
  virtual void apply_theme(void * /*form*/) {}
};

class Images {
public:
  virtual ~Images() = default;
  /// Adds an image to the IDE's images; answers its index there.
  virtual int add_image(const std::string &name, const Graphic &image) = 0;
  /// The desktop's icon of files with the extension `extension` (".pas"); none when the
  /// desktop has none.
  virtual std::optional<Graphic> file_type_icon(std::string_view /*extension*/) const {
    return std::nullopt;
  }
  /// The IDE's own picture of that name ("ProjectManagerTree\\Folder"); none when the IDE
  /// has no image resources or no such picture.
  virtual std::optional<Graphic> ide_image(std::string_view /*name*/) const { return std::nullopt; }
};

class Dialogs {
public:
  virtual ~Dialogs() = default;
  virtual void show_message(std::string_view text) = 0;
  virtual void show_error(std::string_view text) = 0;
  /// Yes/No question; true for Yes.
  virtual bool confirm(std::string_view text) = 0;
};

} // namespace fennick::host
