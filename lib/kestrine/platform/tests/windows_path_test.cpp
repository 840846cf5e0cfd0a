/*
 * Checks path functions that work on text by Windows rules, so the cases need no existing files.
 * Joining and splitting are driven by tables, and each failure message carries its input to
 * identify the row. The last test covers prefixes, absoluteness and separator conversion directly.
 */
#include "kestrine/platform/windows_path.h"

#include <gtest/gtest.h>

namespace kestrine::platform {
namespace {

// A relative part with its own drive or share replaces the base, even the drive-relative "D:rel".
// One that merely starts with a separator keeps the base's prefix: "\\srv\share\dir" plus "\top"
// gives "\\srv\share\top".
TEST(WindowsPath, JoinFollowsWindowsRules) {
  struct Case {
    const char *base;
    const char *rel;
    // Joining is textual: ".." and forward slashes stay as written. No separator follows a bare
    // drive, because "C:\file" would name the root while "C:file" is relative to that drive's
    // current directory.
    const char *joined;
  } cases[] = {
      {"C:\\Work\\App", "..\\Lib\\A.pas", "C:\\Work\\App\\..\\Lib\\A.pas"},
      {"C:\\Work\\App\\", "A.pas", "C:\\Work\\App\\A.pas"},
      {"C:\\Work", "D:\\X", "D:\\X"},
      {"C:\\Work", "D:rel", "D:rel"},
      {"C:\\Work", "\\X\\Y", "C:\\X\\Y"},
      {"C:\\Work", "/X", "C:/X"},
      {"\\\\srv\\share\\dir", "\\top", "\\\\srv\\share\\top"},
      {"C:\\Work", "\\\\srv\\share\\f", "\\\\srv\\share\\f"},
      {"C:", "file", "C:file"},
      {"", "file", "file"},
      {"/work/proj", "..\\Source\\Unit.pas", "/work/proj\\..\\Source\\Unit.pas"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(join_windows_path(c.base, c.rel), c.joined) << c.base << " + " << c.rel;
}

TEST(WindowsPath, PartsOfPaths) {
  struct Case {
    const char *path;
    // An empty parent differs from none: "Proj.dproj.bak" has the parent "", while a bare root or
    // share has nothing above it. The last dot starts the extension, except that a leading dot
    // belongs to the stem.
    std::optional<std::string_view> parent, name, ext, stem;
  } cases[] = {
      {"C:\\Work\\App\\App.dproj", "C:\\Work\\App", "App.dproj", "dproj", "App"},
      {"C:\\App.dproj", "C:\\", "App.dproj", "dproj", "App"},
      {"C:\\", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"\\\\srv\\share", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"src/Main.dpr", "src", "Main.dpr", "dpr", "Main"},
      {"a\\b\\..", "a\\b", std::nullopt, std::nullopt, std::nullopt},
      {".dproj", "", ".dproj", std::nullopt, ".dproj"},
      {"Proj.dproj.bak", "", "Proj.dproj.bak", "bak", "Proj.dproj"},
      {"dir\\trailing\\", "dir", "trailing", std::nullopt, "trailing"},
      {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(windows_parent(c.path), c.parent) << c.path;
    EXPECT_EQ(windows_file_name(c.path), c.name) << c.path;
    EXPECT_EQ(windows_extension(c.path), c.ext) << c.path;
    EXPECT_EQ(windows_file_stem(c.path), c.stem) << c.path;
  }
}

TEST(WindowsPath, PrefixesAndAbsoluteness) {
  EXPECT_TRUE(is_absolute_windows_path("C:\\x"));
  // A drive without a root still depends on a current directory, and a root without a drive on the
  // current drive.
  EXPECT_FALSE(is_absolute_windows_path("C:x"));
  EXPECT_FALSE(is_absolute_windows_path("\\x"));
  EXPECT_TRUE(is_absolute_windows_path("\\\\srv\\share\\x"));
  EXPECT_TRUE(is_absolute_windows_path("\\\\?\\C:\\x"));
  // The "." component is dropped, leaving a and b.
  auto unc = parse_windows_path("\\\\srv\\share\\a\\.\\b");
  EXPECT_EQ(unc.prefix_kind, PathPrefixKind::Unc);
  EXPECT_EQ(unc.prefix, "\\\\srv\\share");
  EXPECT_TRUE(unc.has_root);
  EXPECT_EQ(unc.components, (std::vector<std::string_view>{"a", "b"}));
  EXPECT_EQ(to_forward_slashes("a\\b/c"), "a/b/c");
}

} // namespace
} // namespace kestrine::platform
