// Qt's key numbers as virtual keys, with the modifiers of the press.
#include "fennick/qt_keys.h"

#include <gtest/gtest.h>

#include "fennick/key_binding.h"

namespace fennick::keybinding {
namespace {

// A letter gives the same virtual key in either case, and Shift comes only from the modifiers. A
// key without a mapping gives 0 and drops its modifiers, as Shift alone does. The keypad flag
// picks between keys but leaves no bit in the result: * is 0x6A on the keypad and Shift+8
// elsewhere.
TEST(ShortCutOfQtKey, MapsQtKeysToVirtualKeys) {
  constexpr uint32_t shift = kQtShiftModifier, ctrl = kQtControlModifier, alt = kQtAltModifier,
                     keypad = kQtKeypadModifier;
  // Function keys run in step on both sides: 0x01000030 is F1 or 112, and 0x0100003C lies 12
  // further and gives 124, F13.
  struct Case {
    int key;
    uint32_t modifiers;
    ShortCut shortcut;
    const char *text; // as the settings file writes it
  } cases[] = {
      {'D', shift | ctrl, kShift | kCtrl | 'D', "Shift+Ctrl+D"},
      {'d', ctrl, kCtrl | 'D', "Ctrl+D"},
      {'7', alt, kAlt | '7', "Alt+7"},
      {' ', 0, 32, "Space"},
      {0x01000000, 0, 27, "Esc"},
      {0x01000002, shift, kShift | 9, "Shift+Tab"},
      {0x01000003, 0, 8, "BkSp"},
      {0x01000004, 0, 13, "Enter"},
      {0x01000005, keypad, 13, "Enter"},
      {0x01000006, 0, 45, "Ins"},
      {0x01000007, ctrl, kCtrl | 46, "Ctrl+Del"},
      {0x01000010, 0, 36, "Home"},
      {0x01000015, alt, kAlt | 40, "Alt+Down"},
      {0x01000016, 0, 33, "PgUp"},
      {0x01000017, 0, 34, "PgDn"},
      {0x01000030, 0, 112, "F1"},
      {0x0100003C, alt, kAlt | 124, "Alt+F13"},
      {0x01000047, 0, 135, "F24"},
      {0x01000048, 0, 0, ""},     // F25: no virtual key
      {0x01000020, shift, 0, ""}, // Shift alone
      {0x01000021, ctrl, 0, ""},  // Control alone
      {'-', ctrl, kCtrl | 0xBD, nullptr},
      {'_', ctrl | shift, kCtrl | kShift | 0xBD, nullptr},
      {'-', keypad, 0x6D, nullptr},
      {'5', keypad, 0x65, nullptr},
      {'*', keypad, 0x6A, nullptr},
      {'*', shift, kShift | '8', nullptr},
      {'[', 0, 0xDB, nullptr},
      {0xE9, 0, 0, ""}, // é: no key of a US layout
  };
  for (const auto &c : cases) {
    ShortCut got = ShortCutOfQtKey(c.key, c.modifiers);
    EXPECT_EQ(got, c.shortcut) << std::hex << c.key;
    // Rows with a null text compare only the number. No IDE exists in this test, so keys named by
    // the layout would have no text to compare.
    if (c.text) {
      EXPECT_EQ(ShortCutToText(got), c.text) << std::hex << c.key;
    }
  }
}

} // namespace
} // namespace fennick::keybinding
