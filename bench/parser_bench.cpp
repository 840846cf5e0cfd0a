// Parser throughput: whole units of the corpus in the plain mode (no tree) and the editor
// mode (tree with every trivia), each with routine bodies skip-scanned and, as "Bodies",
// parsed into statements; and one synthetic expression of n operators, whose cost must
// grow linearly with n. The corpus folder is $QS_CORPUS or ../shared/corpus.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kestrine/parser/loose_sources.h"
#include "kestrine/parser/parser.h"

namespace {

using namespace kestrine;

struct Unit {
  std::string path;
  std::string text;
  MainSourceKind kind;
};

const std::vector<Unit> &corpus() {
  static const std::vector<Unit> units = [] {
    std::vector<Unit> out;
    const char *env = std::getenv("QS_CORPUS");
    std::filesystem::path root = env ? env : "/work/shared/corpus";
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec))
      root = "../shared/corpus";
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::string ext = it->path().extension().string();
      for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      MainSourceKind kind;
      if (ext == ".pas")
        kind = MainSourceKind::Unit;
      else if (ext == ".dpr")
        kind = MainSourceKind::Program;
      else if (ext == ".dpk")
        kind = MainSourceKind::Package;
      else
        continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream buf;
      buf << in.rdbuf();
      std::string text = buf.str();
      if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
      out.push_back({it->path().string(), std::move(text), kind});
    }
    return out;
  }();
  return units;
}

void parse_corpus(benchmark::State &state, bool editor, bool bodies = false) {
  const auto &units = corpus();
  if (units.empty()) {
    state.SkipWithError("no corpus found");
    return;
  }
  int64_t bytes = 0;
  for (const Unit &u : units)
    bytes += static_cast<int64_t>(u.text.size());
  for (auto _ : state) {
    // A fresh database per pass, so that one pass's analysis never finds the last one's.
    state.PauseTiming();
    auto store = std::make_unique<LooseSources>();
    std::vector<SourceFile> files;
    files.reserve(units.size());
    for (const Unit &u : units)
      files.push_back(store->add(u.path, u.text));
    state.ResumeTiming();
    for (size_t i = 0; i < units.size(); ++i) {
      ParseMode mode = ParseMode::plain(editor);
      if (bodies)
        mode.skip_bodies = 0;
      Parser parser(store->make_sema(files[i], LooseSources::default_options()), mode);
      GuardedOutcome out = parser.parse_file_guarded(units[i].kind);
      ParseResults results = std::move(parser).finish_file();
      benchmark::DoNotOptimize(out);
      benchmark::DoNotOptimize(results);
    }
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ParseCorpusPlain(benchmark::State &state) { parse_corpus(state, false); }
void BM_ParseCorpusEditor(benchmark::State &state) { parse_corpus(state, true); }
BENCHMARK(BM_ParseCorpusPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCorpusEditor)->Unit(benchmark::kMillisecond);
void BM_ParseCorpusPlainBodies(benchmark::State &state) { parse_corpus(state, false, true); }
void BM_ParseCorpusEditorBodies(benchmark::State &state) { parse_corpus(state, true, true); }
BENCHMARK(BM_ParseCorpusPlainBodies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCorpusEditorBodies)->Unit(benchmark::kMillisecond);

// `x + x - x + ...` with n operators, in the editor mode: every operator wraps the
// expression so far in a new BinaryExpr node.
void BM_LongExpression(benchmark::State &state) {
  const auto n = static_cast<size_t>(state.range(0));
  std::string text = "x";
  for (size_t i = 0; i < n; ++i)
    text += i % 2 ? " - x" : " + x";
  LooseSources store;
  SourceFile file = store.add("E.pas", text);
  for (auto _ : state) {
    Parser parser(store.make_sema(file, LooseSources::default_options()), ParseMode::plain(true));
    parser.read_first_token();
    Checkpoint root = parser.start_node(NodeKind::ParenExpr);
    ParsedExpr e = parser.expression(0);
    parser.bump();
    parser.finish_node(root);
    std::optional<SyntaxTree> tree = parser.finish_tree();
    benchmark::DoNotOptimize(e);
    benchmark::DoNotOptimize(tree);
  }
  state.SetComplexityN(static_cast<int64_t>(n));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LongExpression)->RangeMultiplier(10)->Range(100, 100000)->Complexity(benchmark::oN);

} // namespace
