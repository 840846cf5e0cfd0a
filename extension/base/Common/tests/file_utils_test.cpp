// Paths, data folder, versions, environment and date-times as the extension uses them.
#include "corvane/file_utils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "corvane/exceptions.h"

namespace corvane::utils {
namespace {

// Both slash kinds separate folders in the relative part, and the result uses the separator of the
// base: "C:\A\B" with "..\C" gives "C:\A\C", while "/home/u/a" with "..\b" gives "/home/u/b". Dot
// segments are resolved only against an absolute base.
TEST(FileUtils, CombinePath) {
  struct {
    const char *base;
    const char *path;
    const char *expected;
  } cases[] = {
      {"C:\\A\\B", "..\\C", "C:\\A\\C"},
      {"/home/u/a", "..\\b", "/home/u/b"},
      {"/home/u/a", "./x/../y.pas", "/home/u/a/y.pas"},
      {"/home/u", "/etc/x", "/etc/x"},         // absolute: unchanged
      {"/home/u", "D:\\X\\y", "D:\\X\\y"},     // drive: unchanged
      {"rel\\dir", "..\\a", "rel\\dir/..\\a"}, // relative base: joined as text
      {"/home/u", "a", "/home/u/a"},           // one character is relative too
  };
  for (const auto &c : cases)
    EXPECT_EQ(CombinePath(c.base, c.path), c.expected) << c.base << " + " << c.path;
  std::string deep = "/r";
  // Builds a base of 2 + 40 * 22 = 882 characters.
  for (int i = 0; i < 40; ++i)
    deep += "/folder-of-some-length";
  EXPECT_EQ(CombinePath(deep, "x.pas"), deep + "/x.pas"); // no 260-character cut
}

// A drive letter makes a path non-relative even without a slash after it, as in "C:x". The empty
// path counts as non-relative too.
TEST(FileUtils, IsRelativePath) {
  struct {
    const char *path;
    bool relative;
  } cases[] = {{"a", true},      {"ab\\c", true}, {"\\x", false}, {"/x", false},
               {"C:\\x", false}, {"C:x", false},  {"", false}};
  for (const auto &c : cases)
    EXPECT_EQ(IsRelativePath(c.path), c.relative) << c.path;
}

TEST(FileUtils, FileNamesAndExtensions) {
  EXPECT_TRUE(HasFileExt("Readme.TXT", ".txt"));
  // The extension is compared with its dot, so "txt" does not match, while letter case is ignored.
  EXPECT_FALSE(HasFileExt("Readme.txt", "txt"));
  EXPECT_FALSE(HasFileExt("Readme", ".txt"));
  EXPECT_TRUE(HasAnyFileExt("C:\\p\\Unit1.PAS", {".dpr", ".pas"}));
  EXPECT_FALSE(HasAnyFileExt("x.inc", {".dpr", ".pas"}));
  EXPECT_EQ(ExtractFileNameWithoutExt("C:\\x\\Unit1.pas"), "Unit1");
  // Only the last extension is removed, so the dot inside the name stays.
  EXPECT_EQ(ExtractFileNameWithoutExt("/x/y/Project.Group.groupproj"), "Project.Group");
}

TEST(FileUtils, ForceDirectoriesOrRaise) {
  auto root =
      std::filesystem::temp_directory_path() / ("corvane-force-" + std::to_string(::getpid()));
  ForceDirectoriesOrRaise((root / "a/b/c").string());
  EXPECT_TRUE(std::filesystem::is_directory(root / "a/b/c"));
  // A plain file stands where a folder is needed, so creating "file/sub" must fail, and the
  // message must name the whole requested path.
  std::ofstream(root / "file") << "x";
  try {
    ForceDirectoriesOrRaise((root / "file/sub").string());
    FAIL();
  } catch (const EInOutError &e) {
    EXPECT_EQ(e.Message(),
              "Cannot access or create the path: \"" + (root / "file/sub").string() + "\"");
  }
  std::filesystem::remove_all(root);
}

TEST(FileUtils, LocalAppDataPath) {
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  const char *xdg_saved = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
  // pointer only tells whether the variable was set.
  std::string xdg = xdg_saved ? xdg_saved : "";
  // The result ends in exactly one slash, whether or not the variable had one. A relative
  // XDG_DATA_HOME is ignored in favour of the folder under HOME, and with neither variable the
  // path is empty.
  struct {
    const char *xdg; // null: unset
    const char *home;
    const char *expected;
  } cases[] = {
      {"/data/x", "/home/u", "/data/x/"},
      {"/data/x/", "/home/u", "/data/x/"},
      {"relative/x", "/home/u", "/home/u/.local/share/"},
      {nullptr, "/home/u", "/home/u/.local/share/"},
      {nullptr, nullptr, ""},
  };
  for (const auto &c : cases) {
    c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(GetLocalAppDataPath(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  setenv("HOME", home.c_str(), 1);
  xdg_saved ? setenv("XDG_DATA_HOME", xdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}

TEST(FileUtils, FileVersionOfOurLibraryAndOfOthers) {
  EXPECT_EQ(GetFileVersionString(QS_VERSION_PROBE), QS_PRODUCT_VERSION);
  EXPECT_EQ(GetFileVersionString("/bin/sh"), "0.0.0.0");
  EXPECT_EQ(GetFileVersionString("/no/such/file"), "0.0.0.0");
  EXPECT_EQ(GetFileVersionString("/etc/hostname"), "0.0.0.0"); // not ELF
}

TEST(FileUtils, EnvironmentEntriesSplitAtTheFirstEquals) {
  // "=C:=C:\x" begins with the separator, so its name is empty and the rest, including the second
  // equals sign, is the value. An entry without one becomes a name with an empty value. The null
  // pointer ends the list.
  const char *entries[] = {"A=B=C", "=C:=C:\\x", "NOEQ", "EMPTY=", nullptr};
  std::vector<TEnvironmentPair> expected = {
      {"A", "B=C"}, {"", "C:=C:\\x"}, {"NOEQ", ""}, {"EMPTY", ""}};
  EXPECT_EQ(SplitEnvironment(entries), expected);
  setenv("CORVANE_TEST_VAR", "x=y", 1);
  bool found = false;
  for (const auto &[name, value] : GetEnvironmentVariables())
    found |= name == "CORVANE_TEST_VAR" && value == "x=y";
  EXPECT_TRUE(found);
}

TEST(FileUtils, UnixTimes) {
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(1970, 1, 2)), 86400);
  // One second past the largest signed 32-bit value, 2147483647, so the result must be 64 bits
  // wide.
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2038, 1, 19, 3, 14, 8)), int64_t{2147483648});
  EXPECT_EQ(DateTimeToUnix(EncodeDateTime(2100, 1, 1)), int64_t{4102444800});
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(DateTimeToUnixUtc(EncodeDateTime(2040, 6, 1, 12)),
            DateTimeToUnix(EncodeDateTime(2040, 6, 1, 12)));
  // EST5 is five hours behind UTC with no daylight saving, so noon local time is 17:00 UTC even in
  // June. tzset makes the C library take up the changed variable.
  setenv("TZ", "EST5", 1);
  tzset();
  EXPECT_EQ(DateTimeToUnixUtc(EncodeDateTime(2040, 6, 1, 12)),
            DateTimeToUnix(EncodeDateTime(2040, 6, 1, 17)));
  unsetenv("TZ");
  tzset();
}

} // namespace
} // namespace corvane::utils
