// Unloading joins the threads that ended and names the ones that still run.
#include "corvane/threading/thread_registry.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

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

TEST(ThreadRegistry, AWriteToAPipeWithoutReaderFailsInsteadOfEndingTheProcess) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  ThreadRegistry registry;
  ssize_t written = 0;
  int error = 0;
  registry.Start("writer", [&] {
    written = write(fds[1], "x", 1);
    error = errno;
  });
  ASSERT_TRUE(registry.JoinAll(std::chrono::seconds(5)).empty());
  close(fds[1]);
  EXPECT_EQ(written, -1);
  EXPECT_EQ(error, EPIPE);
}

} // namespace
} // namespace corvane::threading
