/*
 * Registers the extension's parts with the host: about box, splash screen, menus, action lists,
 * notifiers, key bindings and options pages. Apart from the splash bitmap, each registration
 * returns an object whose `Dispose` takes it back, using the index or pointer kept from adding.
 * Services are looked up again at disposal instead of being held. `THostAddinOptions` links the
 * options dialog to a page through the frame the dialog creates.
 */
#include "fennick/registrations.h"

#include "corvane/exceptions.h"
#include "fennick/disposing.h"
#include "fennick/host/host.h"
#include "fennick/ide.h"

namespace fennick::extension {

using disposing::TDelegatedDisposable;
using disposing::TNotifierDisposer;

namespace {

// Throws instead of returning null, so registrations can chain calls on the result. Disposal code
// that tolerates a missing host asks `IdeServices` directly.
host::Host &Ide() {
  host::Host *ide = host::IdeServices();
  if (!ide)
    throw corvane::EIntfCastError("Interface not supported: no IDE services");
  return *ide;
}

/// The service, or `EIntfCastError` naming it when the IDE does not offer it.
template <class T> T &Offered(T *service, const char *name) {
  if (!service)
    throw corvane::EIntfCastError(std::string("Interface not supported: ") + name);
  return *service;
}

// Holds at most one about box entry. An update removes that entry and adds a new one.
class TAboutBoxUpdater final : public IAboutBoxUpdater {
public:
  explicit TAboutBoxUpdater(DisposableRef entry) : entry_(std::move(entry)) {}
  ~TAboutBoxUpdater() override {
    // An exception that left a destructor would end the process, so a failed removal is dropped
    // here.
    try {
      Dispose();
    } catch (...) {
    }
  }
  void UpdateAboutBox(const TPluginInfo &info) override {
    // The old entry goes first, so the two are never listed together. If adding then throws,
    // `entry_` is already null and a later `Dispose` does nothing.
    Dispose();
    entry_ = AddAboutBoxPluginInfo(info);
  }
  void Dispose() override {
    // The member is emptied before the call, so a second or nested `Dispose` finds nothing to do,
    // even if the first one throws.
    DisposableRef entry = std::move(entry_);
    entry_.reset();
    if (entry)
      entry->Dispose();
  }

private:
  DisposableRef entry_; // the current entry; null when none
};

class TMenuItemDisposer final : public host::Disposable {
public:
  explicit TMenuItemDisposer(std::shared_ptr<host::MenuItem> item) : item_(std::move(item)) {}
  void Dispose() override {
    std::shared_ptr<host::MenuItem> item = std::move(item_);
    item_.reset();
    if (!item)
      return;
    host::Host *ide = host::IdeServices();
    host::MainMenu *menu = ide ? ide->main_menu() : nullptr;
    // Looks at where the item is now: the main menu removes it if it holds it, otherwise its
    // parent does. With neither, just the reference is dropped.
    if (menu && menu->contains(item.get()))
      menu->remove(item.get());
    else if (item->parent)
      item->parent->remove(item.get());
  }

private:
  std::shared_ptr<host::MenuItem> item_; // null once disposed
};

} // namespace

DisposableRef AddAboutBoxPluginInfo(const TPluginInfo &info) {
  host::AboutBox &about = Offered(Ide().about_box(), "IOTAAboutBoxServices");
  int index = about.add_plugin_info(info.Title, info.Description, info.Icons);
  // A missing host or about box makes this removal a silent no-op.
  return std::make_shared<TNotifierDisposer>(index, [](int entry) {
    host::Host *ide = host::IdeServices();
    if (host::AboutBox *about = ide ? ide->about_box() : nullptr)
      about->remove_plugin_info(entry);
  });
}

std::shared_ptr<IAboutBoxUpdater> CreateAboutBoxUpdater(const TPluginInfo &info) {
  return std::make_shared<TAboutBoxUpdater>(AddAboutBoxPluginInfo(info));
}

// A missing splash screen is accepted and nothing is added, but a missing host still throws
// through `Ide`.
void AddSplashScreenBitmap(const TPluginInfo &info) {
  if (host::SplashScreen *splash = Ide().splash_screen())
    splash->add_plugin_bitmap(info.Title, info.Icons);
}

DisposableRef AddMainMenuItem(std::shared_ptr<host::MenuItem> item) {
  host::MainMenu *menu = Ide().main_menu();
  if (!menu)
    throw corvane::EAssertionFailed("INTAServices.MainMenu should not be nil.");
  // Takes the position of the Tools menu, or the number of items, one past the last, when there is
  // none. With Tools at index 7 the new item is inserted at 7.
  size_t index = ide::FindToolsMenu(*menu).value_or(menu->item_names().size());
  // Passed without a move, because the disposer below needs the same item.
  menu->insert(index, item);
  return std::make_shared<TMenuItemDisposer>(std::move(item));
}

DisposableRef AddMainMenu(const std::string &name, const std::string &caption,
                          std::shared_ptr<host::MenuItem> root) {
  // `root` must not be null. Name and caption are written into the caller's own object before it
  // joins the menu.
  root->name = name;
  root->caption = caption;
  return AddMainMenuItem(std::move(root));
}

DisposableRef RegisterActionList(std::shared_ptr<host::ActionList> list,
                                 const std::string &category) {
  host::CommandSearch &search = Offered(Ide().command_search(), "IOTAIDEInsightService");
  int index = search.add_action_list(std::move(list), category);
  // Removal goes through `Offered` and so throws if the service is gone by then, unlike the about
  // box and menu removals. The editor, keyboard and options registrations do the same.
  return std::make_shared<TNotifierDisposer>(index, [](int entry) {
    Offered(Ide().command_search(), "IOTAIDEInsightService").remove_action_list(entry);
  });
}

DisposableRef AddEditServicesNotifier(std::shared_ptr<host::EditServicesNotifier> notifier) {
  host::EditorServices &editors = Offered(Ide().editor_services(), "IOTAEditorServices");
  int index = editors.add_notifier(std::move(notifier));
  return std::make_shared<TNotifierDisposer>(index, [](int entry) {
    Offered(Ide().editor_services(), "IOTAEditorServices").remove_notifier(entry);
  });
}

DisposableRef AddKeyboardBinding(const std::string &name, const std::string &display_name,
                                 std::shared_ptr<keybinding::IKeyBindingProvider> provider) {
  host::Keyboard &keyboard = Offered(Ide().keyboard(), "IOTAKeyboardServices");
  // The wrapper's `bind_keyboard` reads the shortcuts from the provider without a null check, so
  // the provider must not be null.
  int index = keyboard.add_binding(
      std::make_shared<keybinding::THostKeyboardBinding>(name, display_name, std::move(provider)));
  return std::make_shared<TNotifierDisposer>(index, [](int entry) {
    Offered(Ide().keyboard(), "IOTAKeyboardServices").remove_binding(entry);
  });
}

// Null both when there is no frame and when the frame is not an `IOptionsPage`, so one check
// covers both cases.
IOptionsPage *THostAddinOptions::page() const { return dynamic_cast<IOptionsPage *>(frame_); }

// The page's callbacks are called by the options dialog: an exception of the page ends at
// `ReportException`, never in the dialog.
void THostAddinOptions::frame_created(host::OptionsFrame *frame) {
  // Stored before loading, so the later callbacks still reach the page if `LoadOptions` throws.
  frame_ = frame;
  try {
    if (IOptionsPage *options = page())
      options->LoadOptions();
  } catch (...) {
    host::ReportException(std::current_exception());
  }
}

bool THostAddinOptions::validate_contents() {
  try {
    IOptionsPage *options = page();
    // A missing page counts as not valid, as does one that throws.
    return options && options->ValidateOptions();
  } catch (...) {
    host::ReportException(std::current_exception());
    return false;
  }
}

void THostAddinOptions::dialog_closed(bool accepted) {
  // Must come before `frame_` is cleared, since `page` reads it; otherwise accepted options would
  // not be saved.
  IOptionsPage *options = page();
  frame_ = nullptr; // the dialog frees the frame when it closes
  try {
    if (accepted && options)
      options->SaveOptions();
  } catch (...) {
    host::ReportException(std::current_exception());
  }
}

int THostAddinOptions::help_context() const { return frame_ ? frame_->help_context() : 0; }

DisposableRef RegisterAddInOptions(const std::string &caption, host::OptionsFrameFactory factory) {
  host::OptionsDialog &dialog = Offered(Ide().options_dialog(), "INTAEnvironmentOptionsServices");
  auto options = std::make_shared<THostAddinOptions>(caption, std::move(factory));
  dialog.register_addin_options(options);
  // The captured shared pointer keeps the options object alive until disposal, so the raw pointer
  // passed to the dialog is still valid.
  return std::make_shared<TDelegatedDisposable>([options] {
    Offered(Ide().options_dialog(), "INTAEnvironmentOptionsServices")
        .unregister_addin_options(options.get());
  });
}

} // namespace fennick::extension
