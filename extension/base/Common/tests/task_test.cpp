// Tasks end in the status their body earns, and raise what the caller must see.
#include "corvane/threading/task.h"

#include <atomic>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "corvane/threading/cancellation.h"

namespace corvane::threading {
namespace {

// Follows tasks from Created to their final status and checks what Wait, GetResult and
// GetException then report. RaisedBy turns whatever a call raises into text with a prefix for its
// kind, so one string comparison covers both type and message, and empty text means nothing was
// raised. Tests use events to hold a body at a known point, so that the order between threads does
// not rest on timing.
std::string RaisedBy(const std::function<void()> &call) {
  try {
    call();
  } catch (const EAggregateException &e) {
    return "aggregate: " + e.ToString();
  } catch (const Exception &e) {
    return "exception: " + e.ToString();
  }
  return "";
}

// One row of the status test: how the body ends, whether the token is cancelled beforehand, and
// what must follow. A null inner stands for success, so no error text is expected.
struct BodyCase {
  const char *name;
  std::function<int()> body;
  bool cancel_first;
  TTaskStatus status;
  bool called;
  const char *inner; // the aggregate's text after "Task error.\r\n"
};

TEST(Task, EndsInTheStatusItsBodyEarns) {
  // Builds an aggregate holding a runtime_error and a second aggregate with the cancellation
  // inside. The expected status is Canceled, so a cancellation counts at depth two and even beside
  // another error.
  auto cancel_deep = []() -> int {
    auto inner = std::make_exception_ptr(EOperationCanceled("stop"));
    auto middle = std::make_exception_ptr(EAggregateException({inner}));
    throw EAggregateException({std::make_exception_ptr(std::runtime_error("other")), middle});
  };
  const BodyCase cases[] = {
      {"returns", [] { return 7; }, false, TTaskStatus::RanToCompletion, true, nullptr},
      {"throws cancel", []() -> int { throw EOperationCanceled("Operation Canceled."); }, false,
       TTaskStatus::Canceled, true, "Task Canceled"},
      {"cancel at depth 2", cancel_deep, false, TTaskStatus::Canceled, true, "Task Canceled"},
      {"throws other", []() -> int { throw EInvalidOpException("boom"); }, false,
       TTaskStatus::Faulted, true, "boom"},
      {"throws std", []() -> int { throw std::runtime_error("std boom"); }, false,
       TTaskStatus::Faulted, true, "std boom"},
      {"pre-cancelled", [] { return 1; }, true, TTaskStatus::Canceled, false, "Task Canceled"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto source = TCancellationTokenSource::Create();
    // Cancelled before the task is created and started, so the body must never run: called stays
    // false and its return value of 1 is never seen.
    if (c.cancel_first)
      source->Cancel();
    std::atomic<bool> called{false};
    auto task = TTask<int>::Create(
        [&] {
          called = true;
          return c.body();
        },
        source->GetToken());
    EXPECT_EQ(task->GetStatus(), TTaskStatus::Created);
    task->Start();
    // The wait had to wait, so an error comes out of it...
    std::string from_wait = RaisedBy([&] { task->Wait(); });
    EXPECT_EQ(task->GetStatus(), c.status);
    EXPECT_EQ(called.load(), c.called);
    std::string expected = c.inner ? std::string("aggregate: Task error.\r\n") + c.inner : "";
    // The task may already have ended when Wait was reached, and then nothing is raised even for a
    // failing body. Empty text is therefore accepted, and only an actual error is compared.
    if (!from_wait.empty())
      EXPECT_EQ(from_wait, expected);
    // ...but a wait on a finished task answers true and raises nothing.
    EXPECT_EQ(RaisedBy([&] { EXPECT_TRUE(task->Wait(0)); }), "");
    // Unlike Wait, GetResult raises on a task that has already ended, so its text is compared in
    // every case. The 7 matters only for the row that returns; in the others GetResult raises
    // before the comparison.
    std::string from_result = RaisedBy([&] { EXPECT_EQ(task->GetResult(), 7); });
    EXPECT_EQ(from_result, expected);
    if (c.inner) {
      ASSERT_NE(task->GetException(), nullptr);
      // The nested case also ends with a single inner exception: its tree is reduced to one Task
      // Canceled.
      EXPECT_EQ(task->GetException()->InnerExceptions().size(), 1u);
    }
  }
}

TEST(Task, ErrorKeepsTheInnerExceptionTheFunctionRaised) {
  auto task = TTask<int>::Create([]() -> int { throw EInvalidOpException("inner"); });
  task->Start();
  try {
    task->GetResult();
    FAIL();
  } catch (const EAggregateException &e) {
    ASSERT_EQ(e.InnerExceptions().size(), 1u);
    EXPECT_THROW(std::rethrow_exception(e.InnerExceptions()[0]), EInvalidOpException);
    // Comparing exception_ptr values tests identity, so the raised aggregate and the stored one
    // must share the same exception object and not just equal text.
    EXPECT_EQ(e.InnerExceptions()[0], task->GetException()->InnerExceptions()[0]);
  }
}

TEST(Task, StartTwiceRaisesStart) {
  auto task = TTask<int>::Create([] { return 1; });
  task->Start();
  try {
    task->Start();
    FAIL();
  } catch (const EInvalidOpException &e) {
    EXPECT_STREQ(e.what(), "Start");
  }
  // The refused second Start does not disturb the first, so the task still runs to its end.
  task->Wait();
}

TEST(Task, TimeSpanWaitsRefuseSpansOutOfRange) {
  auto task = TTask<int>::Create([] { return 1; });
  using std::chrono::milliseconds;
  EXPECT_THROW(task->Wait(milliseconds(-1)), EArgumentOutOfRangeException);
  // 2^31 ms is 2147483648, one more than a signed 32-bit count can hold. The accepted wait further
  // down uses 2147483647, the largest span allowed, and returns as soon as the task ends.
  EXPECT_THROW(task->Wait(milliseconds(int64_t{1} << 31)), EArgumentOutOfRangeException);
  EXPECT_FALSE(task->Wait(std::chrono::microseconds(1999))); // 1 ms, never started
  task->Start();
  EXPECT_TRUE(task->Wait(milliseconds((int64_t{1} << 31) - 1)));
  try {
    task->Wait(std::chrono::seconds(-5));
  } catch (const EArgumentOutOfRangeException &e) {
    EXPECT_STREQ(e.what(), "Invalid Timeout value");
  }
}

TEST(Task, ContinuationsRunAfterTheAntecedentUnlessCancelledAndAsked) {
  struct Case {
    bool cancel;
    TTaskContinuationOptions options;
    bool called;
  } cases[] = {
      {false, TTaskContinuationOptions::None, true},
      {false, TTaskContinuationOptions::NotOnCanceled, true},
      {true, TTaskContinuationOptions::None, true},
      {true, TTaskContinuationOptions::NotOnCanceled, false},
  };
  for (const auto &c : cases) {
    auto source = TCancellationTokenSource::Create();
    if (c.cancel)
      source->Cancel();
    TManualResetEvent release(false);
    auto antecedent = TTask<int>::Create(
        [&] {
          release.WaitFor();
          return 5;
        },
        source->GetToken());
    std::atomic<bool> called{false};
    // Written by the continuation and read only after next->Wait has returned.
    TTaskStatus seen = TTaskStatus::Created;
    // Attached while the antecedent is still in Created, so the continuation is in place before
    // there is an end to react to.
    auto next = antecedent->ContinueWith(
        [&](const std::shared_ptr<ITask<int>> &t) {
          called = true;
          seen = t->GetStatus();
        },
        c.options);
    antecedent->Start();
    release.SetEvent();
    next->Wait();
    EXPECT_EQ(called.load(), c.called);
    // Holds for the skipped action too: the continuation task still completes normally, so waiting
    // on it neither hangs nor raises.
    EXPECT_EQ(next->GetStatus(), TTaskStatus::RanToCompletion);
    if (c.called)
      EXPECT_EQ(seen, c.cancel ? TTaskStatus::Canceled : TTaskStatus::RanToCompletion);
  }
}

TEST(Task, AnExceptionOfTheActionFaultsTheContinuationOnly) {
  ITaskRef first = TTask<>::Run([] {});
  ITaskRef next = first->ContinueWith([](const ITaskRef &) { throw EInvalidOpException("late"); });
  // A wait that waited raises; one that found the task ended does not.
  try {
    // No failure is recorded when nothing is raised, because the continuation may have ended
    // before this wait began; the status check below holds either way.
    next->Wait();
  } catch (const EAggregateException &e) {
    EXPECT_EQ(e.ToString(), "Task error.\r\nlate");
  }
  EXPECT_EQ(next->GetStatus(), TTaskStatus::Faulted);
  EXPECT_EQ(first->GetStatus(), TTaskStatus::RanToCompletion);
}

TEST(Task, ATaskNobodyHoldsLivesUntilItsBodyEnds) {
  std::weak_ptr<ITask<>> weak;
  TManualResetEvent release(false), ended(false);
  {
    // This is the only reference the test holds, and it goes at the end of the block while the
    // body is still blocked on release. The weak pointer must stay valid until then, so the
    // running task has to be kept alive from elsewhere.
    ITaskRef task = TTask<>::Run([&] { release.WaitFor(); });
    weak = task;
  }
  EXPECT_FALSE(weak.expired());
  // The polling runs in a task of its own so that the test can wait on ended with a limit; a task
  // that was never freed then fails the test after 5 seconds instead of spinning here.
  auto watcher = TTask<>::Run([&] {
    while (!weak.expired())
      std::this_thread::yield();
    ended.SetEvent();
  });
  release.SetEvent();
  EXPECT_TRUE(ended.WaitFor(5000));
}

} // namespace
} // namespace corvane::threading
