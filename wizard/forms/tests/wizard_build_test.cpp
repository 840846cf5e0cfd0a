// Build and Build (dry-run): the terminal's argument vector, folder and search path as a
// fake `x-terminal-emulator` records them, the recorded command run with the real `hold`
// and `quillstone` (and a fake `xdg-open`) writing the site, `hold` itself, and a missing
// terminal named in the error.
#include "docgen/forms/build_launcher.h"

#include <QAction>
#include <QCheckBox>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include "docgen/forms/doc_project_wizard.h"
#include "docgen/forms/wizard_startup.h"
#include "wizard_test_support.h"

namespace docgen::forms {
namespace {

using testing::ReadAll;
using testing::ReadNulSeparated;
using testing::ScopedEnv;
using testing::TempDir;

// The programs of the build tree, given to the forms below so that the tests do not depend on
// where a wizard is installed.
const TBuildPrograms kBuildTree{.WizardFolder = QS_BIN_DIR, .HoldProgram = QS_HOLD_PROGRAM};

// Paths with spaces, quotes and ampersands must each arrive as one unquoted element, since the
// command is an argument vector and not a shell line. The working folder is the project path
// without its last part. A build that is not a dry run ends with "--open", with no further flag
// after it.
TEST(BuildCommand, IsAnArgumentVectorInTheProjectFolder) {
  TBuildCommand command =
      MakeBuildCommand({.WizardFolder = "/opt/q b/bin", .HoldProgram = "/opt/q b/libexec/hold"},
                       "/p \"&x/Doc&1.qsproj", true);
  EXPECT_EQ(command.Program, "x-terminal-emulator");
  EXPECT_EQ(command.Args, (std::vector<std::string>{
                              "-e", "/opt/q b/libexec/hold", "/opt/q b/bin/quillstone", "build",
                              "--manifest-path", "/p \"&x/Doc&1.qsproj", "--open", "--dry-run"}));
  EXPECT_EQ(command.WorkingFolder, "/p \"&x");
  EXPECT_EQ(command.PathFirst, "/opt/q b/bin");
  EXPECT_EQ(MakeBuildCommand(kBuildTree, "/p/D.qsproj", false).Args.back(), "--open");
}

TEST(BuildCommand, FindsItsProgramsBesideTheRunningProgram) {
  // This test program lies in build/bin, beside QuillstoneWizard.
  TBuildPrograms found = InstalledBuildPrograms();
  EXPECT_EQ(found.WizardFolder, QS_BIN_DIR);
  EXPECT_EQ(found.HoldProgram, QS_HOLD_PROGRAM);
}

// A folder with fake `x-terminal-emulator` and `xdg-open` scripts, first on PATH.
struct FakeDesktop {
  // Member order matters: the log paths are built from dir, and the environment variables from the
  // log paths, so each must be declared after what it reads.
  TempDir &dir;
  std::string terminal_log = dir / "terminal.args";
  std::string open_log = dir / "open.log";
  ScopedEnv path_env;
  ScopedEnv terminal_env{"QS_FAKE_TERMINAL_LOG", terminal_log};
  ScopedEnv open_env{"QS_FAKE_OPEN_LOG", open_log};

  // The fake folder goes in front of the existing PATH, so the fakes are found before real
  // programs of the same name while the shell tools stay reachable.
  explicit FakeDesktop(TempDir &folder, bool with_terminal = true)
      : dir(folder), path_env("PATH", folder / "fakebin" + ":" + ::getenv("PATH")) {
    std::filesystem::create_directories(dir.path / "fakebin");
    // The script writes its folder and PATH to side files, empties the log, then appends each
    // argument followed by a NUL. An argument cannot contain a NUL, so spaces, quotes and newlines
    // in it survive the round trip.
    if (with_terminal)
      dir.Script("fakebin/x-terminal-emulator",
                 "#!/bin/sh\n"
                 "pwd > \"$QS_FAKE_TERMINAL_LOG.cwd\"\n"
                 "printf '%s\\n' \"$PATH\" > \"$QS_FAKE_TERMINAL_LOG.path\"\n"
                 ": > \"$QS_FAKE_TERMINAL_LOG\"\n"
                 "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$QS_FAKE_TERMINAL_LOG\"; done\n");
    dir.Script("fakebin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$QS_FAKE_OPEN_LOG\"\n");
  }
};

// A new project made from a copy of the sample, as the extension's import makes it,
// with the folder's name holding characters a shell would read.
std::unique_ptr<TfrmDocProjectWizard> NewProjectForm(TempDir &dir, std::string &project) {
  // The folder name has a quote, an ampersand, a semicolon and a dollar sign, so a launch that
  // passed the path through a shell unquoted would break these tests.
  std::string sample = dir.Copy(QS_SAMPLE_DIR, "it's \"&;$x");
  project = sample + "/New.qsproj";
  std::vector<std::string> args = {project, "-import:" + sample + "/Sample.groupproj"};
  TWizardStartup started = StartWizard(args, {});
  // ASSERT_TRUE needs a function returning void, so a failure is only recorded here; callers must
  // assert the returned pointer before using it.
  EXPECT_TRUE(started.Form);
  if (started.Form)
    started.Form->SetBuildPrograms(kBuildTree);
  // A member of a local is not moved implicitly on return, and a unique_ptr cannot be copied, so
  // the move has to be written out.
  return std::move(started.Form);
}

TEST(WizardBuild, DryRunStartsTheTerminalInTheProjectFolder) {
  TempDir dir;
  FakeDesktop desktop(dir);
  std::string project;
  auto form = NewProjectForm(dir, project);
  ASSERT_TRUE(form);
  std::vector<QString> errors;
  form->ShowError = [&](const QString &e) { errors.push_back(e); };
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Taken before the launch, to show at the end that the new folder and PATH reached the terminal
  // without changing this process.
  std::string path_before = ::getenv("PATH");
  std::filesystem::path folder_before = std::filesystem::current_path();
  form->actBuildDryRun()->trigger();
  // The streamed text is evaluated only when the expectation fails, so errors[0] is not touched
  // while the vector is empty.
  EXPECT_TRUE(errors.empty()) << errors[0].toStdString();
  EXPECT_FALSE(form->isVisible());
  // The log is read straight after trigger() with no wait, so the launch must have let the fake
  // terminal finish writing by then.
  std::vector<std::string> args = ReadNulSeparated(desktop.terminal_log);
  EXPECT_EQ(args,
            (std::vector<std::string>{"-e", QS_HOLD_PROGRAM, QS_BIN_DIR "/quillstone", "build",
                                      "--manifest-path", project, "--open", "--dry-run"}));
  EXPECT_EQ(ReadAll(desktop.terminal_log + ".cwd"),
            std::filesystem::path(project).parent_path().string() + "\n");
  EXPECT_TRUE(ReadAll(desktop.terminal_log + ".path").starts_with(QS_BIN_DIR ":"));
  // The wizard's own folder and search path are as they were.
  EXPECT_EQ(std::string(::getenv("PATH")), path_before);
  EXPECT_EQ(std::filesystem::current_path(), folder_before);
}

// Goes one step past the launch: the fake terminal only records its command, and the test then
// runs that command itself to see that it produces a site.
TEST(WizardBuild, TheRecordedBuildWritesTheSiteOfTheNewProject) {
  TempDir dir;
  FakeDesktop desktop(dir);
  std::string project;
  auto form = NewProjectForm(dir, project);
  ASSERT_TRUE(form);
  std::vector<QString> errors;
  form->ShowError = [&](const QString &e) { errors.push_back(e); };
  form->chkOutput(models::TOutputType::otCHM)->setChecked(false);
  form->btnBuild()->click();
  // Stops here on an error, because without a launch there is no log to read.
  ASSERT_TRUE(errors.empty()) << errors[0].toStdString();
  std::vector<std::string> args = ReadNulSeparated(desktop.terminal_log);
  ASSERT_GE(args.size(), 3u);
  EXPECT_EQ(args.back(), "--open");
  // What the terminal would run: `hold` and its arguments, Enter pressed at the end.
  std::vector<std::string> held(args.begin() + 1, args.end());
  // The first recorded argument is the terminal's own "-e", so the command starts at the second.
  // The newline on standard input answers the prompt that would otherwise keep `hold` waiting.
  testing::Run run = testing::RunProgram(held, "\n", dir / "hold");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  std::filesystem::path site = std::filesystem::path(project).parent_path() / "build/docs/html";
  EXPECT_TRUE(std::filesystem::exists(site / "index.html")) << run.output;
  // The fake opener logs what it was asked to open; the site folder has to appear somewhere in it,
  // so the check leaves open which page was named.
  EXPECT_NE(ReadAll(desktop.open_log).find(site.string()), std::string::npos)
      << ReadAll(desktop.open_log);
  EXPECT_NE(run.output.find("Press Enter to close this window."), std::string::npos);
}

TEST(WizardBuild, WithoutATerminalTheErrorNamesItAndTheWindowStays) {
  TempDir dir;
  std::string project;
  auto form = NewProjectForm(dir, project);
  ASSERT_TRUE(form);
  std::filesystem::create_directories(dir.path / "empty");
  // PATH is replaced only after the project has been made and names a single empty folder, so no
  // real terminal on the machine can be found.
  ScopedEnv path("PATH", dir / "empty");
  std::vector<QString> errors;
  form->ShowError = [&](const QString &e) { errors.push_back(e); };
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->actBuild()->trigger();
  // Asserted rather than expected, since the next check reads errors[0].
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains("x-terminal-emulator")) << errors[0].toStdString();
  EXPECT_TRUE(form->isVisible());
  // The project was saved before the terminal was asked for.
  EXPECT_TRUE(std::filesystem::exists(project));
  form->close();
}

// Starting the process is not enough to count as success: a terminal that exits at once with code
// 3 must be reported with its name and that code.
TEST(WizardBuild, ATerminalThatFailsAtOnceIsAnError) {
  TempDir dir;
  std::string project;
  auto form = NewProjectForm(dir, project);
  ASSERT_TRUE(form);
  dir.Script("fakebin/x-terminal-emulator", "#!/bin/sh\necho 'cannot open display' >&2\nexit 3\n");
  // The failing script's folder comes first, so it is chosen over a real terminal in the system
  // folders.
  ScopedEnv path("PATH", dir / "fakebin" + ":/usr/bin:/bin");
  std::vector<QString> errors;
  form->ShowError = [&](const QString &e) { errors.push_back(e); };
  form->actBuild()->trigger();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains("x-terminal-emulator")) << errors[0].toStdString();
  EXPECT_TRUE(errors[0].contains("exit code 3")) << errors[0].toStdString();
}

// One run of `hold`: input is its whole standard input, and output_has is a piece of text that
// must occur somewhere in the captured output.
struct HoldCase {
  const char *name;
  std::vector<std::string> args; // after hold
  std::string input;
  int exit_code;
  std::string output_has;
};

class HoldTest : public ::testing::TestWithParam<HoldCase> {};

// The program under test is put in front of the case's arguments, so a case with no arguments runs
// `hold` alone.
TEST_P(HoldTest, RunsItsArgumentsAndWaitsForEnter) {
  TempDir dir;
  std::vector<std::string> args = {QS_HOLD_PROGRAM};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  testing::Run run = testing::RunProgram(args, GetParam().input, dir / "run");
  EXPECT_EQ(run.exit_code, GetParam().exit_code) << run.output;
  EXPECT_NE(run.output.find(GetParam().output_has), std::string::npos) << run.output;
}

// In the first case the second "sh" becomes $0 of the inner shell and the odd text $1, so the
// brackets show it arrived unsplit and unexpanded. The other cases fix the exit codes: the child's
// own is passed on (4), 127 for a program that cannot be started, 2 for no arguments. An empty
// input checks that end of file ends the wait as Enter does.
INSTANTIATE_TEST_SUITE_P(
    Runs, HoldTest,
    ::testing::Values(HoldCase{"ArgumentsPassedAsTheyAre",
                               {"/bin/sh", "-c", "printf '[%s]' \"$1\"", "sh", "a \"b\" & c; $(x)"},
                               "\n",
                               0,
                               "[a \"b\" & c; $(x)]"},
                      HoldCase{"ExitCodeKept", {"/bin/sh", "-c", "exit 4"}, "\n", 4, "exit code 4"},
                      HoldCase{"EndOfInputEndsTheWait", {"/bin/true"}, "", 0, "Press Enter"},
                      HoldCase{
                          "MissingProgram", {"/no/such/program"}, "\n", 127, "/no/such/program"},
                      HoldCase{"NoArguments", {}, "", 2, "Usage: hold"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace docgen::forms
