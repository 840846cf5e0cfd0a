// The seven commands' keys in the fake IDE: bound as the options say, rebound on each
// change of the shortcuts and only then.
#include "quillstone/key_bindings.h"

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "data_home.h"
#include "fennick/testing/fake_ide.h"

namespace quillstone::bootstrap {
namespace {

using fennick::host::Action;
using fennick::host::ShortCut;
using fennick::keybinding::kAlt;
using fennick::keybinding::kCtrl;
using fennick::keybinding::kShift;
using fennick::testing::FakeIde;
using options::TShortcutOptions;

// The seven actions, each recording its runs into `ran`.
struct Commands {
  Commands() {
    // Entry i of `names` belongs to entry i of `slots`, so the two lists must keep the same order
    // and both hold the loop's 7 entries.
    const char *names[] = {"actDocumentationInspector",
                           "actDocumentationExplorer",
                           "actGenerateDoc",
                           "actCheckDoc",
                           "actFormatDoc",
                           "actFoldDoc",
                           "actUnfoldDoc"};
    ActionRef *slots[] = {&actions.actDocumentationInspector,
                          &actions.actDocumentationExplorer,
                          &actions.actGenerateDoc,
                          &actions.actCheckDoc,
                          &actions.actFormatDoc,
                          &actions.actFoldDoc,
                          &actions.actUnfoldDoc};
    // The handler captures `this`, so a Commands object has to stay where it was built: actions
    // taken over by a copy would still record into the first object's `ran`.
    for (int i = 0; i < 7; ++i) {
      *slots[i] = std::make_shared<Action>();
      (*slots[i])->name = names[i];
      (*slots[i])->on_execute = [this, name = std::string(names[i])] { ran.push_back(name); };
    }
  }
  std::vector<ShortCut> shortcuts() const {
    std::vector<ShortCut> out;
    for (const ActionRef &a : actions.InOrder())
      out.push_back(a->shortcut);
    return out;
  }
  TShortcutActions actions;
  std::vector<std::string> ran;
};

// Members are built top down and destroyed in reverse: `home` must come before `options`, which
// takes its path from it, and the fake IDE outlives the options and the commands. Tests declare
// `keys` after the fixture, so it is released before anything it uses.
struct Fixture {
  testing::ScopedDataHome home;
  FakeIde ide;
  std::shared_ptr<options::TQuillstoneOptionsProvider> options =
      std::make_shared<options::TQuillstoneOptionsProvider>(home.base() + "Settings.ini");
  Commands commands;
  size_t count(const std::string &prefix) const {
    return std::count_if(ide.events.begin(), ide.events.end(),
                         [&](auto &e) { return e.starts_with(prefix); });
  }
};

TEST(KeyBindings, NoShortcutsGiveABindingWithNoKeys) {
  Fixture f;
  auto keys = SetUpKeyBindings(f.options, f.commands.actions);
  auto bound = f.ide.keyboard_bindings();
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].name, "Quillstone-Tessaly");
  EXPECT_EQ(bound[0].display_name, "Quillstone - Tessaly");
  // A shortcut of 0 means no key: the binding is registered all the same, but none of the seven
  // zeros shows up in its keys.
  EXPECT_TRUE(bound[0].keys.empty());
  // Parentheses matter here: they make seven zeros, while braces would make the two elements 7 and
  // 0.
  EXPECT_EQ(f.commands.shortcuts(), std::vector<ShortCut>(7, 0));
}

TEST(KeyBindings, AShortcutChangeRebindsAndTheKeysRunTheirCommands) {
  Fixture f;
  // An eighth action outside Commands. It follows DocInspector, and being declared before `keys`
  // it outlives the object that was given the callback.
  Action back_to_code;
  auto keys = SetUpKeyBindings(f.options, f.commands.actions, [&] { return &back_to_code; });
  f.ide.events.clear();
  // A shortcut is a key code with modifier bits or-ed in. Letters use their character code; 120 is
  // F9 and 0xBD is the minus key, as the texts "Alt+F9" and "Ctrl+-" in these tests show.
  TShortcutOptions chosen{.DocInspector = kCtrl | kShift | 'D',
                          .DocExplorer = kCtrl | kShift | 'E',
                          .BuildDoc = kAlt | 120,
                          .CheckDoc = kCtrl | 'K',
                          .FormatDoc = kCtrl | 'L',
                          .FoldDoc = kCtrl | 0xBD,
                          .UnfoldDoc = kCtrl | 0xBB};
  f.options->SetShortcuts(chosen);
  // The old binding goes before the new one is added, so the two do not overlap.
  EXPECT_EQ(f.ide.events, (std::vector<std::string>{"keys- 0", "keys+ Quillstone-Tessaly"}));
  std::vector<ShortCut> expected = {chosen.DocInspector, chosen.DocExplorer, chosen.BuildDoc,
                                    chosen.CheckDoc,     chosen.FormatDoc,   chosen.FoldDoc,
                                    chosen.UnfoldDoc};
  EXPECT_EQ(f.commands.shortcuts(), expected); // the menu shows them too
  EXPECT_EQ(back_to_code.shortcut, chosen.DocInspector);
  auto bound = f.ide.keyboard_bindings();
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].keys, expected);
  for (ShortCut key : expected)
    EXPECT_TRUE(f.ide.press_key(key));
  EXPECT_EQ(f.commands.ran,
            (std::vector<std::string>{"actDocumentationInspector", "actDocumentationExplorer",
                                      "actGenerateDoc", "actCheckDoc", "actFormatDoc", "actFoldDoc",
                                      "actUnfoldDoc"}));
  EXPECT_FALSE(f.ide.press_key(kCtrl | 'D')); // not a key of ours: the IDE handles it

  // The whole set is replaced: the six fields left out become 0, which takes their keys away and
  // clears the extra action too.
  f.options->SetShortcuts({.CheckDoc = kCtrl | 'K'});
  EXPECT_FALSE(f.ide.press_key(chosen.DocInspector)); // the old keys are gone
  EXPECT_EQ(back_to_code.shortcut, 0);
  EXPECT_EQ(f.ide.keyboard_bindings().at(0).keys, (std::vector<ShortCut>{kCtrl | 'K'}));
}

TEST(KeyBindings, TwoCommandsOnOneKeyRunTheFirst) {
  Fixture f;
  auto keys = SetUpKeyBindings(f.options, f.commands.actions);
  // Check comes fourth and Fold sixth in the command order, so Check gets the shared key and Fold
  // does not run at all.
  f.options->SetShortcuts(
      {.CheckDoc = kCtrl | 'K', .FoldDoc = kCtrl | 'K', .UnfoldDoc = kCtrl | 'U'});
  EXPECT_TRUE(f.ide.press_key(kCtrl | 'K'));
  EXPECT_EQ(f.commands.ran, (std::vector<std::string>{"actCheckDoc"}));
}

TEST(KeyBindings, OtherOptionsLeaveTheBindingAlone) {
  Fixture f;
  auto keys = SetUpKeyBindings(f.options, f.commands.actions);
  f.ide.events.clear();
  // This and the next call are real changes from the defaults (both flags true, level Off), so the
  // provider has something to announce, but in sections that do not concern the binding.
  f.options->SetUpdateOptions({.AutoCheck = false, .AutoDownload = false});
  f.options->SetLogLevel(options::TLogLevel::Debug);
  f.options->SetShortcuts({}); // equal: no change either
  EXPECT_TRUE(f.ide.events.empty());
}

TEST(KeyBindings, ARefusedKeyIsSkippedAndTheOthersWork) {
  Fixture f;
  // The first binding has no keys, so the refusal comes into play at the SetShortcuts below:
  // Ctrl+K is missing from the binding's keys and Ctrl+J is still added after it.
  f.ide.refused_keys = {kCtrl | 'K'};
  auto keys = SetUpKeyBindings(f.options, f.commands.actions);
  f.options->SetShortcuts({.DocInspector = kCtrl | 'K', .CheckDoc = kCtrl | 'J'});
  EXPECT_EQ(f.ide.keyboard_bindings().at(0).keys, (std::vector<ShortCut>{kCtrl | 'J'}));
  EXPECT_TRUE(f.ide.press_key(kCtrl | 'J'));
  EXPECT_EQ(f.commands.ran, (std::vector<std::string>{"actCheckDoc"}));
}

TEST(KeyBindings, DisposingRemovesTheBindingAndStopsRebinding) {
  Fixture f;
  auto keys = SetUpKeyBindings(f.options, f.commands.actions);
  keys->Dispose();
  EXPECT_TRUE(f.ide.keyboard_bindings().empty());
  keys->Dispose();
  f.options->SetShortcuts({.CheckDoc = kCtrl | 'K'});
  EXPECT_TRUE(f.ide.keyboard_bindings().empty());
  // Events are not cleared in this test, so the one "keys+" is that of set-up; the later shortcut
  // change adds none.
  EXPECT_EQ(f.count("keys+"), 1u);
  EXPECT_EQ(f.count("keys-"), 1u);
}

TEST(KeyBindings, ShortcutsReadAtStartAreBoundAtOnce) {
  // Fixture is not used because the provider reads its file when constructed, so Settings.ini has
  // to be written first.
  testing::ScopedDataHome home;
  testing::WriteFile(home.base() + "Settings.ini",
                     "[Shortcuts]\r\nDocInspector=Shift+Ctrl+D\r\nFoldDoc=Ctrl+-\r\n");
  FakeIde ide;
  auto options =
      std::make_shared<options::TQuillstoneOptionsProvider>(home.base() + "Settings.ini");
  Commands commands;
  auto keys = SetUpKeyBindings(options, commands.actions);
  EXPECT_EQ(ide.keyboard_bindings().at(0).keys,
            (std::vector<ShortCut>{kCtrl | kShift | 'D', kCtrl | 0xBD}));
}

TEST(KeyBindings, TheActionsMustExist) {
  Fixture f;
  f.commands.actions.actFoldDoc.reset();
  EXPECT_THROW(SetUpKeyBindings(f.options, f.commands.actions), corvane::EAssertionFailed);
  // The throw leaves the caller no object to dispose, so set-up has to clean up by itself. A
  // listener still registered would react to this change and bind Ctrl+K.
  f.options->SetShortcuts({.CheckDoc = kCtrl | 'K'}); // no listener left behind
  EXPECT_TRUE(f.ide.keyboard_bindings().empty());
}

TEST(KeyBindings, WithoutAKeyboardServiceNothingListensAfterTheFailure) {
  Fixture f;
  f.ide.offers.keyboard = false;
  EXPECT_THROW(SetUpKeyBindings(f.options, f.commands.actions), corvane::EIntfCastError);
  // The service has to be back before the change; otherwise a leftover listener could not bind and
  // the empty list would prove nothing.
  f.ide.offers.keyboard = true;
  f.options->SetShortcuts({.CheckDoc = kCtrl | 'K'});
  EXPECT_TRUE(f.ide.keyboard_bindings().empty());
}

} // namespace
} // namespace quillstone::bootstrap
