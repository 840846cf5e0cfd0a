// The CHM output's own work over the Spring4D documentation project
// (quillstone/src/cli/tests/corpus/Spring4D.qsproj), the help compiler excluded: the
// project file (listing every file of the site) and the contents file of the classic and
// the learn tables of contents, rendered from the templates and written to disk through
// the output layer. Each benchmark reports the table's nodes and the two files' sizes.
// The compiler's own wall time is measured by bench/chm_build.sh.
//
//   build/bin/chm_project_bench [--benchmark_filter=Learn]
//   QS_SPRING4D_QSPROJ=/path/Spring4D.qsproj overrides the project file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "kestrine/parser/parse_queries.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/docgen/output_fs.h"
#include "quillstone/docgen/toc_builder.h"
#include "quillstone/docgen/toc_builder_new.h"
#include "quillstone/manifest/load.h"
#include "quillstone/render/chm/help_project.h"
#include "quillstone/workspace/workspace.h"

#ifndef QS_REPO_DIR
#define QS_REPO_DIR "."
#endif

namespace {

namespace docgen = quillstone::docgen;
namespace chm = quillstone::render::chm;

[[noreturn]] void die(const std::string &text) {
  std::fprintf(stderr, "chm_project_bench: %s\n", text.c_str());
  std::exit(1);
}

// The two tables of contents of Spring4D, made once.
struct Tables {
  docgen::Toc legacy, learn;
};

size_t count_nodes(const std::vector<docgen::TocNode> &nodes) {
  size_t n = nodes.size();
  for (const docgen::TocNode &node : nodes)
    n += count_nodes(node.children);
  return n;
}

const Tables &tables() {
  static const Tables *t = [] {
    const char *env = std::getenv("QS_SPRING4D_QSPROJ");
    std::string path = env ? env : QS_REPO_DIR "/quillstone/src/cli/tests/corpus/Spring4D.qsproj";
    auto loaded = quillstone::manifest::load_project(path);
    if (!loaded)
      die(loaded.error().display_chain());
    auto ws = quillstone::workspace::Workspace::create(loaded->project, loaded->path);
    if (!ws)
      die(ws.error().display_chain());
    auto snapshot = ws->analysis();
    auto analysis = docgen::analyze_projects(
        snapshot, *ws, false, [](docgen::DocgenEvent) {}, nullptr);
    if (!analysis)
      die(analysis.error().display_chain());
    auto *tables = new Tables;
    tables->legacy = {"Table of Contents",
                      docgen::toc_builder::build(snapshot, ws->project(), analysis->options).nodes};
    analysis->options.set_learn_theme(true);
    tables->learn = {
        "Table of Contents",
        docgen::toc_builder_new::build(snapshot, ws->project(), analysis->options).nodes};
    return tables;
  }();
  return *t;
}

// The files a site of `toc` writes, as the build lists them in the project: one page per
// url (its anchor dropped), and `others` (the theme's files and scripts), each once, in
// byte order.
std::vector<std::string> site_files(const docgen::Toc &toc, std::vector<std::string> others) {
  std::set<std::string> files(others.begin(), others.end());
  std::function<void(const std::vector<docgen::TocNode> &)> walk = [&](const auto &nodes) {
    for (const docgen::TocNode &node : nodes) {
      if (node.url && !node.url->empty())
        files.insert(node.url->substr(0, node.url->find('#')));
      walk(node.children);
    }
  };
  walk(toc.nodes);
  return {files.begin(), files.end()};
}

// Renders and writes both files of `toc` into a scratch folder, as the renderer does.
void run(benchmark::State &state, const docgen::Toc &toc, std::vector<std::string> files) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qs_chm_bench_" + std::to_string(::getpid()));
  docgen::DiskFs fs(dir.string());
  if (!fs.create_dir_all(""))
    die("cannot create " + dir.string());
  chm::HelpTemplates templates;
  const docgen::TocNode *first = chm::find_first_toc_node_with_url(toc.nodes);
  if (!first)
    die("no page in the table of contents");
  size_t project_bytes = 0, contents_bytes = 0;
  for (auto _ : state) {
    auto data = chm::project_data("Spring4D", "/docs/Output/Chm/Spring4D.chm", "Spring4D.hhc",
                                  *first->url, files);
    auto project = templates.project(*data);
    auto contents = templates.contents(toc);
    if (!project || !contents)
      die("render failed");
    if (!fs.write("Spring4D.hhp", *project) || !fs.write("Spring4D.hhc", *contents))
      die("write failed");
    project_bytes = project->size();
    contents_bytes = contents->size();
  }
  std::filesystem::remove_all(dir);
  state.counters["toc_nodes"] = static_cast<double>(count_nodes(toc.nodes));
  state.counters["hhp_bytes"] = static_cast<double>(project_bytes);
  state.counters["hhc_bytes"] = static_cast<double>(contents_bytes);
}

void BM_ChmProjectLegacy(benchmark::State &state) {
  // The classic theme's pages, its 173 theme files and its frame set.
  std::vector<std::string> others = {"index.html", "toc.html", "toc.js",
                                     "THIRD-PARTY-LICENSES.txt"};
  for (int i = 0; i < 173; ++i)
    others.push_back("themes/legacy/file" + std::to_string(i) + ".css");
  run(state, tables().legacy, site_files(tables().legacy, std::move(others)));
}

void BM_ChmProjectLearn(benchmark::State &state) {
  // The learn theme's pages, its theme files and scripts (of the scripts per unit, a few
  // dozen lines beside the pages, none).
  run(state, tables().learn,
      site_files(tables().learn,
                 {"static/css/learn.css", "static/js/index-learn.js", "THIRD-PARTY-LICENSES.txt",
                  "toc/search-index.js", "toc/toc-packages.js"}));
}

BENCHMARK(BM_ChmProjectLegacy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChmProjectLearn)->Unit(benchmark::kMillisecond);

} // namespace
