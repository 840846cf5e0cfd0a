/*
 * Tests logging from the command-line options down to the bytes written: which events pass the
 * filter, how a line is laid out, and how the log file's queue and worker behave. init_logging
 * installs a process-wide sink and yields a guard when a log path was given; releasing the guard
 * ends the output to the file. Tests that call init_logging have to clear the sink afterwards,
 * which TempFolder does in TearDown.
 */
#include "quillstone/cli/logging.h"

#include <pty.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "file_writer/non_blocking_file_writer.h"
#include "quillstone/cli/log_line.h"
#include "quillstone/cli/parse.h"

namespace quillstone::cli {
namespace {

namespace fs = std::filesystem;
using kestrine::Level;

std::string read_file(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);)
    out.push_back(line);
  return out;
}

// Splits at white space without quoting, so no argument can contain a space. A line that does not
// parse records a failure, and std::get then throws, which ends the test.
Args args_of(std::string_view line) {
  std::vector<std::string> argv{"quillstone"};
  std::stringstream ss{std::string(line)};
  for (std::string a; ss >> a;)
    argv.push_back(a);
  auto r = parse_args(argv);
  EXPECT_TRUE(std::holds_alternative<Args>(r)) << line;
  return std::get<Args>(r);
}

// Makes a fresh folder the current one for each test, so relative log paths land in it. The
// process id and the counter keep folder names apart between processes and within one. TearDown
// drops the sink and leaves the folder before deleting it.
class TempFolder : public ::testing::Test {
protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / fmt::format("qs_log_{}_{}", ::getpid(), counter_++);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    kestrine::set_log_sink(nullptr);
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_, dir_;
  static inline int counter_ = 0;
};

TEST(LogFilter, DirectivesByLevelAndTarget) {
  std::vector<std::string> directives{"info",  "kestrine_incr=off",        "handlebars=off",
                                      "bogus", "quillstone::docgen=trace", "=debug",
                                      "x=loud"};
  LogFilter f = LogFilter::parse(directives);
  struct Case {
    Level level;
    std::string_view target;
    bool enabled;
  };
  // A directive also covers the targets below its own: `kestrine_incr=off` silences
  // `kestrine_incr::runtime` even for errors. Targets without a directive follow the bare `info`.
  const Case cases[] = {
      {Level::Info, "quillstone::cli", true},
      {Level::Error, "quillstone::cli", true},
      {Level::Debug, "quillstone::cli", false},
      {Level::Error, "kestrine_incr", false},
      {Level::Error, "kestrine_incr::runtime", false},
      {Level::Error, "handlebars::render", false},
      {Level::Trace, "quillstone::docgen::fs", true},
      {Level::Debug, "x", false}, // "x=loud" was skipped
  };
  for (const auto &c : cases)
    EXPECT_EQ(f.enabled(c.level, c.target), c.enabled)
        << c.target << " " << kestrine::level_name(c.level);
  // The maximum spans the directives for single targets too, so it is Trace although the default
  // is Info. A filter that lets nothing through has no maximum.
  EXPECT_EQ(f.max_level(), Level::Trace);
  std::vector<std::string> off{"kestrine_incr=off"};
  EXPECT_EQ(LogFilter::parse(off).max_level(), std::nullopt);
}

TEST(ConsoleLevel, FollowsQuietAndVerbose) {
  struct Case {
    std::string_view line;
    std::optional<Level> level;
  };
  // One v gives Info, and each further v goes a step lower until Trace. Without -q or -v there is
  // no console level, and --log-level does not change that.
  const Case cases[] = {
      {"build", std::nullopt},        {"build -q", Level::Warn},
      {"build -v", Level::Info},      {"check -vv", Level::Debug},
      {"build -vvv", Level::Trace},   {"build -vvvvv", Level::Trace},
      {"server", std::nullopt},       {"server -v", Level::Info},
      {"open -f html", std::nullopt}, {"check --log-level trace", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(console_level(args_of(c.line)), c.level) << c.line;
}

TEST(LogLines, ConsoleAndFileLayout) {
  // The level is padded on the left to five characters, hence the space before WARN and none
  // before DEBUG. The target appears in the file line only.
  kestrine::LogEvent e{Level::Warn, "quillstone::cli::env", "Failed", {{"error", "bad digit"}}};
  EXPECT_EQ(format_console_line(e, false), " WARN Failed error=bad digit\n");
  EXPECT_EQ(format_file_line(e, "09:05:01"),
            "09:05:01  WARN quillstone::cli::env: Failed error=bad digit\n");
  kestrine::LogEvent d{Level::Debug, "t", "m", {}};
  EXPECT_EQ(format_console_line(d, false), "DEBUG m\n");
  EXPECT_EQ(format_console_line(d, true), "\x1b[34mDEBUG\x1b[0m m\n");
  kestrine::LogEvent fields_only{Level::Error, "t", "", {{"a", "1"}, {"b", "2"}}};
  EXPECT_EQ(format_console_line(fields_only, false), "ERROR a=1 b=2\n");
  std::string time = local_time_of_day(0);
  ASSERT_EQ(time.size(), 8u) << time;
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
}

TEST_F(TempFolder, LogFileBelowCurrentFolderAppendsAcrossRuns) {
  for (int run = 0; run < 2; ++run) {
    // The backslash in the path separates folders here, so the file is logs/run.log below the
    // current folder. The second run must append to what the first one wrote.
    auto guard = init_logging(args_of("server --log-file logs\\run.log --log-level debug"));
    ASSERT_TRUE(guard) << guard.error().display();
    ASSERT_TRUE(guard->has_value());
    kestrine::log::debug("quillstone::cli", "run {}", run);
    // Of the events in a run only the debug line above reaches the file: trace is below the chosen
    // level, and the next two targets are silenced even for errors.
    kestrine::log::trace("quillstone::cli", "too verbose");
    kestrine::log::error("kestrine_incr::runtime", "silenced");
    kestrine::log::error("lsp_transport::stdio", "silenced");
    (*guard)->release();
    kestrine::log::error("quillstone::cli", "after release");
  }
  auto lines = lines_of(read_file(dir_ / "logs" / "run.log"));
  ASSERT_EQ(lines.size(), 2u) << read_file(dir_ / "logs" / "run.log");
  for (int run = 0; run < 2; ++run) {
    // The first eight characters are the time of day, which differs between runs, so they are cut
    // off before comparing.
    EXPECT_EQ(lines[run].substr(8), fmt::format(" DEBUG quillstone::cli: run {}", run));
    EXPECT_EQ(lines[run][2], ':');
  }
}

TEST_F(TempFolder, NoLogFileWithoutThePathOption) {
  auto guard = init_logging(args_of("check --log-level trace"));
  ASSERT_TRUE(guard);
  EXPECT_FALSE(guard->has_value());
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(TempFolder, UncreatableLogFolderFailsBeforeTheSubcommand) {
  // A plain file in the place of the log folder makes creating that folder fail.
  std::ofstream(dir_ / "blocker") << "a file, not a folder";
  auto guard = init_logging(args_of("build --log-file blocker/x.log"));
  ASSERT_FALSE(guard);
  EXPECT_TRUE(guard.error().display().starts_with(
      "initializing rolling file appender failed: failed to create log directory"))
      << guard.error().display();
}

TEST_F(TempFolder, FileWriterDropsWhenFullAndWritesQueuedLinesOnStop) {
  // The queue has room for three lines and the worker is not started, so of the five sends the
  // first three are accepted and the last two are dropped.
  auto writer = NonBlockingFileWriter::open(dir_.string() + "/sub", "w.log", 3, false);
  ASSERT_TRUE(writer) << writer.error().display();
  int accepted = 0;
  for (int i = 0; i < 5; ++i)
    accepted += (*writer)->try_send(fmt::format("line {}\n", i));
  EXPECT_EQ(accepted, 3);
  // Without a worker the full queue has no room for the stop request.
  EXPECT_EQ((*writer)->stop(), NonBlockingFileWriter::StopResult::SendTimedOut);
  (*writer)->start();
  // The stop that timed out leaves the writer usable. Once started, the worker writes the three
  // queued lines before the stop is confirmed, and later sends are refused.
  EXPECT_EQ((*writer)->stop(), NonBlockingFileWriter::StopResult::Confirmed);
  EXPECT_EQ(read_file(dir_ / "sub" / "w.log"), "line 0\nline 1\nline 2\n");
  EXPECT_FALSE((*writer)->try_send("late\n"));
}

TEST_F(TempFolder, FileWriterKeepsOrderAcrossThreads) {
  auto writer = NonBlockingFileWriter::open(dir_.string(), "t.log");
  ASSERT_TRUE(writer);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i)
        (*writer)->try_send(fmt::format("{} {}\n", t, i));
    });
  for (auto &th : threads)
    th.join();
  // The file is read before the stop, so the queued lines must have reached it by the time flush
  // returns.
  EXPECT_TRUE((*writer)->flush());
  auto lines = lines_of(read_file(dir_ / "t.log"));
  ASSERT_EQ(lines.size(), 4000u);
  // Holds the number expected next from each thread. Lines of different threads may interleave,
  // but those of one thread must keep the order in which they were sent.
  std::vector<int> next(4, 0);
  for (const auto &line : lines) {
    int t = line[0] - '0';
    EXPECT_EQ(line, fmt::format("{} {}", t, next[t]++));
  }
  EXPECT_EQ((*writer)->stop(), NonBlockingFileWriter::StopResult::Confirmed);
}

} // namespace
} // namespace quillstone::cli

namespace quillstone::cli {
namespace {

// Console lines are coloured exactly when standard error is a terminal, NO_COLOR or not.
TEST(ConsoleOutput, ColouredOnATerminalEvenWithNoColor) {
  // What is written to the slave end of this pseudo-terminal can be read from the master, so
  // standard error is a real terminal for the test.
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ::setenv("NO_COLOR", "1", 1);
  int saved = ::dup(2);
  ::dup2(slave, 2);
  auto guard = init_logging(args_of("check -v"));
  kestrine::log::info("quillstone::cli", "on a terminal");
  ::dup2(saved, 2);
  ::close(saved);
  kestrine::set_log_sink(nullptr);
  ::unsetenv("NO_COLOR");
  // Checked only after standard error, the sink and NO_COLOR are restored, because a failing
  // ASSERT leaves the test at once.
  ASSERT_TRUE(guard);
  // The terminal may hand the line over in pieces: read until its end (or 5 s of silence).
  std::string line;
  while (line.empty() || line.back() != '\n') {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1)
      break;
    char buffer[256];
    ssize_t n = ::read(master, buffer, sizeof(buffer));
    if (n <= 0)
      break;
    line.append(buffer, static_cast<size_t>(n));
  }
  ::close(slave);
  ::close(master);
  // The terminal turns the line feed into \r\n on output. The padding space of INFO lies inside
  // the colour codes.
  EXPECT_EQ(line, "\x1b[32m INFO\x1b[0m on a terminal\r\n");
}

} // namespace
} // namespace quillstone::cli
