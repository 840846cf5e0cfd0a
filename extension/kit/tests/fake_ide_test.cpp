// The fake IDE itself: the tables it builds projects from, buffers and their undo, the
// notifications and timers that later tests lean on, and the main-thread check.
#include <gtest/gtest.h>

#include <thread>

#include "corvane/exceptions.h"
#include "fennick/testing/fake_ide.h"

namespace fennick::testing {
namespace {

// Debug overrides DCC_Define but leaves DCC_UnitSearchPath to Base, which gives the tests one
// overridden and one inherited property. The package has no main source, so the case of a project
// without a source editor is covered too.
ProjectGroupSpec SampleGroup() {
  ProjectSpec app;
  app.file_name = "/p/App.dproj";
  app.guid = "{6D1B2C3A-0000-4000-8000-000000000001}";
  app.main_source = "/p/App.dpr";
  app.main_source_text = "program App;";
  ConfigurationSpec base;
  base.name = "Base";
  base.properties = {{"DCC_Define", "BASE"}, {"DCC_UnitSearchPath", "lib"}};
  ConfigurationSpec debug;
  debug.name = "Debug";
  debug.parent = "Base";
  debug.properties = {{"DCC_Define", "DEBUG"}};
  // A platform value replaces the configuration's own value as a whole: DCC_Define reads DEBUG on
  // Debug and DEBUG;WIN64 on its Win64 view, so the spec has to repeat DEBUG.
  debug.platform_properties = {{"Win64", {{"DCC_Define", "DEBUG;WIN64"}}}};
  app.configurations = {base, debug};
  app.active_configuration = "Debug";
  app.modules = {"/p/App.dpr", "/p/Unit1.pas"};
  ProjectSpec pkg;
  pkg.file_name = "/p/Pkg.dproj";
  pkg.project_type = "Package";
  pkg.options = {{"RuntimeOnly", "true"}};
  ProjectGroupSpec group;
  group.file_name = "/p/All.groupproj";
  group.projects = {app, pkg};
  return group;
}

struct FileLog : host::IdeNotifier {
  std::vector<std::string> seen;
  void file_notification(host::FileNotification code, const std::string &file) override {
    // The code is kept as its number in front of the file name, so that one comparison of string
    // lists checks kind, file and order together.
    seen.push_back(std::to_string(static_cast<int>(code)) + " " + file);
  }
};

TEST(FakeIde, BuildsTheProjectGroupFromATable) {
  FakeIde ide;
  auto log = std::make_shared<FileLog>();
  // The notifier is added before the group opens; otherwise the first notifications would be
  // missed and the list below would not match.
  ide.ide_notifiers()->add_notifier(log);
  ide.open_project_group(SampleGroup());
  host::ProjectGroup *group = ide.module_services()->project_group();
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->projects().size(), 2u);
  host::Project *app = group->active_project();
  EXPECT_EQ(app->file_name(), "/p/App.dproj");
  ASSERT_NE(app->main_source_editor(), nullptr);
  EXPECT_EQ(app->main_source_editor()->text(), "program App;");
  host::BuildConfiguration *debug = app->configurations()->active();
  EXPECT_EQ(debug->name(), "Debug");
  EXPECT_EQ(debug->parent()->name(), "Base");
  EXPECT_EQ(debug->property("DCC_Define"), "DEBUG");
  EXPECT_EQ(debug->property("DCC_UnitSearchPath"), "lib"); // inherited
  EXPECT_EQ(debug->property("Missing"), std::nullopt);
  EXPECT_EQ(debug->for_platform("Win64")->property("DCC_Define"), "DEBUG;WIN64");
  // The parent of the Win64 view reports Win64 as well, although the sample gives Base no
  // properties for that platform. A platform that Debug does not list, such as Linux64, has no
  // view and yields null.
  EXPECT_EQ(debug->for_platform("Win64")->parent()->platform(), "Win64");
  EXPECT_EQ(debug->for_platform("Linux64"), nullptr);
  EXPECT_EQ(group->projects()[1]->option("RuntimeOnly"), "true");
  EXPECT_EQ(group->projects()[1]->main_source_editor(), nullptr);
  // The group file and the main source each report 0 and then 1, and the project file follows with
  // a 9. The package adds nothing to the list. Closing later reports 2 for the group before 2 for
  // the source.
  EXPECT_EQ(log->seen,
            (std::vector<std::string>{"0 /p/All.groupproj", "1 /p/All.groupproj", "0 /p/App.dpr",
                                      "1 /p/App.dpr", "9 /p/App.dproj"}));
  // Cleared so that the next comparison sees only what closing reports.
  log->seen.clear();
  ide.close_project_group();
  EXPECT_EQ(log->seen, (std::vector<std::string>{"2 /p/All.groupproj", "2 /p/App.dpr"}));
  EXPECT_EQ(ide.module_services()->project_group(), nullptr);
}

TEST(FakeIde, ACommitIsOneChangeAndOneUndoStep) {
  FakeIde ide;
  auto *buffer = ide.open_file("/p/Unit1.pas", "unit Unit1; var x: Integer;");
  EXPECT_EQ(buffer->change_count(), 0u);
  // Moves the fake clock on by 1500 ms before the edit. The modification time counts in days, so
  // the commit is stamped 1.5 / 86400 after the start time.
  ide.advance(1500);
  auto writer = buffer->create_undoable_writer();
  writer->copy_to(5);
  writer->delete_to(10);
  writer->insert("Second");
  writer->copy_to(19);
  writer->insert("/*x*/");
  writer->commit();
  EXPECT_EQ(buffer->text(), "unit Second; var x: /*x*/Integer;");
  EXPECT_EQ(buffer->change_count(), 1u);
  EXPECT_EQ(buffer->undo_count(), 1u);
  EXPECT_DOUBLE_EQ(buffer->modified_time(), FakeIde::StartTime() + 1.5 / 86400);
  // One undo takes back the replaced name and the inserted comment together, since the commit made
  // a single step.
  EXPECT_TRUE(buffer->undo());
  EXPECT_EQ(buffer->text(), "unit Unit1; var x: Integer;");
  auto dropped = buffer->create_undoable_writer();
  dropped->insert("lost");
  // Releasing a writer without commit discards what was inserted, so the buffer keeps its text.
  dropped.reset();
  EXPECT_EQ(buffer->text(), "unit Unit1; var x: Integer;");
}

// The repeating timer is due at 1000, 2000 and 3000 ms, the single one at 1500. Advancing by 999
// runs only the posted call. Advancing by 2001 more reaches 3000 and fires every, once, every,
// every: one advance visits each due time in turn instead of firing a repeating timer once.
TEST(FakeIde, TimersFireOnTheFakeClockInTimeOrder) {
  FakeIde ide;
  std::vector<std::string> fired;
  auto every = ide.timers()->start(1000, true, [&] { fired.push_back("every"); });
  auto once = ide.timers()->start(1500, false, [&] { fired.push_back("once"); });
  corvane::threading::MainThread().post([&] { fired.push_back("posted"); });
  ide.advance(999);
  EXPECT_EQ(fired, std::vector<std::string>{"posted"});
  ide.advance(2001);
  EXPECT_EQ(fired, (std::vector<std::string>{"posted", "every", "once", "every", "every"}));
  every->Dispose();
  // Five more periods pass after the dispose, and the count of five entries does not grow.
  ide.advance(5000);
  EXPECT_EQ(fired.size(), 5u);
}

TEST(FakeIde, CaretMovesReachTheListeners) {
  FakeIde ide;
  auto *buffer = ide.open_file("/p/Unit1.pas", "unit Unit1;");
  host::EditView *view = ide.editor_services()->top_view();
  ASSERT_EQ(view, &buffer->view());
  std::vector<host::CaretPosition> seen;
  auto listening =
      view->edit_control()->on_caret_changed([&](host::CaretPosition p) { seen.push_back(p); });
  view->set_caret({3, 7});
  // Disposing ends the listening but not the movement: the second position is missing from the
  // list, yet the control reports it as its caret.
  listening->Dispose();
  view->set_caret({4, 1});
  EXPECT_EQ(seen, (std::vector<host::CaretPosition>{{3, 7}}));
  EXPECT_EQ(view->edit_control()->caret(), (host::CaretPosition{4, 1}));
}

TEST(FakeIde, CallsOffTheMainThreadAreAnAssertion) {
  FakeIde ide;
  auto *buffer = ide.open_file("/p/Unit1.pas", "unit Unit1;");
  // The IDE and the buffer are made on the main thread, so an assertion in the loop can only come
  // from the call itself. The calls reach both services and a buffer.
  std::vector<std::function<void()>> calls = {
      [&] { ide.main_menu()->item_names(); },
      [&] { ide.about_box()->add_plugin_info("x", "", {}); },
      [&] { ide.message_view()->add_message("Quillstone", {}); },
      [&] { ide.dialogs()->confirm("Restart?"); },
      [&] { ide.timers()->start(10, false, [] {}); },
      [&] { ide.editor_services()->top_view(); },
      [&] { buffer->create_undoable_writer(); },
      [&] { buffer->text(); },
      [&] { ide.module_services()->project_group(); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    bool asserted = false;
    // Each call gets a thread of its own and the exception is caught inside it, because one that
    // leaves a thread's function ends the process. The flag is read only after the join, so the
    // two threads never touch it at the same time.
    std::thread other([&] {
      try {
        calls[i]();
      } catch (const corvane::EAssertionFailed &) {
        asserted = true;
      }
    });
    other.join();
    EXPECT_TRUE(asserted) << "call " << i;
  }
  // The refused add_plugin_info must not have stored its entry, so the check has to come before
  // the change.
  EXPECT_TRUE(ide.about_entries.empty());
}

TEST(FakePageHost, EvalAnswersOnTheMainThreadAndFiltersSeeInputFirst) {
  FakeIde ide;
  FakePageHost page;
  // Stands in for the page's script engine: one fixed script fails, and every other one is
  // answered with its own text in quotes.
  page.evaluator = [](const std::string &js) -> kestrine::Result<std::string> {
    if (js == "bad()")
      return std::unexpected(kestrine::Error("ReferenceError: bad is not defined"));
    return "\"" + js + "\"";
  };
  std::vector<std::string> answers;
  page.eval("getDoc()", [&](kestrine::Result<std::string> r) {
    answers.push_back(r ? *r : r.error().display());
  });
  page.eval("bad()", [&](kestrine::Result<std::string> r) {
    answers.push_back(r ? *r : r.error().display());
  });
  EXPECT_TRUE(answers.empty());
  // The answers wait in the main thread's queue until it is run, then arrive in the order of the
  // eval calls. Code that expects an answer before eval returns would find none.
  ide.run_pending();
  EXPECT_EQ(answers,
            (std::vector<std::string>{"\"getDoc()\"", "ReferenceError: bad is not defined"}));
  // A filter that returns true takes the key, and input reports that as true. Once the filter is
  // disposed the same key comes back false.
  auto filter = page.add_input_filter([](const host::PageInput &in) { return in.key == "Ctrl+V"; });
  EXPECT_TRUE(page.input({"Ctrl+V"}));
  EXPECT_FALSE(page.input({"Enter"}));
  filter->Dispose();
  EXPECT_FALSE(page.input({"Ctrl+V"}));
}

} // namespace
} // namespace fennick::testing
