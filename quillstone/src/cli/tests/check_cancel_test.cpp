// Ctrl-C during `check`: the run ends with "The operation was canceled" and status 1,
// also when it comes during the last unit, and it is seen inside a long unit, not only
// between units.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using namespace quillstone::testing;
using namespace std::chrono_literals;

// Routines of the long unit: its parse takes about a second in an optimised build.
constexpr int kLongUnitRoutines = 150000;
// A run that has not ended by then hangs.
constexpr auto kHangDeadline = 60s;

TEST_F(Program, CtrlCInsideTheLastUnitCancelsTheCheck) {
  fs::path dir = fs::canonical(dir_);
  fs::create_directories(dir / "Src");
  {
    std::ofstream unit(dir / "Src" / "Long.pas");
    unit << "unit Long;\ninterface\n";
    for (int i = 0; i < kLongUnitRoutines; ++i)
      unit << "/// <summary>Routine " << i << ".</summary>\nprocedure P" << i
           << "(A: Integer; const B: string);\n";
    // A problem at the very end: reported only when the whole unit was analysed.
    unit << "/// <summary>The last</sumary>\nprocedure Last;\nimplementation\nend.\n";
  }
  std::ofstream(dir / "App.dpr") << "program App;\nuses\n  Long in 'Src\\Long.pas';\nbegin\nend.\n";
  std::string project = slurp(QUILLSTONE_SAMPLE);
  project = std::regex_replace(project, std::regex("<Sources>[^]*</Sources>"),
                               "<Sources><Source>App.dpr</Source></Sources>");
  std::ofstream(dir / "Doc.qsproj", std::ios::binary) << project;

  fs::path err = dir / ".err";
  pid_t pid = start({"check", "-v"}, dir, "", err);
  ASSERT_GT(pid, 0);
  // The project's "Parsing" line comes just before its only unit is analysed.
  auto deadline = std::chrono::steady_clock::now() + kHangDeadline;
  while (slurp(err).find("Parsing App") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  int status = wait_for(pid, kHangDeadline);
  std::string text = slurp(err);

  EXPECT_EQ(status, 1) << text;
  EXPECT_TRUE(text.ends_with("Error: The operation was canceled\n")) << text;
  EXPECT_EQ(text.find("</sumary>"), std::string::npos) << "the unit was analysed to its end";
  EXPECT_EQ(text.find("Finished"), std::string::npos) << text;
}

} // namespace
