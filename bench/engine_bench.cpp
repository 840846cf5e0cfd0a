// The query engine's costs: a fetch of a valid memo (one thread, and 8 threads on disjoint
// keys, each with its own snapshot), deep verification (edges per second after a change
// that the verified query does not depend on), and the overhead of executing a trivial body.
#include <memory>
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
  static int execute(BenchDb& db, incr::Id key);
};
struct Fan { // the sum of every leaf
  using Db = BenchDb;
  using Key = incr::NoKey;
  using Value = long;
  static constexpr std::string_view kName = "fan";
  static long execute(BenchDb& db, incr::NoKey);
};
struct Trivial { // reads nothing
  using Db = BenchDb;
  using Key = incr::Id;
  using Value = uint32_t;
  static constexpr std::string_view kName = "trivial";
  static uint32_t execute(BenchDb&, incr::Id key) { return key.as_u32(); }
};

struct BenchStorage : incr::DatabaseStorage {
  incr::InputIngredient<int> nums{*this, "nums"};
  incr::DerivedIngredient<Leaf> leaf{*this};
  incr::DerivedIngredient<Fan> fan{*this};
  incr::DerivedIngredient<Trivial> trivial{*this};
};
struct BenchDb : incr::DatabaseOf<BenchDb, BenchStorage> {
  using DatabaseOf::DatabaseOf;
};

int Leaf::execute(BenchDb& db, incr::Id key) { return db.storage().nums.data(db, key) + 1; }
long Fan::execute(BenchDb& db, incr::NoKey) {
  long sum = 0;
  for (uint32_t i = 1; i < db.storage().nums.size(); ++i) // the last number is not read
    sum += db.storage().leaf.fetch(db, incr::Id::from_u32(i));
  return sum;
}

constexpr uint32_t kKeysPerThread = 256;
constexpr int kMaxThreads = 8;

BenchDb& shared_db() {
  static BenchDb* db = [] {
    auto* d = new BenchDb;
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

void BM_FetchValidMemo(benchmark::State& state) {
  BenchDb& root = shared_db();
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
void BM_FetchValidMemoInsideQuery(benchmark::State& state) {
  BenchDb& root = shared_db();
  BenchDb snap = root.snapshot();
  auto guard = snap.runtime().local_state().push_active_query(snap.storage().fan.key_index(incr::NoKey{}));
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
void BM_DeepVerify(benchmark::State& state) {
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
  state.counters["edges/s"] = benchmark::Counter(static_cast<double>(edges), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeepVerify)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// First execution of a fresh key whose body reads nothing: claim, push, run, pop, store.
void BM_ExecuteTrivialBody(benchmark::State& state) {
  auto db = std::make_unique<BenchDb>();
  uint32_t key = 1;
  for (auto _ : state)
    benchmark::DoNotOptimize(db->storage().trivial.fetch(*db, incr::Id::from_u32(key++)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecuteTrivialBody)->Iterations(1 << 20);

} // namespace
