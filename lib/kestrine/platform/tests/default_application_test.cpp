// The opener started for the user, with a fake `xdg-open` first on PATH: the path
// reaches it as one argument, it gets only the standard streams and signals at their
// default action whatever this process ignores, and its failures are one-line errors.
#include "kestrine/platform/default_application.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own, named by process id and test name so that runs side by side
// don't share one, and puts it first on PATH, where the fake is found before an installed opener.
class DefaultApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qs_opener_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // Copied into a string before setenv, since changing the environment may invalidate the
    // pointer getenv returned.
    const char *path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // A fake opener that runs `body` after a bash shebang.
  void opener(const std::string &body) {
    fs::path p = dir_ / std::string(kOpenerProgram);
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(p, std::ios::binary) << "#!/bin/bash\n" << body;
    fs::permissions(p, fs::perms::owner_all);
  }

  std::string report() {
    std::ifstream in(dir_ / "report");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string old_path_;
};

TEST_F(DefaultApplicationTest, TheOpenerGetsThePathAloneAndNothingElseOfThisProcess) {
  int leaked = ::open("/dev/null", O_RDONLY); // no close-on-exec
  ASSERT_GE(leaked, 3);
  // An ignored signal stays ignored across exec, while a handler is reset to the default, so
  // SIG_IGN is the setting that could reach the opener.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGTERM, &ignore, &old);
  opener("{ printf '%s|%s\\n' \"$#\" \"$1\"\n"
         "  [ -e /proc/$$/fd/" +
         std::to_string(leaked) +
         " ] && echo fd-open || echo fd-closed\n"
         "  sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status\n"
         "} > " +
         (dir_ / "report").string() + "\n");
  // A shell would split this path at the space and run $(id). The result is asserted only after
  // the signal action and the descriptor are put back, so a failure here leaves neither changed.
  auto opened = open_with_default_application("/docs/My Site/$(id) index.html");
  ::sigaction(SIGTERM, &old, nullptr);
  ::close(leaked);
  ASSERT_TRUE(opened) << opened.error().display_chain();

  std::istringstream lines(report());
  std::string args, fd, ignored;
  std::getline(lines, args);
  std::getline(lines, fd);
  std::getline(lines, ignored);
  EXPECT_EQ(args, "1|/docs/My Site/$(id) index.html");
  EXPECT_EQ(fd, "fd-closed");
  ASSERT_FALSE(ignored.empty());
  // SigIgn is a hexadecimal mask with signal n at bit n - 1: SIGTERM, 15, is bit 14, or 0x4000.
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ULL << (SIGTERM - 1)), 0u)
      << "SigIgn " << ignored;
}

TEST_F(DefaultApplicationTest, FailuresAreOneLine) {
  opener("exit 4\n");
  auto status = open_with_default_application("/x.html");
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().display(), "xdg-open ended with exit status 4");

  opener("kill -KILL $$\n");
  auto killed = open_with_default_application("/x.html");
  ASSERT_FALSE(killed);
  EXPECT_EQ(killed.error().display(), "xdg-open was ended by signal 9");

  ::setenv("PATH", dir_.string().c_str(), 1);
  // PATH now holds the test folder alone, so no installed opener can stand in for the deleted
  // fake.
  fs::remove(dir_ / std::string(kOpenerProgram));
  auto missing = open_with_default_application("/x.html");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display_chain(),
            "Failed to start xdg-open\n\nCaused by:\n    No such file or directory");
}

} // namespace
} // namespace kestrine::platform
