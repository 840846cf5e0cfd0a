// Runs the built `quillstone` as a user does and captures what it prints: the helpers of
// the program tests. `run({"check", "-q"}, dir)` gives the exit status and both streams.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace quillstone::testing {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the program with `args` in `cwd`, capturing both streams through files.
inline RunResult run(std::vector<std::string> args, const fs::path& cwd) {
  fs::path out = cwd / ".out", err = cwd / ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> argv;
  args.insert(args.begin(), QUILLSTONE_EXE);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  RunResult r;
  if (posix_spawn(&pid, QUILLSTONE_EXE, &actions, nullptr, argv.data(), environ) != 0) return r;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(out);
  r.err = slurp(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// A fresh folder per test, removed after it.
class Program : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qs_prog_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// One change to a file of the sample: `from` replaced by `to` (which must occur).
struct Edit {
  std::string file, from, to;
};

// A copy of the bundled sample in `to`, with `edits` applied.
inline void copy_sample(const fs::path& to, const std::vector<Edit>& edits) {
  fs::copy(fs::path(QUILLSTONE_SAMPLE).parent_path(), to, fs::copy_options::recursive);
  for (const Edit& e : edits) {
    std::string text = slurp(to / e.file);
    size_t at = text.find(e.from);
    ASSERT_NE(at, std::string::npos) << e.file << ": " << e.from;
    text.replace(at, e.from.size(), e.to);
    std::ofstream(to / e.file, std::ios::binary) << text;
  }
}

// The two deliberate problems of the sample, mended.
inline const std::vector<Edit> kMended = {
    {"Source/Acme.Geometry.Polygons.pas", "</sumary>", "</summary>"},
    {"Source/Acme.Geometry.Shapes.pas", "TShapeRenderer.Paint", "TShape.Draw"},
};

// "in 3 seconds" of the closing line depends on the machine.
inline std::string without_elapsed(std::string text) {
  size_t at = text.find("' in ");
  if (at != std::string::npos) text.erase(at + 5, text.find('\n', at) - at - 5);
  return text;
}

} // namespace quillstone::testing
