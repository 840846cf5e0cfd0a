// CompactText against std::string: construction, copy, hash and compare, for a short
// (inline) and a long (heap) name.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "compact_text/compact_text.h"

using compact_text::CompactText;

namespace {

// In libstdc++ a std::string keeps at most 15 characters inline, so there this 16-byte name is
// already on the heap.
const std::string kShort = "TShapeCollection";                         // 16 bytes
const std::string kLong = "Acme.Geometry.Shapes.TShapeCollection.Add"; // 41 bytes

// Argument 0 picks the short name, 1 the long one; the reference avoids a copy.
const std::string &text_for(const benchmark::State &state) {
  return state.range(0) ? kLong : kShort;
}

// The destructor of `t` runs inside the loop, so its cost is timed too.
template <class T> void BM_Construct(benchmark::State &state) {
  const std::string &s = text_for(state);
  for (auto _ : state) {
    T t(s);
    benchmark::DoNotOptimize(t);
  }
}

template <class T> void BM_Copy(benchmark::State &state) {
  T src(text_for(state));
  for (auto _ : state) {
    T t(src);
    benchmark::DoNotOptimize(t);
  }
}

template <class T> void BM_Hash(benchmark::State &state) {
  T t(text_for(state));
  for (auto _ : state)
    benchmark::DoNotOptimize(std::hash<T>{}(t));
}

template <class T> void BM_Compare(benchmark::State &state) {
  T a(text_for(state));
  // Equal text in a separate object, so no differing byte or length can end the comparison early.
  T b(text_for(state));
  for (auto _ : state) {
    benchmark::DoNotOptimize(a == b);
    // Makes the compiler assume memory changed, so the comparison is not reused across iterations.
    benchmark::ClobberMemory();
  }
}

} // namespace

// Four runs per benchmark: two types times two lengths.
#define BOTH(bm)                                                                                   \
  BENCHMARK_TEMPLATE(bm, CompactText)->Arg(0)->Arg(1);                                             \
  BENCHMARK_TEMPLATE(bm, std::string)->Arg(0)->Arg(1);
BOTH(BM_Construct)
BOTH(BM_Copy)
BOTH(BM_Hash)
BOTH(BM_Compare)
