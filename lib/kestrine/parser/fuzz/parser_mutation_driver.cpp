// A mutation driver for the parser, built with AddressSanitizer by
// .ci/corpus-checks/fuzz-parser.sh: real units from seed files, mutated at random
// (tokens deleted, the file cut short, unbalanced `begin`/`end`, stray `{$` and `'''`),
// must parse without a crash, a hang or a broken tree, as units and as programs, with
// and without routine bodies.
//
//   parser_mutation_driver SECONDS SEED_FILE...
//
// Exit status 1 names the input that failed (written to the current directory).
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kestrine/parser/loose_sources.h"
#include "kestrine/parser/parser.h"
#include "kestrine/syntax/syntax_tree.h"

namespace {

using namespace kestrine;

constexpr unsigned kSecondsPerInput = 20; // a parse that takes longer counts as a hang
constexpr size_t kMaxInputBytes = 64 * 1024;

std::string current_input;

void save_input(const char *why) {
  std::ofstream out("parser-crash-input.pas", std::ios::binary);
  out << current_input;
  std::fprintf(stderr, "%s; input saved as parser-crash-input.pas\n", why);
}

void on_alarm(int) {
  save_input("a parse did not finish");
  _exit(1);
}

void on_abort(int) {
  save_input("the parse aborted");
  _exit(1);
}

const char *const kInserts[] = {
    "begin ", " end ",   "end;",   "{$",   "'''",  "(", ")", "[", "]",          "<",     ">",
    "case ",  "record ", "class ", "try ", "asm ", ";", ":", "=", "procedure ", "type ", "var "};

std::string mutate(const std::string &seed, std::mt19937 &rng) {
  std::string s = seed.size() > kMaxInputBytes ? seed.substr(0, kMaxInputBytes) : seed;
  int edits = 1 + static_cast<int>(rng() % 8);
  for (int i = 0; i < edits && !s.empty(); ++i) {
    size_t at = rng() % s.size();
    switch (rng() % 4) {
    case 0: { // delete a word-sized run
      size_t end = s.find_first_of(" \n\t;", at + 1);
      if (end == std::string::npos)
        end = s.size();
      s.erase(at, end - at);
      break;
    }
    case 1: s.resize(at); break; // cut the file
    default: s.insert(at, kInserts[rng() % (sizeof kInserts / sizeof kInserts[0])]); break;
    }
  }
  return s;
}

bool parse_one(const std::string &text, MainSourceKind kind, bool bodies) {
  LooseSources store;
  SourceFile main = store.add("U.pas", text);
  ParseMode mode = ParseMode::plain(true);
  mode.skip_bodies = bodies ? 0 : 1;
  Parser parser(store.make_sema(main, LooseSources::default_options()), mode);
  GuardedOutcome outcome = parser.parse_file_guarded(kind);
  if (!outcome.ok()) {
    save_input("the parse unwound");
    return false;
  }
  ParseResults results = std::move(parser).finish_file();
  if (!results.tree)
    return true;
  if (auto fault = verify_syntax_tree(*results.tree)) {
    save_input(("syntax tree fault: " + *fault).c_str());
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: parser_mutation_driver SECONDS SEED_FILE...\n");
    return 2;
  }
  signal(SIGALRM, on_alarm);
  signal(SIGABRT, on_abort);
  double seconds = std::stod(argv[1]);
  std::vector<std::string> seeds;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream buf;
    buf << in.rdbuf();
    if (!buf.str().empty())
      seeds.push_back(buf.str());
  }
  if (seeds.empty())
    seeds.push_back("unit U; interface implementation end.");
  std::mt19937 rng(12345);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  size_t runs = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    current_input = mutate(seeds[rng() % seeds.size()], rng);
    auto kind = static_cast<MainSourceKind>(rng() % 4);
    alarm(kSecondsPerInput);
    if (!parse_one(current_input, kind, rng() % 2 == 0))
      return 1;
    alarm(0);
    ++runs;
  }
  std::printf("parser mutation driver: %zu inputs parsed\n", runs);
  return 0;
}
