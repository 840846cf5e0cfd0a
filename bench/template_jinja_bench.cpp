// The Jinja-syntax engine on the learn theme's two kinds of output: a synthetic reference
// page of 200 blocks (layout importing block macros, HTML-escaped) and a "toc.js" script
// of 10,000 nodes produced by a recursive macro. Reports µs per render and heap
// allocations per render (counted by the replacement operator new below).
// bench/template_jinja_vs_python.sh renders the same inputs with python3-jinja2.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_inputs.h"
#include "template_jinja/environment.h"
#include "template_jinja/json_value.h"

namespace {

std::atomic<uint64_t> g_allocations{0};

} // namespace

void *operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(n ? n : 1))
    return p;
  throw std::bad_alloc();
}
// The pairing with malloc above is right; GCC sees only the free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace template_jinja;

const bench::BenchInputs &inputs() {
  static const bench::BenchInputs in = bench::make_bench_inputs();
  return in;
}

void run(benchmark::State &state, const Environment &env, const std::string &name,
         const Value &data) {
  const Template t = *env.get_template(name);
  std::string out;
  out.reserve(1 << 20);
  uint64_t allocations = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    out.clear();
    const uint64_t before = g_allocations.load(std::memory_order_relaxed);
    if (auto r = t.render(data, out); !r) {
      state.SkipWithError(r.error().display().c_str());
      return;
    }
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocs_per_render"] =
      benchmark::Counter(double(allocations) / double(state.iterations()));
  state.counters["output_bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(bytes) * state.iterations());
}

void BM_ReferencePage(benchmark::State &state) {
  Settings s;
  s.trim_blocks = s.lstrip_blocks = true;
  s.undefined = UndefinedMode::Chainable;
  Environment env(std::move(s));
  for (const auto &[name, text] : inputs().page_templates)
    if (auto r = env.add_template(name, text); !r)
      return state.SkipWithError(r.error().display().c_str());
  run(state, env, inputs().page_entry, from_json(inputs().page_data));
}
BENCHMARK(BM_ReferencePage)->Unit(benchmark::kMicrosecond);

void BM_TocScript(benchmark::State &state) {
  Settings s;
  s.trim_blocks = s.lstrip_blocks = true;
  Environment env(std::move(s));
  if (auto r = env.add_template("toc.js", inputs().toc_template); !r)
    return state.SkipWithError(r.error().display().c_str());
  run(state, env, "toc.js", from_json(inputs().toc_data));
}
BENCHMARK(BM_TocScript)->Unit(benchmark::kMicrosecond);

void BM_ParsePageTemplates(benchmark::State &state) {
  for (auto _ : state) {
    Environment env;
    for (const auto &[name, text] : inputs().page_templates)
      benchmark::DoNotOptimize(env.add_template(name, text));
  }
}
BENCHMARK(BM_ParsePageTemplates)->Unit(benchmark::kMicrosecond);

} // namespace
