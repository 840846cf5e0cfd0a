// The progress window's logic over real tasks, with a timer that ticks when told.
#include "corvane/task_progress.h"

#include <atomic>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"

namespace corvane::progressform {
namespace {

using threading::ITaskRef;
using threading::TCancellationToken;
using threading::TCancellationTokenSource;
using threading::TManualResetEvent;
using threading::TTask;

// A source that counts how often it is cancelled.
class CountingSource final : public threading::ICancellationTokenSource,
                             public std::enable_shared_from_this<CountingSource> {
public:
  TCancellationToken GetToken() override { return TCancellationToken::Create(shared_from_this()); }
  bool IsCancellationRequested() const override { return cancels > 0; }
  threading::TManualResetEvent &GetWaitHandle() override { return event_; }
  void Cancel() override {
    ++cancels;
    event_.SetEvent();
  }
  std::atomic<int> cancels{0};

private:
  TManualResetEvent event_{false};
};

// Waits for the task to complete; a wait that sees it fail or cancel raises, which is
// not what these tests are about.
bool Completes(const ITaskRef &task) {
  try {
    task->Wait(5000);
  } catch (const Exception &) {
  }
  return task->IsCompleted();
}

struct Fixture {
  FakeTimer timer;
  std::vector<TModalResult> closes;
  TTaskProgressController progress{timer, [this](TModalResult r) { closes.push_back(r); }};
};

TEST(TaskProgress, CompletedTaskClosesWithOkAtTheFirstTick) {
  Fixture f;
  EXPECT_EQ(f.timer.GetInterval(), kCheckTaskIntervalMs);
  EXPECT_FALSE(f.timer.GetEnabled());
  EXPECT_TRUE(f.progress.CloseQuery()); // no task yet

  ITaskRef task = TTask<>::Run([] {});
  ASSERT_TRUE(Completes(task));
  auto source = std::make_shared<CountingSource>();
  f.progress.SetTask(task, source);
  EXPECT_TRUE(f.timer.GetEnabled());
  EXPECT_TRUE(f.timer.Tick());
  EXPECT_EQ(f.closes, std::vector<TModalResult>{TModalResult::Ok});
  EXPECT_EQ(f.progress.ModalResult(), TModalResult::Ok);
  EXPECT_FALSE(f.timer.GetEnabled());
  EXPECT_TRUE(f.progress.CloseQuery());
  f.progress.Closed();
  EXPECT_EQ(source->cancels, 0);
}

TEST(TaskProgress, RunningTaskRefusesCloseAndCancelCancelsOnce) {
  Fixture f;
  auto source = std::make_shared<CountingSource>();
  TManualResetEvent release(false);
  ITaskRef task = TTask<>::Run([&] { release.WaitFor(); }, source->GetToken());
  f.progress.SetTask(task, source);
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_TRUE(f.timer.Tick());
    EXPECT_TRUE(f.timer.GetEnabled()); // looked at again in 50 ms
  }
  EXPECT_TRUE(f.closes.empty());
  EXPECT_FALSE(f.progress.CloseQuery()); // the system's close does nothing
  f.progress.Closed();                   // (a close that happened anyway cancels nothing)
  EXPECT_EQ(source->cancels, 0);

  f.progress.CancelClicked();
  EXPECT_EQ(f.closes, std::vector<TModalResult>{TModalResult::Cancel});
  EXPECT_TRUE(f.progress.CloseQuery());
  f.progress.Closed();
  f.progress.Closed();
  EXPECT_EQ(source->cancels, 1);
  EXPECT_FALSE(f.timer.GetEnabled());
  release.SetEvent();
  EXPECT_TRUE(Completes(task));
}

TEST(TaskProgress, CancelledTaskMayCloseAndNextTaskStartsAfresh) {
  Fixture f;
  auto cancelled = TCancellationTokenSource::Create(true);
  ITaskRef task = TTask<>::Run([] {}, cancelled->GetToken());
  ASSERT_TRUE(Completes(task));
  ASSERT_TRUE(task->IsCanceled());
  f.progress.SetTask(task, nullptr);
  EXPECT_TRUE(f.progress.CloseQuery()); // before any tick
  f.progress.CancelClicked();
  f.progress.Closed(); // no source: nothing to cancel

  // The one window is shown again for the next command.
  auto source = std::make_shared<CountingSource>();
  TManualResetEvent release(false);
  ITaskRef next = TTask<>::Run([&] { release.WaitFor(); });
  f.progress.SetTask(next, source);
  EXPECT_EQ(f.progress.ModalResult(), TModalResult::None);
  EXPECT_FALSE(f.progress.CloseQuery());
  release.SetEvent();
  ASSERT_TRUE(Completes(next));
  EXPECT_TRUE(f.timer.Tick());
  EXPECT_EQ(f.closes.back(), TModalResult::Ok);
  f.progress.Closed();
  EXPECT_EQ(source->cancels, 0);
}

} // namespace
} // namespace corvane::progressform
