// What the commands start: the server's argument vector per log level, the wizard's
// parameters, the compiler numbers, the terminal of the command prompt and the IDE line
// of an issue report.
#include "quillstone/command_lines.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "data_home.h"
#include "fennick/testing/fake_ide.h"

namespace quillstone::bootstrap {
namespace {

using fennick::versions::TIdeVersion;
using quillstone::testing::GroupOf;

// At Off the vector ends after "-v"; at the other levels the log file and the level's lower-case
// name follow as separate arguments. The space in the server path checks that a path stays one
// element without quoting.
TEST(ServerCommandLine, CarriesTheLogOptionsUnlessLoggingIsOff) {
  const std::string server = "/opt/q dir/bin/quillstone", log = "/u/Logs/quillstone-server.log";
  struct Case {
    TLogLevel level;
    const char *name;
  } cases[] = {{TLogLevel::Error, "error"},
               {TLogLevel::Warn, "warn"},
               {TLogLevel::Info, "info"},
               {TLogLevel::Debug, "debug"},
               {TLogLevel::Trace, "trace"}};
  EXPECT_EQ(BuildServerCommandLine(server, TLogLevel::Off, log),
            (TCommandLine{server, "server", "-v"}));
  for (const Case &c : cases)
    EXPECT_EQ(BuildServerCommandLine(server, c.level, log),
              (TCommandLine{server, "server", "-v", "--log-file", log, "--log-level", c.name}))
        << c.name;
}

// Numbers rise by one per release from 19 for DelphiXE7 to 28 for Delphi13. Versions before that
// range, here DelphiXE6 and Delphi7, give nullopt instead of a number.
TEST(CompilerNumbers, RunFromXe7ToDelphi13) {
  struct Case {
    TIdeVersion version;
    std::optional<int> number;
  } cases[] = {{TIdeVersion::DelphiXE6, std::nullopt},
               {TIdeVersion::DelphiXE7, 19},
               {TIdeVersion::DelphiXE8, 20},
               {TIdeVersion::Delphi10, 21},
               {TIdeVersion::Delphi101, 22},
               {TIdeVersion::Delphi102, 23},
               {TIdeVersion::Delphi103, 24},
               {TIdeVersion::Delphi104, 25},
               {TIdeVersion::Delphi11, 26},
               {TIdeVersion::Delphi12, 27},
               {TIdeVersion::Delphi13, 28},
               {TIdeVersion::Delphi7, std::nullopt}};
  for (const Case &c : cases)
    EXPECT_EQ(CompilerNumber(c.version), c.number) << fennick::versions::IdeVersionName(c.version);
  // Without an argument the number comes out as 27, the same as for Delphi12 in the table.
  EXPECT_EQ(GetCompilerNumber(), 27);
}

// The project's extension is replaced by .qsproj, and that path is the first argument. If the file
// exists, it is the sole argument and the compiler number goes unused; otherwise -import names the
// original project and -compiler the number. So /p/All.groupproj with 27 gives /p/All.qsproj,
// -import:/p/All.groupproj and -compiler:27.
TEST(WizardParameters, OpenAnExistingProjectOrImportTheProject) {
  struct Case {
    const char *project;
    // Passed in as a plain flag, so the cases need no files on disk.
    bool exists;
    int compiler;
    std::vector<std::string> args;
  } cases[] = {
      {"/p/All.groupproj", true, 27, {"/p/All.qsproj"}},
      {"/p/All.groupproj",
       false,
       27,
       {"/p/All.qsproj", "-import:/p/All.groupproj", "-compiler:27"}},
      {"/p/a b/App.dproj",
       false,
       19,
       {"/p/a b/App.qsproj", "-import:/p/a b/App.dproj", "-compiler:19"}},
      // A dot in a folder is no extension; "&" and quotes stay one argument.
      {"/p/v1.2/Group",
       false,
       28,
       {"/p/v1.2/Group.qsproj", "-import:/p/v1.2/Group", "-compiler:28"}},
      {"/p/\"x\"&y.dproj", true, 27, {"/p/\"x\"&y.qsproj"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(WizardParameters(c.project, c.exists, c.compiler), c.args) << c.project;
}

// Falls back step by step: the group's file if it is on disk, else the active project if that is
// on disk, else nullopt. The cases below take away one source at a time.
TEST(DocumentationSource, IsTheGroupFileElseTheSavedActiveProject) {
  quillstone::testing::ScopedDataHome home;
  const auto dir = home.root();
  quillstone::testing::WriteFile(dir / "All.groupproj", "<Project/>");
  quillstone::testing::WriteFile(dir / "App.dproj", "<Project/>");
  const std::string group = (dir / "All.groupproj").string(), app = (dir / "App.dproj").string();
  // Never written to disk, so it stands for a group that is open in the IDE but has no saved file.
  const std::string missing_group = (dir / "Implicit.groupproj").string();
  fennick::testing::FakeIde ide;
  fennick::host::ModuleServices *modules = ide.module_services();
  // With no group open there is no source.
  EXPECT_EQ(DocumentationSourceFile(modules->project_group()), std::nullopt);

  ide.open_project_group(GroupOf(group, {app}));
  EXPECT_EQ(DocumentationSourceFile(modules->project_group()), group);
  // Each group is closed before the next one is opened, so a case sees just its own projects.
  ide.close_project_group();

  ide.open_project_group(GroupOf(missing_group, {app}));
  EXPECT_EQ(DocumentationSourceFile(modules->project_group()), app);
  ide.close_project_group();

  // New.dproj was not written either, so an unsaved project is no source.
  ide.open_project_group(GroupOf(missing_group, {(dir / "New.dproj").string()}));
  EXPECT_EQ(DocumentationSourceFile(modules->project_group()), std::nullopt);
  ide.close_project_group();

  // A group without projects has no active one to fall back on.
  ide.open_project_group(GroupOf(missing_group, {}));
  EXPECT_EQ(DocumentationSourceFile(modules->project_group()), std::nullopt);
}

// Builds search folders below a scoped root. Executable() adds the mode bits, so a file made with
// WriteFile alone can serve as the counterexample that must be skipped.
class PromptTest : public ::testing::Test {
protected:
  void Executable(const std::filesystem::path &file) {
    quillstone::testing::WriteFile(file, "#!/bin/sh\n");
    ::chmod(file.c_str(), 0755);
  }
  quillstone::testing::ScopedDataHome home;
};

TEST_F(PromptTest, StartsTheFirstTerminalOfThePathWithTheBinFolderInFront) {
  const auto first = home.root() / "first", second = home.root() / "second";
  std::filesystem::create_directories(first);
  // Has the right name and comes earlier in the path, but lacks the execute bit; the search must
  // go on to the second folder.
  quillstone::testing::WriteFile(first / "x-terminal-emulator", "not executable");
  Executable(second / "x-terminal-emulator");
  // The leading and the doubled colon make empty entries. The search has to get past them, and
  // they must survive unchanged in the environment passed on.
  const std::string path = ":" + first.string() + "::" + second.string();
  // PATH appears twice on purpose: the first entry is the one searched and extended, the second is
  // handed through as it is.
  auto launch = PromptLaunch("/opt/q \"&\"/bin", "/p/a&b",
                             {{"HOME", "/home/u"}, {"PATH", path}, {"PATH", "/ignored"}});
  ASSERT_TRUE(launch.has_value()) << launch.error().display();
  EXPECT_EQ(launch->program, (second / "x-terminal-emulator").string());
  // The folder travels as cwd and not as an argument, so "&" and quotes need no escaping.
  EXPECT_TRUE(launch->args.empty());
  EXPECT_EQ(launch->cwd, "/p/a&b");
  // The bin folder and a colon go in front of the old value, and the order of the pairs is kept.
  EXPECT_EQ(launch->environment,
            (std::vector<TEnvironmentPair>{
                {"HOME", "/home/u"}, {"PATH", "/opt/q \"&\"/bin:" + path}, {"PATH", "/ignored"}}));
}

TEST_F(PromptTest, NamesTheTerminalWhenThePathHasNone) {
  // Two ways to find nothing: a PATH whose folder holds no terminal, and an environment with no
  // PATH at all. Both must end in an error that names the program looked for.
  for (std::vector<TEnvironmentPair> environment :
       {std::vector<TEnvironmentPair>{{"PATH", home.root().string()}},
        std::vector<TEnvironmentPair>{{"HOME", "/home/u"}}}) {
    auto launch = PromptLaunch("/opt/q/bin", "/p", environment);
    ASSERT_FALSE(launch.has_value());
    EXPECT_NE(launch.error().display().find("x-terminal-emulator"), std::string::npos)
        << launch.error().display();
  }
}

// The second argument is added after a space when present. The third decides whether the version
// is shown: without it the text stops at "Delphi 12 DE", although a version was passed.
TEST(IssueReport, DescribesTheIdeWithWhatItsKeyHolds) {
  EXPECT_EQ(IdeDescription("Delphi 12", "EN", "Delphi", "29.0.1.2"),
            "Delphi 12 EN (Version 29.0.1.2)");
  EXPECT_EQ(IdeDescription("Delphi 12", std::nullopt, "Delphi", "29.0.1.2"),
            "Delphi 12 (Version 29.0.1.2)");
  EXPECT_EQ(IdeDescription("Delphi 12", "DE", std::nullopt, "29.0.1.2"), "Delphi 12 DE");
  // The title gets its version in the same bracketed form.
  EXPECT_EQ(ProductTitle("Quillstone 2025 - Tessaly", "6.2.0.1"),
            "Quillstone 2025 - Tessaly (Version 6.2.0.1)");
}

} // namespace
} // namespace quillstone::bootstrap
