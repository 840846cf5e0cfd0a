/*
 * Runs HostProjectFileSystem on real files in a temporary directory, covering decoding to UTF-8,
 * refused reads and lookups whose case differs from the name on disk.
 */
#include "kestrine/msbuild/project_file_system.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kestrine::msbuild {
namespace {

namespace fs = std::filesystem;

TEST(HostProjectFileSystem, DecodesAndRefuses) {
  // The process id keeps test processes running at the same time out of each other's directory.
  fs::path root = fs::temp_directory_path() / ("kestrine_msbuild_fs_" + std::to_string(::getpid()));
  fs::create_directories(root / "Sub");
  auto write = [&](const char *name, std::string_view bytes) {
    std::ofstream(root / name, std::ios::binary) << bytes;
  };
  write("Bom.props", "\xEF\xBB\xBF<Project/>");
  // The length is given because the text holds NUL bytes: 2 for the byte order mark and 8 for four
  // UTF-16 characters. Without it the view would end after three bytes.
  write("Wide.props", std::string_view("\xFF\xFE<\0P\0/\0>\0", 10));
  write("Bad.props", "<Project>\xC0</Project>");
  std::string dir = root.string();

  HostProjectFileSystem host;
  EXPECT_EQ(*host.read_text(host.join(dir, "bom.PROPS")), "<Project/>");
  EXPECT_EQ(*host.read_text(host.join(dir, "Wide.props")), "<P/>");
  auto bad = host.read_text(host.join(dir, "Bad.props"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(), "Failed to convert text to utf8");
  auto sub = host.read_text(host.join(dir, "sub"));
  ASSERT_FALSE(sub);
  EXPECT_EQ(sub.error().display(), "Failed to read directory as file: " + dir + "\\sub");
  EXPECT_TRUE(host.exists(host.join(dir, "SUB\\..\\Bom.props")));
  EXPECT_FALSE(host.exists(host.join(dir, "C:\\Bom.props")));
  fs::remove_all(root);
}

} // namespace
} // namespace kestrine::msbuild
