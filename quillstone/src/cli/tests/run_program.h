// Runs the built `quillstone` as a user does and captures what it prints: the helpers of
// the program tests. `run({"check", "-q"}, dir)` gives the exit status and both streams.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

extern char **environ;

namespace quillstone::testing {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out, err;
};

inline std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Starts the program with `args` in `cwd`: no standard input, standard output to `out`
// and standard error to `err` (each "/dev/null" when empty). -1 when it cannot start.
inline pid_t start(std::vector<std::string> args, const fs::path &cwd, const fs::path &out,
                   const fs::path &err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string out_path = out.empty() ? "/dev/null" : out.string(),
              err_path = err.empty() ? "/dev/null" : err.string();
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char *> argv;
  args.insert(args.begin(), QUILLSTONE_EXE);
  for (auto &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, QUILLSTONE_EXE, &actions, nullptr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status of `pid` (128 + the signal when a signal ended it). With a deadline, a
// program still running then is killed and the status is -1, so a hang fails a test
// instead of stopping the suite.
inline int wait_for(pid_t pid, std::optional<std::chrono::milliseconds> deadline = std::nullopt) {
  int status = 0;
  if (!deadline) {
    ::waitpid(pid, &status, 0);
  } else {
    auto end = std::chrono::steady_clock::now() + *deadline;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program with `args` in `cwd`, capturing both streams through files; see
// `wait_for` for `deadline`.
inline RunResult run(std::vector<std::string> args, const fs::path &cwd,
                     std::optional<std::chrono::milliseconds> deadline = std::nullopt) {
  fs::path out = cwd / ".out", err = cwd / ".err";
  RunResult r;
  pid_t pid = start(std::move(args), cwd, out, err);
  if (pid < 0)
    return r;
  r.status = wait_for(pid, deadline);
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
    dir_ = fs::temp_directory_path() /
           ("qs_prog_" + std::to_string(::getpid()) + "_" +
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
inline void copy_sample(const fs::path &to, const std::vector<Edit> &edits) {
  fs::copy(fs::path(QUILLSTONE_SAMPLE).parent_path(), to, fs::copy_options::recursive);
  for (const Edit &e : edits) {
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
  if (at != std::string::npos)
    text.erase(at + 5, text.find('\n', at) - at - 5);
  return text;
}

// What `check` of an unchanged copy of the sample in `dir` writes to standard error: both
// projects compile the six units, so each of its two problems is found once per project.
inline std::string sample_check_err(const std::string &dir) {
  std::string problems =
      "\nWarning: Bad XML documentation comment\n"
      "--> Acme.Geometry.Shapes.pas:148:39: Cref unresolved 'TShapeRenderer.Paint'\n"
      "\nWarning: Bad XML documentation comment\n"
      "--> Acme.Geometry.Polygons.pas:91:39: Mismatched end tag: expected </summary>, found "
      "</sumary>\n\n";
  return "    Checking " + dir + "/Sample.qsproj\n" + "     Parsing AcmeCore (" + dir +
         "/AcmeCore.dpk)\n" + problems + "     Parsing SampleApp (" + dir + "/SampleApp.dpr)\n" +
         problems + "Error: 4 errors found.\n";
}

} // namespace quillstone::testing
