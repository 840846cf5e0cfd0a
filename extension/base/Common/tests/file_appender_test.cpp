// The client log reaches the disk in whole lines, in bursts of one write, and at the end.
#include "corvane/log/file_appender.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"
#include "corvane/threading/thread_registry.h"
#include "file_writer/non_blocking_file_writer.h"

namespace corvane::log {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t LineCount(const fs::path &path) {
  std::string text = ReadAll(path);
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Write system calls each thread of this process has made so far, by thread id.
std::map<std::string, long> WriteCallsByThread() {
  std::map<std::string, long> calls;
  for (const auto &task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream io(task.path() / "io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
      if (key == "syscw:")
        calls[task.path().filename().string()] = value;
  }
  return calls;
}

bool WaitForLines(const fs::path &path, size_t lines, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (LineCount(path) < lines)
    if (std::chrono::steady_clock::now() > end)
      return false;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return true;
}

class FileAppenderTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("corvane-log-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    file_ = dir_ / "quillstone-client.log";
    SetLogLevel(TLogLevel::Info);
    SetCurrentClock(&clock_);
  }
  void TearDown() override {
    SetCurrentClock(nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_, file_;
  FakeClock clock_{EncodeDateTime(2026, 12, 19, 14, 3, 27)};
};

TEST_F(FileAppenderTest, ABurstOfTwentyLinesIsOneWrite) {
  std::map<std::string, long> before = WriteCallsByThread();
  // The delay never passes, so only the count wakes the writer.
  auto wake = std::make_shared<file_writer::ManualWakeClock>();
  TNonBlockingFileAppender appender(file_.string(), wake);
  ASSERT_TRUE(wake->wait_for_sleeper(std::chrono::seconds(5)));
  // The writer is the thread the appender started: the one not there before. Its own
  // start is behind it now (a sanitizer writes there too).
  std::map<std::string, long> asleep = WriteCallsByThread();
  for (int i = 0; i < 20; ++i)
    LogError(category::JsonRpc, "line {} é", i);
  ASSERT_TRUE(WaitForLines(file_, 20, std::chrono::seconds(5)));
  long writer_calls = 0;
  for (const auto &[thread, calls] : WriteCallsByThread())
    if (!before.count(thread))
      writer_calls += calls - asleep[thread];
  EXPECT_EQ(writer_calls, 1);
  std::string text = ReadAll(file_);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "14:03:27 Error JsonRpc: line 0 é\n");
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST_F(FileAppenderTest, ASingleLineArrivesAfterTheDelayAndTheRestAtDestroy) {
  using std::chrono::milliseconds;
  static_assert(TNonBlockingFileAppender::kMaxDelay == milliseconds(500));
  auto wake = std::make_shared<file_writer::ManualWakeClock>();
  {
    TNonBlockingFileAppender appender(file_.string(), wake);
    ASSERT_TRUE(wake->wait_for_sleeper(std::chrono::seconds(5)));
    LogError(category::Main, "alone");
    // The writer's time: 499 ms after it lay down the line is still queued, at 500 ms it
    // is written (the limits below are watchdogs, not measurements).
    wake->advance(TNonBlockingFileAppender::kMaxDelay - milliseconds(1));
    std::this_thread::sleep_for(milliseconds(20));
    EXPECT_EQ(LineCount(file_), 0u);
    wake->advance(milliseconds(1));
    EXPECT_TRUE(WaitForLines(file_, 1, std::chrono::seconds(5)));
    for (int i = 0; i < 5; ++i)
      LogError(category::Main, "just before the end {}", i);
  }
  EXPECT_EQ(LineCount(file_), 6u);
  LogError(category::Main, "after the end"); // no handler: nothing, no crash
  EXPECT_EQ(LineCount(file_), 6u);
}

// Unloading the library waits for the registry's threads and keeps the library mapped
// while one still runs: the writer is one of them, and a blocked one is reported.
TEST_F(FileAppenderTest, TheWriterIsARegisteredThreadAndABlockedOneIsReported) {
  auto &registry = threading::ThreadRegistry::Instance();
  ASSERT_TRUE(registry.JoinAll(std::chrono::seconds(5)).empty());
  // A pipe nobody reads: the writer blocks in its write once the pipe is full.
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  ::fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);
  {
    TNonBlockingFileAppender appender("/proc/self/fd/" + std::to_string(pipe_fds[1]));
    ASSERT_EQ(registry.LiveCount(), 1u);
    for (size_t i = 0; i < TNonBlockingFileAppender::kWakeLines; ++i)
      LogError(category::Main, "{}", std::string(8000, 'x'));
  } // stop is not confirmed: the writer still runs
  std::vector<std::string> running = registry.JoinAll(std::chrono::milliseconds(50));
  EXPECT_EQ(running, std::vector<std::string>{"log writer"});
  ::close(pipe_fds[0]); // its write now fails (EPIPE, no signal) and it ends
  EXPECT_TRUE(registry.JoinAll(std::chrono::seconds(5)).empty());
  ::close(pipe_fds[1]);
}

TEST_F(FileAppenderTest, AFailedWriteIsCountedNotSilent) {
  TNonBlockingFileAppender appender("/dev/full");
  for (int i = 0; i < 20; ++i)
    LogError(category::Main, "lost {}", i);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (appender.DroppedLines() < 20 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(appender.DroppedLines(), 20u);
}

TEST_F(FileAppenderTest, AFileThatCannotBeOpenedRaisesAndInstallsNothing) {
  fs::create_directories(dir_ / "a-folder.log");
  EXPECT_THROW(TNonBlockingFileAppender((dir_ / "a-folder.log").string()), EOSError);
}

TEST_F(FileAppenderTest, TwoProcessesAppendingKeepWholeLines) {
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      // A new program image: no thread of the parent's survives into the child's state.
      std::string filter = "--gtest_filter=FileAppenderChild.AppendsLines";
      ::setenv("CORVANE_APPEND_FILE", file_.c_str(), 1);
      ::setenv("CORVANE_APPEND_TAG", c == 0 ? "first" : "second", 1);
      ::execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char *>(nullptr));
      ::_exit(127);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream lines(ReadAll(file_));
  std::regex whole(R"(14:03:27 Info  Main: (first|second) line \d+ [x]{200})");
  std::string line;
  size_t count = 0;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, whole)) << line.substr(0, 80);
    ++count;
  }
  EXPECT_EQ(count, 2000u);
}

// Run by the test above in two processes at once.
TEST(FileAppenderChild, AppendsLines) {
  const char *file = std::getenv("CORVANE_APPEND_FILE");
  if (!file)
    GTEST_SKIP() << "run by TwoProcessesAppendingKeepWholeLines";
  FakeClock clock(EncodeDateTime(2026, 12, 19, 14, 3, 27));
  SetCurrentClock(&clock);
  {
    TNonBlockingFileAppender appender(file);
    for (int i = 0; i < 1000; ++i)
      Log(category::Main, TLogLevel::Info,
          fmt::format("{} line {} {}", std::getenv("CORVANE_APPEND_TAG"), i,
                      std::string(200, 'x')));
  }
  SetCurrentClock(nullptr);
}

} // namespace
} // namespace corvane::log
