// The query engine's costs: a fetch of a valid memo (one thread, and 8 threads on disjoint
// keys, each with its own snapshot), deep verification (edges per second after a change
// that the verified query does not depend on), and the overhead of executing a trivial body.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "kestrine/incr/derived.h"
#include "kestrine/incr/derived_impl.h"
#include "kestrine/incr/input.h"

namespace {

namespace incr = kestrine::incr;
struct BenchDb;

struct Leaf { // an input plus one
  using Db = BenchDb;
  using Key = incr::Id;
  using Value = int;
  static constexpr std::string_view kName = "leaf";
  static int execute(BenchDb &db, incr::Id key);
};
struct Fan { // the sum of every leaf
  using Db = BenchDb;
  using Key = incr::NoKey;
  using Value = long;
  static constexpr std::string_view kName = "fan";
  static long execute(BenchDb &db, incr::NoKey);
};
struct Trivial { // reads nothing
  using Db = BenchDb;
  using Key = incr::Id;
  using Value = uint32_t;
  static constexpr std::string_view kName = "trivial";
  static uint32_t execute(BenchDb &, incr::Id key) { return key.as_u32(); }
};

struct Spin { // a long query: does about 1 us of work between fetches, until cancelled
  using Db = BenchDb;
  using Key = incr::Id;
  using Value = int;
  static constexpr std::string_view kName = "spin";
  static int execute(BenchDb &db, incr::Id key);
};
struct Slowish { // about 1 us of work, reads nothing
  using Db = BenchDb;
  using Key = incr::Id;
  using Value = uint32_t;
  static constexpr std::string_view kName = "slowish";
  static uint32_t execute(BenchDb &, incr::Id key);
};

struct BenchStorage : incr::DatabaseStorage {
  incr::InputIngredient<int> nums{*this, "nums"};
  incr::DerivedIngredient<Leaf> leaf{*this};
  incr::DerivedIngredient<Fan> fan{*this};
  incr::DerivedIngredient<Trivial> trivial{*this};
  incr::DerivedIngredient<Spin> spin{*this};
  incr::DerivedIngredient<Slowish> slowish{*this};
  std::atomic<int> spinning{0};
};
struct BenchDb : incr::DatabaseOf<BenchDb, BenchStorage> {
  using DatabaseOf::DatabaseOf;
};

int Leaf::execute(BenchDb &db, incr::Id key) { return db.storage().nums.data(db, key) + 1; }
long Fan::execute(BenchDb &db, incr::NoKey) {
  long sum = 0;
  for (uint32_t i = 1; i < db.storage().nums.size(); ++i) // the last number is not read
    sum += db.storage().leaf.fetch(db, incr::Id::from_u32(i));
  return sum;
}

uint32_t work(uint32_t x) {
  for (int i = 0; i < 300; ++i)
    x = x * 1664525u + 1013904223u;
  return x;
}
uint32_t Slowish::execute(BenchDb &, incr::Id key) { return work(key.as_u32()); }
int Spin::execute(BenchDb &db, incr::Id key) {
  ++db.storage().spinning;
  uint32_t x = key.as_u32();
  for (;;) {
    x = work(x +
             static_cast<uint32_t>(db.storage().leaf.fetch(db, incr::Id::from_u32(1 + x % 64))));
    benchmark::DoNotOptimize(x);
  }
}

constexpr uint32_t kKeysPerThread = 256;
constexpr int kMaxThreads = 8;

BenchDb &shared_db() {
  static BenchDb *db = [] {
    auto *d = new BenchDb;
    {
      auto w = d->cancel_others_and_get_mut();
      for (uint32_t i = 0; i < kKeysPerThread * kMaxThreads; ++i)
        d->storage().nums.create(w, static_cast<int>(i));
    }
    for (uint32_t i = 1; i <= kKeysPerThread * kMaxThreads; ++i)
      d->storage().leaf.fetch(*d, incr::Id::from_u32(i));
    return d;
  }();
  return *db;
}

void BM_FetchValidMemo(benchmark::State &state) {
  BenchDb &root = shared_db();
  BenchDb snap = root.snapshot();
  uint32_t first = 1 + static_cast<uint32_t>(state.thread_index()) * kKeysPerThread;
  uint32_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(snap.storage().leaf.fetch(snap, incr::Id::from_u32(first + k)));
    k = (k + 1) % kKeysPerThread;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FetchValidMemo)->Threads(1)->Threads(8)->UseRealTime();

// Fetching inside a running query also records the read on the caller.
void BM_FetchValidMemoInsideQuery(benchmark::State &state) {
  BenchDb &root = shared_db();
  BenchDb snap = root.snapshot();
  auto guard =
      snap.runtime().local_state().push_active_query(snap.storage().fan.key_index(incr::NoKey{}));
  uint32_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(snap.storage().leaf.fetch(snap, incr::Id::from_u32(1 + k)));
    k = (k + 1) % 8; // a query reads a few values many times
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FetchValidMemoInsideQuery);

// Fan reads N leaves; each leaf reads one input. After a change of the one number that no
// leaf reads, fetching Fan verifies 2N edges without running any body.
void BM_DeepVerify(benchmark::State &state) {
  auto n = static_cast<uint32_t>(state.range(0));
  BenchDb db;
  incr::Id unread = incr::Id::singleton();
  {
    auto w = db.cancel_others_and_get_mut();
    for (uint32_t i = 0; i <= n; ++i)
      unread = db.storage().nums.create(w, static_cast<int>(i));
  }
  db.storage().fan.fetch(db, incr::NoKey{});
  uint64_t edges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      auto w = db.cancel_others_and_get_mut();
      db.storage().nums.set(w, unread, 0);
    }
    uint64_t executions = db.runtime().stats().executions;
    state.ResumeTiming();
    benchmark::DoNotOptimize(db.storage().fan.fetch(db, incr::NoKey{}));
    if (db.runtime().stats().executions != executions)
      state.SkipWithError("a body ran during verification");
    edges += 2 * n;
  }
  state.counters["edges/s"] =
      benchmark::Counter(static_cast<double>(edges), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeepVerify)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// First execution of a fresh key whose body reads nothing: claim, push, run, pop, store.
void BM_ExecuteTrivialBody(benchmark::State &state) {
  auto db = std::make_unique<BenchDb>();
  uint32_t key = 1;
  for (auto _ : state)
    benchmark::DoNotOptimize(db->storage().trivial.fetch(*db, incr::Id::from_u32(key++)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecuteTrivialBody)->Iterations(1 << 20);

// Every thread fetches the same sequence of fresh keys of a query whose body takes about
// 1 us: one thread claims and runs each key, the others block on the claim or find the
// stored memo. Time is per fetch; the counters, summed over threads, are per key.
std::atomic<uint32_t> g_contended_base{1};
void BM_ClaimContention(benchmark::State &state) {
  BenchDb &root = shared_db();
  BenchDb snap = root.snapshot();
  uint32_t base = 0, i = 0;
  for (auto _ : state) {
    if (base == 0)
      base = g_contended_base.load();
    benchmark::DoNotOptimize(snap.storage().slowish.fetch(snap, incr::Id::from_u32(base + i++)));
  }
  state.counters["blocked_waits/key"] = static_cast<double>(snap.runtime().stats().blocked_waits) /
                                        static_cast<double>(state.iterations());
  state.counters["bodies/key"] = static_cast<double>(snap.runtime().stats().executions) /
                                 static_cast<double>(state.iterations());
  if (state.thread_index() == 0)
    g_contended_base += static_cast<uint32_t>(state.iterations()) + 1;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClaimContention)->Threads(1)->Threads(8)->UseRealTime()->Iterations(100000);

// From the call of the write to the writer going on, with N snapshots each in a long query.
void BM_CancellationLatency(benchmark::State &state) {
  const int workers = static_cast<int>(state.range(0));
  BenchDb &root = shared_db();
  static uint32_t round = 0;
  for (auto _ : state) {
    ++round;
    root.storage().spinning = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t)
      threads.emplace_back([snap = std::make_unique<BenchDb>(root, incr::kSnapshot),
                            key = round * 64 + t]() mutable {
        try {
          snap->storage().spin.fetch(*snap, incr::Id::from_u32(100000 + key));
        } catch (const incr::Cancelled &) {
        }
      });
    while (root.storage().spinning.load() < workers)
      std::this_thread::yield();
    auto start = std::chrono::steady_clock::now();
    {
      auto w = root.cancel_others_and_get_mut();
      benchmark::DoNotOptimize(&w);
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    for (auto &t : threads)
      t.join();
  }
}
BENCHMARK(BM_CancellationLatency)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond);

} // namespace
