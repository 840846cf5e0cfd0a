// Unloading joins the threads that ended and names the ones that still run.
#include "corvane/threading/thread_registry.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "corvane/threading/events.h"
#include "support/log.h"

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

TEST(ThreadRegistry, ABodyThatRaisesEndsItsThreadAndNotTheProcess) {
  auto sink = std::make_shared<kestrine::TestLogSink>();
  kestrine::set_log_sink(sink);
  ThreadRegistry registry;
  registry.Start("raising", [] { throw 42; });
  registry.Start("failing", [] { throw EInvalidOpException("no way"); });
  EXPECT_TRUE(registry.JoinAll(std::chrono::seconds(5)).empty());
  kestrine::set_log_sink(nullptr);
  EXPECT_EQ(sink->count_containing("Thread \"raising\" ended by an exception: Unknown exception"),
            1u);
  EXPECT_EQ(sink->count_containing("Thread \"failing\" ended by an exception: no way"), 1u);
}

TEST(ThreadRegistry, AThreadThatEndsAfterTheRegistryWentTouchesNothingFreed) {
  // As at the end of the process, when the registry goes while a thread still runs.
  auto *registry = new ThreadRegistry;
  TManualResetEvent release(false), ended(false);
  registry->Start("late", [&] {
    release.WaitFor();
    ended.SetEvent();
  });
  delete registry;
  release.SetEvent();
  ASSERT_TRUE(ended.WaitFor(5000));
  // The thread marks itself ended after its body; under ASan a freed registry shows here.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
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

// At the process's end the registry goes while a thread may still run: that thread ends
// without touching what the registry freed (the sanitizer builds see it).
TEST(ThreadRegistry, AThreadThatOutlivesTheRegistryEndsSafely) {
  auto release = std::make_shared<TManualResetEvent>(false);
  std::atomic<pid_t> tid{0};
  auto registry = std::make_unique<ThreadRegistry>();
  registry->Start("outliving", [release, &tid] {
    tid = ::gettid();
    release->WaitFor();
  });
  while (tid == 0)
    std::this_thread::yield();
  registry.reset();
  release->SetEvent();
  // Gone from the process, the thread has left the registry's code.
  std::string task = "/proc/self/task/" + std::to_string(tid.load());
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::access(task.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_NE(::access(task.c_str(), F_OK), 0);
}

} // namespace
} // namespace corvane::threading
