// Ctrl-C during a check: the process goes on and the run ends with the cancellation.
// Signals are process-wide, so this test has a binary of its own.
#include <signal.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "quillstone/cli/check_frame.h"
#include "quillstone/docgen/canceled.h"

namespace quillstone::cli::check {
namespace {

TEST(CheckInterrupt, CtrlCReachesTheAnalysisThroughTheInstalledFlag) {
  ReporterConsole console;
  auto term = std::make_shared<progress::MemoryTerminal>(false, 80);
  console.err = term;
  CheckCmd cmd;
  cmd.manifest_path = std::string(QUILLSTONE_SAMPLE_DIR) + "/Sample.qsproj";
  Analysis long_analysis = [](const workspace::Workspace &, bool, size_t, const EventSender &,
                              const InterruptFlag &interrupt) -> kestrine::Result<uint64_t> {
    ::raise(SIGINT);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (interrupt.is_set())
        return std::unexpected(docgen::canceled());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
  };
  auto result = run_with_analysis(cmd, long_analysis, console);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "The operation was canceled");
}

} // namespace
} // namespace quillstone::cli::check
