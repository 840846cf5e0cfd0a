// The shared text and descriptor helpers: ASCII case folding, debug quoting, write_all
// and write_then_rename, the path joins.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/ascii.h"
#include "support/debug_quoted.h"
#include "support/path_join.h"
#include "support/write_all.h"

namespace kestrine {
namespace {

TEST(Ascii, FoldsOnlyTheAsciiCapitals) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // '@' and '`', '[' and '{', and the last bytes of É and é all differ by just 0x20, the bit that
  // separates ASCII cases. A fold that set this bit without a range check would call them equal.
  const Case cases[] = {
      {"", "", true},
      {"System", "SYSTEM", true},
      {"System.SysUtils", "system.sysutils", true},  // more than eight bytes
      {"System.SysUtilx", "system.sysutils", false}, // differs in the tail
      {"Xystem.SysUtils", "system.sysutils", false}, // differs in the first word
      {"ab", "abc", false},                          // length
      {"@[`{", "@[`{", true},                        // neighbours of the letter ranges
      {"@", "`", false},
      {"[", "{", false},
      {"\xC3\x89", "\xC3\xA9", false}, // É and é: not ASCII
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", true},
  };
  for (const Case &c : cases) {
    // Checked in both orders, since the comparison must not depend on which side holds the
    // capitals.
    EXPECT_EQ(ascii_iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(ascii_iequals(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  // Also proves that the comparison can be evaluated at compile time.
  static_assert(ascii_iequals("Delphi12", "DELPHI12") && !ascii_iequals("a", "b"));
  EXPECT_TRUE(ascii_istarts_with("TObject.Create", "tobject."));
  EXPECT_FALSE(ascii_istarts_with("TObj", "tobject."));
  // Covers all 256 byte values, so the word-wide fold is held to the same result as the
  // single-byte one, also for bytes with the top bit set.
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    uint64_t word = 0;
    // The same byte fills all eight positions: 'A' gives 0x4141414141414141 and must become
    // 0x6161616161616161. A carry from one byte into its neighbour would show.
    for (int i = 0; i < 8; ++i)
      word |= uint64_t{static_cast<unsigned char>(ch)} << (8 * i);
    uint64_t lowered = 0;
    for (int i = 0; i < 8; ++i)
      lowered |= uint64_t{static_cast<unsigned char>(ascii_lower(ch))} << (8 * i);
    EXPECT_EQ(ascii_lower_word(word), lowered) << c;
  }
}

TEST(DebugQuoted, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(debug_quoted(""), "\"\"");
  EXPECT_EQ(debug_quoted("a \"b\" \\ c"), R"("a \"b\" \\ c")");
  // Control characters without a short escape appear as hexadecimal in braces, without leading
  // zeros.
  EXPECT_EQ(debug_quoted("\n\r\t\x01\x7F"), R"("\n\r\t\u{1}\u{7f}")");
  EXPECT_EQ(debug_quoted("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
}

TEST(WriteAll, WritesEverythingOrNamesTheError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string text(100000, 'x'); // more than a pipe holds at once: short writes
  std::string read_back;
  // The pipe must be drained while write_all runs; otherwise it would block for good once the pipe
  // was full.
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
      read_back.append(buffer, static_cast<size_t>(n));
  });
  EXPECT_EQ(write_all(fds[1], text), 0);
  ::close(fds[1]);
  // The reader's loop ends only when the write end is closed, so the close above has to come
  // before the join. After the join `read_back` can be read without a lock.
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(read_back, text);
  EXPECT_EQ(write_all(-1, "x"), EBADF);
  // An empty buffer never reaches write(), so even a bad descriptor gives success.
  EXPECT_EQ(write_all(-1, ""), 0); // nothing to write
}

TEST(PathJoin, OneSeparatorBetweenFolderAndName) {
  // An empty folder adds no separator, which keeps the name relative, while an empty name still
  // leaves the folder with its trailing slash.
  const struct {
    std::string_view folder, name, joined;
  } cases[] = {
      {"/opt/qs", "a", "/opt/qs/a"},
      {"/opt/qs/", "a", "/opt/qs/a"},
      {"/", "a", "/a"},
      {"", "a", "a"},
      {"out", "", "out/"},
      {"out", "css/x.css", "out/css/x.css"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(join_path(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(PathJoin, TheRootKeepsItsOwnSeparators) {
  // The root alone decides the style. "C:" counts as Windows by its colon, and an empty root does
  // not, so "a\\b" becomes "a/b" with no leading separator.
  const struct {
    std::string_view root, relative, joined;
  } cases[] = {
      {"C:\\RAD\\23.0", "bin\\rsvars.bat", "C:\\RAD\\23.0\\bin\\rsvars.bat"},
      {"C:\\HHW\\", "hhc.exe", "C:\\HHW\\hhc.exe"},
      {"C:", "hhc.exe", "C:\\hhc.exe"},
      {"/opt/rad", "bin64\\rsvars64.bat", "/opt/rad/bin64/rsvars64.bat"},
      {"/opt/hhw/", "hhc.exe", "/opt/hhw/hhc.exe"},
      {"/work/build", "libexec/quillstone/hhc", "/work/build/libexec/quillstone/hhc"},
      {"", "a\\b", "a/b"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(join_in_root_style(c.root, c.relative), c.joined) << c.root << " + " << c.relative;
}

// Reads in binary so the bytes are compared unchanged. A file that cannot be opened reads as empty
// text.
std::string file_text(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WriteThenRename, ReplacesTheTargetWholeOrLeavesItAsItWas) {
  namespace fs = std::filesystem;
  // The process id keeps runs going on at the same time apart; the removal that follows clears
  // what an earlier run with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("qs_replace_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "folder");
  // Both names lie in one folder, since rename cannot move a file across file systems.
  const std::string target = (dir / "page.html").string(), temp = (dir / ".page.tmp").string();
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the next step.
  std::ofstream(target) << "old";
  std::ofstream(dir / "elsewhere") << "not ours";

  EXPECT_EQ(write_then_rename(temp, target, "new"), 0);
  EXPECT_EQ(file_text(target), "new");
  EXPECT_FALSE(fs::exists(temp));

  // A link at the target is replaced by the file, and what it pointed to is untouched.
  fs::remove(target);
  fs::create_symlink(dir / "elsewhere", target);
  // rename replaces the link itself and does not follow it.
  EXPECT_EQ(write_then_rename(temp, target, "page"), 0);
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(file_text(target), "page");
  EXPECT_EQ(file_text(dir / "elsewhere"), "not ours");

  // Something at the temporary name: nothing is written, and that thing stays.
  fs::create_symlink(dir / "elsewhere", temp);
  // The exclusive open fails before anything is written, and the early return skips the unlink
  // that would have removed the link.
  EXPECT_EQ(write_then_rename(temp, target, "other"), EEXIST);
  EXPECT_TRUE(fs::is_symlink(temp));
  EXPECT_EQ(file_text(target), "page");
  EXPECT_EQ(file_text(dir / "elsewhere"), "not ours");
  fs::remove(temp);

  // A rename that fails (a folder is in the way) leaves no temporary file behind.
  EXPECT_EQ(write_then_rename(temp, (dir / "folder").string(), "x"), EISDIR);
  // The temporary file was fully written before the rename failed, so its absence shows that the
  // cleanup ran.
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  fs::remove_all(dir);
}

} // namespace
} // namespace kestrine
