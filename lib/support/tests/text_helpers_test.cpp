// The shared text and descriptor helpers: ASCII case folding, debug quoting, write_all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "support/ascii.h"
#include "support/debug_quoted.h"
#include "support/write_all.h"

namespace kestrine {
namespace {

TEST(Ascii, FoldsOnlyTheAsciiCapitals) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"", "", true},
      {"System", "SYSTEM", true},
      {"System.SysUtils", "system.sysutils", true},      // more than eight bytes
      {"System.SysUtilx", "system.sysutils", false},     // differs in the tail
      {"Xystem.SysUtils", "system.sysutils", false},     // differs in the first word
      {"ab", "abc", false},                              // length
      {"@[`{", "@[`{", true},                            // neighbours of the letter ranges
      {"@", "`", false}, {"[", "{", false},
      {"\xC3\x89", "\xC3\xA9", false},                   // É and é: not ASCII
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii_iequals(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(ascii_iequals(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
  static_assert(ascii_iequals("Delphi12", "DELPHI12") && !ascii_iequals("a", "b"));
  EXPECT_TRUE(ascii_istarts_with("TObject.Create", "tobject."));
  EXPECT_FALSE(ascii_istarts_with("TObj", "tobject."));
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= uint64_t{static_cast<unsigned char>(ch)} << (8 * i);
    uint64_t lowered = 0;
    for (int i = 0; i < 8; ++i) lowered |= uint64_t{static_cast<unsigned char>(ascii_lower(ch))} << (8 * i);
    EXPECT_EQ(ascii_lower_word(word), lowered) << c;
  }
}

TEST(DebugQuoted, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(debug_quoted(""), "\"\"");
  EXPECT_EQ(debug_quoted("a \"b\" \\ c"), R"("a \"b\" \\ c")");
  EXPECT_EQ(debug_quoted("\n\r\t\x01\x7F"), R"("\n\r\t\u{1}\u{7f}")");
  EXPECT_EQ(debug_quoted("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
}

TEST(WriteAll, WritesEverythingOrNamesTheError) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string text(100000, 'x'); // more than a pipe holds at once: short writes
  std::string read_back;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) read_back.append(buffer, static_cast<size_t>(n));
  });
  EXPECT_EQ(write_all(fds[1], text), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(read_back, text);
  EXPECT_EQ(write_all(-1, "x"), EBADF);
  EXPECT_EQ(write_all(-1, ""), 0); // nothing to write
}

} // namespace
} // namespace kestrine
