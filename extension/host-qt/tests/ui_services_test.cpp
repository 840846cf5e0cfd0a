// The host's user-interface and platform services: the menu drawn from models, keys
// dispatched to bindings and actions, the options dialog hosting frames, the message
// view, About entries, timers, the shell and the IDE version.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

#include <fstream>

#include "host_fixture.h"
#include "host_qt/command_line.h"

namespace quillstone::host_qt::testing {
namespace {

namespace fs = std::filesystem;
namespace host = fennick::host;
using fennick::versions::TIdeVersion;

// A shortcut is one number, with the modifier bits above the key code. Ctrl+Shift+D is 0x4000 +
// 0x2000 + 0x44 = 0x6044.
constexpr host::ShortCut kShift = 0x2000, kCtrl = 0x4000;

// The name serves as the item's name and caption and as the action's caption. The callback is
// moved into the action, so whatever it captures by reference must outlive the last run.
std::shared_ptr<host::MenuItem> ActionItem(const std::string &name, host::ShortCut key,
                                           std::function<void()> run) {
  auto item = std::make_shared<host::MenuItem>(name, name);
  item->action = std::make_shared<host::Action>();
  item->action->caption = name;
  item->action->shortcut = key;
  item->action->on_execute = std::move(run);
  return item;
}

TEST(UiServicesTest, AMenuInsertedBeforeToolsIsDrawnThereAndItsActionsRun) {
  // The local variable has the same name as the namespace alias. That works because a name before
  // :: is looked up among namespaces and types, so host::MainMenu still finds the alias.
  auto host = MakeHost();
  host::MainMenu &menu = *host->main_menu();
  EXPECT_EQ(menu.item_names(),
            (std::vector<std::string>{"FileMenu", "ViewMenu", "ToolsMenu", "HelpMenu"}));
  auto product = std::make_shared<host::MenuItem>("ProductMenu", "&Product");
  int runs = 0;
  product->add(ActionItem("actRun", kCtrl | kShift | 'D', [&] { ++runs; }));
  // Index 2 is where ToolsMenu stands (FileMenu 0, ViewMenu 1), so the new menu takes its place
  // and Tools moves to 3.
  menu.insert(2, product);
  // The drawn captions come without the mnemonic mark: "&Product" reads "Product".
  EXPECT_EQ(host->menu().drawn_captions(),
            (std::vector<std::string>{"File", "View", "Product", "Tools", "Help"}));
  // The drawn item runs the model's action.
  auto *drawn = host->window()->menuBar()->findChild<QMenu *>("ProductMenu");
  // The search goes by Qt object name, so the drawn menu must carry the model item's name;
  // otherwise the result is null.
  ASSERT_NE(drawn, nullptr);
  ASSERT_EQ(drawn->actions().size(), 1);
  EXPECT_TRUE(drawn->actions()[0]->text().endsWith("Ctrl+Shift+D"));
  drawn->actions()[0]->trigger();
  EXPECT_EQ(runs, 1);
  // Its key runs it from anywhere in the window; a disabled action does not run.
  EXPECT_TRUE(host->dispatch_key(kCtrl | kShift | 'D', false));
  EXPECT_EQ(runs, 2);
  product->items[0]->action->enabled = false;
  // The return value tells whether something took the key. With the action disabled nobody does.
  EXPECT_FALSE(host->dispatch_key(kCtrl | kShift | 'D', false));
  // The lookup goes into submenus, since this item sits under ProductMenu and not on the bar.
  EXPECT_TRUE(menu.contains(product->items[0].get()));
  EXPECT_TRUE(menu.remove(product.get()));
  // Removing an item that is no longer there is harmless and returns false.
  EXPECT_FALSE(menu.remove(product.get()));
  EXPECT_FALSE(menu.contains(product->items[0].get()));
  EXPECT_EQ(host->menu().drawn_captions(),
            (std::vector<std::string>{"File", "View", "Tools", "Help"}));
}

// A binding that claims the given keys and records each press. Its callbacks capture this, so the
// object must live as long as the host may call them; the tests hold it in a shared pointer.
class Binding final : public host::KeyboardBinding {
public:
  explicit Binding(std::vector<host::ShortCut> keys) : keys_(std::move(keys)) {}
  Type binding_type() const override { return Type::Partial; }
  std::string name() const override { return "Test.Binding"; }
  std::string display_name() const override { return "Test binding"; }
  void bind_keyboard(host::KeyBindingServices &services) override {
    for (host::ShortCut key : keys_)
      services.add_key_binding(key, [this](host::ShortCut k) {
        // Recording the key and answering Handled ends its way: neither the menu action nor the
        // editor's text sees it.
        pressed.push_back(k);
        return host::KeyBindingResult::Handled;
      });
  }
  std::vector<host::ShortCut> pressed;

private:
  std::vector<host::ShortCut> keys_;
};

TEST(UiServicesTest, AKeyPressedInAnEditorRunsItsBindingBeforeAnyMenuAction) {
  auto host = MakeHost();
  // The same key goes to the binding here and to a menu action below, so the two counts show which
  // one won.
  auto binding = std::make_shared<Binding>(std::vector<host::ShortCut>{kCtrl | kShift | 'D'});
  int index = host->keyboard()->add_binding(binding);
  int menu_runs = 0;
  auto product = std::make_shared<host::MenuItem>("ProductMenu", "Product");
  product->add(ActionItem("actRun", kCtrl | kShift | 'D', [&] { ++menu_runs; }));
  host->main_menu()->insert(0, product);

  QtSourceEditor *editor =
      host->open_editor(WriteFile("Unit1.pas", "unit Unit1;\nend.\n").string());
  ASSERT_NE(editor, nullptr);
  host->window()->show();
  editor->view()->show();
  // Focus arrives through the event loop, so the test pumps events for up to 2000 ms. The key is
  // sent once the editor has focus.
  ASSERT_TRUE(ProcessUntil([&] { return editor->widget()->hasFocus(); }, 2000));
  QTest::keyClick(editor->widget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(binding->pressed, (std::vector<host::ShortCut>{kCtrl | kShift | 'D'}));
  EXPECT_EQ(menu_runs, 0);
  EXPECT_EQ(editor->text(), "unit Unit1;\nend.\n") << "the editor did not get the key";
  // Outside an editor the menu's action has the key.
  EXPECT_TRUE(host->dispatch_key(kCtrl | kShift | 'D', false));
  EXPECT_EQ(menu_runs, 1);
  // The index returned by add_binding is the handle for taking the binding out again.
  host->keyboard()->remove_binding(index);
  QTest::keyClick(editor->widget(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  // The second press did not reach the removed binding: it still has its one press, while the menu
  // action goes from 1 to 2.
  EXPECT_EQ(binding->pressed.size(), 1u);
  EXPECT_EQ(menu_runs, 2) << "without the binding the action runs";
}

TEST(UiServicesTest, AKeyTheIdeCannotBindIsRefused) {
  auto host = MakeHost();
  auto binding = std::make_shared<Binding>(std::vector<host::ShortCut>{kCtrl | 0xFF});
  // The refusal comes as an exception from add_binding, and the count of 0 below shows that no
  // half-registered binding stays behind.
  EXPECT_ANY_THROW(host->keyboard()->add_binding(binding));
  EXPECT_EQ(host->keys().binding_count(), 0u);
}

TEST(UiServicesTest, IdeInsightFindsTheOfferedActionsAndRunsTheChosenOne) {
  auto host = MakeHost();
  auto list = std::make_shared<host::ActionList>();
  std::vector<std::string> ran;
  for (const char *caption : {"&Check Current File", "Format Current File", "Hidden"}) {
    auto action = std::make_shared<host::Action>();
    action->caption = caption;
    // The caption is turned into a std::string first, because comparing two char pointers would
    // compare addresses, not text.
    action->visible = std::string(caption) != "Hidden";
    // The caption is captured by value because the loop variable changes. It points to a string
    // literal, which lives as long as the program.
    action->on_execute = [&ran, caption] { ran.push_back(caption); };
    list->actions.push_back(action);
  }
  int index = host->command_search()->add_action_list(list, "Product");
  // The search knows all three actions; the hidden one is left out later, when the dialog lists
  // them.
  EXPECT_EQ(host->search().actions().size(), 3u);
  // The dialog does not block: dispatch_key returns while it is open, which lets the test find it
  // as a child of the window and type into it.
  ASSERT_TRUE(host->dispatch_key(kCtrl | 0xBE, false));
  auto *dialog = host->window()->findChild<QDialog *>("IdeInsight");
  ASSERT_NE(dialog, nullptr);
  auto *items = dialog->findChild<QListWidget *>("IdeInsightList");
  ASSERT_EQ(items->count(), 2) << "a hidden action is not offered";
  // An entry is the list's name, a colon and the caption without its mnemonic mark.
  EXPECT_EQ(items->item(0)->text(), "Product: Check Current File");
  auto *filter = dialog->findChild<QLineEdit *>("IdeInsightFilter");
  // Matching ignores case: "format" keeps "Format Current File". Entries that do not match are
  // hidden, not deleted, so the rows keep their numbers.
  QTest::keyClicks(filter, "format");
  EXPECT_TRUE(items->item(0)->isHidden());
  // Return is pressed in the filter field, with no row clicked, and runs the entry that is still
  // visible.
  QTest::keyClick(filter, Qt::Key_Return);
  EXPECT_EQ(ran, (std::vector<std::string>{"Format Current File"}));
  host->command_search()->remove_action_list(index);
  EXPECT_TRUE(host->search().actions().empty());
}

TEST(UiServicesTest, KeyNamesAndShortcutTexts) {
  QtKeyboard keyboard;
  struct Case {
    uint8_t vk;
    // The last case has no name and must give an empty string, not a placeholder.
    const char *name;
  } cases[] = {{'A', "A"}, {'7', "7"}, {0xBD, "-"}, {0xBF, "/"}, {0x71, "F2"}, {0x07, ""}};
  for (const Case &c : cases)
    EXPECT_EQ(keyboard.key_name(c.vk), c.name) << int(c.vk);
  // The modifiers are written in the order Ctrl, Shift, key. A shortcut of 0, meaning none, gives
  // an empty text.
  EXPECT_EQ(KeySequenceText(kCtrl | kShift | 'D').toStdString(), "Ctrl+Shift+D");
  EXPECT_EQ(KeySequenceText(0).toStdString(), "");
}

/// A page whose frame is a widget with one check box.
class CheckFrame final : public QWidget, public host::OptionsFrame {
public:
  // The check box has the frame as its Qt parent, which deletes it, so the pointer needs no
  // cleanup.
  CheckFrame() { box = new QCheckBox("Check for updates automatically", this); }
  // With two base classes, the address of the QWidget part can differ from that of the
  // OptionsFrame part. The cast picks the QWidget part before the type is lost in void*, so that
  // casting back to QWidget* is valid.
  void *native_widget() override { return static_cast<QWidget *>(this); }
  QCheckBox *box;
};

// A page that records what the dialog does with it. The flag chooses between a frame with a real
// widget and a bare OptionsFrame; valid steers whether accepting succeeds, and closed collects one
// entry per dialog end.
class TestPage final : public host::AddInOptions {
public:
  TestPage(std::string caption, bool widget) : caption_(std::move(caption)), widget_(widget) {}
  std::string area() const override { return {}; }
  std::string caption() const override { return caption_; }
  host::OptionsFrameFactory frame_factory() const override {
    // The flag is copied into a local so that the factory does not capture this and can be called
    // without relying on the page.
    bool widget = widget_;
    return [widget]() -> std::unique_ptr<host::OptionsFrame> {
      if (widget)
        return std::make_unique<CheckFrame>();
      return std::make_unique<host::OptionsFrame>();
    };
  }
  bool include_in_ide_insight() const override { return true; }
  void frame_created(host::OptionsFrame *frame) override { this->frame = frame; }
  bool validate_contents() override { return valid; }
  void dialog_closed(bool accepted) override {
    closed.push_back(accepted);
    // The frame belongs to the dialog's lifetime, so the pointer is dropped at the end and a later
    // check sees null instead of a stale address.
    frame = nullptr;
  }
  int help_context() const override { return 0; }

  host::OptionsFrame *frame = nullptr;
  bool valid = true;
  std::vector<bool> closed;

private:
  std::string caption_;
  bool widget_;
};

TEST(UiServicesTest, TheOptionsDialogShowsTheFramesOfThePagesAndClosesThemOnce) {
  auto host = MakeHost();
  auto shortcuts = std::make_shared<TestPage>("Product.Shortcuts", true);
  auto update = std::make_shared<TestPage>("Product.Update", false);
  host->options_dialog()->register_addin_options(shortcuts);
  host->options_dialog()->register_addin_options(update);
  // open_at returns while the dialog is still open. Its page is current at once, so that page's
  // frame is already made.
  host->options_dialog()->open_at("Product.Update");
  ASSERT_NE(host->options().dialog(), nullptr);
  EXPECT_NE(update->frame, nullptr);
  EXPECT_EQ(shortcuts->frame, nullptr) << "made when first shown";
  // The bare OptionsFrame brings no widget, and the dialog shows a label in its place.
  EXPECT_NE(qobject_cast<QLabel *>(host->options().current_page()), nullptr);
  // Opening again starts a new dialog at the other page; the first one was cancelled.
  host->options_dialog()->open_at("Product.Shortcuts");
  ASSERT_NE(shortcuts->frame, nullptr);
  // The cast goes from the OptionsFrame base to the full class, and gives null if the factory made
  // the bare frame.
  auto *page = dynamic_cast<CheckFrame *>(shortcuts->frame);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(host->options().current_page(), page);
  EXPECT_TRUE(page->isVisibleTo(host->options().dialog()));
  EXPECT_TRUE(SaveScreenshot(host->options().dialog(), "options_dialog"));
  // Refused while a page does not validate; then the page hears the end once.
  shortcuts->valid = false;
  EXPECT_FALSE(host->options().accept());
  // A refused accept leaves the dialog open, so the user can correct the page.
  EXPECT_NE(host->options().dialog(), nullptr);
  shortcuts->valid = true;
  EXPECT_TRUE(host->options().accept());
  EXPECT_EQ(host->options().dialog(), nullptr);
  EXPECT_EQ(shortcuts->closed, (std::vector<bool>{true}));
  // The vector holds one false: cancelling the first dialog told the page. The second dialog never
  // made a frame for it, so accepting that one adds nothing.
  EXPECT_EQ(update->closed, (std::vector<bool>{false}))
      << "the dialog it was made in was cancelled";
  host->options_dialog()->unregister_addin_options(update.get());
  EXPECT_EQ(host->options().captions(), (std::vector<std::string>{"Product.Shortcuts"}));
}

TEST(UiServicesTest, TheMessageViewShowsGroupsTitlesInBoldAndOpensLocations) {
  auto host = MakeHost();
  fs::path unit = WriteFile("Unit1.pas", "unit Unit1;\n\ninterface\n\nend.\n");
  host::MessageView &view = *host->message_view();
  view.add_title("Checks", "Check");
  host::Message node{"Unit1.pas [1]", "", 0, 0, {}, true};
  node.children.push_back({"Unit1.pas(3): Something", unit.string(), 3, 2, {}, false});
  view.add_message("Checks", node);
  view.show_group("Checks");
  EXPECT_EQ(host->messages().groups(), (std::vector<std::string>{"Checks"}));
  // Lines are the tree written as text: asterisks around bold entries and two spaces of indent for
  // a child.
  EXPECT_EQ(
      host->messages().lines("Checks"),
      (std::vector<std::string>{"**Check**", "**Unit1.pas [1]**", "  Unit1.pas(3): Something"}));
  host->window()->show();
  EXPECT_TRUE(SaveScreenshot(host->message_dock(), "message_view"));
  // The entry is found by its own text, without the indent that lines() adds.
  ASSERT_TRUE(host->messages().activate("Checks", "Unit1.pas(3): Something"));
  ASSERT_NE(host->top_view(), nullptr);
  EXPECT_EQ(host->top_view()->source_editor()->file_name(), unit.string());
  EXPECT_EQ(host->top_view()->edit_control()->caret(), (host::CaretPosition{3, 2}));
  view.add_group("Checks");
  EXPECT_EQ(host->messages().groups().size(), 1u) << "found, not added again";
  view.clear_group("Checks");
  EXPECT_TRUE(host->messages().lines("Checks").empty());
}

TEST(UiServicesTest, AboutEntriesComeAndGoByIndex) {
  auto host = MakeHost();
  // The returned numbers are handles, not positions: after A is removed, B moves to place 0 in the
  // list, yet b still removes it.
  int a = host->about_box()->add_plugin_info("A", "first", {});
  int b = host->about_box()->add_plugin_info("B", "second", {});
  host->about_box()->remove_plugin_info(a);
  ASSERT_EQ(host->about().entries().size(), 1u);
  EXPECT_EQ(host->about().entries()[0].title, "B");
  host->about_box()->remove_plugin_info(b);
  EXPECT_TRUE(host->about().entries().empty());
}

TEST(UiServicesTest, ATickMayDisposeItsOwnTimer) {
  QtTimers timers;
  int ticks = 0;
  // The callback needs the timer's handle, which does not exist until start returns. A shared
  // holder is made first, captured by the callback and filled by the assignment.
  auto self = std::make_shared<host::DisposableRef>();
  *self = timers.start(1, true, [&ticks, self] {
    ++ticks;
    (*self)->Dispose();
  });
  // The condition is never true, so events run for the full 50 ms. A repeating 1 ms timer that
  // survived its Dispose would tick again in that time.
  ProcessUntil([] { return false; }, 50);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(timers.live(), 0u);
  // The callback holds the holder and the holder holds the handle; emptying it breaks any ring of
  // ownership between them.
  self->reset();
}

TEST(UiServicesTest, TimersTickUntilDisposed) {
  QtTimers timers;
  int once = 0, repeated = 0;
  auto a = timers.start(1, false, [&] { ++once; });
  auto b = timers.start(1, true, [&] { ++repeated; });
  ASSERT_TRUE(ProcessUntil([&] { return repeated >= 3; }, 5000));
  b->Dispose();
  // A second Dispose on the same handle must do nothing.
  b->Dispose();
  // The count is taken after the disposal, so any later tick would make the comparison below fail.
  int seen = repeated;
  ProcessUntil([] { return false; }, 50);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, seen);
  EXPECT_EQ(timers.live(), 1u) << "the one that ticked once is not disposed yet";
  a->Dispose();
  EXPECT_EQ(timers.live(), 0u);
  // A timer left running is stopped when the host stops them all.
  int left = 0;
  auto c = timers.start(1, true, [&] { ++left; });
  EXPECT_EQ(timers.live(), 1u);
  // The timers are stopped before events run again, so this one has had no chance to tick and left
  // stays 0.
  timers.stop_all();
  ProcessUntil([] { return false; }, 30);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(timers.live(), 0u);
  // A handle may still be disposed after stop_all has ended its timer.
  c->Dispose();
}

TEST(UiServicesTest, ADarkThemeHasADarkWindowColourAndIsTold) {
  QtTheming theming;
  int told = 0;
  auto listening = theming.on_theme_changed([&] { ++told; });
  // A weighted brightness from 0 to 8 * 255 = 2040, with 1024 near the middle. The dark colour
  // 0x2B (43) in each part gives 8 * 43 = 344, well below it.
  auto weight = [](host::Rgb c) { return 3 * c.red + 4 * c.green + c.blue; };
  theming.set_theme("Dark");
  EXPECT_EQ(theming.active_theme(), "Dark");
  EXPECT_LT(weight(theming.window_color()), 1024);
  QWidget form;
  theming.apply_theme(&form);
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(0x2B, 0x2B, 0x2B));
  theming.set_theme("Light");
  EXPECT_GE(weight(theming.window_color()), 1024);
  // Two switches, two calls. Once the listener is disposed, the next two switches leave the count
  // at 2.
  EXPECT_EQ(told, 2);
  listening->Dispose();
  theming.set_theme("Dark");
  theming.set_theme("Light");
  EXPECT_EQ(told, 2);
}

TEST(UiServicesTest, TheShellStartsProgramsWithAnArgumentVector) {
  QtShell shell;
  // A quote and an ampersand stay part of the one argument.
  fs::path dir = WriteFile("x", "").parent_path();
  std::string name = "a \"b\" & c.txt";
  ASSERT_TRUE(shell.spawn("/usr/bin/touch", {name}, dir.string()));
  // Spawn reports that the program started, not that it finished, so the file is awaited. The
  // relative name also shows that the program ran in the given folder.
  EXPECT_TRUE(ProcessUntil([&] { return fs::exists(dir / name); }, 5000));
  EXPECT_FALSE(fs::exists(dir / "c.txt"));
  // With its own environment: exactly the variables given.
  ASSERT_TRUE(shell.spawn_with_environment("/bin/sh", {"-c", "env > env.txt"}, dir.string(),
                                           {{"QS_ONLY", "a b"}}));
  // The shell creates env.txt empty before env writes to it, so waiting for the file to exist
  // would be too early; a line end shows there is output.
  ASSERT_TRUE(ProcessUntil(
      [&] { return ReadFile(dir / "env.txt").find('\n') != std::string::npos; }, 5000));
  std::string env = ReadFile(dir / "env.txt");
  EXPECT_NE(env.find("QS_ONLY=a b\n"), std::string::npos) << env;
  // HOME stands for the parent's environment, which must not be passed on.
  EXPECT_EQ(env.find("HOME="), std::string::npos) << env;
  // A program that cannot be started fails in the call itself, with its name in the error.
  auto missing = shell.spawn((dir / "no-such-program").string(), {}, dir.string());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().display().find("no-such-program"), std::string::npos);
}

TEST(UiServicesTest, TheIdeVersionComesFromItsIdentifierOrName) {
  struct Case {
    const char *text;
    // No value means that the text must be refused.
    std::optional<TIdeVersion> version;
  } cases[] = {{"Delphi12", TIdeVersion::Delphi12},
               {"Delphi 12", TIdeVersion::Delphi12},
               {"delphi xe7", TIdeVersion::DelphiXE7},
               {"Delphi 13", TIdeVersion::Delphi13},
               {"Delphi 10.4", TIdeVersion::Delphi104},
               {"Delphi 7", std::nullopt},
               {"", std::nullopt},
               {"Delphi 99", std::nullopt}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto version = ParseIdeVersion(c.text);
    // Both sides must agree on having a value before either is dereferenced. Spaces, letter case
    // and the dot of 10.4 make no difference to the match, while a number without a known version
    // is an error whose text mentions "Delphi 12".
    ASSERT_EQ(version.has_value(), c.version.has_value());
    if (c.version)
      EXPECT_EQ(*version, *c.version);
    else
      EXPECT_NE(version.error().display().find("Delphi 12"), std::string::npos);
  }
  QtProductInfo twelve(TIdeVersion::Delphi12, "/opt/q/bin", "/opt/q/bin/quillstone-host");
  EXPECT_EQ(twelve.base_key(), "Software\\Embarcadero\\BDS\\23.0");
  EXPECT_EQ(twelve.program_version(), "29.0.0.0");
  EXPECT_EQ(twelve.app(), "/opt/q/bin/quillstone-host");
  EXPECT_EQ(QtProductInfo(TIdeVersion::Delphi11, "", "").base_key(),
            "Software\\Embarcadero\\BDS\\22.0");
}

TEST(UiServicesTest, TheCommandLineTakesTheGroupAndTheVersion) {
  // The count passed below must match this array: five entries, as "Delphi 11" is one argument
  // despite its space.
  const char *full[] = {"quillstone-host", "--group", "a/b.groupproj", "--ide-version",
                        "Delphi 11"};
  auto line = ParseCommandLine(5, full);
  ASSERT_TRUE(line) << line.error().display();
  EXPECT_EQ(line->group, "a/b.groupproj");
  EXPECT_EQ(line->version, TIdeVersion::Delphi11);
  const char *bare[] = {"quillstone-host"};
  // Without options the line is valid and the version falls back to Delphi 12.
  EXPECT_EQ(ParseCommandLine(1, bare)->version, TIdeVersion::Delphi12);
  const char *bad[] = {"quillstone-host", "--group"};
  // The option stands last with no value after it, which is an error and not an empty group.
  EXPECT_FALSE(ParseCommandLine(2, bad));
  // The library is sought beside the program's folder, not inside it: the last part, bin, gives
  // way to ide.
  EXPECT_EQ(DefaultExtensionLibrary("/opt/q/bin"), "/opt/q/ide/libquillstone-ide.so");
}

} // namespace
} // namespace quillstone::host_qt::testing
