// Snapshots, cancellation, blocking on claims and cycles, across threads. Built and
// repeated under TSan in CI.
#include <atomic>
#include <cstdio>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "conc_db.h"
#include "parse_db.h"
#include "support/log.h"

namespace conc {
namespace {

using namespace std::chrono_literals;
using incr::Cancelled;
using incr::CancelReason;
using incr::Cycle;

/// Waits until `pred` holds; fails the test after 10 s.
template <class P> bool wait_until(P pred) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // ADD_FAILURE records the failure without leaving the function, so this also works inside
      // query bodies and worker threads. A caller that must not go on wraps the result in
      // ASSERT_TRUE.
      ADD_FAILURE() << "timed out";
      return false;
    }
    std::this_thread::sleep_for(200us);
  }
  return true;
}

// Holds the root handle and two input numbers, 1 and 2. Snapshots share its storage, so hooks set
// through db run in them, and counters and memos can be checked through db afterwards.
struct Fixture : ::testing::Test {
  ConcDb db;
  NumId one, two;
  void SetUp() override {
    auto w = db.cancel_others_and_get_mut();
    one = db.s().nums.create(w, 1);
    two = db.s().nums.create(w, 2);
  }
  // Returned by pointer so that a test can move the handle into a thread and drop it at a chosen
  // moment with reset().
  std::unique_ptr<ConcDb> snapshot() { return std::make_unique<ConcDb>(db, incr::kSnapshot); }
  void set_num(NumId id, int v) {
    // Blocks until the other handles are gone. A test that calls set_num while its own thread
    // still holds a snapshot would wait for itself.
    auto w = db.cancel_others_and_get_mut();
    db.s().nums.set(w, id, v);
  }
};

// The write makes the worker's next fetch throw, but returns only after the worker has dropped its
// snapshot. The shared counter seq puts the events in order: caught is 1, about to drop is 2,
// written is 3.
TEST_F(Fixture, LongQueryUnwindsWithWriterWaitingAndTheWriteWaitsForTheSnapshot) {
  std::atomic<bool> started{false}, stop{false};
  db.s().b = [](ConcDb &d, NumId k) { return d.s().nums.data(d, k); };
  db.s().a = [&](ConcDb &d, NumId k) {
    started = true;
    int sum = 0;
    // A million rounds of at least 50 us take 50 s or more, so in practice the loop ends through
    // the exception or through stop.
    for (int i = 0; !stop && i < 1'000'000; ++i) {
      sum += d.s().hook_b.fetch(d, k); // every fetch checks for cancellation
      std::this_thread::sleep_for(50us);
    }
    return sum;
  };
  std::atomic<int> seq{0};
  // Plain variables are enough here: the worker writes them and the main thread reads them only
  // after join().
  int caught_at = 0, dropped_at = 0;
  CancelReason reason{};
  // The capture is evaluated in the main thread, so the snapshot exists before the worker starts
  // and the writer is sure to meet it. The lambda is mutable because reset() changes the captured
  // pointer.
  std::thread worker([&, snap = snapshot()]() mutable {
    try {
      snap->s().hook_a.fetch(*snap, one);
    } catch (const Cancelled &c) {
      reason = c.reason;
      caught_at = ++seq;
    }
    std::this_thread::sleep_for(20ms); // the writer must still be waiting here
    dropped_at = ++seq;                // just before the drop: the writer cannot be through yet
    snap.reset();
  });
  // The body must be running when the write arrives, or the test would not show a query being
  // interrupted half way.
  ASSERT_TRUE(wait_until([&] { return started.load(); }));
  set_num(two, 5);
  int written_at = ++seq;
  worker.join();
  EXPECT_EQ(reason, CancelReason::WriterWaiting);
  EXPECT_LT(caught_at, dropped_at);
  EXPECT_LT(dropped_at, written_at);
  EXPECT_EQ(db.s().hook_a.peek_memo(one), nullptr) << "a cancelled query stores nothing";
  EXPECT_FALSE(db.runtime().cancellation_pending());
  // With stop set the loop body is skipped, so the query that had no memo runs again and returns a
  // sum of 0 at once.
  stop = true;
  EXPECT_EQ(db.s().hook_a.fetch(db, one), 0);
}

// No write takes place here. The request belongs to one handle, which keeps throwing, while the
// flag shared by the runtime stays clear and a later snapshot fetches as usual.
TEST_F(Fixture, ARequestedCancellationStopsTheLongQueryOfThatHandleOnly) {
  std::atomic<bool> started{false};
  db.s().b = [](ConcDb &d, NumId k) { return d.s().nums.data(d, k); };
  db.s().a = [&](ConcDb &d, NumId k) {
    started = true;
    int sum = 0;
    for (int i = 0; i < 1'000'000; ++i) {
      sum += d.s().hook_b.fetch(d, k); // every fetch checks for cancellation
      std::this_thread::sleep_for(50us);
    }
    return sum;
  };
  // The snapshot stays in the main thread and the worker only borrows it, because the main thread
  // calls request_cancellation on it and fetches through it again after the join.
  auto snap = snapshot();
  std::optional<CancelReason> reason;
  std::thread worker([&] {
    try {
      snap->s().hook_a.fetch(*snap, one);
    } catch (const Cancelled &c) {
      reason = c.reason;
    }
  });
  ASSERT_TRUE(wait_until([&] { return started.load(); }));
  snap->request_cancellation(); // from this thread, as an interrupt handler would
  worker.join();
  // An empty optional compares unequal to a value, so this also fails if the worker finished
  // without being cancelled.
  EXPECT_EQ(reason, CancelReason::Requested);
  EXPECT_EQ(db.s().hook_a.peek_memo(one), nullptr) << "a cancelled query stores nothing";
  EXPECT_THROW(snap->s().hook_b.fetch(*snap, two), Cancelled) << "the handle stays cancelled";
  snap.reset();
  EXPECT_FALSE(db.runtime().cancellation_pending());
  auto fresh = snapshot();
  EXPECT_EQ(fresh->s().hook_b.fetch(*fresh, two), 2) << "other handles go on";
}

TEST_F(Fixture, IdleSnapshotMakesTheWaitingWriterWarn) {
  auto sink = std::make_shared<kestrine::TestLogSink>(kestrine::Level::Warn);
  kestrine::set_log_sink(sink);
  // The snapshot is held for 80 ms against a warning time of 20 ms, so the writer is still waiting
  // when the warning falls due. The idle thread fetches nothing, so cancellation cannot shorten
  // the wait.
  db.set_writer_wait_warning(20ms);
  std::atomic<bool> holding{false};
  std::thread idle([&, snap = snapshot()]() mutable {
    holding = true;
    std::this_thread::sleep_for(80ms);
    snap.reset();
  });
  ASSERT_TRUE(wait_until([&] { return holding.load(); }));
  set_num(one, 3);
  idle.join();
  // Detached once both threads are done, so that later tests do not log into this sink.
  kestrine::set_log_sink(nullptr);
  EXPECT_GE(sink->count_containing("writer has waited"), 1u);
  EXPECT_GE(sink->count_containing("1 other database handle(s)"), 1u);
}

// The two holders drop their snapshots after 20 ms and 50 ms, so a write that waited only for the
// first one would see dropped at 1.
TEST_F(Fixture, WriterGoesThroughAfterTheLastOfTwoSnapshots) {
  std::atomic<int> dropped{0};
  std::vector<std::thread> holders;
  for (int i = 0; i < 2; ++i)
    holders.emplace_back([&, i, snap = snapshot()]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + 30 * i));
      ++dropped; // just before the drop
      snap.reset();
    });
  set_num(one, 4);
  EXPECT_EQ(dropped.load(), 2);
  // The one handle left is the root itself.
  EXPECT_EQ(db.live_handles(), 1u);
  for (auto &t : holders)
    t.join();
}

// The first fetch stores 1 * 2 = 2. After the write, t1 runs the body and stays in it until t2 is
// blocked on the same key, then both receive 5 * 2 = 10 from that single run.
TEST_F(Fixture, TwoThreadsFetchingOneStaleKeyRunTheBodyOnce) {
  std::atomic<bool> wait_for_waiter{false};
  db.s().a = [&](ConcDb &d, NumId k) {
    // Off during the first fetch, which runs on one thread: no waiter could turn up there and the
    // wait would time out.
    if (wait_for_waiter)
      wait_until([&] { return d.runtime().blocked_runtimes() == 1; });
    return d.s().nums.data(d, k) * 2;
  };
  EXPECT_EQ(db.s().hook_a.fetch(db, one), 2);
  set_num(one, 5);
  wait_for_waiter = true;
  int got1 = 0, got2 = 0;
  uint64_t waits2 = 0;
  auto s1 = snapshot(), s2 = snapshot();
  std::thread t1([&] { got1 = s1->s().hook_a.fetch(*s1, one); });
  // HookA counts the run before it calls the hook, so a count of 2 means that t1 is inside the
  // body and holds the key. Only then may t2 start, or it could become the holder.
  ASSERT_TRUE(wait_until([&] { return db.s().runs_a.load() == 2; }));
  std::thread t2([&] {
    got2 = s2->s().hook_a.fetch(*s2, one);
    waits2 = s2->runtime().stats().blocked_waits;
  });
  t1.join();
  t2.join();
  EXPECT_EQ(got1, 10);
  EXPECT_EQ(got2, 10);
  EXPECT_EQ(db.s().runs_a.load(), 2) << "the body ran once for the stale key";
  EXPECT_EQ(waits2, 1u);
}

TEST_F(Fixture, SelfCycleUnwindsWithItsParticipantsSmallestFirst) {
  db.s().a = [](ConcDb &d, NumId k) { return d.s().hook_b.fetch(d, k); };
  db.s().b = [](ConcDb &d, NumId k) { return d.s().hook_a.fetch(d, k); };
  // B(1) -> A(1) -> B(1): found in the order B, A; A has the smaller ingredient index.
  try {
    db.s().hook_b.fetch(db, one);
    FAIL() << "no cycle";
  } catch (const Cycle &cycle) {
    ASSERT_EQ(cycle.participants().size(), 2u);
    // The list has a fixed order that does not depend on where the cycle was entered: the fetch
    // began at B, yet A comes first.
    EXPECT_EQ(cycle.participants()[0], db.s().hook_a.key_index(one));
    EXPECT_EQ(cycle.participants()[1], db.s().hook_b.key_index(one));
  }
  // Depth 0 shows that the exception took both queries off the stack; the missing memo below shows
  // that the failed run left no result.
  EXPECT_EQ(db.runtime().local_state().depth(), 0u);
  EXPECT_EQ(db.s().hook_a.peek_memo(one), nullptr);
  // A query asking for itself directly.
  db.s().a = [](ConcDb &d, NumId k) { return d.s().hook_a.fetch(d, k) + 1; };
  try {
    db.s().hook_a.fetch(db, two);
    FAIL() << "no cycle";
  } catch (const Cycle &cycle) {
    ASSERT_EQ(cycle.participants().size(), 1u);
    EXPECT_EQ(cycle.participants()[0], db.s().hook_a.key_index(two));
  }
}

// Each body waits until the other is running, so both keys are claimed before either thread asks
// for the other's. One fetch then blocks and the other closes the cycle. Which thread does which
// depends on timing, so the outcomes are counted and not tied to a thread.
TEST_F(Fixture, TwoThreadCycleGivesOneThreadTheCycleAndTheOtherHolderUnwound) {
  std::atomic<bool> in_a{false}, in_b{false};
  db.s().a = [&](ConcDb &d, NumId k) {
    in_a = true;
    wait_until([&] { return in_b.load(); });
    return d.s().hook_b.fetch(d, k);
  };
  db.s().b = [&](ConcDb &d, NumId k) {
    in_b = true;
    wait_until([&] { return in_a.load(); });
    return d.s().hook_a.fetch(d, k);
  };
  struct Outcome {
    std::optional<Cycle> cycle;
    std::optional<CancelReason> cancelled;
  } out[2];
  auto s1 = snapshot(), s2 = snapshot();
  auto run = [&](ConcDb &snap, auto &ingredient, Outcome &o) {
    try {
      ingredient.fetch(snap, one);
    } catch (const Cycle &c) {
      // Copied out because the exception object ends with the handler, while the checks run after
      // the join.
      o.cycle = c;
    } catch (const Cancelled &c) {
      o.cancelled = c.reason;
    }
  };
  std::thread t1([&] { run(*s1, s1->s().hook_a, out[0]); });
  std::thread t2([&] { run(*s2, s2->s().hook_b, out[1]); });
  t1.join();
  t2.join();
  int cycles = 0, unwound = 0;
  for (const Outcome &o : out) {
    if (o.cycle) {
      ++cycles;
      ASSERT_EQ(o.cycle->participants().size(), 2u);
      EXPECT_EQ(o.cycle->participants()[0], db.s().hook_a.key_index(one));
      EXPECT_EQ(o.cycle->participants()[1], db.s().hook_b.key_index(one));
    }
    if (o.cancelled && *o.cancelled == CancelReason::HolderUnwound)
      ++unwound;
  }
  EXPECT_EQ(cycles, 1);
  EXPECT_EQ(unwound, 1);
  EXPECT_EQ(db.runtime().blocked_runtimes(), 0u);
}

TEST_F(Fixture, HolderFailureReachesWaitersAsHolderUnwoundAndIsLoggedOnce) {
  auto sink = std::make_shared<kestrine::TestLogSink>(kestrine::Level::Error);
  kestrine::set_log_sink(sink);
  // The return type has to be written out: the body only throws, so it would be deduced as void,
  // which does not convert to a Hook returning int.
  db.s().a = [&](ConcDb &d, NumId) -> int {
    // The holder fails only once the other thread is blocked on its key, so the failure is certain
    // to meet a waiter.
    wait_until([&] { return d.runtime().blocked_runtimes() == 1; });
    throw std::runtime_error("boom in the body");
  };
  auto s1 = snapshot(), s2 = snapshot();
  std::string failure;
  std::optional<CancelReason> waiter;
  std::thread t1([&] {
    try {
      s1->s().hook_a.fetch(*s1, one);
    } catch (const std::runtime_error &e) {
      failure = e.what();
    }
  });
  // Makes t1 the holder: the run is counted only when its body is entered, and t2 starts after
  // that.
  ASSERT_TRUE(wait_until([&] { return db.s().runs_a.load() == 1; }));
  std::thread t2([&] {
    try {
      s2->s().hook_a.fetch(*s2, one);
    } catch (const Cancelled &c) {
      waiter = c.reason;
    }
  });
  t1.join();
  t2.join();
  kestrine::set_log_sink(nullptr);
  EXPECT_EQ(failure, "boom in the body");
  // The waiter does not get the holder's runtime_error, only a cancellation telling it that the
  // holder was unwound.
  EXPECT_EQ(waiter, CancelReason::HolderUnwound);
  EXPECT_EQ(sink->count_containing("boom in the body"), 1u);
  EXPECT_EQ(sink->count_containing("HolderUnwound"), 1u);
}

TEST_F(Fixture, CancellationWithAnEmptyStackMarksNothing) {
  auto snap = snapshot();
  db.runtime().shared().cancellation_flag = true; // as a waiting writer would
  try {
    snap->unwind_if_cancelled();
    FAIL();
  } catch (const Cancelled &c) {
    EXPECT_EQ(c.reason, CancelReason::WriterWaiting);
  }
  // The flag was set by hand and no writer is there to clear it, so the test clears it itself.
  db.runtime().shared().cancellation_flag = false;
}

// The two queries ask for each other. Each result is the query's own fallback, -1 or -2, and not
// ten times the other's, which would be -20 or -10.
TEST_F(Fixture, RecoveringQueriesOnOneThreadTakeTheirFallbacks) {
  db.s().ra = [](ConcDb &d, NumId k) { return d.s().rec_b.fetch(d, k) * 10; };
  db.s().rb = [](ConcDb &d, NumId k) { return d.s().rec_a.fetch(d, k) * 10; };
  EXPECT_EQ(db.s().rec_a.fetch(db, one), -1);
  EXPECT_EQ(db.s().rec_b.fetch(db, one), -2);
  EXPECT_EQ(db.runtime().local_state().depth(), 0u);
}

TEST_F(Fixture, RecoveringQueriesAcrossTwoThreadsTakeTheirFallbacks) {
  std::atomic<bool> in_b{false};
  db.s().ra = [&](ConcDb &d, NumId k) {
    // The two waits fix the order: RecA waits until RecB runs, then blocks on it; RecB waits for
    // that block and then asks for RecA. So the thread running RecB is the one that closes the
    // cycle.
    wait_until([&] { return in_b.load(); });
    return d.s().rec_b.fetch(d, k) * 10;
  };
  db.s().rb = [&](ConcDb &d, NumId k) {
    in_b = true;
    wait_until([&] { return d.runtime().blocked_runtimes() == 1; });
    return d.s().rec_a.fetch(d, k) * 10;
  };
  int a = 0, b = 0;
  auto s1 = snapshot(), s2 = snapshot();
  std::thread t1([&] { a = s1->s().rec_a.fetch(*s1, one); });
  std::thread t2([&] { b = s2->s().rec_b.fetch(*s2, one); });
  t1.join();
  t2.join();
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -2);
}

// Readers on a random DAG while a writer keeps changing the numbers; every answer equals
// the from-scratch value of the revision the reader's snapshot sees.
TEST(Soak, ReadersAgreeWithAnOracleWhileAWriterChangesInputs) {
  constexpr uint32_t kNodes = 40;
  constexpr int kReaders = 3;
  ConcDb db;
  // The fixed seed gives the same graph in each run; thread timing still varies.
  std::mt19937 rng(12345);
  {
    auto w = db.cancel_others_and_get_mut();
    for (uint32_t i = 0; i < kNodes; ++i) {
      db.s().nums.create(w, static_cast<int>(rng() % 100));
      std::vector<uint32_t> deps;
      // Dependencies are drawn from smaller indices, which keeps the graph free of cycles. Node 0
      // gets none, since rng() % 0 would divide by zero. An index may be drawn twice; Node and
      // oracle then both add it twice.
      for (int k = 0; k < 3 && i > 0; ++k)
        deps.push_back(static_cast<uint32_t>(rng() % i));
      db.s().deps.push_back(deps);
    }
  }
  std::atomic<int> mismatches{0}, answers{0}, rounds{0};
  auto deadline = std::chrono::steady_clock::now() + 250ms;
  // Runs for about 250 ms, but at least 10 rounds on a slow machine and at most 500 on a fast one.
  while ((std::chrono::steady_clock::now() < deadline || rounds < 10) && rounds < 500) {
    ++rounds;
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
      readers.emplace_back(
          [&, seed = rng(), snap = std::make_unique<ConcDb>(db, incr::kSnapshot)]() mutable {
            std::mt19937 local(seed);
            // One memo lasts for the whole loop because the numbers cannot change while this
            // reader's snapshot is alive.
            std::vector<int> oracle_memo(kNodes, -1);
            try {
              for (int n = 0; n < 2000; ++n) {
                uint32_t i = local() % kNodes;
                int got = snap->s().node.fetch(*snap, NumId::from_id(incr::Id::from_index(i)));
                if (got != oracle(snap->s(), i, oracle_memo))
                  ++mismatches;
                ++answers;
              }
            } catch (const Cancelled &) {
              // WriterWaiting, or HolderUnwound when the holder of a key was cancelled
            }
          });
    // Let the readers get going (at least one answer, or 20 ms), then write while they run.
    int before = answers.load();
    // A random pause below 1 ms moves the point at which the write hits the readers from round to
    // round.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 1000));
    for (auto until = std::chrono::steady_clock::now() + 20ms;
         answers.load() == before && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(50us);
    {
      // Waits for the readers' snapshots to go. Each is owned by its thread's lambda and goes when
      // the thread ends, so the write can finish before the joins below.
      auto w = db.cancel_others_and_get_mut();
      for (int k = 0; k < 3; ++k)
        db.s().nums.set(w, NumId::from_id(incr::Id::from_index(rng() % kNodes)),
                        static_cast<int>(rng() % 100));
    }
    for (auto &t : readers)
      t.join();
  }
  EXPECT_EQ(mismatches.load(), 0);
  // Without this the test would also pass if the readers were cancelled before giving a single
  // answer.
  EXPECT_GT(answers.load(), 0);
  std::printf("soak: %d rounds, %d answers checked\n", rounds.load(), answers.load());
  // Starts from an empty memo, because the last write came after the readers had filled theirs.
  std::vector<int> memo(kNodes, -1);
  for (uint32_t i = 0; i < kNodes; ++i)
    EXPECT_EQ(db.s().node.fetch(db, NumId::from_id(incr::Id::from_index(i))),
              oracle(db.s(), i, memo));
}

} // namespace
} // namespace conc

namespace parse_conc {

// A creator running again sets the late fields of structs that another thread reads at the
// same time, in the same revision: each read sees the old or the new value, without a race.
TEST(LateFields, SetWhileAnotherThreadReads) {
  parse::ParseDb db;
  std::string text, changed;
  for (int i = 0; i < 300; ++i) {
    // The two texts differ only in the number after the colon, which is read back as the tag: item
    // 7 goes from 7 to 1007. The other fields stay equal, so parsing again yields the same ids.
    text += fmt::format("i{}=1:{};", i, i);
    changed += fmt::format("i{}=1:{};", i, i + 1000);
  }
  parse::SourceId src = db.add_source(text);
  std::vector<parse::ItemId> ids = db.s().parse.fetch(db, src);
  // Changed before the snapshots are taken, so both see the same revision, in which the new text
  // has not been parsed yet.
  db.set_source(src, changed);
  auto s1 = std::make_unique<parse::ParseDb>(db, kestrine::incr::kSnapshot);
  auto s2 = std::make_unique<parse::ParseDb>(db, kestrine::incr::kSnapshot);
  std::atomic<bool> done{false};
  int bad = 0;
  // Reads the tags without fetching parse itself, which leaves the new run to the creator thread.
  std::thread reader([&] {
    while (!done)
      for (int i = 0; i < 300; ++i) {
        uint32_t tag = s2->s().items.late(*s2, ids[i], &parse::Item::tag);
        bad += tag != static_cast<uint32_t>(i) && tag != static_cast<uint32_t>(i + 1000);
      }
  });
  std::thread creator([&] {
    // EXPECT and not ASSERT: a failed ASSERT would leave the lambda before done is set, and the
    // reader would loop for ever.
    EXPECT_EQ(s1->s().parse.fetch(*s1, src), ids) << "equal fields: the same ids";
    done = true;
  });
  creator.join();
  reader.join();
  EXPECT_EQ(bad, 0);
  // With the creator finished the old value is no longer allowed, so item 7 must read 1007.
  EXPECT_EQ(s2->s().items.late(*s2, ids[7], &parse::Item::tag), 1007u);
}

} // namespace parse_conc
