// The main thread keeps serving its queue while it waits for a task.
#include "corvane/threading/main_thread.h"
#include "corvane/threading/guarded_callback.h"
#include "corvane/threading/thread_registry.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace corvane::threading {
namespace {

class MainThreadTest : public ::testing::Test {
protected:
  void SetUp() override { SetMainThread(&main_); }
  void TearDown() override {
    SetMainThread(nullptr);
    // A task's thread may still be waking the main thread as it ends.
    ThreadRegistry::Instance().JoinAll(std::chrono::seconds(5));
  }
  QueuedMainThread main_;
};

TEST_F(MainThreadTest, ATaskThatInvokesTheMainThreadEndsWhileItWaits) {
  std::atomic<bool> ran_on_main{false};
  ITaskRef task =
      TTask<>::Run([&] { MainThread().invoke([&] { ran_on_main = main_.is_current(); }); });
  // A watchdog: a wait that stopped serving the queue would hang here.
  EXPECT_TRUE(WaitForTask(task, 5000));
  EXPECT_TRUE(ran_on_main.load());
  EXPECT_EQ(task->GetStatus(), TTaskStatus::RanToCompletion);
}

TEST_F(MainThreadTest, InvokeRaisesWhatTheCallRaised) {
  ITaskRef task =
      TTask<>::Run([&] { MainThread().invoke([] { throw EInvalidOpException("on main"); }); });
  EXPECT_TRUE(WaitForTask(task, 5000));
  ASSERT_TRUE(task->IsFaulted());
  EXPECT_EQ(task->GetException()->ToString(), "Task error.\r\non main");
}

TEST_F(MainThreadTest, WaitForTaskTimesOutAndRefusesMisuse) {
  TManualResetEvent release(false);
  ITaskRef task = TTask<>::Run([&] { release.WaitFor(); });
  EXPECT_FALSE(WaitForTask(task, 20));
  release.SetEvent();
  EXPECT_TRUE(WaitForTask(task, INFINITE));

  try {
    WaitForTask(nullptr, 0);
    FAIL();
  } catch (const EArgumentNilException &e) {
    EXPECT_STREQ(e.what(), "task must not be nil.");
  }
  ITaskRef off_main = TTask<>::Run([&] { WaitForTask(task, 0); });
  off_main->ContinueWith([](const ITaskRef &) {})->Wait();
  ASSERT_TRUE(off_main->IsFaulted());
  EXPECT_EQ(off_main->GetException()->ToString(), "Task error.\r\nMainThread");
}

TEST_F(MainThreadTest, ProgressWaitShowsTheBusyCursorAndRestoresIt) {
  TManualResetEvent release(false);
  ITaskRef task = TTask<>::Run([&] { release.WaitFor(); });
  int shown = 0;
  Cursor during = Cursor::Default;
  EXPECT_TRUE(WaitForTaskWithProgress(task, 10, [&](const ITaskRef &t) {
    ++shown;
    during = main_.cursor();
    EXPECT_EQ(t, task);
    release.SetEvent();
  }));
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(during, Cursor::Busy);
  EXPECT_EQ(main_.cursor(), Cursor::Default);

  // A task that ends within the delay shows no progress.
  ITaskRef quick = TTask<>::Run([] {});
  EXPECT_TRUE(WaitForTaskWithProgress(quick, 5000, [&](const ITaskRef &) { ++shown; }));
  EXPECT_EQ(shown, 1);

  // The cursor comes back when the progress window raises.
  TManualResetEvent hold(false);
  ITaskRef slow = TTask<>::Run([&] { hold.WaitFor(); });
  EXPECT_THROW(
      WaitForTaskWithProgress(slow, 1, [](const ITaskRef &) { throw EInvalidOpException("x"); }),
      EInvalidOpException);
  EXPECT_EQ(main_.cursor(), Cursor::Default);
  hold.SetEvent();
  slow->Wait();
}

TEST_F(MainThreadTest, ClearingACallbackWaitsForItsCallAndServesTheMainThread) {
  TGuardedCallback<int(int)> callback;
  TManualResetEvent entered(false);
  std::atomic<bool> finished{false}, served_on_main{false};
  callback = [&](int n) {
    entered.SetEvent();
    // The call needs the main thread while the main thread clears the callback.
    MainThread().invoke([&] { served_on_main = main_.is_current(); });
    finished = true;
    return n + 1;
  };
  int answer = 0;
  ITaskRef task = TTask<>::Run([&] { answer = callback(1); });
  ASSERT_TRUE(entered.WaitFor(5000));
  // A watchdog: a clear that stopped serving would wait for ever; it then serves itself.
  TManualResetEvent cleared(false);
  std::thread watchdog([&] {
    if (!cleared.WaitFor(5000))
      main_.run_pending();
  });
  callback = nullptr;
  cleared.SetEvent();
  watchdog.join();
  EXPECT_TRUE(finished.load()); // the call had ended when the clear returned
  EXPECT_TRUE(served_on_main.load());
  EXPECT_EQ(callback(1), 0); // none now
  task->Wait();
  EXPECT_EQ(answer, 2);
}

TEST_F(MainThreadTest, ACallbackThatClearsItselfDoesNotWaitForItself) {
  TGuardedCallback<void()> callback;
  int calls = 0;
  callback = [&] {
    ++calls;
    callback = nullptr;
  };
  callback();
  callback();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(static_cast<bool>(callback));
}

} // namespace
} // namespace corvane::threading
