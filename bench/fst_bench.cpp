// The FST map over 100k identifier-like keys (case-folded, as a symbol index holds
// them): building and opening, exact lookup, and the symbol-search path of a union of
// subsequence-filtered streams scored by the fuzzy matcher.
#include <random>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "fst/automaton.h"
#include "fst/builder.h"
#include "fst/map.h"
#include "fst/union.h"
#include "fuzzy_match/fuzzy_matcher.h"

namespace {

constexpr size_t kKeys = 100000;
constexpr size_t kUnits = 50;

// Made on first use and kept for the process; the fixed seed gives mt19937_64 the same draws on
// each run.
const std::vector<std::string> &keys() {
  static const std::vector<std::string> k = [] {
    static const char *words[] = {
        "list",   "box",    "string", "get",     "set",        "value",      "item",
        "count",  "index",  "create", "destroy", "custom",     "control",    "helper",
        "stream", "reader", "writer", "buffer",  "collection", "enumerator", "dictionary",
        "key",    "pair",   "node",   "tree",    "graph",      "event",      "handler",
        "notify", "change", "update", "begin",   "end",        "lock",       "thread",
        "pool",   "task",   "future", "json",    "xml",        "parse",      "format",
        "utils",  "system", "sys",    "class",   "interface",  "record",     "array",
        "spring"};
    std::mt19937_64 rng(42);
    // The set drops repeated names, so the loop runs until there are kKeys distinct ones, and it
    // hands them out in byte order, the order in which build() inserts them.
    std::set<std::string> out;
    while (out.size() < kKeys) {
      // One draw in three gives "t"; the rest split evenly between "i" and nothing, so each of the
      // three starts gets about a third of the names.
      std::string key = rng() % 3 == 0 ? "t" : rng() % 2 ? "i" : "";
      const int n = 1 + int(rng() % 4);
      for (int i = 0; i < n; ++i)
        key += words[rng() % std::size(words)];
      if (rng() % 4 == 0) {
        key += '.';
        key += words[rng() % std::size(words)];
      }
      if (rng() % 8 == 0)
        key += std::to_string(rng() % 100);
      out.insert(key);
    }
    return std::vector<std::string>(out.begin(), out.end());
  }();
  return k;
}

std::vector<uint8_t> build(const std::vector<std::string> &ks) {
  fst::Builder b(10240);
  uint64_t i = 0;
  for (const std::string &k : ks) {
    // The key's index goes into the high half and the index plus one into the low half: key 5 gets
    // (5 << 32) | 6. The halves stay apart while the count fits in 32 bits.
    if (b.insert(k, (i << 32) | (i + 1)) != fst::Status::ok)
      std::abort();
    ++i;
  }
  return b.finish();
}

fst::Map open(std::vector<uint8_t> bytes) {
  fst::Map m;
  if (fst::Map::open(std::move(bytes), m) != fst::Status::ok)
    std::abort();
  return m;
}

const fst::Map &big_map() {
  static const fst::Map m = open(build(keys()));
  return m;
}

// The keys dealt round-robin into per-unit maps, as a project's symbol indexes.
const std::vector<fst::Map> &unit_maps() {
  // Key i goes to unit i % 50, so unit 0 takes keys 0, 50, 100 and so on, 2,000 in all. Each part
  // stays sorted for build(), and no key lands in two units.
  static const std::vector<fst::Map> maps = [] {
    std::vector<std::vector<std::string>> parts(kUnits);
    for (size_t i = 0; i < keys().size(); ++i)
      parts[i % kUnits].push_back(keys()[i]);
    std::vector<fst::Map> out;
    for (const auto &p : parts)
      out.push_back(open(build(p)));
    return out;
  }();
  return maps;
}

// The benchmark argument is an index into this table, so the DenseRange bounds below have to
// follow its length. "lst" finds "list", which holds l, s and t in that order.
const char *const kQueries[] = {"lst", "tcb", "getval", "sysutl", "spr", "dicenum"};

void BM_FstBuild100k(benchmark::State &state) {
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> b = build(keys());
    bytes = b.size();
    benchmark::DoNotOptimize(b.data());
  }
  size_t raw = 0;
  // Baseline for the size counters: the key's characters plus 8 bytes for its 64-bit value, so a
  // five-letter key counts 13.
  for (const std::string &k : keys())
    raw += k.size() + 8;
  state.counters["bytes"] = double(bytes);
  state.counters["raw_bytes"] = double(raw);
  state.SetItemsProcessed(int64_t(state.iterations() * keys().size()));
}

void BM_FstOpen100k(benchmark::State &state) {
  const std::vector<uint8_t> bytes(big_map().bytes().begin(), big_map().bytes().end());
  for (auto _ : state) {
    fst::Map m;
    // The vector is moved into open(), so each iteration needs a fresh copy, and that copy is part
    // of the measured time.
    std::vector<uint8_t> copy = bytes;
    if (fst::Map::open(std::move(copy), m) != fst::Status::ok)
      std::abort();
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

void BM_FstGetHit(benchmark::State &state) {
  const fst::Map &m = big_map();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.get(keys()[i]));
    // 7919 shares no factor with 100,000, so the walk reaches each key before it repeats, while
    // successive lookups land far apart in sorted order: 0, 7919, ..., 95028, then 2947.
    i = (i + 7919) % keys().size();
  }
}

void BM_FstGetMiss(benchmark::State &state) {
  const fst::Map &m = big_map();
  std::vector<std::string> misses;
  // No stored key can equal the result: only "box" and "index" end in x, and no name ends in "bo"
  // or "inde". The last index used is 999 * 97 = 96,903, still inside the list.
  for (size_t i = 0; i < 1000; ++i)
    misses.push_back(keys()[i * 97] + "x");
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.get(misses[i]));
    i = (i + 1) % misses.size();
  }
}

void BM_FstSubsequenceSearch(benchmark::State &state) {
  const fst::Map &m = big_map();
  const fst::IgnoreCaseSubsequence a(kQueries[state.range(0)]);
  size_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (fst::Stream s = m.search(a); s.next();)
      ++hits;
    benchmark::DoNotOptimize(hits);
  }
  state.SetLabel(kQueries[state.range(0)]);
  state.counters["hits"] = double(hits);
}

// Union of the per-unit streams, each key scored: the body of a workspace symbol search.
void BM_SymbolSearch50Units(benchmark::State &state) {
  const std::vector<fst::Map> &maps = unit_maps();
  const char *query = kQueries[state.range(0)];
  const fst::IgnoreCaseSubsequence a(query);
  size_t hits = 0;
  for (auto _ : state) {
    // One pass uses the streams up, so they are reopened inside the timing; the automaton is built
    // once, outside it.
    std::vector<fst::Stream> streams;
    for (const fst::Map &m : maps)
      streams.push_back(m.search(a));
    fst::Union u(std::move(streams));
    fuzzy_match::FuzzyMatcher matcher(query);
    int64_t best = 0;
    hits = 0;
    while (u.next()) {
      ++hits;
      // A key without a score counts as 0 here, but it is still a hit.
      best = std::max(best, matcher.score(u.key()).value_or(0));
    }
    benchmark::DoNotOptimize(best);
  }
  state.SetLabel(query);
  state.counters["hits"] = double(hits);
}

void BM_FuzzyScore(benchmark::State &state) {
  fuzzy_match::FuzzyMatcher m("getval");
  size_t i = 0;
  for (auto _ : state) {
    // The keys come unfiltered, so names that do not contain the query are timed too, unlike in
    // the union search.
    benchmark::DoNotOptimize(m.score(keys()[i]));
    i = (i + 1) % keys().size();
  }
}

} // namespace

BENCHMARK(BM_FstBuild100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FstOpen100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FstGetHit);
BENCHMARK(BM_FstGetMiss);
BENCHMARK(BM_FstSubsequenceSearch)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SymbolSearch50Units)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzyScore);
