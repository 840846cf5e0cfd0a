// The kit's registration services: each registers one thing with the IDE through the
// installed services root and answers the disposable that undoes it.
//
//   context->Attach(AddMainMenu("QuillstoneMenu", "&Quillstone", popup));   // before Tools
//   context->Attach(RegisterAddInOptions("Quillstone.General", [] { return make_page(); }));
//   context->Attach(AddKeyboardBinding("Quillstone-Tessaly", "Quillstone - Tessaly", keys));
//
// A service the IDE does not offer makes the registration raise `EIntfCastError`.
#pragma once

#include <memory>
#include <string>

#include "fennick/host/disposable.h"
#include "fennick/host/editor.h"
#include "fennick/host/ui.h"
#include "fennick/key_binding.h"

namespace fennick::extension {

using host::DisposableRef;

/// The product as the About box and the splash screen show it.
struct TPluginInfo {
  std::string Title;
  std::string Description;
  host::GraphicArray Icons;
};

/// Adds an About-box entry; disposing removes it if the IDE still offers the About box.
DisposableRef AddAboutBoxPluginInfo(const TPluginInfo &info);

/// Keeps at most one About-box entry: each update replaces the entry it holds.
class IAboutBoxUpdater : public host::Disposable {
public:
  virtual void UpdateAboutBox(const TPluginInfo &info) = 0;
};
std::shared_ptr<IAboutBoxUpdater> CreateAboutBoxUpdater(const TPluginInfo &info);

/// Adds the title and icons to the splash screen; nothing without a splash screen.
void AddSplashScreenBitmap(const TPluginInfo &info);

/// Inserts `item` into the main menu's top level just before the item named "ToolsMenu"
/// (any letter case), else last. No main menu: `EAssertionFailed`
/// "INTAServices.MainMenu should not be nil.".
DisposableRef AddMainMenuItem(std::shared_ptr<host::MenuItem> item);
/// Names and captions `root` and adds it as a top-level menu.
DisposableRef AddMainMenu(const std::string &name, const std::string &caption,
                          std::shared_ptr<host::MenuItem> root);

/// Offers the actions to the command search under `category`.
DisposableRef RegisterActionList(std::shared_ptr<host::ActionList> list,
                                 const std::string &category);

DisposableRef AddEditServicesNotifier(std::shared_ptr<host::EditServicesNotifier> notifier);

/// Adds a `THostKeyboardBinding` of `provider` to the IDE's keyboard; disposing removes
/// it by its index, once.
DisposableRef AddKeyboardBinding(const std::string &name, const std::string &display_name,
                                 std::shared_ptr<keybinding::IKeyBindingProvider> provider);

/// Implemented by option frames that load, validate and save options.
class IOptionsPage {
public:
  virtual ~IOptionsPage() = default;
  virtual void LoadOptions() = 0;
  virtual void SaveOptions() = 0;
  virtual bool ValidateOptions() = 0;
};

/// An options page as the IDE's options dialog sees it.
class THostAddinOptions final : public host::AddInOptions {
public:
  THostAddinOptions(std::string caption, host::OptionsFrameFactory factory)
      : caption_(std::move(caption)), factory_(std::move(factory)) {}
  std::string area() const override { return ""; }
  std::string caption() const override { return caption_; }
  host::OptionsFrameFactory frame_factory() const override { return factory_; }
  bool include_in_ide_insight() const override { return true; }
  /// Keeps the frame and loads it when it is an `IOptionsPage`.
  void frame_created(host::OptionsFrame *frame) override;
  /// The page's validation; false for a frame that is no `IOptionsPage`, and when the
  /// validation raises.
  bool validate_contents() override;
  /// Saves when accepted and the frame is an `IOptionsPage`; forgets the frame. What the
  /// page raises in these calls goes to `host::ReportException`.
  void dialog_closed(bool accepted) override;
  /// The frame's help context; asked only after `frame_created`.
  int help_context() const override;

private:
  IOptionsPage *page() const;
  std::string caption_;
  host::OptionsFrameFactory factory_;
  host::OptionsFrame *frame_ = nullptr; // the dialog's, while it is open
};

/// Registers an options page; disposing unregisters that same page object.
DisposableRef RegisterAddInOptions(const std::string &caption, host::OptionsFrameFactory factory);

} // namespace fennick::extension
