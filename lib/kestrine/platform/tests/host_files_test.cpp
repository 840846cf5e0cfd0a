#include "kestrine/platform/host_files.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;

class HostFiles : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kestrine_host_files_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Source" / "Core");
    std::ofstream(root_ / "Source" / "Core" / "Spring.inc") << "{$DEFINE X}";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string win(const std::string& rel) { return root_.string() + "\\" + rel; }
  fs::path root_;
};

TEST_F(HostFiles, MatchesComponentsIgnoringCase) {
  auto host = resolve_host_path(win("source\\CORE\\spring.INC"));
  ASSERT_TRUE(host) << host.error().display();
  EXPECT_EQ(*host, (root_ / "Source" / "Core" / "Spring.inc").string());
  auto up = resolve_host_path(win("Source\\Missing\\..\\Core\\.\\Spring.inc"));
  EXPECT_FALSE(up) << "a missing component fails even when '..' would step over it";
  auto dotdot = resolve_host_path(win("Source\\Core\\..\\core\\Spring.inc"));
  ASSERT_TRUE(dotdot) << dotdot.error().display();
  EXPECT_EQ(*read_host_file(win("SOURCE/core/spring.inc")), "{$DEFINE X}");
}

TEST_F(HostFiles, FailuresAreErrors) {
  EXPECT_FALSE(host_path_exists(win("Source\\Nope.inc")));
  EXPECT_FALSE(host_path_exists("C:\\Windows"));
  EXPECT_FALSE(host_path_exists(""));
  auto dir = read_host_file(win("Source"));
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().display(), "Failed to read directory as file: " + win("Source"));
  auto big = read_host_file(win("Source\\Core\\Spring.inc"), 4);
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().display().find("limit"), std::string::npos);
}

// A NUL ends the name the system sees: "Core\0x" must not open "Core".
TEST_F(HostFiles, NulInsideAComponentNamesNothing) {
  using namespace std::string_literals;
  EXPECT_FALSE(resolve_host_path(win("Source\\Core\0.pas"s)));
  EXPECT_FALSE(resolve_host_path(win("Source\\Core\\Spring.inc\0"s)));
  EXPECT_FALSE(read_host_file(win("Source\\Core\\Spring.inc\0.bak"s)));
}

// Opening a pipe for reading waits for a writer: only regular files are read.
TEST_F(HostFiles, ReadsOnlyRegularFiles) {
  ASSERT_EQ(::mkfifo((root_ / "Source" / "pipe.pas").c_str(), 0600), 0);
  auto pipe = read_host_file(win("Source\\pipe.pas"));
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().display(), "cannot read '" + win("Source\\pipe.pas") + "': not a regular file");
  EXPECT_TRUE(host_path_exists(win("Source\\pipe.pas")));
}

} // namespace
} // namespace kestrine::platform
