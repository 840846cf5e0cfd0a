// Opening a target for the user hands it to the opener as one argument.
#include "corvane/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"

namespace corvane::shell {
namespace {

namespace fs = std::filesystem;

// A folder with a fake `xdg-open` first on PATH while the fixture lives.
class FakeOpener : public testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir_);
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  void Install(const std::string &script) {
    fs::path opener = dir_ / "xdg-open";
    // The stream closes at the end of this statement; Linux refuses to execute a file that is
    // still open for writing.
    std::ofstream(opener) << "#!/bin/sh\n" << script;
    fs::permissions(opener, fs::perms::owner_all);
  }
  std::string Received() const {
    std::ifstream in(dir_ / "received");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_ = fs::temp_directory_path() / ("corvane-shell-" + std::to_string(::getpid()));
  std::string old_path_;
};

TEST_F(FakeOpener, OneArgumentWithSpacesAndQuotes) {
  // The fake opener writes its argument count and first argument to a file beside itself, with no
  // line end added, so one intact argument reads as 1, a bar and the target.
  Install("printf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/received\"\n");
  const std::string target = "/home/u/My Docs/\"quoted\" it's $(date) & ; *.html";
  // Passed through a shell unquoted, this target would be split at the spaces and have its date
  // command run. The file is read right after the call, so ShellOpen must not return before the
  // opener has ended.
  ShellOpen(target);
  EXPECT_EQ(Received(), "1|" + target);
}

TEST_F(FakeOpener, FailureOfTheOpener) {
  Install("exit 4\n");
  try {
    ShellOpen("https://t.example/new?body=x");
    ADD_FAILURE() << "no error";
  } catch (const EOSError &e) {
    EXPECT_EQ(e.Message(), "xdg-open ended with exit status 4");
  }
  ::setenv("PATH", dir_.string().c_str(), 1);
  // PATH now names this folder alone, so with the fake gone a real xdg-open of the system cannot
  // be started in its place.
  fs::remove(dir_ / "xdg-open");
  try {
    ShellOpen("/tmp/x.html");
    ADD_FAILURE() << "no error";
  } catch (const EOSError &e) {
    EXPECT_EQ(e.Message(), "Failed to start xdg-open: No such file or directory");
  }
}

} // namespace
} // namespace corvane::shell
