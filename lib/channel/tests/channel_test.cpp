/*
 * Checks how an unbounded channel delivers values and when it closes. Queued values outlive the
 * senders, and only after the last sender has gone and the queue is drained does a receive report
 * the end. The last test repeats this with senders on several threads.
 */
#include "channel/channel.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace channel {
namespace {

TEST(Channel, ValuesSentBeforeTheLastSenderWentAreReceivedThenItCloses) {
  auto [tx, rx] = unbounded<std::string>();
  EXPECT_TRUE(tx.send("a"));
  EXPECT_TRUE(tx.send("b"));
  tx.release();
  EXPECT_EQ(rx.receive(), "a");
  EXPECT_EQ(rx.receive(), "b");
  EXPECT_EQ(rx.receive(), std::nullopt);
  EXPECT_EQ(rx.receive(), std::nullopt);
  EXPECT_FALSE(tx.send("late")); // a released end sends nothing
}

TEST(Channel, CopiesAreSendersTooAndTheChannelClosesWithTheLastOne) {
  auto [tx, rx] = unbounded<int>();
  Sender<int> copy(tx);
  tx.release();
  // The copy is still alive, so an empty queue reads as Empty and not yet as Disconnected.
  EXPECT_EQ(std::get<TryReceiveError>(rx.try_receive()), TryReceiveError::Empty);
  copy.send(7);
  copy.release();
  EXPECT_EQ(std::get<int>(rx.try_receive()), 7);
  EXPECT_EQ(std::get<TryReceiveError>(rx.try_receive()), TryReceiveError::Disconnected);
}

TEST(Channel, SendAfterTheReceiverIsGoneDropsTheValue) {
  auto pair = unbounded<std::shared_ptr<int>>();
  auto value = std::make_shared<int>(1);
  pair.first.send(value);
  { auto rx = std::move(pair.second); } // queued value is released with the receiver
  EXPECT_EQ(value.use_count(), 1);
  EXPECT_FALSE(pair.first.send(value));
  EXPECT_EQ(value.use_count(), 1);
}

TEST(Channel, ReceiveWaitsForSendersOnOtherThreadsAndKeepsEachSendersOrder) {
  constexpr int kThreads = 4, kPerThread = 2000;
  auto [tx, rx] = unbounded<std::pair<int, int>>();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, tx = tx] {
      for (int i = 0; i < kPerThread; ++i)
        tx.send({t, i});
    });
  // Each thread holds its own copy of the sender. Unless this original goes too, the receive loop
  // below would wait forever.
  tx.release();
  std::vector<int> next(kThreads, 0);
  int total = 0;
  while (auto v = rx.receive()) {
    // next[s] is the number due from sender s: senders may interleave, but each must count 0, 1, 2
    // without gaps.
    ASSERT_EQ(v->second, next[v->first]++);
    ++total;
  }
  EXPECT_EQ(total, kThreads * kPerThread);
  for (auto &t : threads)
    t.join();
}

} // namespace
} // namespace channel
