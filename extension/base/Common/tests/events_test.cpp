// A wait on several events wakes for whichever is set and says which.
#include "corvane/threading/events.h"

#include <thread>

#include <gtest/gtest.h>

namespace corvane::threading {
namespace {

TEST(WaitForAny, AnswersTheFirstSetEventAndClearsOnlyAnAutoResetOne) {
  TManualResetEvent manual(false);
  TAutoResetEvent automatic(false);
  TEvent *events[] = {&manual, &automatic};
  // With a limit of 0 the call only polls, and -1 means that no event was set.
  EXPECT_EQ(WaitForAny(events, 0), -1);
  automatic.SetEvent();
  EXPECT_EQ(WaitForAny(events, 0), 1);
  EXPECT_FALSE(automatic.IsSet());
  manual.SetEvent();
  automatic.SetEvent();
  // Both are set and the lower index wins. The auto-reset event was not the one answered, so it
  // keeps its signal.
  EXPECT_EQ(WaitForAny(events, 0), 0);
  EXPECT_TRUE(manual.IsSet());
  EXPECT_TRUE(automatic.IsSet());
}

TEST(WaitForAny, WakesWhenAnotherThreadSetsOneOfTheEvents) {
  for (int round = 0; round < 200; ++round) {
    TManualResetEvent first(false), second(false), third(false);
    TEvent *events[] = {&first, &second, &third};
    // The set may land before or during the wait; a lost wake-up would hang the test, as this wait
    // has no limit.
    std::thread setter([&] { second.SetEvent(); });
    EXPECT_EQ(WaitForAny(events), 1);
    setter.join();
  }
}

} // namespace
} // namespace corvane::threading
