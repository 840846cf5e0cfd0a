// Rendering costs of the Handlebars-syntax engine: a synthetic 200-block reference page
// (block partial, conditionals, member tables, a helper per link), the "toc.js" script
// and the HTML Help contents file over a 10,000-node table of contents (recursive
// partials). Time per render in microseconds, and heap allocations per render.
// bench/template_handlebars_vs_node.sh runs these beside handlebars.js on the same input.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_inputs.h"
#include "template_handlebars/environment.h"
#include "test_helpers.h"

namespace {

std::atomic<size_t> g_allocations{0};

struct Prepared {
  template_handlebars::Environment env;
  handlebars_probe::BenchInput input;
};

const Prepared &prepared(const std::string &name) {
  static const std::vector<Prepared> *all = [] {
    auto *list = new std::vector<Prepared>;
    for (auto &input : handlebars_probe::bench_inputs()) {
      Prepared p{template_handlebars::Environment(), std::move(input)};
      handlebars_probe::add_test_helpers(p.env);
      for (const auto &[template_name, text] : p.input.templates) {
        if (!p.env.add_template(template_name, text))
          std::abort();
      }
      list->push_back(std::move(p));
    }
    return list;
  }();
  for (const Prepared &p : *all)
    if (p.input.name == name)
      return p;
  std::abort();
}

void BM_Render(benchmark::State &state, const char *name) {
  const Prepared &p = prepared(name);
  std::string out;
  size_t bytes = 0;
  size_t allocations = 0;
  for (auto _ : state) {
    out.clear();
    const size_t before = g_allocations.load(std::memory_order_relaxed);
    if (!p.env.render_append(p.input.main, p.input.data, out)) {
      state.SkipWithError("render failed");
      break;
    }
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["allocs_per_render"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["output_bytes"] = static_cast<double>(out.size());
}

BENCHMARK_CAPTURE(BM_Render, page, "page")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Render, toc_js, "toc_js")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Render, hhc, "hhc")->Unit(benchmark::kMicrosecond);

} // namespace

// Counting allocations: every operator new of the process passes here. The pair is
// malloc/free on purpose, which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
