/*
 * Checks load_project with real files and the path text helpers with plain strings. The fixture
 * gives each load test its own empty current folder, because load_project without a path searches
 * there; the tests write files into it and compare the resulting path, title or error chain. The
 * PathText test needs no folder and no file.
 */
#include "quillstone/manifest/load.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kestrine/platform/path_text.h"

namespace quillstone::manifest {
namespace {

namespace fs = std::filesystem;
using kestrine::platform::absolute_path_text;
using kestrine::platform::parent_path_text;

// Holds every required setting, so a load that fails does so because of the file's name or number,
// not its content.
constexpr std::string_view kValid =
    "<Project Version=\"1.0\"><Title>X</Title><FileNamePolicy>0</FileNamePolicy>"
    "<CompilerVersion>0</CompilerVersion><TargetPlatform>0</TargetPlatform>"
    "<Sources><Source>A.dpr</Source></Sources><Outputs><Output Type=\"HTML\"><Active>1</Active>"
    "<OutputDirectory>o</OutputDirectory></Output></Outputs></Project>";

// Runs each test in a fresh empty folder.
class LoadProjectTest : public ::testing::Test {
protected:
  void SetUp() override {
    old_ = fs::current_path();
    // The process id keeps test programs that run at the same time apart, and the counter
    // separates the tests within one process.
    dir_ = fs::temp_directory_path() / fmt::format("qs_load_{}_{}", ::getpid(), counter_++);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the folder before deleting it; otherwise the next SetUp would ask for a current
    // folder that no longer exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void write(const std::string &name, std::string_view text) {
    // Binary mode keeps the bytes as given. The temporary stream closes at the end of the
    // statement, so the file is complete before a load.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // Asked of the system rather than taken from dir_, since the two can differ when the temporary
  // folder is reached through a symbolic link.
  std::string cwd() const { return fs::current_path().string(); }

  fs::path old_, dir_;
  static inline int counter_ = 0;
};

TEST_F(LoadProjectTest, FindsTheProjectFileOfTheCurrentFolder) {
  auto none = load_project(std::nullopt);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display_chain(), "No qsproj file found in current dir");

  // The extension matches in any case, while a name that goes on after it and a bare ".qsproj" are
  // not counted.
  write("b.QSPROJ", kValid);
  write("notes.qsproj.txt", "");
  write(".qsproj", "");
  auto one = load_project(std::nullopt);
  ASSERT_TRUE(one) << one.error().display_chain();
  EXPECT_EQ(one->path, cwd() + "/b.QSPROJ");
  EXPECT_EQ(one->project.title, "X");

  // A second match makes the choice ambiguous, so neither file is loaded.
  write("a.qsproj", kValid);
  auto several = load_project(std::nullopt);
  ASSERT_FALSE(several);
  EXPECT_EQ(several.error().display_chain(), "Multiple qsproj files found in current dir");
}

TEST_F(LoadProjectTest, GivenPathIsMadeAbsoluteAsText) {
  write("x.qsproj", kValid);
  auto loaded = load_project("docs\\..\\x.qsproj"); // there is no folder docs
  ASSERT_TRUE(loaded) << loaded.error().display_chain();
  EXPECT_EQ(loaded->path, cwd() + "/x.qsproj");
}

TEST_F(LoadProjectTest, ReadAndParseFailuresNameTheFile) {
  // Builds UTF-16 little-endian text: the byte order mark FF FE, then a zero byte after each ASCII
  // character.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string_view("<Project/>")) {
    utf16 += c;
    utf16 += '\0';
  }
  write("wide.qsproj", utf16);
  write("broken.qsproj", "<Project Version=\"1\"></Project>");
  fs::create_directory(dir_ / "folder.qsproj");

  struct Case {
    std::string_view file;
    std::string first_line;
  };
  const Case cases[] = {
      {"wide.qsproj", "Failed to read manifest file '" + cwd() + "/wide.qsproj'"},
      {"missing.qsproj", "Failed to read manifest file '" + cwd() + "/missing.qsproj'"},
      {"folder.qsproj", "Failed to read manifest file '" + cwd() + "/folder.qsproj'"},
      {"broken.qsproj", "Failed to load manifest file `" + cwd() + "/broken.qsproj`"},
  };
  for (const auto &c : cases) {
    auto r = load_project(c.file);
    ASSERT_FALSE(r) << c.file;
    // display() gives the outermost message alone; the reason is in cause(), which must be present
    // for each case.
    EXPECT_EQ(r.error().display(), c.first_line);
    ASSERT_NE(r.error().cause(), nullptr) << c.file;
  }
  EXPECT_EQ(load_project("broken.qsproj").error().cause()->display(), "missing field `Title`");
}

TEST(PathText, AbsolutePathText) {
  struct Case {
    std::string_view base, path, expected;
  };
  // "../../../x" from /work/a stops at the root, and a drive path ignores the base and keeps its
  // backslashes.
  const Case cases[] = {
      {"/work", "docs\\..\\x.qsproj", "/work/x.qsproj"},
      {"/work/a", ".\\b\\.\\c", "/work/a/b/c"},
      {"/work/a", "../../../x", "/x"},
      {"/work", "/tmp/y.log", "/tmp/y.log"},
      {"/work", "\\tmp\\y.log", "/tmp/y.log"},
      {"/work", "logs\\run.log", "/work/logs/run.log"},
      {"/work", "C:\\Docs\\..\\a.qsproj", "C:\\a.qsproj"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(absolute_path_text(c.base, c.path), c.expected) << c.path;
  EXPECT_EQ(parent_path_text("/a/b.txt"), "/a");
  EXPECT_EQ(parent_path_text("/b.txt"), "/");
  // The root has no parent, which is distinct from having "/" as parent.
  EXPECT_EQ(parent_path_text("/"), std::nullopt);
}

} // namespace
} // namespace quillstone::manifest
