// Unloading joins the threads that ended and names the ones that still run.
#include "corvane/threading/thread_registry.h"

#include <gtest/gtest.h>

#include "corvane/threading/events.h"

namespace corvane::threading {
namespace {

TEST(ThreadRegistry, JoinAllJoinsEndedThreadsAndReportsABlockedOne) {
  ThreadRegistry registry;
  TManualResetEvent release(false);
  for (int i = 0; i < 3; ++i)
    registry.Start("quick", [] {});
  registry.Start("blocked", [&] { release.WaitFor(); });
  std::vector<std::string> running = registry.JoinAll(std::chrono::milliseconds(200));
  EXPECT_EQ(running, std::vector<std::string>{"blocked"});
  EXPECT_EQ(registry.LiveCount(), 1u);
  release.SetEvent();
  EXPECT_TRUE(registry.JoinAll(std::chrono::seconds(5)).empty());
  EXPECT_EQ(registry.LiveCount(), 0u);
}

} // namespace
} // namespace corvane::threading
