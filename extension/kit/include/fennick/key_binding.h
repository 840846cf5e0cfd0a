// Shortcut texts as the settings file keeps them, and the keyboard binding through which
// the IDE's code editor sees the extension's shortcuts.
//
//   ShortCutToText(kCtrl | kShift | 'D')   -> "Shift+Ctrl+D"
//   TextToShortCut("ctrl+shift+a")         -> kCtrl | kShift | 'A'
//   TextToShortCut("^F5")                  -> kCtrl | 116
//   ShortCutToText(0)                      -> ""
//
// Key names outside the fixed table ("-", "Num 1") come from the host keyboard's layout;
// without an IDE or a keyboard service such a key has no name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fennick/host/ui.h"

namespace fennick::keybinding {

using host::ShortCut;
using TShortCutArray = std::vector<ShortCut>;

inline constexpr ShortCut kShift = 0x2000;
inline constexpr ShortCut kCtrl = 0x4000;
inline constexpr ShortCut kAlt = 0x8000;
/// The last number `TextToShortCut` tries (the low byte names the key).
inline constexpr ShortCut kLastKeyTried = 0x255;

/// The text of `shortcut`: "Alt+", "Shift+", "Ctrl+" in that order before the key's name;
/// empty when the key (the low byte) has no name, whatever the modifiers.
std::string ShortCutToText(ShortCut shortcut);

/// Reads "Shift+", "Ctrl+" (or "^") and "Alt+" prefixes in any order and letter case,
/// then finds the first key from 8 to `kLastKeyTried` whose name equals the rest without
/// regard to case. 0 for an empty rest or an unknown key.
ShortCut TextToShortCut(std::string_view text);

/// The commands behind a set of shortcuts.
class IKeyBindingProvider : public host::Disposable {
public:
  /// The shortcuts to bind.
  virtual TShortCutArray GetShortCuts() = 0;
  /// Runs the command of `shortcut` and answers true; false when no command has it.
  virtual bool HandleShortCut(ShortCut shortcut) = 0;
};

/// The binding the IDE calls: a partial binding of each of the provider's shortcuts on
/// its own; a key the IDE refuses is skipped.
class THostKeyboardBinding final : public host::KeyboardBinding {
public:
  THostKeyboardBinding(std::string name, std::string display_name,
                       std::shared_ptr<IKeyBindingProvider> provider)
      : name_(std::move(name)), display_name_(std::move(display_name)),
        provider_(std::move(provider)) {}
  Type binding_type() const override { return Type::Partial; }
  std::string name() const override { return name_; }
  std::string display_name() const override { return display_name_; }
  void bind_keyboard(host::KeyBindingServices &services) override;

private:
  std::string name_;
  std::string display_name_;
  std::shared_ptr<IKeyBindingProvider> provider_;
};

} // namespace fennick::keybinding
