#include "quillstone/cli/check_frame.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "quillstone/docgen/canceled.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::cli::check {
namespace {

namespace fs = std::filesystem;
using docgen::DocgenEvent;
using E = DocgenEvent;

const std::string kSample = std::string(QUILLSTONE_SAMPLE_DIR) + "/Sample.qsproj";

struct Screen {
  std::shared_ptr<progress::MemoryTerminal> term =
      std::make_shared<progress::MemoryTerminal>(false, 80);
  ReporterConsole console() const {
    ReporterConsole c;
    c.err = term;
    return c;
  }
};

// An analysis that reports one warning per entry of `problems` for the first project.
Analysis reporting(std::vector<std::string> problems) {
  return [problems](const workspace::Workspace &ws, bool, size_t, const EventSender &events,
                    const InterruptFlag &interrupt) -> kestrine::Result<uint64_t> {
    events.send(E::Analyzing{ws.projects().size()});
    for (const auto &project : ws.projects()) {
      if (interrupt.is_set())
        return std::unexpected(docgen::canceled());
      events.send(E::Parsing{project.name, project.main_source});
    }
    for (const auto &p : problems)
      events.send(E::Warning{p});
    events.send(E::Analyzed{ws.projects().size(), 0, {}});
    return problems.size();
  };
}

std::string lines_without_time(std::string text) {
  // "in N seconds" of the finished line depends on the machine.
  auto pos = text.find("' in ");
  if (pos != std::string::npos)
    text.erase(pos + 5, text.find('\n', pos) - pos - 5);
  return text;
}

TEST(CheckFrame, NoProblemEndsWithTheFinishedLineAndSuccess) {
  Screen run;
  CheckCmd cmd;
  cmd.manifest_path = kSample;
  auto result = run_with_analysis(cmd, reporting({}), run.console());
  ASSERT_TRUE(result) << result.error().display();
  const std::string dir = QUILLSTONE_SAMPLE_DIR;
  EXPECT_EQ(lines_without_time(run.term->text()),
            "    Checking " + kSample + "\n" + "     Parsing AcmeCore (" + dir +
                "/AcmeCore.dpk)\n" + "     Parsing SampleApp (" + dir + "/SampleApp.dpr)\n" +
                "    Finished checking 'Acme Geometry Library' in \n");
}

TEST(CheckFrame, ProblemsAreWarningsAndTheirCountTheError) {
  struct Case {
    bool quiet;
    std::vector<std::string> problems;
    std::string_view error;
    std::string_view shown_tail;
  } cases[] = {
      {false, {"one"}, "1 errors found.", "\nWarning: one\n\n"},
      {true,
       {"a\n--> A.pas:1:2: x", "b"},
       "2 errors found.",
       "Warning: a\n--> A.pas:1:2: x\nWarning: b\n"},
  };
  for (const auto &c : cases) {
    Screen run;
    CheckCmd cmd;
    cmd.manifest_path = kSample;
    cmd.quiet = c.quiet;
    auto result = run_with_analysis(cmd, reporting(c.problems), run.console());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), c.error);
    const std::string &text = run.term->text();
    EXPECT_TRUE(text.ends_with(c.shown_tail)) << text;
    EXPECT_EQ(text.find("Finished"), std::string::npos);
    EXPECT_EQ(text.find("Checking") != std::string::npos, !c.quiet) << text;
  }
}

TEST(CheckFrame, FailuresBeforeAndDuringTheWork) {
  fs::path dir = fs::temp_directory_path() / fmt::format("qs_check_{}", ::getpid());
  fs::create_directories(dir);
  std::string broken = (dir / "Broken.qsproj").string();
  {
    std::ifstream in(kSample);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    text.replace(text.find("AcmeCore.dpk"), 12, "Missing.dpk");
    std::ofstream(broken) << text;
  }

  struct Case {
    std::string manifest;
    Analysis analysis;
    std::string error;
    std::string shown;
  } cases[] = {
      {(dir / "None.qsproj").string(), reporting({}), "", ""},
      {broken, reporting({}), "File not found: " + (dir / "Missing.dpk").string(),
       "    Checking " + broken + "\n"},
      {kSample,
       [](const workspace::Workspace &, bool, size_t, const EventSender &, const InterruptFlag &)
           -> kestrine::Result<uint64_t> { return std::unexpected(docgen::canceled()); },
       "The operation was canceled", "    Checking " + kSample + "\n"},
  };
  for (auto &c : cases) {
    Screen run;
    CheckCmd cmd;
    cmd.manifest_path = c.manifest;
    auto result = run_with_analysis(cmd, c.analysis, run.console());
    ASSERT_FALSE(result) << c.manifest;
    if (!c.error.empty()) {
      EXPECT_EQ(result.error().display(), c.error);
    }
    EXPECT_EQ(run.term->text(), c.shown) << c.manifest;
  }
  fs::remove_all(dir);
}

} // namespace
} // namespace quillstone::cli::check
