// `check` of a unit whose include files cannot be read (a pipe, a device) or grow without
// end: each is an error on the `{$I}` directive, and the run ends, quickly, with status 1.
// Every run here is killed at a deadline, so that a regression fails instead of hanging.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "kestrine/parser/parser.h"
#include "run_program.h"

namespace {

using namespace quillstone::testing;
using namespace std::chrono_literals;

// A run that has not ended by then waits on something it must not.
constexpr auto kHangDeadline = 20s;

void write(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The documentation project `Doc.qsproj` (the sample's settings) over `App.dpr`, which
// lists the one unit `U.pas` with the interface `interface_text`.
void write_project(const fs::path &dir, const std::string &interface_text) {
  std::string text = slurp(QUILLSTONE_SAMPLE);
  text = std::regex_replace(text, std::regex("<Sources>[^]*</Sources>"),
                            "<Sources><Source>App.dpr</Source></Sources>");
  write(dir / "Doc.qsproj", text);
  write(dir / "App.dpr", "program App;\nuses\n  U in 'U.pas';\nbegin\nend.\n");
  write(dir / "U.pas", "unit U;\ninterface\n" + interface_text + "implementation\nend.\n");
}

// Reading a pipe waits for a writer, and a device may never end: only regular files are
// included.
TEST_F(Program, CheckReportsIncludeFilesThatAreNoRegularFiles) {
  fs::path dir = fs::canonical(dir_);
  struct Case {
    const char *name;
    void (*make)(const fs::path &);
  };
  const Case cases[] = {
      {"pipe.inc", [](const fs::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"device.inc", [](const fs::path &p) { fs::create_symlink("/dev/null", p); }},
  };
  for (const Case &c : cases) {
    write_project(dir, fmt::format("{{$I {}}}\n", c.name));
    c.make(dir / c.name);
    RunResult r = run({"check", "--manifest-path", "Doc.qsproj"}, dir, kHangDeadline);
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    std::string at =
        fmt::format("--> U.pas:3:1: x2041 Read error on '{}'\n", (dir / c.name).string());
    EXPECT_NE(r.err.find(at), std::string::npos) << c.name << ": " << r.err;
    EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n")) << c.name << ": " << r.err;
    fs::remove(dir / c.name);
  }
}

// Each file includes the next one twice: 2^40 inclusions unless the unit's count is
// bounded. The case runs under a time limit of a few seconds.
TEST_F(Program, HostileIncludeFanOut) {
  constexpr int kLevels = 40;
  fs::path dir = fs::canonical(dir_);
  write_project(dir, "{$I f0.inc}\n");
  for (int i = 0; i < kLevels; ++i) {
    std::string next = fmt::format("{{$I f{}.inc}}\n", i + 1);
    write(dir / fmt::format("f{}.inc", i), next + next);
  }
  write(dir / fmt::format("f{}.inc", kLevels), "const C = 1;\n");
  RunResult r = run({"check", "--manifest-path", "Doc.qsproj"}, dir, kHangDeadline);
  EXPECT_EQ(r.status, 1) << r.err;
  std::string message = fmt::format(": E9002 More than {} include files in one unit\n",
                                    kestrine::kMaxIncludesPerUnit);
  EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n")) << r.err;
}

// The bytes of all include files of a unit are bounded together: a file that passes the
// limit only with those before it is refused, unread by the parser, at its directive.
TEST_F(Program, CheckBoundsTheIncludedTextOfAUnit) {
  fs::path dir = fs::canonical(dir_);
  write_project(dir, "{$I small.inc}\n{$I big.inc}\n");
  const std::string small = "const A = 1;\n";
  write(dir / "small.inc", small);
  {
    // Sparse: the limit less the small file, plus one byte.
    std::ofstream(dir / "big.inc");
    fs::resize_file(dir / "big.inc", kestrine::kMaxIncludedBytesPerUnit - small.size() + 1);
  }
  RunResult r = run({"check", "--manifest-path", "Doc.qsproj"}, dir, kHangDeadline);
  EXPECT_EQ(r.status, 1) << r.err;
  std::string at =
      fmt::format("--> U.pas:4:1: E9002 Include files of one unit hold more than {} bytes\n",
                  kestrine::kMaxIncludedBytesPerUnit);
  EXPECT_NE(r.err.find(at), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("Error: 1 errors found.\n")) << r.err;
}

} // namespace
