// The bootstrapper on the fake IDE against the real `quillstone server` beside the test
// program: its registrations and their undo, the server's command line with and without
// logging, restarts, and the commands that start programs or open pages.
#include "quillstone/bootstrap.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "corvane/threading/thread_registry.h"
#include "data_home.h"
#include "fennick/ide.h"
#include "fennick/testing/fake_ide.h"
#include "group_tables.h"
#include "quillstone/globals.h"
#include "quillstone/host_timer.h"
#include "quillstone/option_pages.h"
#include "quillstone/product_images.h"

namespace quillstone::bootstrap {
namespace {

using fennick::testing::FakeIde;
using globals::TLocations;
using quillstone::testing::DescribeGroup;
using quillstone::testing::GroupOf;
using quillstone::testing::ReadFile;
using quillstone::testing::WriteFile;

/// The argument vectors of this process's children that run a `quillstone` program.
std::vector<std::vector<std::string>> ServerChildren() {
  // Reads Linux's /proc, looking for processes whose parent is this test program. Zombies are left
  // out, because a server that has ended but isn't reaped yet no longer runs. Without /proc the
  // list is empty.
  std::vector<std::vector<std::string>> children;
  DIR *proc = ::opendir("/proc");
  if (!proc)
    return children;
  while (dirent *entry = ::readdir(proc)) {
    std::string pid = entry->d_name;
    // Only all-digit names are processes; /proc also holds entries such as "self" and "meminfo".
    if (pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::string stat = ReadFile("/proc/" + pid + "/stat");
    // The program name stands in parentheses and may itself contain spaces or ")", so parsing
    // starts at the last one. In "42 (a) b) S 7", skipping two characters from there leaves "S 7":
    // state S, parent 7.
    size_t close = stat.rfind(')');
    if (close == std::string::npos)
      continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    long parent = 0;
    fields >> state >> parent;
    if (parent != ::getpid() || state == 'Z')
      continue;
    std::string cmdline = ReadFile("/proc/" + pid + "/cmdline");
    std::vector<std::string> argv;
    // The arguments are separated by NUL bytes: "a\0b\0" gives "a" and "b". A last argument
    // without a NUL runs to the end of the text.
    for (size_t start = 0; start < cmdline.size();) {
      size_t end = cmdline.find('\0', start);
      argv.push_back(cmdline.substr(start, end - start));
      start = end == std::string::npos ? cmdline.size() : end + 1;
    }
    if (!argv.empty() && argv[0].ends_with("/bin/quillstone"))
      children.push_back(argv);
  }
  ::closedir(proc);
  return children;
}

/// The fake IDE's events with each registration index as "#".
std::vector<std::string> WithoutIndexes(const std::vector<std::string> &events) {
  // Replaces a last word made only of digits, so "about+ 3" becomes "about+ #". "timer+" has no
  // space and "@4" is not all digits, so events like these stay as they are.
  std::vector<std::string> plain;
  for (std::string event : events) {
    size_t space = event.rfind(' ');
    if (space != std::string::npos &&
        event.find_first_not_of("0123456789", space + 1) == std::string::npos)
      event = event.substr(0, space) + " #";
    plain.push_back(event);
  }
  return plain;
}

/// The installation root of the test program's bootstrapper: the build tree.
std::string Root() {
  // Goes two levels up from the module file: "/b/bin/x" gives "/b".
  return std::filesystem::path(ExtensionModuleFile()).parent_path().parent_path();
}

// Gives each test its own data folder, fake IDE and loader. The loader is declared last because
// whatever it loaded uses the other two and has to go before them.
class BootstrapTest : public ::testing::Test {
protected:
  // Unloads while ide and home still exist, then waits for the registered threads, with a limit of
  // five seconds, so that none of them goes on using what is about to be destroyed.
  ~BootstrapTest() override {
    loader.reset();
    corvane::threading::ThreadRegistry::Instance().JoinAll(std::chrono::seconds(5));
  }

  /// Constructs and activates the bootstrapper as the IDE's loader does.
  TBootstrapper &Load() {
    // The loader is stored before Execute() runs, so when activation throws, Unload() can still
    // undo what was registered up to then. The returned reference is good only until the loader is
    // reset.
    loader = fennick::extension::ExtensionClassOf<TBootstrapper>().CreateLoader();
    auto *typed = static_cast<fennick::extension::TExtensionLoader *>(loader.get());
    typed->Execute();
    return *static_cast<TBootstrapper *>(typed->Instance());
  }
  void Unload() { loader.reset(); }
  TBootstrapper &Booted() {
    auto *typed = static_cast<fennick::extension::TExtensionLoader *>(loader.get());
    return *static_cast<TBootstrapper *>(typed->Instance());
  }
  bool Execute(std::string_view action) { return Booted().Tools().Find(action)->execute(); }

  quillstone::testing::ScopedDataHome home;
  FakeIde ide;
  std::unique_ptr<fennick::host::Wizard> loader;
};

// Compares the complete event lists in order, so a registration added to the bootstrapper needs an
// entry at its place in both lists.
TEST_F(BootstrapTest, RegistersTheProductAndUndoesItInReverseAtUnload) {
  TBootstrapper &boot = Load();
  EXPECT_EQ(boot.InstallationRoot(), Root());
  EXPECT_EQ(boot.ConfigurationsFile(), Root() + "/Configurations.xml");
  EXPECT_TRUE(ide.exceptions.empty());
  const std::vector<std::string> registered = {
      "idenotifier+ #",
      "about+ #",
      "menu+ QuillstoneMenu_Tessaly @4",
      "dockable+ DocumentationView",
      "insight+ #",
      "options+ Quillstone - Tessaly.Shortcuts",
      "options+ Quillstone - Tessaly.Update",
      "keys+ Quillstone-Tessaly",
      "timer+", // the update manager's schedule
  };
  EXPECT_EQ(WithoutIndexes(ide.events), registered);
  // Keeps the events with their real indexes, which the comparison after the unload needs once
  // ide.events has been cleared.
  const std::vector<std::string> added = ide.events;
  EXPECT_EQ(ide.main_menu()->item_names(),
            (std::vector<std::string>{"FileMenu", "EditMenu", "ViewMenu", "ProjectMenu",
                                      "QuillstoneMenu_Tessaly", "ToolsMenu", "HelpMenu"}));
  // Position 4, counted from zero, is the place between ProjectMenu and ToolsMenu, the same number
  // as "@4" in the event above.
  EXPECT_EQ(ide.menu_items[4]->caption, "Quillstone");
  EXPECT_EQ(ide.splash_titles, (std::vector<std::string>{boot.Title()}));
  ASSERT_EQ(ide.about_entries.size(), 1u);
  EXPECT_EQ(ide.about_entries.begin()->second.title, boot.Title());
  EXPECT_EQ(boot.Title(), "Quillstone 2025 - Tessaly (Version " + boot.Version() + ")");
  EXPECT_EQ(boot.Tools().Find("actAbout")->caption, "About Quillstone - Tessaly");
  EXPECT_EQ(ServerChildren().size(), 1u);

  ide.events.clear();
  Unload();
  // The reverse of the registrations except for the timer, which starts last and also stops last.
  EXPECT_EQ(WithoutIndexes(ide.events),
            (std::vector<std::string>{"keys- #", "options- Quillstone - Tessaly.Update",
                                      "options- Quillstone - Tessaly.Shortcuts", "insight- #",
                                      "dockable- DocumentationView", "menu- QuillstoneMenu_Tessaly",
                                      "about- #", "idenotifier- #", "timer-"}));
  // Each undo removes what its registration added: the same index.
  for (const char *kind : {"about", "insight", "idenotifier"}) {
    // Gives what follows the prefix, or "none" without a match. Two missing events would compare
    // equal, but the full lists above already require each of them.
    auto index_of = [&](const std::vector<std::string> &events, const std::string &prefix) {
      for (const auto &event : events)
        if (event.rfind(prefix, 0) == 0)
          return event.substr(prefix.size());
      return std::string("none");
    };
    EXPECT_EQ(index_of(ide.events, std::string(kind) + "- "),
              index_of(added, std::string(kind) + "+ "))
        << kind;
  }
  EXPECT_TRUE(ide.about_entries.empty());
  // The seven names from before, less the product's own menu.
  EXPECT_EQ(ide.main_menu()->item_names().size(), 6u);
  EXPECT_TRUE(ServerChildren().empty());
  EXPECT_TRUE(ide.exceptions.empty());
}

// Activation fails once before and once after the server has started. In both cases the exception
// has to reach the caller, and the unload has to clear up whatever had been done.
TEST_F(BootstrapTest, AFailedActivationLeavesNothingRegisteredAndNoServer) {
  // Before the server: the log folder cannot be made. After it: the IDE has no main menu.
  for (bool after_server : {false, true}) {
    // Removes the settings and the blocking file of the round before, so that the second round
    // fails only for want of a main menu.
    std::filesystem::remove_all(TLocations::BaseDir());
    if (after_server) {
      ide.offers.main_menu = false;
    } else {
      WriteFile(TLocations::SettingsFile(), "[Log]\nLevel=Info\n");
      // The path is needed without its closing slash, because a plain file is put where the folder
      // should be, and that makes creating the folder fail.
      std::string logs = TLocations::LogsDir();
      while (logs.ends_with('/'))
        logs.pop_back();
      WriteFile(logs, "a file where the folder goes");
    }
    ide.events.clear();
    EXPECT_THROW(Load(), corvane::Exception) << after_server;
    // In the later failure the server is already running and survives the exception; only the
    // unload stops it.
    EXPECT_EQ(ServerChildren().size(), after_server ? 1u : 0u);
    Unload();
    EXPECT_TRUE(ServerChildren().empty()) << after_server;
    EXPECT_TRUE(ide.about_entries.empty());
    EXPECT_TRUE(ide.keyboard_bindings().empty());
    // Whatever was registered is undone.
    size_t added = 0, removed = 0;
    // An event containing "+ " counts as added, any other as removed. This works because the
    // failure comes before the update timer starts: "timer+" has no space behind the plus and
    // would land on the wrong side.
    for (const auto &event : ide.events)
      (event.find("+ ") != std::string::npos ? added : removed) += 1;
    EXPECT_EQ(added, removed) << after_server;
    // The early failure registers nothing. The later one must leave events, so the equal counts
    // above are not just 0 and 0 there.
    EXPECT_EQ(ide.events.empty(), !after_server);
  }
}

TEST_F(BootstrapTest, StartsTheServerWithTheLogOptionsOfTheSettings) {
  // The settings spell the level "Warn" while the command line gets "warn". With Off, neither log
  // option is passed and no client log is made.
  struct Case {
    const char *level;
    std::vector<std::string> log_args;
  } cases[] = {{"Off", {}},
               {"Warn", {"--log-file", TLocations::ServerLogFile(), "--log-level", "warn"}},
               {"Info", {"--log-file", TLocations::ServerLogFile(), "--log-level", "info"}}};
  for (const Case &c : cases) {
    WriteFile(TLocations::SettingsFile(), std::string("[Log]\nLevel=") + c.level + "\n");
    Load();
    auto children = ServerChildren();
    ASSERT_EQ(children.size(), 1u) << c.level;
    std::vector<std::string> expected = {Root() + "/bin/quillstone", "server", "-v"};
    expected.insert(expected.end(), c.log_args.begin(), c.log_args.end());
    EXPECT_EQ(children[0], expected);
    EXPECT_EQ(std::filesystem::exists(TLocations::ClientLogFile()), !c.log_args.empty()) << c.level;
    Unload();
    EXPECT_TRUE(ServerChildren().empty());
    // Otherwise the client log of the Warn round would already satisfy the check of the Info
    // round.
    std::filesystem::remove_all(TLocations::LogsDir());
  }
}

TEST_F(BootstrapTest, DebugLoggingSwitchesTheLevelAndRestartsTheServer) {
  TBootstrapper &boot = Load();
  fennick::host::Action *logging = boot.Tools().Find("actDebugLogging");
  EXPECT_FALSE(logging->checked);
  TQuillstoneClient *first = boot.Client();

  ASSERT_TRUE(Execute("actDebugLogging"));
  EXPECT_TRUE(ide.exceptions.empty()) << ide.exceptions[0];
  EXPECT_TRUE(logging->checked);
  EXPECT_EQ(boot.Options()->GetOptions().LogLevel, corvane::log::TLogLevel::Debug);
  EXPECT_NE(ReadFile(TLocations::SettingsFile()).find("Level=Debug"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(TLocations::ClientLogFile()));
  // A different client object shows that the command restarted the server and didn't merely change
  // a level.
  EXPECT_NE(boot.Client(), first);
  auto children = ServerChildren();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0],
            (std::vector<std::string>{Root() + "/bin/quillstone", "server", "-v", "--log-file",
                                      TLocations::ServerLogFile(), "--log-level", "debug"}));
  // The server opens its log when it starts.
  for (int i = 0; i < 100 && !std::filesystem::exists(TLocations::ServerLogFile()); ++i)
    ::usleep(20000);
  EXPECT_TRUE(std::filesystem::exists(TLocations::ServerLogFile()));

  // The same command switches back: the level returns to Off, and the new server is started
  // without log options.
  ASSERT_TRUE(Execute("actDebugLogging"));
  EXPECT_FALSE(logging->checked);
  EXPECT_EQ(boot.Options()->GetOptions().LogLevel, corvane::log::TLogLevel::Off);
  children = ServerChildren();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(children[0], (std::vector<std::string>{Root() + "/bin/quillstone", "server", "-v"}));
  EXPECT_EQ(corvane::log::GetLogLevel(), corvane::log::TLogLevel::Off);
  Unload();
  // The log level is shared by the whole process, so the unload moves it from the product's Off to
  // Info.
  EXPECT_EQ(corvane::log::GetLogLevel(), corvane::log::TLogLevel::Info);
}

TEST_F(BootstrapTest, RestartsKeepOneServerAndUnloadLeavesNone) {
  TBootstrapper &boot = Load();
  auto about_before = ide.about_entries;
  // The second round shows that a server which itself came from a restart can be restarted too.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Execute("actRestartQuillstoneServer"));
    EXPECT_TRUE(ide.exceptions.empty()) << ide.exceptions[0];
    EXPECT_NE(boot.Client(), nullptr);
    EXPECT_EQ(ServerChildren().size(), 1u) << "restart " << i;
    // One About entry: the old one goes when the new one comes.
    EXPECT_EQ(ide.about_entries.size(), 1u);
  }
  Unload();
  EXPECT_TRUE(ServerChildren().empty());
  EXPECT_TRUE(ide.about_entries.empty());
  EXPECT_TRUE(ide.exceptions.empty());
  EXPECT_EQ(ide.main_menu()->item_names().size(), 6u);
  EXPECT_TRUE(ide.keyboard_bindings().empty());
}

TEST_F(BootstrapTest, TheUpdateManagerFollowsTheOptionsAndEachServer) {
  WriteFile(TLocations::SettingsFile(), "[Update]\nAutoCheck=0\n");
  TBootstrapper &boot = Load();
  corvane::update::TUpdateManager *first = boot.UpdateManager();
  ASSERT_NE(first, nullptr);
  // The file sets only AutoCheck, which gives the first value, false; the second, true, is the
  // default.
  EXPECT_EQ(first->Options(), (corvane::update::TUpdateManagerOptions{false, true}));
  // The timer runs even with the automatic check switched off, starting with the delay of the
  // first check.
  EXPECT_TRUE(first->Timer().GetEnabled());
  EXPECT_EQ(first->Timer().GetInterval(), corvane::update::kFirstCheckDelayMs);
  EXPECT_TRUE(boot.Tools().Find("actCheckForUpdates")->on_execute);

  fennick::host::AddInOptions *page = ide.options_page("Quillstone - Tessaly.Update");
  ASSERT_NE(page, nullptr);
  // Plays the options dialog by hand in the order create, fill, edit, close with OK. The frame has
  // to live until dialog_closed(), which takes the edited values from it.
  auto frame = page->frame_factory()();
  page->frame_created(frame.get());
  dynamic_cast<options::TUpdateFrame &>(*frame).update = {true, false};
  page->dialog_closed(true);
  // The running manager takes the new options at once, without a restart.
  EXPECT_EQ(first->Options(), (corvane::update::TUpdateManagerOptions{true, false}));

  // A restart makes a manager for the new server that keeps the schedule and the options.
  ASSERT_TRUE(Execute("actRestartQuillstoneServer"));
  corvane::update::TUpdateManager *second = boot.UpdateManager();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->Timer().GetEnabled());
  EXPECT_EQ(second->Options(), (corvane::update::TUpdateManagerOptions{true, false}));
  // One more start than stops means that the old manager's timer was stopped and just one schedule
  // is running.
  EXPECT_EQ(std::count(ide.events.begin(), ide.events.end(), "timer+") -
                std::count(ide.events.begin(), ide.events.end(), "timer-"),
            1);
  EXPECT_TRUE(ide.exceptions.empty());
}

// Three runs cover the ways to choose the wizard's arguments: a group without a documentation
// project, a group that has one, and a group whose file doesn't exist on disk.
TEST_F(BootstrapTest, BuildDocumentationStartsTheWizardOnTheGroupOrItsProject) {
  const auto dir = home.root() / "proj";
  WriteFile(dir / "All.groupproj", "<Project/>");
  WriteFile(dir / "App.dproj", "<Project/>");
  const std::string group = (dir / "All.groupproj").string(), app = (dir / "App.dproj").string();
  Load();
  ASSERT_TRUE(Execute("actGenerateDoc")); // no project: nothing starts
  EXPECT_TRUE(ide.spawned.empty());

  ide.open_project_group(GroupOf(group, {app}));
  ASSERT_TRUE(Execute("actGenerateDoc"));
  // With a documentation project beside the group, the next run passes only that file and no
  // import or compiler option.
  WriteFile(dir / "All.qsproj", "<Project/>");
  ASSERT_TRUE(Execute("actGenerateDoc"));
  ide.close_project_group();
  // Implicit.groupproj is never written to disk, and the arguments are then expected to name its
  // project App instead of the group.
  ide.open_project_group(GroupOf((dir / "Implicit.groupproj").string(), {app}));
  ASSERT_TRUE(Execute("actGenerateDoc"));

  ASSERT_EQ(ide.spawned.size(), 3u);
  const std::string wizard = Root() + "/bin/QuillstoneWizard";
  for (const auto &spawned : ide.spawned) {
    EXPECT_EQ(spawned.program, wizard);
    // No environment is passed here, unlike the command prompt, which gets a changed PATH.
    EXPECT_EQ(spawned.environment, std::nullopt);
  }
  EXPECT_EQ(ide.spawned[0].args, (std::vector<std::string>{(dir / "All.qsproj").string(),
                                                           "-import:" + group, "-compiler:27"}));
  EXPECT_EQ(ide.spawned[1].args, (std::vector<std::string>{(dir / "All.qsproj").string()}));
  EXPECT_EQ(ide.spawned[2].args, (std::vector<std::string>{(dir / "App.qsproj").string(),
                                                           "-import:" + app, "-compiler:27"}));
  EXPECT_TRUE(ide.exceptions.empty());
}

TEST_F(BootstrapTest, BuildDocumentationOpensTheSamplesDocumentationProject) {
  const std::string sample = QS_SAMPLE_DIR;
  Load();
  ide.open_project_group(GroupOf(sample + "/Sample.groupproj", {sample + "/SampleApp.dproj"}));
  ASSERT_TRUE(Execute("actGenerateDoc"));
  ASSERT_EQ(ide.spawned.size(), 1u);
  // A single argument without -import is the case in which the documentation project already
  // stands beside the group.
  EXPECT_EQ(ide.spawned[0].args, (std::vector<std::string>{sample + "/Sample.qsproj"}));
}

// Runs the commands against the real server and the sample's sources, so edits to the sample can
// change the results expected here.
TEST_F(BootstrapTest, TheDocumentationCommandsWorkOnTheSampleThroughTheMenu) {
  const std::string sample = QS_SAMPLE_DIR;
  std::vector<std::string> problems;
  ide.open_project_group(DescribeGroup(sample + "/Sample.groupproj", problems));
  ASSERT_TRUE(problems.empty()) << problems[0];
  const std::string unit = sample + "/Source/Acme.Geometry.Shapes.pas";
  auto *buffer = ide.open_file(unit, ReadFile(unit));
  ide.set_top_view(&buffer->view());
  Load();

  // Check (the plain windows take the preselected scope: the current file).
  ASSERT_TRUE(Execute("actCheckDoc"));
  const auto &group = ide.message_groups["Quillstone - Tessaly"];
  ASSERT_EQ(group.messages.size(), 1u) << (ide.dialog_texts.empty() ? "" : ide.dialog_texts[0]);
  ASSERT_EQ(group.messages[0].children.size(), 1u);
  EXPECT_EQ(group.messages[0].children[0].text,
            "Acme.Geometry.Shapes.pas(148): Cref unresolved 'TShapeRenderer.Paint'");

  // Fold and unfold at the comments the server reports.
  auto &control = buffer->view().control();
  for (int line = 1; line <= 400; ++line)
    control.foldable[line] = line;
  ASSERT_TRUE(Execute("actFoldDoc"));
  EXPECT_FALSE(control.folded.empty());
  ASSERT_TRUE(Execute("actUnfoldDoc"));
  EXPECT_TRUE(control.folded.empty());

  // Format changes the unit in one undoable step; after a restart the commands use the
  // new server.
  ASSERT_TRUE(Execute("actRestartQuillstoneServer"));
  const std::string before = buffer->text();
  ASSERT_TRUE(Execute("actFormatDoc"));
  EXPECT_NE(buffer->text(), before);
  EXPECT_EQ(buffer->undo_count(), 1u);
  ASSERT_TRUE(buffer->undo());
  EXPECT_EQ(buffer->text(), before);
  EXPECT_TRUE(ide.exceptions.empty()) << ide.exceptions[0];
  EXPECT_TRUE(ide.dialog_texts.empty()) << ide.dialog_texts[0];
}

TEST_F(BootstrapTest, CommandPromptStartsTheTerminalInTheProjectFolder) {
  const auto tools = home.root() / "tools";
  // A small script with execute rights plays the terminal. The terminal is looked up through the
  // PATH of the IDE's environment block, not that of the test process.
  WriteFile(tools / "x-terminal-emulator", "#!/bin/sh\n");
  ::chmod((tools / "x-terminal-emulator").c_str(), 0755);
  // This PATH names the folder above the script, so the lookup fails: nothing is started and a
  // dialog names the missing program.
  ide.environment_block = {{"PATH", home.root().string()}, {"LANG", "C.UTF-8"}};
  Load();
  ASSERT_TRUE(Execute("actCommandLinePrompt"));
  EXPECT_TRUE(ide.spawned.empty());
  ASSERT_EQ(ide.dialog_texts.size(), 1u);
  EXPECT_NE(ide.dialog_texts[0].find("x-terminal-emulator"), std::string::npos);

  ide.environment_block = {{"PATH", tools.string()}, {"LANG", "C.UTF-8"}};
  ASSERT_TRUE(Execute("actCommandLinePrompt")); // no project: the installation root
  // Spaces, quotes and an ampersand would be altered by a shell command line; the working
  // directory has to arrive exactly as written here.
  const std::string project_dir = (home.root() / "a \"b\" & c").string();
  ide.open_project_group(GroupOf(project_dir + "/All.groupproj", {project_dir + "/App.dproj"}));
  ASSERT_TRUE(Execute("actCommandLinePrompt"));
  ASSERT_EQ(ide.spawned.size(), 2u);
  // The product's bin folder is put in front of the IDE's PATH, while LANG passes unchanged.
  const std::vector<corvane::utils::TEnvironmentPair> environment = {
      {"PATH", Root() + "/bin:" + tools.string()}, {"LANG", "C.UTF-8"}};
  EXPECT_EQ(ide.spawned[0].program, (tools / "x-terminal-emulator").string());
  EXPECT_TRUE(ide.spawned[0].args.empty());
  EXPECT_EQ(ide.spawned[0].cwd, Root());
  EXPECT_EQ(ide.spawned[0].environment, environment);
  EXPECT_EQ(ide.spawned[1].cwd, project_dir);
  EXPECT_EQ(ide.spawned[1].environment, environment);
  EXPECT_TRUE(ide.exceptions.empty());
}

TEST_F(BootstrapTest, HelpCommandsOpenTheirPagesAndTheBugReport) {
  Load();
  for (const char *action :
       {"actDocumentation", "actReleaseNotes", "actVisitWebsite", "actCommunity", "actEmailSupport",
        "actSearchFeatureRequests", "actShowLogs", "actReportIssue"})
    ASSERT_TRUE(Execute(action)) << action;
  // The positions used below follow the order of the list above: 4 is actEmailSupport, 5
  // actSearchFeatureRequests, 6 actShowLogs and 7 actReportIssue.
  ASSERT_EQ(ide.opened.size(), 8u);
  EXPECT_EQ(ide.opened[4].rfind("mailto:", 0), 0u);
  EXPECT_NE(ide.opened[5].find("C-enhancement"), std::string::npos);
  EXPECT_NE(ide.opened[5].find("C-feature-request"), std::string::npos);
  EXPECT_EQ(ide.opened[6], TLocations::LogsDir());
  EXPECT_TRUE(std::filesystem::is_directory(TLocations::LogsDir())); // made to be opened
  const std::string &report = ide.opened[7];
  EXPECT_TRUE(report.ends_with("&labels=C-bug")) << report;
  // The report's text is part of an address, so each space appears as %20, while hyphens, dots and
  // parentheses stay as they are.
  EXPECT_NE(report.find("Quillstone%202025%20-%20Tessaly"), std::string::npos) << report;
  EXPECT_NE(report.find("Delphi%2012%20EN%20(Version%2029.0.53571.9782)"), std::string::npos)
      << report;
  EXPECT_TRUE(ide.exceptions.empty());
}

// Records the calls that the tests examine and passes the frames, dialogs and progress on to the
// plain UI, so that those commands still get usable answers.
class RecordingUi final : public IProductUi {
public:
  void ShowAbout(const TAboutContent &content) override { shown.push_back(content); }
  std::unique_ptr<fennick::host::OptionsFrame>
  CreateShortcutsFrame(std::shared_ptr<options::IOptionsProvider> options) override {
    return plain.CreateShortcutsFrame(std::move(options));
  }
  std::unique_ptr<fennick::host::OptionsFrame>
  CreateUpdateFrame(std::shared_ptr<options::IOptionsProvider> options) override {
    return plain.CreateUpdateFrame(std::move(options));
  }
  corvane::feedback::TSystemFacts SystemFacts() override { return {}; }
  corvane::update::IUpdateUi &UpdateUi() override { return plain.UpdateUi(); }
  std::optional<int> ShowScopeDialog(const commands::TScopeDialogModel &model) override {
    return plain.ShowScopeDialog(model);
  }
  void ShowTaskProgress(const commands::ITaskRef &task,
                        const std::shared_ptr<commands::ICancellationTokenSource> &source,
                        const std::string &caption) override {
    plain.ShowTaskProgress(task, source, caption);
  }
  void SetDocProvider(std::shared_ptr<IDocProvider> provider) override {
    // Null providers are recorded too, because the restart tests check that one arrives between
    // the old and the new provider.
    providers.push_back(std::move(provider));
  }
  void ShowDocExplorer(const std::string &configurations_file,
                       fennick::theming::IThemingService *theming) override {
    explorers.push_back(configurations_file);
    explorer_theming.push_back(theming);
  }
  void ShowDocInspector(const TInspectorSetup &setup, bool show) override {
    inspectors.push_back({setup, show});
  }
  void SetInspectorShortcut(fennick::host::ShortCut shortcut) override {
    inspector_keys.push_back(shortcut);
  }
  void FreeDocInspector() override { ++freed; }
  std::vector<fennick::host::ShortCut> inspector_keys;
  std::vector<std::pair<TInspectorSetup, bool>> inspectors;
  int freed = 0;
  std::vector<TAboutContent> shown;
  std::vector<std::shared_ptr<IDocProvider>> providers;
  std::vector<std::string> explorers;
  std::vector<fennick::theming::IThemingService *> explorer_theming;
  TPlainProductUi plain;
};

TEST_F(BootstrapTest, AboutShowsTheTitleAndOptionsOpensTheShortcutsPage) {
  auto ui = std::make_shared<RecordingUi>();
  // The bootstrapper takes up the product UI during Load(), so it is installed just before and
  // withdrawn right after. The loaded bootstrapper goes on using ui, and later tests don't inherit
  // it.
  SetProductUi(ui);
  TBootstrapper &boot = Load();
  SetProductUi(nullptr);
  ASSERT_TRUE(Execute("actAbout"));
  ASSERT_EQ(ui->shown.size(), 1u);
  EXPECT_EQ(ui->shown[0].Title, boot.Title());
  EXPECT_EQ(ui->shown[0].Credits, ReadFile(boot.ResolvePath("Credits.md")));

  ASSERT_TRUE(Execute("actOptions"));
  EXPECT_EQ(ide.opened_options_page(), "Quillstone - Tessaly.Shortcuts");
  EXPECT_TRUE(ide.exceptions.empty());
}

TEST_F(BootstrapTest, TheExplorerCommandOpensTheExplorerAndARestartHandsItTheNewProvider) {
  auto ui = std::make_shared<RecordingUi>();
  SetProductUi(ui);
  TBootstrapper &boot = Load();
  SetProductUi(nullptr);
  ASSERT_EQ(ui->providers.size(), 1u);
  ASSERT_NE(ui->providers[0], nullptr);
  ASSERT_TRUE(Execute("actDocumentationExplorer"));
  EXPECT_EQ(ui->explorers, (std::vector<std::string>{boot.ConfigurationsFile()}));
  ASSERT_EQ(ui->explorer_theming.size(), 1u);
  EXPECT_NE(ui->explorer_theming[0], nullptr); // the window is themed as the IDE is

  // The stopped server's provider is taken away before the new one comes.
  ASSERT_TRUE(Execute("actRestartQuillstoneServer"));
  // One provider from the load, a null when the server stops and one from the new server make
  // three.
  ASSERT_EQ(ui->providers.size(), 3u);
  EXPECT_EQ(ui->providers[1], nullptr);
  ASSERT_NE(ui->providers[2], nullptr);
  // The recorder still holds the first provider, so its address can't have been reused, and a
  // different pointer proves a different object.
  EXPECT_NE(ui->providers[2], ui->providers[0]);
  EXPECT_TRUE(ide.exceptions.empty());
}

// The inspector's window is the toolkit's; the bootstrapper gives it what it reads, the
// command's key and the theming, moves it to a restarted server and frees it at unload.
TEST_F(BootstrapTest, TheInspectorCommandShowsTheWindowWithTheRunningServersProvider) {
  auto ui = std::make_shared<RecordingUi>();
  SetProductUi(ui);
  TBootstrapper &boot = Load();
  SetProductUi(nullptr);
  ASSERT_EQ(ui->providers.size(), 1u);
  EXPECT_EQ(ui->providers[0], boot.DocProvider());
  ASSERT_NE(boot.DocProvider(), nullptr);

  // The key is set straight on the action and not through the options, so the check of
  // setup.Shortcut shows that the window gets the action's current key.
  boot.Tools().Find("actDocumentationInspector")->shortcut =
      fennick::keybinding::kCtrl | fennick::keybinding::kShift | 'D';
  ASSERT_TRUE(Execute("actDocumentationInspector"));
  ASSERT_EQ(ui->inspectors.size(), 1u);
  // These names refer into ui->inspectors, so they are good only until another call adds to that
  // vector.
  const auto &[setup, show] = ui->inspectors[0];
  EXPECT_TRUE(show);
  EXPECT_EQ(setup.ConfigurationsFile, boot.ConfigurationsFile());
  EXPECT_EQ(setup.PageFile, TLocations::StartPage());
  EXPECT_EQ(setup.DocProvider, boot.DocProvider());
  EXPECT_EQ(setup.Shortcut, fennick::keybinding::kCtrl | fennick::keybinding::kShift | 'D');
  EXPECT_EQ(setup.Theming, &boot.ThemingService());

  // A new key for the command is the window's key back to the code too.
  const fennick::host::ShortCut chosen =
      fennick::keybinding::kCtrl | fennick::keybinding::kAlt | 'I';
  // Only DocInspector is given, and the other shortcuts take their defaults. The new key has to
  // reach both the window and the action.
  boot.Options()->SetShortcuts({.DocInspector = chosen});
  EXPECT_EQ(ui->inspector_keys, (std::vector<fennick::host::ShortCut>{chosen}));
  EXPECT_EQ(boot.Tools().Find("actDocumentationInspector")->shortcut, chosen);

  // Held as a shared pointer across the restart, so that the new provider can't get the same
  // address.
  std::shared_ptr<IDocProvider> first = boot.DocProvider();
  ASSERT_TRUE(Execute("actRestartQuillstoneServer"));
  ASSERT_EQ(ui->providers.size(), 3u);
  EXPECT_EQ(ui->providers[1], nullptr); // nothing asks the stopped server
  EXPECT_EQ(ui->providers[2], boot.DocProvider());
  EXPECT_NE(ui->providers[2], first);

  // The restart has not freed the window; only the unload does, and just once.
  EXPECT_EQ(ui->freed, 0);
  ide.events.clear();
  Unload();
  EXPECT_EQ(ui->freed, 1);
  EXPECT_EQ(std::count(ide.events.begin(), ide.events.end(), "dockable- DocumentationView"), 1);
  EXPECT_TRUE(ide.exceptions.empty());
}

TEST(AboutContent, IsTheCreditsFileOrNothing) {
  quillstone::testing::ScopedDataHome home;
  WriteFile(home.root() / "Credits.md", "# Credits\n\n- fmt\n");
  EXPECT_EQ(LoadAboutContent("T", (home.root() / "Credits.md").string()).Credits,
            "# Credits\n\n- fmt\n");
  // A missing file and a folder in the place of a file both give empty credits instead of an
  // exception.
  for (auto missing : {home.root() / "None.md", home.root()})
    EXPECT_EQ(LoadAboutContent("T", missing.string()).Credits, "");
}

// Follows one key all the way: from the page's frame into the settings file, onto the action and
// into the key binding that starts the wizard.
TEST_F(BootstrapTest, ShortcutsPageKeysRunTheirCommands) {
  const auto dir = home.root() / "proj";
  WriteFile(dir / "All.groupproj", "<Project/>");
  Load();
  ide.open_project_group(GroupOf((dir / "All.groupproj").string(), {}));
  fennick::host::AddInOptions *page = ide.options_page("Quillstone - Tessaly.Shortcuts");
  ASSERT_NE(page, nullptr);
  auto frame = page->frame_factory()();
  auto *shortcuts = dynamic_cast<options::TShortcutsFrame *>(frame.get());
  ASSERT_NE(shortcuts, nullptr);
  page->frame_created(frame.get());
  shortcuts->shortcuts.BuildDoc = fennick::keybinding::kCtrl | fennick::keybinding::kShift | 'D';
  ASSERT_TRUE(page->validate_contents());
  page->dialog_closed(true);
  // The modifiers are bits of one number, so the order in which they were combined is lost; the
  // text form puts Shift before Ctrl.
  EXPECT_NE(ReadFile(TLocations::SettingsFile()).find("BuildDoc=Shift+Ctrl+D"), std::string::npos);
  EXPECT_EQ(Booted().Tools().Find("actGenerateDoc")->shortcut, shortcuts->shortcuts.BuildDoc);
  EXPECT_TRUE(ide.press_key(shortcuts->shortcuts.BuildDoc));
  ASSERT_EQ(ide.spawned.size(), 1u);
  EXPECT_TRUE(ide.spawned[0].program.ends_with("/bin/QuillstoneWizard"));
}

} // namespace
} // namespace quillstone::bootstrap

namespace quillstone::bootstrap {
namespace {

// Only constructs the bootstrapper and never activates it, so images, theme and icons have to be
// ready after the constructor alone.
TEST(BootstrapConstruction, FillsTheImagesWithTheSetOfTheIdesTheme) {
  for (bool light : {true, false}) {
    fennick::testing::FakeIde ide;
    // The theme follows from the window's colour: white counts as light, the near-black 45, 45, 48
    // as dark.
    ide.window = light ? fennick::host::Rgb{255, 255, 255} : fennick::host::Rgb{45, 45, 48};
    ide.ide_images["ProjectManagerTree\\Folder"] = {1, 1, {7}};
    TBootstrapper boot;
    auto sets = images::ProductImageSets();
    auto &images = boot.ImageService();
    const auto &symbols = light ? sets.SymbolIconsLight : sets.SymbolIconsDark;
    EXPECT_EQ(images.Icon(images.GetImageIndex("symbol-class"))->data, symbols[2].data) << light;
    // Guards the comparison above, which would hold for either theme if both sets had the same
    // picture here.
    EXPECT_NE(sets.SymbolIconsLight[2].data, sets.SymbolIconsDark[2].data);
    EXPECT_TRUE(images.ContainsIcon("Folder"));
    EXPECT_TRUE(images.ContainsIcon("Expanded"));
    EXPECT_EQ(boot.ThemingService().IsLightTheme(), light);
    ASSERT_EQ(boot.Icons().size(), 2u);
    EXPECT_EQ(boot.Icons()[0].width, 24);
    EXPECT_EQ(boot.Icons()[1].height, 48);
  }
}

TEST(ProductImages, AreWholeBitmapsOfTheirSize) {
  for (int size : {16, 24, 48}) {
    fennick::host::Graphic bmp = images::SquareBitmap(size, {1, 2, 3}, {4, 5, 6});
    // A 14-byte file header and a 40-byte info header are followed by four bytes for each pixel:
    // size 16 gives 54 + 1024 = 1078.
    ASSERT_EQ(bmp.data.size(), 54u + size * size * 4u);
    EXPECT_EQ(bmp.data[0], 'B');
    EXPECT_EQ(bmp.data[1], 'M');
    // The size is stored with its lowest byte first: for 48 pixels the total is 9270, or 0x2436,
    // stored as 0x36, 0x24, 0, 0.
    uint32_t file_size = bmp.data[2] | bmp.data[3] << 8 | bmp.data[4] << 16 | bmp.data[5] << 24;
    EXPECT_EQ(file_size, bmp.data.size());
    // Width and height are four-byte fields; comparing the lowest byte is enough for sizes below
    // 256.
    EXPECT_EQ(bmp.data[18], size); // width
    EXPECT_EQ(bmp.data[22], size); // height
    EXPECT_EQ(bmp.data[28], 32);   // bits per pixel
    // A corner pixel is transparent, the middle one the fill (stored blue, green, red).
    EXPECT_EQ(bmp.data[54 + 3], 0);
    // Goes half the rows down and half a row across: for size 16 that is pixel 8 * 16 + 8 = 136,
    // at byte 54 + 544 = 598.
    size_t middle = 54 + (size / 2 * size + size / 2) * 4;
    EXPECT_EQ(std::vector<uint8_t>(bmp.data.begin() + middle, bmp.data.begin() + middle + 4),
              (std::vector<uint8_t>{3, 2, 1, 255}));
  }
}

} // namespace
} // namespace quillstone::bootstrap

namespace quillstone::bootstrap {
namespace {

TEST(HostTimer, TicksOnTheIdesTimersWhileEnabled) {
  fennick::testing::FakeIde ide;
  int ticks = 0;
  {
    THostTimer timer;
    timer.SetOnTimer([&] { ++ticks; });
    timer.SetInterval(100);
    ide.advance(500);
    EXPECT_EQ(ticks, 0); // off until enabled
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.GetEnabled());
    ide.advance(250);
    // In 250 ms the ticks fall at 100 and 200, which leaves 50 ms of the next interval already
    // spent.
    EXPECT_EQ(ticks, 2);
    timer.SetInterval(1000); // starts a new interval of the new length
    ide.advance(950);
    // Had those 50 ms carried over, 50 + 950 would have made up the 1000 and ticked here; the tick
    // comes only after 50 ms more.
    EXPECT_EQ(ticks, 2);
    ide.advance(50);
    EXPECT_EQ(ticks, 3);
    timer.SetEnabled(false);
    ide.advance(5000);
    EXPECT_EQ(ticks, 3);
    // Leaves the timer running, so that the destructor has something to stop at the end of the
    // block.
    timer.SetEnabled(true);
  }
  ide.advance(5000); // destroyed: stopped
  EXPECT_EQ(ticks, 3);
  // Equal counts show that each start on the IDE's timers was matched by a stop, including those
  // caused by the change of interval and the destructor.
  EXPECT_EQ(std::count(ide.events.begin(), ide.events.end(), "timer+"),
            std::count(ide.events.begin(), ide.events.end(), "timer-"));
}

} // namespace
} // namespace quillstone::bootstrap
