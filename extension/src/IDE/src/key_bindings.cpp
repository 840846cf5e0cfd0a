/*
 * Ties the configured shortcuts to the command actions and registers them with the IDE. Rebind
 * copies the shortcuts from the options into the actions and registers the provider anew; the
 * provider reads them from those same shared actions. A change of the shortcut options runs Rebind
 * again until the disposable is disposed.
 */
#include "quillstone/key_bindings.h"

#include "corvane/exceptions.h"
#include "fennick/registrations.h"

namespace quillstone::bootstrap {

using fennick::host::ShortCut;
using options::TOptionSection;

// The order matters when two actions have the same shortcut: HandleShortCut runs the first match
// only.
std::vector<ActionRef> TShortcutActions::InOrder() const {
  return {actDocumentationInspector,
          actDocumentationExplorer,
          actGenerateDoc,
          actCheckDoc,
          actFormatDoc,
          actFoldDoc,
          actUnfoldDoc};
}

// A shortcut of 0 means none is assigned, so such actions are not offered to the IDE.
fennick::keybinding::TShortCutArray TKeyBindingProvider::GetShortCuts() {
  fennick::keybinding::TShortCutArray shortcuts;
  for (const ActionRef &action : actions_)
    if (action->shortcut != 0)
      shortcuts.push_back(action->shortcut);
  return shortcuts;
}

// Compares with the actions' present shortcuts, so a rebinding needs no new provider. The result
// tells whether an action ran.
bool TKeyBindingProvider::HandleShortCut(ShortCut shortcut) {
  for (const ActionRef &action : actions_)
    if (action->shortcut == shortcut) {
      action->execute();
      return true;
    }
  return false;
}

TKeyBindingDisposable::TKeyBindingDisposable(
    std::shared_ptr<options::IOptionsProvider> options,
    std::shared_ptr<fennick::keybinding::IKeyBindingProvider> keys, TShortcutActions actions,
    BackToCodeAction back_to_code)
    : options_(std::move(options)), keys_(std::move(keys)), actions_(std::move(actions)),
      back_to_code_(std::move(back_to_code)) {
  // Checked before listening starts, because Rebind dereferences every action without a test.
  for (const ActionRef &action : actions_.InOrder())
    if (!action)
      throw corvane::EAssertionFailed(
          "The command actions must exist before their shortcuts are bound");
  listening_ = options_->OnChanged(TOptionSection::osShortcuts,
                                   options::TNotifyEvent::Of(this, &TKeyBindingDisposable::Rebind));
  try {
    Rebind(options_.get());
  } catch (...) {
    listening_->Dispose(); // the listener must not outlive an object that was never made
    throw;
  }
}

TKeyBindingDisposable::~TKeyBindingDisposable() {
  try {
    Dispose();
  } catch (const std::exception &) {
    // The IDE may be gone already; nothing is left to undo then.
  }
}

// The old binding goes first, then the actions get their new shortcuts, and only then is the
// provider registered again, so that GetShortCuts already returns the new values.
void TKeyBindingDisposable::Rebind(options::IOptionsProvider *) {
  if (fennick::host::DisposableRef old = std::move(binding_))
    old->Dispose();
  const options::TShortcutOptions &keys = options_->GetOptions().Shortcuts;
  actions_.actDocumentationInspector->shortcut = keys.DocInspector;
  actions_.actDocumentationExplorer->shortcut = keys.DocExplorer;
  actions_.actGenerateDoc->shortcut = keys.BuildDoc;
  actions_.actCheckDoc->shortcut = keys.CheckDoc;
  actions_.actFormatDoc->shortcut = keys.FormatDoc;
  actions_.actFoldDoc->shortcut = keys.FoldDoc;
  actions_.actUnfoldDoc->shortcut = keys.UnfoldDoc;
  // This action is looked up at each rebinding, since the callback may have none to give. It
  // shares the inspector's shortcut.
  if (back_to_code_)
    if (fennick::host::Action *back = back_to_code_())
      back->shortcut = keys.DocInspector;
  binding_ = fennick::extension::AddKeyboardBinding(std::string(kBindingName),
                                                    std::string(product::kDisplayName), keys_);
}

// The listener goes first, so that no change of options can bind the keys again afterwards. Both
// handles are moved out before use, which makes a second call, such as the destructor's, harmless.
void TKeyBindingDisposable::Dispose() {
  if (fennick::host::DisposableRef listening = std::move(listening_))
    listening->Dispose();
  if (fennick::host::DisposableRef binding = std::move(binding_))
    binding->Dispose();
}

std::shared_ptr<TKeyBindingDisposable>
SetUpKeyBindings(std::shared_ptr<options::IOptionsProvider> options,
                 const TShortcutActions &actions,
                 TKeyBindingDisposable::BackToCodeAction back_to_code) {
  auto keys = std::make_shared<TKeyBindingProvider>(actions.InOrder());
  return std::make_shared<TKeyBindingDisposable>(std::move(options), std::move(keys), actions,
                                                 std::move(back_to_code));
}

} // namespace quillstone::bootstrap
