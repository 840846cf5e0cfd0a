#include "quillstone/cli/runner.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "quillstone/cli/event_sender.h"

namespace quillstone::cli {
namespace {

using docgen::DocgenEvent;
using E = DocgenEvent;

ReporterConsole pipe_console(std::shared_ptr<progress::MemoryTerminal> term) {
  ReporterConsole console;
  console.err = std::move(term);
  return console;
}

TEST(Runner, EveryEventIsShownBeforeTheWorkersResultReturns) {
  auto term = std::make_shared<progress::MemoryTerminal>(false, 80);
  auto [tx, rx] = channel::unbounded<DocgenEvent>();
  EventSender events(std::move(tx), false, false);
  auto result = run_with_reporter(
      [events = std::move(events)]() -> kestrine::Result<int> {
        events.send(E::Start{"Checking", "/p"});
        // The generator's threads send too.
        std::thread helper([&] {
          for (int i = 0; i < 100; ++i) events.send(E::Info{"i"});
        });
        helper.join();
        events.send(E::Finished{"Checking", "T", std::chrono::seconds(0)});
        return 7;
      },
      std::move(rx), {"Checking", kAnalysisTicks, true, false}, pipe_console(term));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 7);
  std::string expected = "    Checking /p\n";
  for (int i = 0; i < 100; ++i) expected += "i\n";
  expected += "    Finished checking 'T' in 0 seconds\n";
  EXPECT_EQ(term->text(), expected);
}

TEST(Runner, TheWorkersErrorAndItsAbnormalEndBecomeTheResult) {
  auto term = std::make_shared<progress::MemoryTerminal>(false, 80);
  {
    auto [tx, rx] = channel::unbounded<DocgenEvent>();
    auto result = run_with_reporter(
        [events = EventSender(std::move(tx), false, false)]() -> kestrine::Result<int> {
          events.send(E::Start{"Building", "/p"});
          return kestrine::fail("File not found: /src/A.dpk");
        },
        std::move(rx), {"Building", kAnalysisTicks, true, false}, pipe_console(term));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "File not found: /src/A.dpk");
  }
  {
    auto [tx, rx] = channel::unbounded<DocgenEvent>();
    auto result = run_with_reporter(
        [events = EventSender(std::move(tx), false, false)]() -> kestrine::Result<int> {
          events.send(E::Warning{"sent before the fault"});
          throw std::logic_error("the program file has no grandparent folder");
        },
        std::move(rx), {"Building", kAnalysisTicks, true, false}, pipe_console(term));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "Any { .. }");
  }
  EXPECT_EQ(term->text(), "    Building /p\n\nWarning: sent before the fault\n\n");
}

} // namespace
} // namespace quillstone::cli
