// Lexer throughput on the Delphi corpus, next to `wc -l` over the same bytes.
//
// The corpus is QS_CORPUS, or ../shared/corpus beside the checkout the binary was built
// in; every .pas, .inc, .dpr and .dpk file under it is read once into memory.
//
//   build/bin/lexer_bench       # BM_LexCorpus ... bytes_per_second=...M/s
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "kestrine/lexer/lexer.h"

// Two benchmarks measure the same source bytes, one by scanning them to tokens in this process,
// the other by running an external line counter. Both take their input from corpus(), which loads
// the files on first use, before either timing loop, and also writes them joined into one
// temporary file for the child process. An empty corpus makes both skip with an error. This
// declaration gives posix_spawnp the environment to pass on.
extern char **environ;

namespace {

namespace fs = std::filesystem;

fs::path corpus_dir() {
  if (const char *env = std::getenv("QS_CORPUS"))
    return env;
  std::error_code ec;
  // Four steps up drop the binary's name, bin, the build directory and the checkout:
  // /w/qs/build/bin/lexer_bench leads to /w/shared/corpus. If the link cannot be read, exe is
  // empty and the result is the relative path shared/corpus.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // <checkout>/<build dir>/bin/lexer_bench -> <checkout>/../shared/corpus
  return exe.parent_path().parent_path().parent_path().parent_path() / "shared" / "corpus";
}

struct Corpus {
  std::vector<std::string> files;
  size_t bytes = 0;
  std::string joined_path; ///< all files in one, for wc; removed at exit

  // Runs at exit for the static in corpus(). The error_code overload keeps a failed removal from
  // throwing out of a destructor.
  ~Corpus() {
    std::error_code ec;
    if (!joined_path.empty())
      fs::remove(joined_path, ec);
  }
};

const Corpus &corpus() {
  static const Corpus c = [] {
    Corpus c;
    fs::path dir = corpus_dir();
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
      return c;
    for (const auto &entry : fs::recursive_directory_iterator(dir, ec)) {
      if (!entry.is_regular_file())
        continue;
      std::string ext = entry.path().extension().string();
      // Lowercasing lets .PAS match as well; the unsigned char cast is needed because tolower is
      // undefined for negative values other than EOF.
      for (char &ch : ext)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (ext != ".pas" && ext != ".inc" && ext != ".dpr" && ext != ".dpk")
        continue;
      std::ifstream in(entry.path(), std::ios::binary);
      c.files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      c.bytes += c.files.back().size();
    }
    // The process id keeps two runs at the same time from sharing, and deleting, one file.
    c.joined_path =
        (fs::temp_directory_path() / ("lexer_bench_corpus." + std::to_string(getpid()))).string();
    std::ofstream out(c.joined_path, std::ios::binary);
    for (const std::string &f : c.files)
      out << f;
    return c;
  }();
  return c;
}

void BM_LexCorpus(benchmark::State &state) {
  const Corpus &c = corpus();
  if (c.files.empty())
    return state.SkipWithError("no corpus (set QS_CORPUS)");
  uint64_t tokens = 0;
  for (auto _ : state) {
    for (const std::string &text : c.files) {
      kestrine::Lexer lexer(text);
      while (lexer.scan_token(kestrine::LexMode::Normal).kind != kestrine::kNoToken)
        ++tokens;
    }
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
  state.counters["files"] = static_cast<double>(c.files.size());
  // The count runs on over all iterations and kAvgIterations divides it: 3 passes of 1,000 tokens
  // report 1,000.
  state.counters["tokens"] =
      benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LexCorpus)->Unit(benchmark::kMillisecond);

// The whole `wc -l` process (start-up included) over the corpus's bytes in one file.
void BM_WcLines(benchmark::State &state) {
  const Corpus &c = corpus();
  if (c.files.empty())
    return state.SkipWithError("no corpus (set QS_CORPUS)");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string path = c.joined_path;
  char *argv[] = {const_cast<char *>("wc"), const_cast<char *>("-l"), path.data(), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ) != 0)
      return state.SkipWithError("cannot start wc");
    int status = 0;
    // Waiting inside the loop makes the time cover the child up to its exit.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return state.SkipWithError("wc failed");
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.bytes));
}
// The work happens in a child, whose CPU time is not charged to this process, so wall time has to
// set the rate.
BENCHMARK(BM_WcLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
