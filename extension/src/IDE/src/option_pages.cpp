/*
 * Holds the table that joins each shortcut's caption and control name to its option member, and
 * the rule for the keys that clear a shortcut field.
 */
#include "quillstone/option_pages.h"

#include "fennick/key_binding.h"

namespace quillstone::options {

const std::array<TShortcutsFrame::Field, 7> TShortcutsFrame::kFields = {{
    {"Documentation Inspector", "hkDocInspector", &TShortcutOptions::DocInspector},
    {"Documentation Explorer", "hkDocExplorer", &TShortcutOptions::DocExplorer},
    {"Build Documentation", "hkBuildDoc", &TShortcutOptions::BuildDoc},
    {"Check Documentation", "hkCheckDoc", &TShortcutOptions::CheckDoc},
    {"Format Documentation", "hkFormatDoc", &TShortcutOptions::FormatDoc},
    {"Fold Documentation", "hkFoldDoc", &TShortcutOptions::FoldDoc},
    {"Unfold Documentation", "hkUnfoldDoc", &TShortcutOptions::UnfoldDoc},
}};

// Only the bare keys clear: 46 sets the field to 0, no shortcut, and returns true. The same key
// with a modifier returns false and leaves the field untouched, so it can still be assigned.
bool TShortcutsFrame::ClearsHotKey(ShortCut key_press, ShortCut &field) {
  constexpr ShortCut kBackspace = 8, kSpace = 32, kDelete = 46;
  if (key_press != kBackspace && key_press != kSpace && key_press != kDelete)
    return false; // a modifier bit makes it another value
  field = 0;
  return true;
}

} // namespace quillstone::options
