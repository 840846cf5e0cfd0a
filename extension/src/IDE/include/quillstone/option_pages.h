// What the extension's two pages of the IDE's options dialog show and store; the
// windows that draw them derive from these.
//
//   page "Quillstone - Tessaly.Shortcuts": seven hot-key fields and "Reset"
//   page "Quillstone - Tessaly.Update":    "Check for updates automatically",
//                                          "Download updates automatically"
//
// A page loads the provider's options when the dialog makes it and stores them only
// when the dialog is accepted, through the provider's setters (an unchanged value is not
// written).
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "fennick/host/ui.h"
#include "fennick/registrations.h"
#include "quillstone/options.h"

namespace quillstone::options {

inline constexpr std::string_view kShortcutsPageCaption = "Quillstone - Tessaly.Shortcuts";
inline constexpr std::string_view kUpdatePageCaption = "Quillstone - Tessaly.Update";

class TShortcutsFrame : public fennick::host::OptionsFrame,
                        public fennick::extension::IOptionsPage {
public:
  struct Field {
    std::string_view label;   // "Documentation Inspector"
    std::string_view control; // "hkDocInspector"
    ShortCut TShortcutOptions::*option;
  };
  /// The seven fields in the order the page shows them.
  static const std::array<Field, 7> kFields;

  explicit TShortcutsFrame(std::shared_ptr<IOptionsProvider> provider)
      : provider_(std::move(provider)) {}

  void LoadOptions() override { shortcuts = provider_->GetOptions().Shortcuts; }
  void SaveOptions() override { provider_->SetShortcuts(shortcuts); }
  bool ValidateOptions() override { return true; }
  /// "Reset": every field shows no shortcut; stored only when the dialog is accepted.
  void ResetClick() { shortcuts = {}; }
  /// A key pressed in a hot-key field: Backspace, Space or Delete without a modifier clears
  /// the field and is consumed (true); any other key goes to the field's own handling.
  static bool ClearsHotKey(ShortCut key_press, ShortCut &field);

  TShortcutOptions shortcuts; ///< what the fields show

private:
  std::shared_ptr<IOptionsProvider> provider_;
};

class TUpdateFrame : public fennick::host::OptionsFrame, public fennick::extension::IOptionsPage {
public:
  static constexpr std::string_view kAutoCheckCaption = "Check for updates automatically";
  static constexpr std::string_view kAutoDownloadCaption = "Download updates automatically";

  explicit TUpdateFrame(std::shared_ptr<IOptionsProvider> provider)
      : provider_(std::move(provider)) {}

  void LoadOptions() override { update = provider_->GetOptions().Update; }
  void SaveOptions() override { provider_->SetUpdateOptions(update); }
  bool ValidateOptions() override { return true; }

  TUpdateOptions update; ///< what the two check boxes show

private:
  std::shared_ptr<IOptionsProvider> provider_;
};

} // namespace quillstone::options
