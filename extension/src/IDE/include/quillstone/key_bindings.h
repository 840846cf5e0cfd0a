// The seven commands' shortcuts as the IDE's code editor sees them: a keyboard binding of
// exactly the keys the options assign, rebuilt whenever the shortcut options change.
//
//   auto keys = SetUpKeyBindings(options, actions, [] { return inspector_back_action(); });
//   context->Attach(keys);
//   options->SetShortcuts({.DocInspector = kCtrl | kShift | 'D'});
//     -> the old binding goes, the actions show the new keys, a new binding holds Shift+Ctrl+D
//
// A change of the log or update options leaves the binding alone. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "fennick/host/ui.h"
#include "fennick/key_binding.h"
#include "quillstone/options.h"
#include "quillstone/product.h"

namespace quillstone::bootstrap {

/// The name of the product's keyboard binding (its display name is the extension's name).
inline constexpr std::string_view kBindingName = product::kBindingName;

using ActionRef = std::shared_ptr<fennick::host::Action>;

/// The commands that take the shortcut options, one action each.
struct TShortcutActions {
  ActionRef actDocumentationInspector;
  ActionRef actDocumentationExplorer;
  ActionRef actGenerateDoc;
  ActionRef actCheckDoc;
  ActionRef actFormatDoc;
  ActionRef actFoldDoc;
  ActionRef actUnfoldDoc;
  /// The seven in this order, which is the order a shared key is looked up in.
  std::vector<ActionRef> InOrder() const;
};

/// Runs the action of a key: the first of the list that carries it.
class TKeyBindingProvider final : public fennick::keybinding::IKeyBindingProvider {
public:
  explicit TKeyBindingProvider(std::vector<ActionRef> actions) : actions_(std::move(actions)) {}
  /// The non-zero shortcuts of the actions, in list order (a shared key twice).
  fennick::keybinding::TShortCutArray GetShortCuts() override;
  /// Executes the first action whose shortcut is `shortcut`; false when none has it.
  bool HandleShortCut(fennick::host::ShortCut shortcut) override;
  void Dispose() override {}

private:
  std::vector<ActionRef> actions_;
};

/// Keeps the IDE's binding in step with the shortcut options.
class TKeyBindingDisposable final : public fennick::host::Disposable {
public:
  /// Answers the inspector's action that goes back to the code editor; null while there
  /// is no inspector.
  using BackToCodeAction = std::function<fennick::host::Action *()>;

  /// Listens to `osShortcuts` of `options` and binds once. Every action of `actions`
  /// must be there (`EAssertionFailed`).
  TKeyBindingDisposable(std::shared_ptr<options::IOptionsProvider> options,
                        std::shared_ptr<fennick::keybinding::IKeyBindingProvider> keys,
                        TShortcutActions actions, BackToCodeAction back_to_code = {});
  ~TKeyBindingDisposable() override;

  /// Removes the current binding, gives the actions (and the inspector's back-to-code
  /// action) their keys from the options, and adds a new binding.
  void Rebind(options::IOptionsProvider *sender);
  /// Removes the binding and stops listening.
  void Dispose() override;

private:
  std::shared_ptr<options::IOptionsProvider> options_;
  std::shared_ptr<fennick::keybinding::IKeyBindingProvider> keys_;
  TShortcutActions actions_;
  BackToCodeAction back_to_code_;
  fennick::host::DisposableRef listening_; // the osShortcuts registration
  fennick::host::DisposableRef binding_;   // the IDE binding in place; null when none
};

/// The product's wiring: a provider over the seven actions in their order and the
/// disposable that binds them.
std::shared_ptr<TKeyBindingDisposable>
SetUpKeyBindings(std::shared_ptr<options::IOptionsProvider> options,
                 const TShortcutActions &actions,
                 TKeyBindingDisposable::BackToCodeAction back_to_code = {});

} // namespace quillstone::bootstrap
