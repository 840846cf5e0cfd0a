/*
 * Sends real signals to the test process and checks that the installed handler turns them into a
 * set flag. Copies of an InterruptFlag share one state, so the test can watch a copy of the flag
 * it installed.
 */
#include "quillstone/cli/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/log.h"

namespace quillstone::cli {
namespace {

// Polls for about 5 s at most (500 sleeps of 10 ms), so a flag set a little after the signal still
// counts.
bool wait_until_set(const InterruptFlag &flag) {
  for (int i = 0; i < 500 && !flag.is_set(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return flag.is_set();
}

TEST(Interrupt, SignalsSetTheFlagAndDoNotEndTheProcess) {
  InterruptFlag flag;
  InterruptFlag copy = flag;
  install_interrupt_handler(flag);
  EXPECT_FALSE(copy.is_set());

  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  EXPECT_TRUE(wait_until_set(copy));
  // Further presses only set the flag again.
  for (int sig : {SIGINT, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    ASSERT_EQ(::kill(::getpid(), sig), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(copy.is_set());

  // A second installation is refused with an error event; the first stays in place.
  auto sink = std::make_shared<kestrine::TestLogSink>();
  // The sink is in place only around the second installation, so its records hold that call's
  // event alone.
  kestrine::set_log_sink(sink);
  InterruptFlag second;
  install_interrupt_handler(second);
  kestrine::set_log_sink(nullptr);
  auto records = sink->records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, kestrine::Level::Error);
  EXPECT_EQ(records[0].target, "quillstone::cli");
  ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(second.is_set());
}

} // namespace
} // namespace quillstone::cli
