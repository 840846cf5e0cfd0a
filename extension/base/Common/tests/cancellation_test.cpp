// Sources move 1 -> 3 once, signal their wait handle, and the shared ones never change.
#include "corvane/threading/cancellation.h"

#include <gtest/gtest.h>

namespace corvane::threading {
namespace {

TEST(Cancellation, WaitHandleIsSetByCancelWhetherMadeBeforeOrAfter) {
  auto before = TCancellationTokenSource::Create();
  // Asking for the handle before Cancel covers the path where an existing event has to be
  // signalled. The second source covers the other path, where the handle is first requested after
  // the cancel and must already be set.
  TManualResetEvent &early = before->GetWaitHandle();
  EXPECT_FALSE(early.IsSet());
  before->Cancel();
  EXPECT_TRUE(early.IsSet());
  EXPECT_EQ(&before->GetWaitHandle(), &early);

  auto after = TCancellationTokenSource::Create();
  after->Cancel();
  EXPECT_TRUE(after->GetWaitHandle().IsSet());
}

TEST(Cancellation, StatesOfSourcesAndTokens) {
  auto source = TCancellationTokenSource::Create();
  EXPECT_EQ(source->GetState(), TCancellationTokenSource::Cancellable);
  TCancellationToken token = source->GetToken();
  EXPECT_FALSE(token.IsCancellationRequested());
  source->Cancel();
  // A repeated Cancel must be harmless and leave the state at Cancelled.
  source->Cancel();
  EXPECT_EQ(source->GetState(), TCancellationTokenSource::Cancelled);
  EXPECT_TRUE(token.IsCancellationRequested());

  auto never = TCancellationTokenSource::NeverCancelled();
  // Cancel on this source has no effect: neither its state nor its wait handle changes.
  never->Cancel();
  EXPECT_EQ(never->GetState(), TCancellationTokenSource::NotCancellable);
  EXPECT_FALSE(never->IsCancellationRequested());
  EXPECT_FALSE(never->GetWaitHandle().IsSet());

  EXPECT_TRUE(TCancellationTokenSource::AlwaysCancelled()->IsCancellationRequested());
  EXPECT_TRUE(TCancellationTokenSource::AlwaysCancelled()->GetWaitHandle().IsSet());
  // A default-constructed token, made without a source, reports no cancellation.
  EXPECT_FALSE(TCancellationToken().IsCancellationRequested());
}

TEST(Cancellation, RacingWaitHandlesPublishOneEvent) {
  for (int round = 0; round < 50; ++round) {
    auto source = TCancellationTokenSource::Create();
    TManualResetEvent *seen[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
      threads[i] = std::thread([&, i] { seen[i] = &source->GetWaitHandle(); });
    // Cancel runs while the threads may still be asking for the handle, so the event can be
    // created before, during or after it. In each order all four must get the same event, and it
    // must end up set.
    source->Cancel();
    for (auto &t : threads)
      t.join();
    for (auto *e : seen) {
      EXPECT_EQ(e, seen[0]);
      EXPECT_TRUE(e->IsSet());
    }
  }
}

} // namespace
} // namespace corvane::threading
