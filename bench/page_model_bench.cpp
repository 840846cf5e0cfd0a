// The learn theme's page model over the Spring4D documentation project
// (quillstone/src/cli/tests/corpus/Spring4D.qsproj), after the analysis and the table of
// contents a build makes and the metadata of every topic, which are made once before the
// benchmarks:
//   - doc_sections: the documentation sections of every documented item of every page
//     (pages, their overloads), the comment-to-content conversion; target under 200 ms;
//   - build_page: the page of every topic;
//   - template_values: the template values of every page's context.
// Counters: pages, documented (items with a comment), metadata_ms (building the records
// the benchmarks start from).
//
//   build/bin/page_model_bench [--benchmark_filter=doc_sections]
//   QS_SPRING4D_QSPROJ=/path/Spring4D.qsproj overrides the project file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tools/kestrine-probe/topic_pages.h"
#include "kestrine/parser/parse_queries.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/toc_builder_new.h"
#include "quillstone/manifest/load.h"
#include "quillstone/render/html_new/page_workers.h"
#include "quillstone/render/template_values.h"
#include "quillstone/transform/doc_sections.h"
#include "quillstone/transform/topic_transform.h"
#include "quillstone/workspace/workspace.h"

#ifndef QS_REPO_DIR
// Fallback when the build does not define it: the project path below is then relative to the
// working directory. It must stay a string literal, because topics() joins it to the next literal
// at compile time.
#define QS_REPO_DIR "."
#endif

namespace {

namespace analysis = kestrine::analysis;
namespace docgen = quillstone::docgen;
namespace topic_pages = kestrine::probe::topic_pages;

// The inputs the three benchmarks share. Every entry of `documented` points into `pages`, so
// `pages` must not grow, shrink or be moved from once the pointers are taken.
struct Topics {
  std::optional<quillstone::workspace::Workspace> workspace;
  docgen::TocBuild toc;
  std::vector<analysis::SymbolMetadata> pages;
  std::vector<const analysis::ItemMetadata *> documented;
  double metadata_ms = 0;
};

[[noreturn]] void die(const kestrine::Error &e) {
  std::fprintf(stderr, "page_model_bench: %s\n", e.display_chain().c_str());
  std::exit(1);
}

// Builds the inputs on the first call and hands out the same object afterwards. Each benchmark
// calls it before its timed loop, so the build stays out of the timings. The object is never
// deleted, so no destructor runs for it at exit.
Topics &topics() {
  static Topics *t = [] {
    auto *t = new Topics;
    const char *env = std::getenv("QS_SPRING4D_QSPROJ");
    std::string path = env ? env : QS_REPO_DIR "/quillstone/src/cli/tests/corpus/Spring4D.qsproj";
    auto loaded = quillstone::manifest::load_project(path);
    if (!loaded)
      die(loaded.error());
    auto ws = quillstone::workspace::Workspace::create(std::move(loaded->project), loaded->path);
    if (!ws)
      die(ws.error());
    t->workspace.emplace(std::move(*ws));
    analysis::Analysis snapshot = t->workspace->analysis();
    auto analyzed = docgen::analyze_projects(
        snapshot, *t->workspace, false, [](docgen::DocgenEvent) {}, nullptr);
    if (!analyzed)
      die(analyzed.error());
    // Set before the table of contents and the metadata options are built, since both take these
    // options.
    analyzed->options.set_learn_theme(true);
    t->toc = docgen::toc_builder_new::build(snapshot, t->workspace->project(), analyzed->options);
    // The clock starts after the analysis and the table of contents, so metadata_ms covers only
    // the option setup and the walk below.
    auto start = std::chrono::steady_clock::now();
    uint16_t word = quillstone::render::page_options_word(t->workspace->project());
    analysis::MetadataOptions options(analyzed->options, analyzed->base_types,
                                      analyzed->member_impls,
                                      (word & analysis::metadata_bits::kOverrides) != 0);
    topic_pages::walk(t->toc.nodes, [&](const docgen::TocNode &node) {
      if (auto m = topic_pages::metadata(options, snapshot.db(), node, word))
        t->pages.push_back(std::move(*m));
      return false;
    });
    t->metadata_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // A second pass, because push_back in the walk may reallocate `pages` and would leave earlier
    // pointers dangling.
    for (const analysis::SymbolMetadata &m : t->pages) {
      if (m.item.documentation)
        t->documented.push_back(&m.item);
      // Overloads are counted on their own only from two up; with one, the page's item stands
      // alone. A documented page with three overloads, two of them documented, adds 1 + 2 = 3
      // entries.
      if (m.overloads.size() >= 2)
        for (const analysis::OverloadMetadata &o : m.overloads)
          if (o.item.documentation)
            t->documented.push_back(&o.item);
    }
    return t;
  }();
  return *t;
}

void counters(benchmark::State &state) {
  Topics &t = topics();
  state.counters["pages"] = double(t.pages.size());
  state.counters["documented"] = double(t.documented.size());
  state.counters["metadata_ms"] = t.metadata_ms;
}

void BM_DocSections(benchmark::State &state) {
  Topics &t = topics();
  for (auto _ : state)
    for (const analysis::ItemMetadata *item : t.documented) {
      auto doc = quillstone::transform::delphi::doc_sections(*item);
      benchmark::DoNotOptimize(doc);
    }
  counters(state);
}
BENCHMARK(BM_DocSections)->Name("doc_sections")->Unit(benchmark::kMillisecond);

void BM_BuildPage(benchmark::State &state) {
  Topics &t = topics();
  for (auto _ : state) {
    state.PauseTiming();
    // build_page is given its record by move here, so each iteration needs a new copy; `t.pages`
    // must stay whole for later iterations, the other benchmarks and the pointers in `documented`.
    // The copying is done with the timer paused.
    std::vector<analysis::SymbolMetadata> copies = t.pages;
    state.ResumeTiming();
    for (analysis::SymbolMetadata &m : copies) {
      quillstone::render::Page page =
          quillstone::transform::delphi::build_page(std::move(m), t.toc.sym_urls.slugs);
      benchmark::DoNotOptimize(page);
    }
  }
  counters(state);
}
BENCHMARK(BM_BuildPage)->Name("build_page")->Unit(benchmark::kMillisecond);

// Builds all pages before the timed loop, passing each record as a const reference so that
// `t.pages` is left intact, and keeps them alive because each context only points to its page.
void BM_TemplateValues(benchmark::State &state) {
  Topics &t = topics();
  std::vector<quillstone::render::Page> pages;
  for (const analysis::SymbolMetadata &m : t.pages)
    pages.push_back(quillstone::transform::delphi::build_page(m, t.toc.sym_urls.slugs));
  // Declared outside the loop, since every context is given its address.
  quillstone::render::Site site{t.workspace->project().title, std::nullopt, std::nullopt};
  for (auto _ : state)
    for (const quillstone::render::Page &page : pages) {
      auto value = quillstone::render::to_template_value(
          quillstone::render::PageContext{&page, std::nullopt, std::nullopt, std::nullopt, &site});
      benchmark::DoNotOptimize(value);
    }
  counters(state);
}
BENCHMARK(BM_TemplateValues)->Name("template_values")->Unit(benchmark::kMillisecond);

} // namespace
