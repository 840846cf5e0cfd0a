// The start-up in process: a project made from an import before the window shows, the
// compiler switch, an existing file opened and never overwritten, the usage box, and
// errors; and the real program writing its imported project before its window shows.
#include "docgen/forms/wizard_startup.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "wizard_test_support.h"

namespace docgen::forms {
namespace {

using testing::ReadAll;
using testing::TempDir;

// One call of the ShowMessage hook, kept so that a test can check what the user would have been
// told.
struct Message {
  QString title, text;
  bool error = false;
};

// What a start gave back, together with the messages shown on the way, in the order they came.
struct Started {
  TWizardStartup startup;
  std::vector<Message> messages;
};

// Runs StartWizard in this process with a hook that records messages instead of opening boxes, so
// an error case does not wait for a click. The hook refers to the local result, so what it
// collects are the messages shown during the StartWizard call.
Started Start(std::vector<std::string> args) {
  Started s;
  TWizardStartupHooks hooks;
  hooks.ShowMessage = [&](const QString &title, const QString &text, bool error) {
    s.messages.push_back({title, text, error});
  };
  s.startup = StartWizard(args, hooks);
  return s;
}

struct ImportCase {
  // Becomes the last part of the test's name, where googletest takes only letters, digits and
  // underscores.
  const char *name;
  std::string project;  // relative to the test folder
  std::string compiler; // the -compiler switch, or ""
  std::string title, compiler_shown, caption;
  std::string written;       // the file written, relative to the test folder
  std::string source_folder; // the sample's folder as the sources name it
};

class WizardImportTest : public ::testing::TestWithParam<ImportCase> {};

// Checks each import twice: in the project file read back from disk, and in the widgets of the
// form. The form must still be hidden at that point, which shows that the file was written without
// waiting for the window.
TEST_P(WizardImportTest, WritesTheNewProjectBeforeTheWindowShows) {
  const ImportCase &c = GetParam();
  TempDir dir;
  std::string sample = dir.Copy(QS_SAMPLE_DIR, "sample");
  std::vector<std::string> args = {dir / c.project, "-import:" + sample + "/Sample.groupproj"};
  // An empty switch is left out altogether, so that row covers the compiler chosen by default.
  if (!c.compiler.empty())
    args.push_back(c.compiler);
  Started s = Start(args);
  // On failure this prints the first recorded message; the empty check keeps messages[0] from
  // being read when there is none.
  ASSERT_TRUE(s.startup.Form) << (s.messages.empty() ? "" : s.messages[0].text.toStdString());
  TfrmDocProjectWizard &form = *s.startup.Form;
  EXPECT_FALSE(form.isVisible());
  models::TDocumentationProject written;
  written.LoadFromFile(dir / c.written);
  EXPECT_EQ(written.Title, c.title);
  // The order counts as well as the names. The paths are relative to the written project's folder,
  // with backslashes: New.qsproj beside the sample gives .\sample, while docs/Api.qsproj gives
  // ..\sample.
  EXPECT_EQ(written.Sources, (std::vector<std::string>{c.source_folder + "\\AcmeCore.dpk",
                                                       c.source_folder + "\\SampleApp.dpr"}));
  EXPECT_EQ(form.edTitle()->text().toStdString(), c.title);
  EXPECT_EQ(form.lbSources()->count(), 2);
  EXPECT_EQ(form.cbCompilerVersion()->currentText().toStdString(), c.compiler_shown);
  EXPECT_EQ(form.windowTitle().toStdString(), c.caption);
}

// A switch that is not a number shows the same compiler as no switch. For docs/Api.txt the
// extension is replaced, giving docs/Api.qsproj with the title Api, and the test does not create
// the docs folder itself. The name with %d and %s must come through unchanged, which it would not
// if it were used as a format string.
INSTANTIATE_TEST_SUITE_P(
    Imports, WizardImportTest,
    ::testing::Values(
        ImportCase{"Compiler27", "New.qsproj", "-compiler:27", "New", "Delphi 12 Athens",
                   "Quillstone - Tessaly Wizard - New.qsproj", "New.qsproj", ".\\sample"},
        ImportCase{"CompilerNotANumber", "New.qsproj", "-compiler:abc", "New", "Delphi 13 Florence",
                   "Quillstone - Tessaly Wizard - New.qsproj", "New.qsproj", ".\\sample"},
        ImportCase{"OtherExtensionAndFolder", "docs/Api.txt", "", "Api", "Delphi 13 Florence",
                   "Quillstone - Tessaly Wizard - Api.qsproj", "docs/Api.qsproj", "..\\sample"},
        ImportCase{"PercentInTheName", "100%d %s.qsproj", "-compiler:8", "100%d %s", "Delphi 2005",
                   "Quillstone - Tessaly Wizard - 100%d %s.qsproj", "100%d %s.qsproj",
                   ".\\sample"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WizardStartup, AnImportOnAnExistingFileOpensItAndNeverOverwritesIt) {
  TempDir dir;
  std::string sample = dir.Copy(QS_SAMPLE_DIR, "sample");
  std::string path = sample + "/Sample.qsproj";
  std::string original = ReadAll(path);
  // The switch asks for compiler 8, which a new project shows as Delphi 2005. The form must show
  // Delphi 12 Athens instead, so the switch has no effect on a project that already exists.
  Started s = Start({path, "-import:" + sample + "/Sample.groupproj", "-compiler:8"});
  ASSERT_TRUE(s.startup.Form);
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_EQ(s.startup.Form->edTitle()->text(), "Acme Geometry Library");
  EXPECT_EQ(s.startup.Form->cbCompilerVersion()->currentText(), "Delphi 12 Athens");
}

TEST(WizardStartup, AnImportThatIsNoFileMakesAProjectWithoutSources) {
  TempDir dir;
  // Here the switch and the path are two arguments, not joined by a colon as in the other tests.
  // No source is found, yet the start succeeds and the project is written.
  Started s = Start({dir / "New.qsproj", "-import", dir / "Missing.groupproj"});
  ASSERT_TRUE(s.startup.Form);
  EXPECT_TRUE(s.startup.Form->Project().Sources.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "New.qsproj"));
}

TEST(WizardStartup, AMissingOrMalformedProjectIsAnErrorWithoutAWindow) {
  TempDir dir;
  std::string bad = dir.Write("Bad.qsproj", "not xml");
  // Covers a file that is absent, one that exists but does not parse, and a Windows path, which
  // has no folder separators on a POSIX system.
  for (const std::string &path : {dir / "Missing.txt", bad, std::string("C:\\p\\Doc.txt")}) {
    SCOPED_TRACE(path);
    Started s = Start({path});
    EXPECT_FALSE(s.startup.Form);
    EXPECT_EQ(s.startup.ExitCode, 1);
    // Exactly one message is expected, and the test must stop here otherwise, as the next lines
    // index the first.
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_TRUE(s.messages[0].error);
    EXPECT_EQ(s.messages[0].title, "Quillstone - Tessaly");
  }
  EXPECT_EQ(ReadAll(bad), "not xml");
}

TEST(WizardStartup, NoArgumentsShowTheUsageBoxAndEnd) {
  // The real message box, closed by a timer once it shows.
  QString title, text;
  QTimer closer;
  // StartWizard blocks in the box's own event loop, so only a timer running inside that loop can
  // reach it. The timer repeats because the box may not be up at the first tick. Title and text
  // are copied before accept, which lets the blocked call return.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
      title = box->windowTitle();
      text = box->text();
      box->accept();
    }
  });
  closer.start(20);
  // With no ShowMessage hook set, the start falls back to the real box.
  TWizardStartup started = StartWizard({}, {});
  closer.stop();
  EXPECT_FALSE(started.Form);
  EXPECT_EQ(started.ExitCode, 0);
  EXPECT_EQ(title, "Quillstone - Tessaly");
  EXPECT_EQ(text, WizardUsageText());
  QStringList lines = text.split('\n');
  ASSERT_GE(lines.size(), 9);
  EXPECT_EQ(lines[0], "Quillstone - Tessaly Project Wizard");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "Usage:");
  EXPECT_EQ(lines[5], "  QuillstoneWizard filename");
  EXPECT_EQ(lines.last(), "  filename\tThe full path of the documentation project file (.qsproj)");
}

// The real program, started as the extension starts it: the project is on disk while
// its window shows; the window is then ended by its process id.
TEST(WizardProgram, WritesTheImportedProjectAndShowsItsWindow) {
  TempDir dir;
  std::string sample = dir.Copy(QS_SAMPLE_DIR, "sample");
  std::string project = dir / "New.qsproj";
  std::vector<std::string> args = {QS_WIZARD_PROGRAM, project,
                                   "-import:" + sample + "/Sample.groupproj", "-compiler:27"};
  // The pointers lead into the strings of args, so args must stay alive and unchanged until the
  // spawn; the list has to end with a null pointer.
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // Polls for the file for up to 20 seconds. Running out of time does not fail here but in the
  // checks on the loaded project.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(project) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Still running: the window is open.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs and its process id once it has
  // ended. A failed check does not leave the test, so the child is still ended and waited for.
  EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);
  ::kill(pid, SIGTERM);
  ::waitpid(pid, &status, 0);
  models::TDocumentationProject written;
  // Read after the child has ended, so it can no longer be writing the file.
  written.LoadFromFile(project);
  EXPECT_EQ(written.Title, "New");
  EXPECT_EQ(written.CompilerVersion, models::TCompilerVersion::Delphi12);
  EXPECT_EQ(written.Sources.size(), 2u);
}

} // namespace
} // namespace docgen::forms

namespace docgen::forms {
namespace {

// The last line `quillstone check` writes, where its summary goes.
std::string CheckSummary(const std::string &manifest, const TempDir &dir) {
  testing::Run run = testing::RunProgram(
      {QS_BIN_DIR "/quillstone", "check", "--manifest-path", manifest}, "", dir / "check");
  std::string last;
  // Empty lines are skipped, so a final newline does not wipe the result: "a\nb\n" gives "b".
  // Without a newline at the end, min turns npos into the size, and start then passes the end and
  // stops the loop.
  for (size_t start = 0; start < run.output.size();) {
    size_t end = std::min(run.output.find('\n', start), run.output.size());
    if (end > start)
      last = run.output.substr(start, end - start);
    start = end + 1;
  }
  return last;
}

TEST(WizardSample, TheSampleProjectOpensSavesAsTheNewVersionAndChecksTheSame) {
  TempDir dir;
  std::string sample = dir.Copy(QS_SAMPLE_DIR, "sample");
  std::string path = sample + "/Sample.qsproj";
  std::string before = CheckSummary(path, dir);
  // Two empty summaries would compare equal at the end, so the first must hold something.
  ASSERT_FALSE(before.empty());
  Started s = Start({path});
  ASSERT_TRUE(s.startup.Form);
  s.startup.Form->show();
  ASSERT_TRUE(s.startup.Form->SaveAndClose());
  std::string text = ReadAll(path);
  EXPECT_NE(text.find("<Project Version=\"1.1\">"), std::string::npos);
  EXPECT_NE(text.find("<Language>en-US</Language>"), std::string::npos);
  EXPECT_NE(text.find("<Charset>UTF-8</Charset>"), std::string::npos);
  // Saving rewrites the file in place, so the same path is checked again; an equal summary shows
  // that the rewrite did not change what the check reports there.
  EXPECT_EQ(CheckSummary(path, dir), before);
}

} // namespace
} // namespace docgen::forms
