/*
 * Checks `run_with_reporter`, which runs a worker while a reporter prints the events the worker
 * sends through a channel. Each worker lambda owns its `EventSender` and the test keeps none, so
 * the channel can close once the worker is gone. The tests then look at what comes back and at
 * what the in-memory terminal holds: a value, an error, a cancellation, or a fault that ends the
 * process.
 */
#include "quillstone/cli/runner.h"

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "kestrine/incr/unwind.h"
#include "support/fatal.h"
#include "quillstone/cli/event_sender.h"

namespace quillstone::cli {
namespace {

using docgen::DocgenEvent;
using E = DocgenEvent;

// The terminal is shared, so a test can read its text after the runner has finished with the
// console.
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
          for (int i = 0; i < 100; ++i)
            events.send(E::Info{"i"});
        });
        // Joining first keeps `events`, which the helper uses by reference, alive long enough, and
        // fixes the order: all 100 lines come before the finish line.
        helper.join();
        events.send(E::Finished{"Checking", "T", std::chrono::seconds(0)});
        return 7;
      },
      std::move(rx), {"Checking", kAnalysisTicks, true, false}, pipe_console(term));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 7);
  std::string expected = "    Checking /p\n";
  for (int i = 0; i < 100; ++i)
    expected += "i\n";
  expected += "    Finished checking 'T' in 0 seconds\n";
  // The text is compared as soon as the call returns, without waiting, so an event still in the
  // channel at that moment would be missed here.
  EXPECT_EQ(term->text(), expected);
}

TEST(Runner, TheWorkersErrorAndItsCancellationBecomeTheResult) {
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
          events.send(E::Warning{"sent before the cancellation"});
          // `raise` leaves the lambda by unwinding, so no return follows it. The runner has to
          // turn this into an ordinary failed result.
          kestrine::incr::Cancelled::raise(kestrine::incr::CancelReason::WriterWaiting);
        },
        std::move(rx), {"Building", kAnalysisTicks, true, false}, pipe_console(term));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "The operation was canceled");
  }
  // Both runs wrote to this one terminal. Neither error text appears, since errors are handed to
  // the caller and not printed; the warning sent before the cancellation is still shown, with its
  // blank lines.
  EXPECT_EQ(term->text(), "    Building /p\n\nWarning: sent before the cancellation\n\n");
}

// A fault of the worker stops the program after the reporter: one line naming it, status 2.
TEST(RunnerDeathTest, AFaultOfTheWorkerEndsTheProgramWithItsIdentity) {
  // In this style the child process starts the test program afresh instead of continuing from a
  // fork, which matters because the code under test uses threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::function<void()> fault;
    std::string line; // a regular expression
  };
  // Four ways to fail: a standard exception, a query cycle, a thrown value that is no exception
  // class, and a fatal call. The last pattern accepts any line number, so editing this file does
  // not break it.
  const Case cases[] = {
      {[] { throw std::logic_error("the program file has no grandparent folder"); },
       "internal error: std::logic_error: the program file has no grandparent folder"},
      {[] { kestrine::incr::Cycle({}).raise(); },
       "internal error: query cycle: Cycle \\{ participants: \\[\\] \\}"},
      {[] { throw 7; }, "internal error: exception of type int"},
      {[] { kestrine::fatal("the worker's own broken invariant"); },
       "internal error: the worker's own broken invariant \\(.*runner_test.cpp:[0-9]+\\)"},
  };
  for (const Case &c : cases) {
    auto run = [&c] {
      auto [tx, rx] = channel::unbounded<DocgenEvent>();
      auto term = std::make_shared<progress::MemoryTerminal>(false, 80);
      (void)run_with_reporter(
          [events = EventSender(std::move(tx), false, false), &c]() -> kestrine::Result<int> {
            events.send(E::Warning{"sent before the fault"});
            c.fault();
            return 0;
          },
          std::move(rx), {"Building", kAnalysisTicks, true, false}, pipe_console(term));
      // Reached only if the fault was swallowed; status 0 then fails the check for 2.
      std::exit(0);
    };
    // The pattern spans the child's whole standard error, from "^" to "$", so the fault may print
    // one line and nothing else. The earlier warning does not interfere, as it goes to the
    // in-memory terminal.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(2), "^" + c.line + "\n$") << c.line;
  }
}

} // namespace
} // namespace quillstone::cli
