// The kit's registration services on the fake IDE: where the menu goes, the About box's
// single entry, option page callbacks, and services the IDE does not offer.
#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "fennick/key_binding.h"
#include "fennick/registrations.h"
#include "fennick/testing/fake_ide.h"

namespace fennick::extension {
namespace {

using testing::FakeIde;

// The name ToolsMenu is matched without regard to case but as a whole: toolsmenu counts,
// ToolsMenuExtra does not. Without a match, or with an empty menu, the new item goes to the end.
TEST(AddMainMenuItem, GoesBeforeTheToolsMenuOrLast) {
  struct Case {
    std::vector<std::string> menu;
    std::vector<std::string> expected;
  } cases[] = {
      {{"FileMenu", "ToolsMenu", "HelpMenu"},
       {"FileMenu", "QuillstoneMenu", "ToolsMenu", "HelpMenu"}},
      {{"FileMenu", "toolsmenu", "HelpMenu"},
       {"FileMenu", "QuillstoneMenu", "toolsmenu", "HelpMenu"}},
      {{"ToolsMenu"}, {"QuillstoneMenu", "ToolsMenu"}},
      {{"FileMenu", "HelpMenu"}, {"FileMenu", "HelpMenu", "QuillstoneMenu"}},
      {{"FileMenu", "ToolsMenuExtra"}, {"FileMenu", "ToolsMenuExtra", "QuillstoneMenu"}},
      {{}, {"QuillstoneMenu"}},
  };
  for (const auto &c : cases) {
    FakeIde ide(c.menu);
    auto popup = std::make_shared<host::MenuItem>();
    popup->add(std::make_shared<host::MenuItem>("actCheck", "Check"));
    auto undo = AddMainMenu("QuillstoneMenu", "&Quillstone", popup);
    std::vector<std::string> names;
    for (auto &item : ide.menu_items)
      names.push_back(item->name);
    EXPECT_EQ(names, c.expected);
    // The caption is set on the caller's own popup object, not on a copy.
    EXPECT_EQ(popup->caption, "&Quillstone");
    undo->Dispose();
    // A second Dispose leaves the menu alone; otherwise the count of removal events would be 2.
    undo->Dispose();
    EXPECT_EQ(ide.menu_items.size(), c.menu.size());
    EXPECT_EQ(std::count(ide.events.begin(), ide.events.end(), "menu- QuillstoneMenu"), 1);
  }
}

TEST(AddMainMenuItem, WithoutAMainMenuIsAnAssertion) {
  FakeIde ide;
  ide.offers.main_menu = false;
  // Caught by hand because the message is checked as well as the type.
  try {
    AddMainMenuItem(std::make_shared<host::MenuItem>("X", "X"));
    FAIL() << "no assertion";
  } catch (const corvane::EAssertionFailed &e) {
    EXPECT_STREQ(e.what(), "INTAServices.MainMenu should not be nil.");
  }
}

// An update removes the old entry and adds the new one, and Dispose removes the last. That makes
// two removals in total, and the second Dispose adds none.
TEST(AboutBoxUpdater, KeepsAtMostOneEntry) {
  FakeIde ide;
  auto updater = CreateAboutBoxUpdater({"Quillstone 6.2", "first", {}});
  updater->UpdateAboutBox({"Quillstone 6.3", "second", {}});
  ASSERT_EQ(ide.about_entries.size(), 1u);
  EXPECT_EQ(ide.about_entries.begin()->second.description, "second");
  updater->Dispose();
  updater->Dispose();
  EXPECT_TRUE(ide.about_entries.empty());
  EXPECT_EQ(std::count_if(ide.events.begin(), ide.events.end(),
                          [](auto &e) { return e.starts_with("about-"); }),
            2);
}

TEST(AboutBox, RemovalIsSilentWhenTheIdeNoLongerOffersIt) {
  FakeIde ide;
  auto entry = AddAboutBoxPluginInfo({"Quillstone", "", {}});
  // The service is withdrawn between adding and removing. Dispose then has nowhere to remove the
  // entry from, so it leaves it in place and does not throw, unlike the functions that register.
  ide.offers.about_box = false;
  EXPECT_NO_THROW(entry->Dispose());
  EXPECT_EQ(ide.about_entries.size(), 1u);
}

// The splash screen is the exception: without its service the call does nothing, while the other
// registrations raise an error. Empty arguments are enough, as the missing service decides the
// outcome.
TEST(Registrations, AServiceNotOfferedRaisesAnInterfaceCastError) {
  FakeIde ide;
  ide.offers.about_box = false;
  ide.offers.command_search = false;
  ide.offers.editor_services = false;
  ide.offers.options_dialog = false;
  ide.offers.splash_screen = false;
  EXPECT_THROW(AddAboutBoxPluginInfo({}), corvane::EIntfCastError);
  EXPECT_THROW(CreateAboutBoxUpdater({}), corvane::EIntfCastError);
  EXPECT_THROW(RegisterActionList(std::make_shared<host::ActionList>(), "Quillstone"),
               corvane::EIntfCastError);
  EXPECT_THROW(AddEditServicesNotifier(std::make_shared<host::EditServicesNotifier>()),
               corvane::EIntfCastError);
  EXPECT_THROW(RegisterAddInOptions("Quillstone.General", {}), corvane::EIntfCastError);
  EXPECT_NO_THROW(AddSplashScreenBitmap({"Quillstone", "", {}}));
  EXPECT_TRUE(ide.splash_titles.empty());
}

TEST(Registrations, IndexedRegistrationsAreUndoneOnce) {
  FakeIde ide;
  AddSplashScreenBitmap({"Quillstone", "", {}});
  EXPECT_EQ(ide.splash_titles, std::vector<std::string>{"Quillstone"});
  auto insight = RegisterActionList(std::make_shared<host::ActionList>(), "Quillstone-Tessaly");
  auto notifier = AddEditServicesNotifier(std::make_shared<host::EditServicesNotifier>());
  insight->Dispose();
  insight->Dispose();
  notifier->Dispose();
  // Releasing an undo that has already been disposed must add no event, so each index appears once
  // with a plus and once with a minus.
  notifier.reset();
  EXPECT_EQ(ide.events, (std::vector<std::string>{"insight+ 0", "editnotifier+ 1", "insight- 0",
                                                  "editnotifier- 1"}));
}

// An options frame that records the dialog's calls.
struct Calls {
  // The counters live outside the page because each showing of the dialog creates a frame and
  // destroys it afterwards. The test keeps them alive longer than the pages that refer to them.
  int loads = 0, saves = 0;
  bool valid = true;
};

// The page is both a frame and an options page. The host's side handles it as a frame, and the
// options object has to find the second interface on it.
class RecordingPage : public host::OptionsFrame, public IOptionsPage {
public:
  explicit RecordingPage(Calls &calls) : calls_(calls) {}
  void LoadOptions() override { ++calls_.loads; }
  void SaveOptions() override { ++calls_.saves; }
  bool ValidateOptions() override { return calls_.valid; }
  int help_context() const override { return 4711; }

private:
  Calls &calls_;
};

// A frame without the options page interface, for the case where that search finds nothing.
class PlainFrame : public host::OptionsFrame {};

TEST(AddInOptions, PageCallbacksFollowTheDialog) {
  FakeIde ide;
  Calls calls;
  // The factory is called when the dialog shows the page, not at registration, so the load count
  // starts at 0 and rises by one per showing.
  auto undo = RegisterAddInOptions("Quillstone.General",
                                   [&] { return std::make_unique<RecordingPage>(calls); });
  host::AddInOptions *page = ide.options_page("Quillstone.General");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->area(), "");
  // The caption is the full dotted name given at registration, and the area stays empty.
  EXPECT_EQ(page->caption(), "Quillstone.General");
  EXPECT_TRUE(page->include_in_ide_insight());

  EXPECT_TRUE(ide.show_options_page("Quillstone.General", true));
  EXPECT_EQ(calls.loads, 1);
  EXPECT_EQ(calls.saves, 1);
  // The context is read while the dialog still has its frame. Afterwards the page answers 0, since
  // there is no frame left to ask.
  EXPECT_EQ(ide.last_help_context, 4711);
  EXPECT_EQ(page->help_context(), 0); // the frame is gone with the dialog

  // The result tells whether the dialog closed, not whether something was saved: cancelling
  // returns true but leaves the save count at 1.
  EXPECT_TRUE(ide.show_options_page("Quillstone.General", false)); // cancelled
  EXPECT_EQ(calls.loads, 2);
  EXPECT_EQ(calls.saves, 1);

  calls.valid = false; // the dialog does not close with OK on an invalid page
  // Validation comes before saving, so an invalid page keeps the dialog open and SaveOptions is
  // not called.
  EXPECT_FALSE(ide.show_options_page("Quillstone.General", true));
  EXPECT_EQ(calls.saves, 1);

  undo->Dispose();
  undo->Dispose();
  EXPECT_EQ(ide.options_page("Quillstone.General"), nullptr);
  EXPECT_EQ(std::count(ide.events.begin(), ide.events.end(), "options- Quillstone.General"), 1);
}

// The options object is driven directly here, without a dialog. A frame lacking the interface
// counts as invalid, its closing is quietly accepted, and its help context falls back to 0.
TEST(AddInOptions, AFrameWithoutTheOptionsPageInterfaceNeverValidates) {
  FakeIde ide;
  THostAddinOptions options("Quillstone.Plain", [] { return std::make_unique<PlainFrame>(); });
  auto frame = options.frame_factory()();
  options.frame_created(frame.get());
  EXPECT_FALSE(options.validate_contents());
  EXPECT_NO_THROW(options.dialog_closed(true));
  EXPECT_EQ(options.help_context(), 0);
}

// A page whose every call raises, as a page that cannot write its settings does.
class RaisingPage : public host::OptionsFrame, public IOptionsPage {
public:
  void LoadOptions() override { throw corvane::EInOutError("cannot load"); }
  void SaveOptions() override { throw corvane::EInOutError("cannot save"); }
  bool ValidateOptions() override { throw corvane::EInOutError("cannot validate"); }
};

class RaisingKeys final : public keybinding::IKeyBindingProvider {
public:
  keybinding::TShortCutArray GetShortCuts() override { return {keybinding::kCtrl | 'Q'}; }
  // An int has no message to pass on, so the handler receives the text Unknown exception instead.
  bool HandleShortCut(host::ShortCut) override { throw 7; } // not even a std::exception
  void Dispose() override {}
};

// Each callback the host makes must catch what the extension raises, report it, and still return a
// usable answer. The flags below start with the opposite of the expected answer, so the value
// checked must really come from the call.
TEST(HostCallbacks, WhatTheyRaiseGoesToTheIdesHandlerAndNeverIntoTheHost) {
  FakeIde ide;
  host::Action action;
  action.on_execute = [] { throw corvane::EInvalidOpException("command failed"); };
  bool ran = false;
  EXPECT_NO_THROW(ran = action.execute());
  // The action counts as executed although its command raised.
  EXPECT_TRUE(ran);

  auto keys = AddKeyboardBinding("k", "K", std::make_shared<RaisingKeys>());
  bool handled = false;
  EXPECT_NO_THROW(handled = ide.press_key(keybinding::kCtrl | 'Q'));
  EXPECT_TRUE(handled); // the key was the extension's

  THostAddinOptions options("Quillstone.Raising", [] { return std::make_unique<RaisingPage>(); });
  // The factory and the callbacks are called in the order a dialog would use, each raising in its
  // turn.
  auto frame = options.frame_factory()();
  EXPECT_NO_THROW(options.frame_created(frame.get()));
  bool valid = true;
  EXPECT_NO_THROW(valid = options.validate_contents());
  // A page that raises while validating counts as invalid, so its settings are not taken as
  // correct.
  EXPECT_FALSE(valid);
  // Calling this directly with true reaches SaveOptions despite the failed validation, which is
  // how the last message gets into the list.
  EXPECT_NO_THROW(options.dialog_closed(true));

  // The handler saw one entry per raising callback, in the order of the calls: the action, the
  // key, then load, validate and save.
  EXPECT_EQ(ide.exceptions,
            (std::vector<std::string>{"command failed", "Unknown exception", "cannot load",
                                      "cannot validate", "cannot save"}));
}

} // namespace
} // namespace fennick::extension
