/*
 * Resolves backslash paths against real folders in the temporary directory and compares the result
 * with the spelling on disk, then reads files through such paths. The fixture builds a small tree
 * before each test, and win() turns a path relative to it into the form the resolver takes. The
 * last test works without the fixture: it makes its own folder and hands host paths straight to
 * the functions that accept regular files only.
 */
#include "kestrine/platform/host_files.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kestrine::platform {
namespace {

namespace fs = std::filesystem;

// The folder name holds only the process id, so tests in one process use the same path in turn.
// TearDown must empty it, or a link or pipe left by one test would be there in the next.
class HostFiles : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kestrine_host_files_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Source" / "Core");
    std::ofstream(root_ / "Source" / "Core" / "Spring.inc") << "{$DEFINE X}";
  }
  void TearDown() override { fs::remove_all(root_); }
  // The root keeps its forward slashes, so the resolver is given both separators in one path, as
  // in /tmp/x\Source\Core.
  std::string win(const std::string &rel) { return root_.string() + "\\" + rel; }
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

// "..", spelling and links: a ".." removes the component before it, as written (a link
// is not followed back), and every component before it must exist.
TEST_F(HostFiles, DotDotStepsBackOverTheComponentAsWritten) {
  // The link tells the two readings of ".." apart. As written, Link\.. is the root and Source\Core
  // is found below it; followed to its target, it would be Source, which has no Source folder
  // inside.
  fs::create_directory_symlink(root_ / "Source" / "Core", root_ / "Link");
  const std::string inc = (root_ / "Source" / "Core" / "Spring.inc").string();
  // A link that is walked through keeps its own name in the result instead of its target's. A file
  // may also stand before "..", as long as it exists.
  const struct {
    std::string path;
    std::string expected; // empty: not found
  } cases[] = {
      {"Source\\Core\\Spring.inc", inc},
      {"Source\\Core\\..\\Core\\Spring.inc", inc},
      {"Source\\Core\\..\\..\\Source\\Core\\spring.inc", inc},
      {"Source\\Core\\Spring.inc\\..\\Spring.inc", inc},
      {"Link\\..\\Source\\Core\\Spring.inc", inc},
      {"Link\\Spring.inc", (root_ / "Link" / "Spring.inc").string()},
      {"Link\\SPRING.inc", (root_ / "Link" / "Spring.inc").string()},
      {"Source\\Nope\\..\\Core\\Spring.inc", ""},
      {"Source\\Core\\Nope.inc", ""},
      {"Source\\Nope\\Spring.inc", ""},
      {"Nope\\Core\\Spring.inc", ""},
  };
  for (const auto &c : cases) {
    Result<std::string> host = resolve_host_path(win(c.path));
    if (c.expected.empty()) {
      EXPECT_FALSE(host) << c.path << " -> " << *host;
    } else {
      ASSERT_TRUE(host) << c.path << ": " << host.error().display();
      EXPECT_EQ(*host, c.expected) << c.path;
    }
  }
}

// A component spelt in another case, or missing, at every depth of a deep path: the
// spelling on disk is found however many components before and after it exist as spelt.
TEST_F(HostFiles, AComponentInAnotherCaseOrMissingAtEveryDepth) {
  const std::vector<std::string> comps = {"Source", "Core", "Deep", "A", "B", "C", "File.inc"};
  fs::path on_disk = root_;
  // Stops before the last component, which is created as a file and not as a folder.
  for (size_t i = 0; i + 1 < comps.size(); ++i)
    on_disk /= comps[i];
  fs::create_directories(on_disk);
  std::ofstream(on_disk / comps.back()) << "x";
  on_disk /= comps.back();
  // Each round changes one component. At depth 1 the paths are Source\CORE\Deep\A\B\C\File.inc,
  // which must give the spelling on disk, and Source\Nope\Deep\A\B\C\File.inc, which must fail.
  for (size_t depth = 0; depth < comps.size(); ++depth) {
    std::string upper, missing;
    for (size_t i = 0; i < comps.size(); ++i) {
      std::string comp = comps[i];
      if (i == depth)
        for (char &c : comp)
          c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      upper += (i ? "\\" : "") + comp;
      missing += (i ? "\\" : "") + (i == depth ? "Nope" : comps[i]);
    }
    Result<std::string> host = resolve_host_path(win(upper));
    ASSERT_TRUE(host) << upper << ": " << host.error().display();
    EXPECT_EQ(*host, on_disk.string()) << upper;
    EXPECT_FALSE(resolve_host_path(win(missing))) << missing;
  }
}

TEST_F(HostFiles, FailuresAreErrors) {
  EXPECT_FALSE(host_path_exists(win("Source\\Nope.inc")));
  EXPECT_FALSE(host_path_exists("C:\\Windows"));
  EXPECT_FALSE(host_path_exists(""));
  // The folder resolves, but reading it fails, and the message repeats the path as the caller
  // wrote it.
  auto dir = read_host_file(win("Source"));
  ASSERT_FALSE(dir);
  EXPECT_EQ(dir.error().display(), "Failed to read directory as file: " + win("Source"));
  // The file holds 11 bytes, so a limit of 4 refuses it.
  auto big = read_host_file(win("Source\\Core\\Spring.inc"), 4);
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().display().find("limit"), std::string::npos);
}

// A NUL ends the name the system sees: "Core\0x" must not open "Core".
TEST_F(HostFiles, NulInsideAComponentNamesNothing) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL. A plain literal would be cut there and would ask
  // for Core, which exists.
  EXPECT_FALSE(resolve_host_path(win("Source\\Core\0.pas"s)));
  EXPECT_FALSE(resolve_host_path(win("Source\\Core\\Spring.inc\0"s)));
  EXPECT_FALSE(read_host_file(win("Source\\Core\\Spring.inc\0.bak"s)));
}

// Opening a pipe for reading waits for a writer: only regular files are read.
TEST_F(HostFiles, ReadsOnlyRegularFiles) {
  // The pipe has no writer, so a plain blocking open for reading would hang the test instead of
  // failing it.
  ASSERT_EQ(::mkfifo((root_ / "Source" / "pipe.pas").c_str(), 0600), 0);
  auto pipe = read_host_file(win("Source\\pipe.pas"));
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error().display(),
            "cannot read '" + win("Source\\pipe.pas") + "': not a regular file");
  // Existing and being readable are separate questions: the pipe's path is still found.
  EXPECT_TRUE(host_path_exists(win("Source\\pipe.pas")));
}

// Sources and include files are read only when regular: a pipe or a device would make the
// read wait for a writer or never end. None of these waits.
TEST(RegularHostFiles, ProblemsAndReads) {
  fs::path dir =
      fs::temp_directory_path() / ("kestrine_regular_files_" + std::to_string(::getpid()));
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "a.pas") << "unit A;";
  std::ofstream(dir / "empty.pas");
  ASSERT_EQ(::mkfifo((dir / "pipe.pas").c_str(), 0600), 0);
  // The type that counts is that of the link's target, here a character device.
  fs::create_symlink("/dev/null", dir / "device.pas");
  struct Case {
    const char *name;
    const char *problem;
  };
  const Case cases[] = {
      {"a.pas", ""},
      {"empty.pas", ""},
      {"folder", "not a regular file"},
      {"pipe.pas", "not a regular file"},
      {"device.pas", "not a regular file"},
      {"missing.pas", "No such file or directory"},
  };
  for (const Case &c : cases) {
    std::string host = (dir / c.name).string();
    // Both functions must agree: the read succeeds exactly when the problem text is empty, and
    // otherwise its error is that same text.
    EXPECT_EQ(regular_host_file_problem(host), c.problem) << c.name;
    Result<std::string> read = read_regular_host_file(host, 100);
    EXPECT_EQ(read.has_value(), *c.problem == '\0') << c.name;
    if (!read) {
      EXPECT_EQ(read.error().display(), c.problem) << c.name;
    }
  }
  // The limit is inclusive: the 7 bytes of "unit A;" pass a limit of 7 and fail one of 6.
  EXPECT_EQ(*read_regular_host_file((dir / "a.pas").string(), 7), "unit A;");
  Result<std::string> over = read_regular_host_file((dir / "a.pas").string(), 6);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().display(), "the file has 7 bytes, more than the limit of 6");
  fs::remove_all(dir);
}

} // namespace
} // namespace kestrine::platform
