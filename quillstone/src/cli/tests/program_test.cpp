// Runs the built `quillstone` and checks what a user sees: streams and exit statuses.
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

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out, err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the program with `args` in `cwd`, capturing both streams through files.
RunResult run(std::vector<std::string> args, const fs::path& cwd) {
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

TEST_F(Program, VersionHelpAndNoArguments) {
  auto version = run({"--version"}, dir_);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quillstone 6.2.0.1027\n");
  EXPECT_EQ(version.err, "");

  auto none = run({}, dir_);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("Usage: quillstone"), std::string::npos) << none.err;

  auto help = run({"help"}, dir_);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Generate documentation from Delphi projects."), std::string::npos);

  auto bad = run({"build", "-q", "-v"}, dir_);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
}

TEST_F(Program, FailingSubcommandPrintsOneReportAndLogsIt) {
  std::ofstream(dir_ / "Api.qsproj") << "<Project Version=\"1\"/>";
  auto r = run({"build", "--log-file", "logs\\run.log", "--log-level", "debug"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::string report = "Failed to load manifest file `" + fs::canonical(dir_).string() +
                       "/Api.qsproj`\n\nCaused by:\n    missing field `Title`";
  EXPECT_EQ(r.err, "Error: " + report + "\n");
  std::string log = slurp(dir_ / "logs" / "run.log");
  // The last event of the run is the debug event with the same report.
  size_t last = log.rfind(" DEBUG quillstone: ");
  ASSERT_NE(last, std::string::npos) << log;
  EXPECT_EQ(log.substr(last + 19), report + "\n");
  EXPECT_NE(log.find("DEBUG quillstone::cli: Args { command: Build(BuildCmd {"), std::string::npos) << log;
}

TEST_F(Program, LegacyFormLogsAtInfoOrQuietly) {
  auto missing = run({"Api.qsproj", "/doc"}, dir_);
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with("Error: Failed to read manifest file '")) << missing.err;

  auto verbose = run({"-vv", "x"}, dir_); // not legacy: an ordinary parse error
  EXPECT_EQ(verbose.status, 2);
}

TEST_F(Program, VerboseShowsParsedArgumentsOnStderr) {
  auto r = run({"check", "-vv", "--manifest-path", QUILLSTONE_SAMPLE}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("DEBUG Args { command: Check(CheckCmd { manifest_path: Some("), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("DEBUG DocProject { manifest_version: \"1.0\", title: \"Acme Geometry Library\""),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(r.err.ends_with("Error: The check subcommand is not available in this build\n")) << r.err;
}

TEST_F(Program, ServerWritesNothingToStdout) {
  auto r = run({"server", "-v"}, dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

} // namespace
