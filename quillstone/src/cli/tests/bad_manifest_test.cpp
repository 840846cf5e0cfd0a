// A documentation project file that is no XML, or holds a NUL byte, is refused with a
// short error: what it quotes of the file is cut, a raw NUL is refused as `&#0;` is.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "run_program.h"

namespace {

using namespace quillstone::testing;

// Closes the Project element that each case opens, and supplies the remaining elements, so the
// fault under test sits in the text before it or in what is appended after it.
const std::string kTail =
    "<FileNamePolicy>0</FileNamePolicy><CompilerVersion>27</CompilerVersion>"
    "<TargetPlatform>0</TargetPlatform><Sources><Source>A.dpr</Source></Sources>"
    "<Outputs><Output Type=\"HTML\"><Active>true</Active><OutputDirectory>O</OutputDirectory>"
    "</Output></Outputs></Project>";

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += piece;
  return out;
}

struct Case {
  std::string name;
  std::string text;  // the file
  // Without the four-space indent and the final newline, which the comparison adds.
  std::string cause; // the line under "Caused by:"
};

TEST_F(Program, ABadManifestIsRefusedWithAShortError) {
  const std::string kMegabyte(1 << 20, 'a');
  // The cut counts bytes but keeps characters whole: in Wide.qsproj, "x" and 49 two-byte
  // characters make 99 bytes, and a fiftieth would reach 101. The 40 bytes of a numeric reference
  // include its "#", hence 39 nines. Columns count characters, so in Comment.qsproj the two-byte
  // character fills column 6 and the NUL stands in column 7. Strings holding a NUL are built with
  // an explicit length (44, 12 and 2), since construction from a plain literal would stop at the
  // NUL.
  const std::vector<Case> cases = {
      // Quoted text is cut to 100 bytes, at a character boundary; a reference's name to 40.
      {"Text.qsproj", kMegabyte,
       "invalid type: string \"" + std::string(100, 'a') + "...\", expected struct DocProject"},
      {"Short.qsproj", "just\nwords",
       "invalid type: string \"just\\nwords\", expected struct DocProject"},
      {"Wide.qsproj", "x" + repeat("\xC3\xA9", 150),
       "invalid type: string \"x" + repeat("\xC3\xA9", 49) + "...\", expected struct DocProject"},
      {"Bool.qsproj",
       "<Project Version=\"1.0\"><Title>T</Title><GlobalSearchPaths>" + std::string(1000, 'y') +
           "</GlobalSearchPaths>" + kTail,
       "invalid type: string \"" + std::string(100, 'y') + "...\", expected a boolean"},
      {"Theme.qsproj",
       "<Project Version=\"1.0\"><Title>T</Title><Theme>" + std::string(1000, 't') + "</Theme>" +
           kTail,
       "unknown variant `" + std::string(100, 't') + "...`, expected `Legacy` or `Learn`"},
      {"Entity.qsproj",
       "<Project Version=\"1.0\"><Title>&" + std::string(1000, 'e') + ";</Title>" + kTail,
       "at 1..1001: unrecognized entity `" + std::string(40, 'e') + "...`"},
      {"Number.qsproj",
       "<Project Version=\"1.0\"><Title>&#" + std::string(1000, '9') + ";</Title>" + kTail,
       "invalid character reference: '#" + std::string(39, '9') + "...' is not a number"},
      // A NUL byte anywhere, as `&#0;` in text.
      {"Ref.qsproj", "<Project Version=\"1.0\"><Title>A&#0;B</Title>" + kTail,
       "invalid character reference: #0 is not an XML character"},
      {"Nul.qsproj", std::string("<Project Version=\"1.0\">\n  <Title>A\0B</Title>", 44) + kTail,
       "invalid character at line 2, column 11: U+0000 is not an XML character"},
      {"Comment.qsproj",
       std::string("<!-- \xC3\xA9\0 -->", 12) + "<Project Version=\"1.0\"><Title>T</Title>" + kTail,
       "invalid character at line 1, column 7: U+0000 is not an XML character"},
      {"Last.qsproj", "<Project Version=\"1.0\"><Title>T</Title>" + kTail + std::string("\n\0", 2),
       "invalid character at line 2, column 1: U+0000 is not an XML character"},
  };
  for (const Case &c : cases) {
    fs::path file = fs::canonical(dir_) / c.name;
    // The temporary stream closes at the end of this statement, so the whole text is on disk
    // before the program starts.
    std::ofstream(file, std::ios::binary) << c.text;
    auto r = run({"check", "-q", "--manifest-path", file.string()}, dir_);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // The whole of standard error is compared, so a longer quotation or a second message fails the
    // case.
    EXPECT_EQ(r.err, "Error: Failed to load manifest file `" + file.string() +
                         "`\n\nCaused by:\n    " + c.cause + "\n")
        << c.name;
  }
}

} // namespace
