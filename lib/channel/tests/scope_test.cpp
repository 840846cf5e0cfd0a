/*
 * Checks that a scope joins its threads before returning, so they may use the caller's locals by
 * reference, and that join yields either the result or a description of the thrown exception.
 */
#include "channel/scope.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "channel/channel.h"

namespace channel {
namespace {

TEST(Scope, ThreadsMayBorrowAndAreJoinedWhenTheScopeEnds) {
  std::atomic<int> count{0};
  scope([&](Scope &s) {
    for (int i = 0; i < 4; ++i)
      s.spawn([&] { ++count; });
  });
  EXPECT_EQ(count.load(), 4);
}

TEST(Scope, JoinGivesTheResultOrThePanic) {
  auto [ok, bad, unknown] = scope([](Scope &s) {
    auto a = s.spawn([] { return 42; });
    auto b = s.spawn([]() -> int { throw std::runtime_error("boom"); });
    // An int is no std::exception and has no what(), so its message is built from the type name.
    auto c = s.spawn([] { throw 5; });
    return std::tuple{a.join(), b.join(), c.join()};
  });
  EXPECT_EQ(ok.value(), 42);
  EXPECT_EQ(bad.error().message, "boom");
  EXPECT_EQ(unknown.error().message, "exception of type int");
  ASSERT_TRUE(bad.error().exception);
  EXPECT_THROW(std::rethrow_exception(bad.error().exception), std::runtime_error);
}

TEST(Scope, TheSpawnedFunctionIsDestroyedOnItsThreadWhichClosesAChannelItOwns) {
  auto [tx, rx] = unbounded<int>();
  int received = 0;
  // The lambda must be mutable: the captured sender is const otherwise, and moving it into the
  // worker would copy it, leaving a sender alive here.
  scope([&, tx = std::move(tx)](Scope &s) mutable {
    auto worker = s.spawn([tx = std::move(tx)] { tx.send(1); });
    // Ends only because the worker's copy of the sender goes with the worker's function.
    while (auto v = rx.receive())
      received += *v;
    EXPECT_TRUE(worker.join().has_value());
  });
  EXPECT_EQ(received, 1);
}

} // namespace
} // namespace channel
