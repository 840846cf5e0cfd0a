// Shortcut texts and the keyboard binding the IDE calls, on the fake IDE's keyboard.
#include "fennick/key_binding.h"

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "fennick/registrations.h"
#include "fennick/testing/fake_ide.h"

namespace fennick::keybinding {
namespace {

using testing::FakeIde;

// The function keys are consecutive virtual keys: F(1) is 112 and F(24) is 135.
constexpr ShortCut F(int n) { return static_cast<ShortCut>(111 + n); }

// The modifiers are written in a fixed order whatever order they were combined in, so Ctrl, Shift
// and D give Shift+Ctrl+D. A shortcut whose key has no name gives an empty text, not the modifiers
// on their own.
TEST(ShortCutToText, NamesTheKeyAfterAltShiftCtrl) {
  FakeIde ide; // its keyboard names the keys outside the table
  struct Case {
    ShortCut shortcut;
    const char *text;
  } cases[] = {
      {8, "BkSp"},
      {9, "Tab"},
      {13, "Enter"},
      {27, "Esc"},
      {32, "Space"},
      {33, "PgUp"},
      {34, "PgDn"},
      {35, "End"},
      {36, "Home"},
      {37, "Left"},
      {38, "Up"},
      {39, "Right"},
      {40, "Down"},
      {45, "Ins"},
      {46, "Del"},
      {'0', "0"},
      {'9', "9"},
      {'A', "A"},
      {'Z', "Z"},
      {F(1), "F1"},
      {F(24), "F24"},
      {kAlt | F(13), "Alt+F13"},
      {kCtrl | kShift | 'D', "Shift+Ctrl+D"},
      {kAlt | kShift | kCtrl | 46, "Alt+Shift+Ctrl+Del"},
      {kAlt | kCtrl | '1', "Alt+Ctrl+1"},
      {0xBD, "-"},              // the layout's name
      {kCtrl | 0xBA, "Ctrl+;"}, // the layout's name with a modifier
      {0, ""},
      {kCtrl | kShift, ""}, // modifiers without a key
      {kCtrl | 0x07, ""},   // a key without a name
      {136, ""},            // past F24, unnamed by the layout
  };
  for (const auto &c : cases)
    EXPECT_EQ(ShortCutToText(c.shortcut), c.text) << std::hex << c.shortcut;
}

// Letters and the other keys of the built-in table need no IDE. Other keys take their name from
// the IDE's keyboard, so 0xBD is empty both without an IDE and with one that does not offer the
// keyboard service.
TEST(ShortCutToText, KeysOfTheLayoutHaveNoNameWithoutAKeyboard) {
  EXPECT_EQ(ShortCutToText(0xBD), ""); // no IDE
  EXPECT_EQ(ShortCutToText(kCtrl | 'K'), "Ctrl+K");
  FakeIde ide;
  ide.offers.keyboard = false;
  EXPECT_EQ(ShortCutToText(kCtrl | 0xBD), "");
  ide.offers.keyboard = true;
  // A name of 300 characters comes back as 256, the longest a layout name may get.
  ide.key_names[0xBD] = std::string(300, 'x');
  EXPECT_EQ(ShortCutToText(0xBD).size(), 256u);
}

// Prefixes are stripped in whatever order they come, and ^ counts as Ctrl. If the rest is not a
// known key the whole result is 0, and the modifiers already read are dropped. The minus is only a
// key name, never a separator: Ctrl+- is read, Ctrl-A is not. Leading blanks and the prefix Win+
// are not accepted either.
TEST(TextToShortCut, ReadsModifierPrefixesInAnyOrderAndCase) {
  FakeIde ide;
  struct Case {
    const char *text;
    ShortCut shortcut;
  } cases[] = {
      {"ctrl+shift+a", kCtrl | kShift | 'A'},
      {"^F5", kCtrl | F(5)},
      {"Ctrl+", 0},
      {"Alt+F13", kAlt | F(13)},
      {"Shift+Ctrl+D", kCtrl | kShift | 'D'},
      {"alt+SHIFT+ctrl+del", kAlt | kShift | kCtrl | 46},
      {"Ctrl+Alt+Shift+Space", kAlt | kShift | kCtrl | 32},
      {"^^A", kCtrl | 'A'}, // a repeated prefix adds nothing more
      {"Shift+pgdn", kShift | 34},
      {"bksp", 8},
      {"f24", F(24)},
      {"Ctrl+-", kCtrl | 0xBD}, // named by the layout
      {"num 0", 0x60},
      {"", 0},
      {"Shift+", 0},
      {"F25", 0},
      {"Ctrl+Nonsense", 0},
      {"Ctrl-A", 0},
      {" Ctrl+A", 0},
      {"Win+A", 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TextToShortCut(c.text), c.shortcut) << c.text;
}

TEST(TextToShortCut, ReadsBackEveryTextOfTheTableWithEveryModifier) {
  FakeIde ide;
  // The loops below add 9, 10, 26 and 24 keys to these 7. With 8 modifier sets that makes 76 * 8 =
  // 608 shortcuts, each of which must survive the way to text and back.
  std::vector<ShortCut> keys = {8, 9, 13, 27, 45, 46, 0xBD};
  for (int k = 32; k <= 40; ++k)
    keys.push_back(static_cast<ShortCut>(k));
  for (int k = '0'; k <= '9'; ++k)
    keys.push_back(static_cast<ShortCut>(k));
  for (int k = 'A'; k <= 'Z'; ++k)
    keys.push_back(static_cast<ShortCut>(k));
  for (int n = 1; n <= 24; ++n)
    keys.push_back(F(n));
  for (ShortCut key : keys)
    for (ShortCut modifiers : {0, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0xE000}) {
      // The modifiers occupy the three bits 0x2000, 0x4000 and 0x8000, above every key code used
      // here, so the two parts combine without overlapping.
      ShortCut shortcut = static_cast<ShortCut>(key | modifiers);
      EXPECT_EQ(TextToShortCut(ShortCutToText(shortcut)), shortcut) << ShortCutToText(shortcut);
    }
}

// A provider over a fixed table: key -> whether its command takes it.
class TableProvider final : public IKeyBindingProvider {
public:
  explicit TableProvider(TShortCutArray keys) : keys_(std::move(keys)) {}
  TShortCutArray GetShortCuts() override { return keys_; }
  bool HandleShortCut(ShortCut shortcut) override {
    // Recorded before the answer, so a key that is then declined still shows as having reached the
    // provider.
    handled.push_back(shortcut);
    return shortcut != taken_by_nobody;
  }
  void Dispose() override {}
  std::vector<ShortCut> handled;
  // With the default 0 no real key is declined, since 0 stands for no shortcut.
  ShortCut taken_by_nobody = 0;

private:
  TShortCutArray keys_;
};

// Three keys are offered and the keyboard refuses Ctrl+B. The refusal costs only that key: A and C
// are bound. Had the three been bound in one call, a refusal could have lost the others.
TEST(AddKeyboardBinding, BindsEachKeyAloneAndSkipsARefusedOne) {
  FakeIde ide;
  ide.refused_keys = {kCtrl | 'B'};
  auto provider =
      std::make_shared<TableProvider>(TShortCutArray{kCtrl | 'A', kCtrl | 'B', kCtrl | 'C'});
  provider->taken_by_nobody = kCtrl | 'C';
  auto binding =
      extension::AddKeyboardBinding("Quillstone-Tessaly", "Quillstone - Tessaly", provider);
  auto bound = ide.keyboard_bindings();
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].name, "Quillstone-Tessaly");
  EXPECT_EQ(bound[0].display_name, "Quillstone - Tessaly");
  EXPECT_EQ(bound[0].type, host::KeyboardBinding::Type::Partial);
  EXPECT_EQ(bound[0].keys, (std::vector<ShortCut>{kCtrl | 'A', kCtrl | 'C'}));

  EXPECT_TRUE(ide.press_key(kCtrl | 'A'));
  EXPECT_FALSE(ide.press_key(kCtrl | 'B')); // refused: never reaches the provider
  EXPECT_FALSE(ide.press_key(kCtrl | 'C')); // bound, but the provider answers unhandled
  EXPECT_EQ(provider->handled, (std::vector<ShortCut>{kCtrl | 'A', kCtrl | 'C'}));

  // The second Dispose must not remove again, hence the single removal event below.
  binding->Dispose();
  binding->Dispose();
  EXPECT_TRUE(ide.keyboard_bindings().empty());
  EXPECT_EQ(std::count_if(ide.events.begin(), ide.events.end(),
                          [](auto &e) { return e.starts_with("keys-"); }),
            1);
  EXPECT_FALSE(ide.press_key(kCtrl | 'A'));
}

// Even an empty list of keys raises the error, so the service is needed whether or not there is
// something to bind.
TEST(AddKeyboardBinding, NeedsTheKeyboardService) {
  FakeIde ide;
  ide.offers.keyboard = false;
  auto provider = std::make_shared<TableProvider>(TShortCutArray{});
  EXPECT_THROW(extension::AddKeyboardBinding("n", "d", provider), corvane::EIntfCastError);
}

} // namespace
} // namespace fennick::keybinding
