// The two option pages played through the fake IDE's options dialog.
#include "quillstone/option_pages.h"

#include <gtest/gtest.h>

#include "data_home.h"
#include "fennick/key_binding.h"
#include "fennick/testing/fake_ide.h"

namespace quillstone::options {
namespace {

using fennick::keybinding::kAlt;
using fennick::keybinding::kCtrl;
using fennick::keybinding::kShift;
using fennick::testing::FakeIde;

// `pages` is declared last so that it is registered when the IDE and the callbacks exist, and
// released before them: its factories capture `this` and read `options` and the edit functions.
struct Fixture {
  testing::ScopedDataHome home;
  FakeIde ide;
  std::string file = home.base() + "Settings.ini";
  std::shared_ptr<TQuillstoneOptionsProvider> options =
      std::make_shared<TQuillstoneOptionsProvider>(file);
  TShortcutsFrame *shortcuts = nullptr; // the frame the dialog made last
  TUpdateFrame *update = nullptr;
  std::function<void(TShortcutsFrame &)> edit_shortcuts = [](TShortcutsFrame &) {};
  std::function<void(TUpdateFrame &)> edit_update = [](TUpdateFrame &) {};
  // The factories use Editing, which is declared further down; that works because default member
  // initialisers are compiled with the class complete.
  fennick::host::DisposableRef pages[2] = {
      fennick::extension::RegisterAddInOptions(
          std::string(kShortcutsPageCaption),
          [this]() -> std::unique_ptr<fennick::host::OptionsFrame> {
            auto frame = std::make_unique<Editing<TShortcutsFrame>>(options);
            // Looks up `edit_shortcuts` when it runs, so a test can swap the function between two
            // dialogs without registering the page again.
            frame->edit = [this](TShortcutsFrame &f) { edit_shortcuts(f); };
            shortcuts = frame.get();
            return frame;
          }),
      fennick::extension::RegisterAddInOptions(
          std::string(kUpdatePageCaption),
          [this]() -> std::unique_ptr<fennick::host::OptionsFrame> {
            auto frame = std::make_unique<Editing<TUpdateFrame>>(options);
            frame->edit = [this](TUpdateFrame &f) { edit_update(f); };
            update = frame.get();
            return frame;
          }),
  };

  // A page whose user edits it between loading and the dialog's validation.
  template <class Page> struct Editing final : Page {
    using Page::Page;
    bool ValidateOptions() override {
      // The edit goes first, so the page's own validation sees the edited fields. It also runs
      // when the dialog ends in a cancel, which is how the first test below fills `loaded` with
      // the second argument set to false.
      edit(*this);
      return Page::ValidateOptions();
    }
    std::function<void(Page &)> edit;
  };
};

TEST(ShortcutsPage, AcceptedStoresTheFieldsAndCancelledAfterResetKeepsThem) {
  Fixture f;
  f.options->SetShortcuts({.DocInspector = kCtrl | kShift | 'D', .CheckDoc = kCtrl | 'K'});
  std::string before = testing::ReadFile(f.file);
  TShortcutOptions loaded;
  f.edit_shortcuts = [&](TShortcutsFrame &page) {
    loaded = page.shortcuts;
    page.ResetClick();
  };
  // True comes back even though the dialog was cancelled, so the result does not say whether the
  // values were stored.
  EXPECT_TRUE(f.ide.show_options_page("Quillstone - Tessaly.Shortcuts", false));
  EXPECT_EQ(loaded, f.options->GetOptions().Shortcuts);
  EXPECT_EQ(f.options->GetOptions().Shortcuts.CheckDoc, kCtrl | 'K');
  EXPECT_EQ(testing::ReadFile(f.file), before);

  // The page is loaded afresh, so the reset above is not carried over: just FoldDoc differs and
  // the other two keys stay.
  f.edit_shortcuts = [](TShortcutsFrame &page) { page.shortcuts.FoldDoc = kAlt | 'F'; };
  EXPECT_TRUE(f.ide.show_options_page("Quillstone - Tessaly.Shortcuts", true));
  EXPECT_EQ(f.options->GetOptions().Shortcuts,
            (TShortcutOptions{.DocInspector = kCtrl | kShift | 'D',
                              .CheckDoc = kCtrl | 'K',
                              .FoldDoc = kAlt | 'F'}));
  EXPECT_NE(testing::ReadFile(f.file).find("FoldDoc=Alt+F\r\n"), std::string::npos);
}

TEST(ShortcutsPage, AcceptedUnchangedWritesNothing) {
  Fixture f;
  // The fields still equal the defaults, and storing an equal value writes no file, so
  // Settings.ini is not even created.
  EXPECT_TRUE(f.ide.show_options_page("Quillstone - Tessaly.Shortcuts", true));
  EXPECT_TRUE(f.ide.show_options_page("Quillstone - Tessaly.Update", true));
  EXPECT_FALSE(std::filesystem::exists(f.file));
}

TEST(ShortcutsPage, TheFieldsAreTheSevenOptionsInOrder) {
  const char *labels[] = {"Documentation Inspector", "Documentation Explorer",
                          "Build Documentation",     "Check Documentation",
                          "Format Documentation",    "Fold Documentation",
                          "Unfold Documentation"};
  // Filling the members with 1 to 7 in declaration order ties each table row to its member: at i =
  // 3 the label is "Check Documentation" and the member pointer must read 4, which is CheckDoc.
  TShortcutOptions values{1, 2, 3, 4, 5, 6, 7};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(TShortcutsFrame::kFields[i].label, labels[i]);
    EXPECT_EQ(values.*TShortcutsFrame::kFields[i].option, i + 1) << labels[i];
  }
  EXPECT_EQ(TShortcutsFrame::kFields[0].control, "hkDocInspector");
}

TEST(ShortcutsPage, BackspaceSpaceOrDeleteAloneClearAField) {
  struct Case {
    ShortCut key;
    bool clears;
  } cases[] = {
      {8, true},
      {32, true},
      {46, true},
      {kCtrl | 8, false},
      {kShift | 32, false},
      {kAlt | 46, false},
      {kCtrl | 'A', false},
      {'A', false},
      {13, false},
  };
  for (const auto &c : cases) {
    // Made anew for each case, since ClearsHotKey writes 0 into it when the key clears.
    ShortCut field = kCtrl | kShift | 'D';
    EXPECT_EQ(TShortcutsFrame::ClearsHotKey(c.key, field), c.clears) << c.key;
    EXPECT_EQ(field, c.clears ? 0 : kCtrl | kShift | 'D') << c.key;
  }
}

TEST(UpdatePage, StoresTheCheckBoxesWhenAccepted) {
  Fixture f;
  Fixture *fixture = &f;
  // Runs in both dialogs below. The second time AutoDownload must be true again, which shows that
  // the cancelled edit did not reach the options.
  f.edit_update = [&](TUpdateFrame &page) {
    EXPECT_EQ(page.update, (TUpdateOptions{.AutoCheck = true, .AutoDownload = true}));
    page.update.AutoDownload = false;
  };
  EXPECT_TRUE(f.ide.show_options_page("Quillstone - Tessaly.Update", false));
  EXPECT_EQ(fixture->options->GetOptions().Update.AutoDownload, true);
  EXPECT_TRUE(f.ide.show_options_page("Quillstone - Tessaly.Update", true));
  EXPECT_EQ(f.options->GetOptions().Update,
            (TUpdateOptions{.AutoCheck = true, .AutoDownload = false}));
  EXPECT_NE(testing::ReadFile(f.file).find("AutoCheck=1\r\nAutoDownload=0\r\n"), std::string::npos);
}

} // namespace
} // namespace quillstone::options
