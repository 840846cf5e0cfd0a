// The Qt main thread: calls posted from other threads and tasks finish while the main
// thread waits, and a wait ends when its time is up.
#include "corvane/components/qt_main_thread.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "corvane/threading/task.h"
#include "corvane/threading/thread_registry.h"

namespace corvane::components {
namespace {

using threading::MainThread;

class QtMainThreadTest : public ::testing::Test {
protected:
  // Waits up to five seconds for the registered threads, so that none of them runs on into the
  // next test.
  void TearDown() override {
    threading::ThreadRegistry::Instance().JoinAll(std::chrono::seconds(5));
  }
};

TEST_F(QtMainThreadTest, CallsFromOtherThreadsRunOnTheMainThreadDuringAWait) {
  // The rest relies on the test body running on the main thread, since this thread does the
  // waiting.
  ASSERT_TRUE(MainThread().is_current());
  // A call on the main thread adds 1 and one elsewhere adds 100: three good calls make 3, while
  // one stray call makes 102. The wait ends at 3 or more, so a wrong total is reported at once and
  // not as a timeout.
  std::atomic<int> on_main{0};
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i)
      MainThread().post([&] { on_main += MainThread().is_current() ? 1 : 100; });
  });
  EXPECT_TRUE(MainThread().wait_until([&] { return on_main.load() >= 3; }, 5000));
  poster.join();
  EXPECT_EQ(on_main.load(), 3);
}

TEST_F(QtMainThreadTest, ATaskThatInvokesTheMainThreadEndsWhileItWaits) {
  bool ran_on_main = false;
  // The task needs the main thread while the main thread waits for the task, so it can end only if
  // the wait runs the invoked call.
  threading::ITaskRef task = threading::TTask<>::Run(
      [&] { MainThread().invoke([&] { ran_on_main = MainThread().is_current(); }); });
  EXPECT_TRUE(threading::WaitForTask(task, 5000));
  EXPECT_TRUE(ran_on_main);
}

TEST_F(QtMainThreadTest, TimersRunAndTheWaitEndsWithItsTime) {
  bool fired = false;
  QTimer::singleShot(20, [&] { fired = true; });
  EXPECT_TRUE(MainThread().wait_until([&] { return fired; }, 5000));
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(MainThread().wait_until([] { return false; }, 150));
  // The lower bound is the promise. The upper one is loose, so a slow machine does not fail the
  // test.
  EXPECT_GE(timer.elapsed(), 150);
  EXPECT_LT(timer.elapsed(), 3000);
}

TEST_F(QtMainThreadTest, TheBusyCursorIsTheApplicationsOverrideCursor) {
  MainThread().set_cursor(threading::Cursor::Busy);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  MainThread().set_cursor(threading::Cursor::Default);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace corvane::components
