#include "kestrine/platform/host_files.h"

#include <filesystem>
#include <fstream>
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

} // namespace
} // namespace kestrine::platform
