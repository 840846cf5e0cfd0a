// Our help compiler: help files that two independent readers (libchm's extract_chmLib and
// 7-Zip) extract byte for byte, the prefix codes of the compression, the project and
// contents files read, and the program's contract (exit status 1 only for a written
// file, an earlier file kept on failure).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "../src/writer/fulltext_index.h"
#include "../src/writer/huffman.h"
#include "quillstone/render/chm/help_file_writer.h"
#include "quillstone/render/chm/itsf_archive.h"

namespace quillstone::render::chm {
namespace {

namespace fs = std::filesystem;

// The bytes come back unchanged, line ends included, because the stream is binary. A file that
// cannot be opened gives an empty string and no error, so a comparison with expected bytes is what
// reveals it.
std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
// Missing parent directories are made first, and an existing file is overwritten. The stream is a
// temporary, so it is flushed and closed when the statement ends, and a program started next sees
// the whole file.
void spit(const fs::path &p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}
bool have(const char *tool) {
  std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}
// Bytes that do not compress: a linear congruential sequence.
std::string noise(size_t n, uint32_t seed) {
  // The unsigned arithmetic wraps modulo 2^32, and each byte takes bits 23 to 30 of the state,
  // since the low bits of such a sequence repeat after short periods. The same seed gives the same
  // bytes, so a failure can be repeated.
  std::string s(n, '\0');
  for (char &c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 23);
  }
  return s;
}

// Each test works in a directory of its own, named after the process and the test, so tests
// running side by side do not touch each other's files.
class ChmWriter : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("qs_chm_writer_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process identifier can be used again, so what an earlier run left under the same name is
    // removed before the test starts.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // What each reader extracts from `chm`: name below the root -> bytes.
  std::map<std::string, std::map<std::string, std::string>> read_back(const std::string &chm) {
    std::map<std::string, std::map<std::string, std::string>> by_reader;
    // The archive lies beside the two output directories, not inside them, so it does not turn up
    // among the extracted files.
    fs::path file = root_ / "help.chm";
    spit(file, chm);
    for (auto [reader, command] :
         {std::pair<std::string, std::string>{
              "extract_chmLib", "extract_chmLib '" + file.string() + "' '" +
                                    (root_ / "libchm").string() + "' >/dev/null 2>&1"},
          {"7zz", "7zz x -y '-o" + (root_ / "7zip").string() + "' '" + file.string() +
                      "' >/dev/null 2>&1"}}) {
      // An absent reader fails the test instead of being skipped. It also gets no entry in the
      // result, so the callers' loops do not report every file as missing for it.
      if (!have(reader.c_str())) {
        ADD_FAILURE() << reader << " is not installed (.ci/packages.txt)";
        continue;
      }
      EXPECT_EQ(std::system(command.c_str()), 0) << reader << " cannot read the help file";
      fs::path out = root_ / (reader == "7zz" ? "7zip" : "libchm");
      // The entry is made before the output directory is looked at. A reader that extracted
      // nothing therefore still appears, with no files, and the callers report what is missing.
      // Keys are relative paths such as "b/x.html", without the leading slash of the archive's
      // names.
      auto &files = by_reader[reader];
      if (fs::exists(out))
        for (auto &e : fs::recursive_directory_iterator(out))
          if (e.is_regular_file())
            files[fs::relative(e.path(), out).string()] = slurp(e.path());
    }
    return by_reader;
  }
  fs::path root_;
};

TEST_F(ChmWriter, BothReadersExtractEveryFileByteForByte) {
  std::string repeated;
  // Each row is followed by a number taken from the length so far, modulo 977, so the text is
  // highly repetitive without being one exact period. The first number is 0, because the length is
  // read before the row is appended.
  while (repeated.size() < 300000)
    repeated += "<tr><td><a href=\"Spring.Collections.html\">IList&lt;T&gt;</a></td></tr>\n" +
                std::to_string(repeated.size() % 977);
  std::string all_bytes;
  // 7 is odd, so i * 7 modulo 256 passes through all 256 byte values in each run of 256. The 40
  // runs give 10240 bytes.
  for (int i = 0; i < 256 * 40; ++i)
    all_bytes.push_back(static_cast<char>(i * 7));
  // The map sorts by plain bytes, so "Zeta.html" comes before "b/ä ü.html", while the archive's
  // directory ignores case. The builder is thus given a list that is not in directory order. The
  // noise is 163963 bytes long and so ends 123 bytes into its sixth block of 32768.
  std::map<std::string, std::string> table = {
      {"empty.txt", ""},
      {"one.txt", "x"},
      {"index.html", "<html><head><title>Start</title></head><body>Hello</body></html>"},
      {"noise/across many frames.bin", noise(5 * 32768 + 123, 7)}, // stored nearly as it is
      {"pages/repeated (long matches).html", repeated},            // reaches back up to 64 KiB
      {"images/every byte.png", all_bytes},
      {"Zeta.html", std::string(65536, 'z')}, // one whole interval
      {"b/ä ü.html", "non-ASCII name"},
  };
  // Enough files with long names for many listing chunks and two levels of index chunks.
  for (int i = 0; i < 2500; ++i)
    table["deep/" + std::string(90, 'n') + std::to_string(i) + ".html"] =
        "page " + std::to_string(i);
  std::vector<ArchiveFile> files;
  for (auto &[name, bytes] : table)
    files.push_back({"/" + name, bytes, true});
  // This file is added by hand because the loop above marks each file of the table for
  // compression. It joins the table only after the archive is built, so that its bytes are checked
  // with the rest.
  files.push_back({"/#SYSTEM", "uncompressed section", false});
  auto chm = build_itsf_archive(files, 3);
  ASSERT_TRUE(chm) << chm.error().display();
  ASSERT_EQ(chm->substr(0, 4), "ITSF");
  // The repeated page is packed alone, since the noise in the large archive would hide how well it
  // compresses. With at least 300000 bytes of input, the bound lies near 30000 bytes.
  auto alone = build_itsf_archive({{"/r.html", repeated, true}}, 1);
  ASSERT_TRUE(alone);
  EXPECT_LT(alone->size(), repeated.size() / 10) << "a page of repeated rows compresses";

  table["#SYSTEM"] = "uncompressed section";
  for (auto &[reader, extracted] : read_back(*chm)) {
    // The check runs from the table to the extracted files, so additional files that a reader
    // writes do not fail it. The bytes are compared inside EXPECT_TRUE so that a mismatch prints
    // the two sizes and not the contents.
    for (auto &[name, bytes] : table) {
      auto it = extracted.find(name);
      if (it == extracted.end()) {
        ADD_FAILURE() << reader << " did not extract " << name;
        continue;
      }
      EXPECT_TRUE(it->second == bytes) << reader << ": " << name << " differs ("
                                       << it->second.size() << " bytes for " << bytes.size() << ")";
    }
  }
}

TEST_F(ChmWriter, TheSameInputGivesTheSameFileWhateverTheThreads) {
  // The first file alone is 300000 bytes, half of it or more noise and the rest one repeated
  // letter, so the work covers data that compresses badly and data that compresses well.
  std::vector<ArchiveFile> files = {{"/a.html", noise(200000, 3) + std::string(100000, 'a'), true},
                                    {"/b.html", std::string(70000, 'b'), true}};
  auto one = build_itsf_archive(files, 1);
  auto many = build_itsf_archive(files, 8);
  ASSERT_TRUE(one && many);
  EXPECT_TRUE(*one == *many);
}

TEST(ChmArchive, NamesThatDifferOnlyInCaseAreRefused) {
  auto chm = build_itsf_archive({{"/Page.html", "1", true}, {"/page.HTML", "2", true}}, 1);
  ASSERT_FALSE(chm);
  EXPECT_EQ(chm.error().display(),
            "The help file cannot hold both /Page.html and /page.HTML: its names ignore case");
}

TEST(ChmArchive, ANameTooLongForADirectoryChunkIsRefused) {
  // The name has 1025 bytes with its slash, one more than is allowed, and its first 1024 bytes are
  // accepted just below. The message quotes only 60 bytes of the name, the slash and 59 letters,
  // before the dots.
  std::string name = "/" + std::string(1024, 'n');
  ASSERT_TRUE(build_itsf_archive({{name.substr(0, 1024), "fits", true}}, 1));
  auto chm = build_itsf_archive({{name, "x", true}}, 1);
  ASSERT_FALSE(chm);
  EXPECT_EQ(chm.error().display(), "The help file cannot hold a name of more than 1024 bytes: /" +
                                       std::string(59, 'n') + "...");
}

TEST(ChmArchive, TheDirectoryOrderIgnoresTheCaseOfLetters) {
  struct Case {
    std::string a, b;
    bool less;
  } cases[] = {
      {"/AcmeCore.html", "/Acme.Geometry.html", false}, // '.' before 'c'
      {"/_#_x", "/Acme", true},                         // '_' before 'a', not after 'A'
      {"/THIRD.txt", "/themes/", false},
      {"/toc.js", "::DataSpace/NameList", true},
      {"/a", "/A", false},
  };
  // The cases fix folding to lower case, not upper: '_' (0x5F) lies after 'A' (0x41) but before
  // 'a' (0x61). "/THIRD.txt" follows "/themes/" because 'i' follows 'e', although 'T' is the
  // smaller byte. "/a" and "/A" are equal, so neither is less, as a strict order requires.
  for (const Case &c : cases)
    EXPECT_EQ(directory_less(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(PrefixCodes, LengthsStayWithinTheLimitAndFillTheCode) {
  // Fibonacci frequencies are the worst case for depth: each merge joins the running sum with the
  // next symbol, so 40 symbols make a chain 39 deep. The largest values and their sum still fit in
  // 32 bits.
  std::vector<uint32_t> fibonacci = {1, 1};
  while (fibonacci.size() < 40)
    fibonacci.push_back(fibonacci[fibonacci.size() - 1] + fibonacci[fibonacci.size() - 2]);
  struct Case {
    std::vector<uint32_t> freq;
    int limit;
  } cases[] = {
      {fibonacci, 16},    // an unlimited code would be 39 bits deep
      {{0, 0, 5, 0}, 16}, // one symbol gets a partner
      {{0, 0, 0, 0}, 16}, // none: two partners
      {std::vector<uint32_t>(512, 3), 16},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 15},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> len(c.freq.size());
    huffman_lengths(c.freq.data(), static_cast<int>(c.freq.size()), c.limit, len.data());
    // A code is complete when the sum of 2^-length over its symbols is exactly 1. For 512 equal
    // frequencies that is 512 codes of 9 bits, 512/512. These powers of two are exact in a double,
    // so the sum carries no rounding error.
    double kraft = 0;
    int used = 0;
    for (size_t s = 0; s < len.size(); ++s) {
      EXPECT_LE(len[s], c.limit);
      // The test goes one way only. A symbol that never occurs may still have a length, as the
      // partner given to a lone symbol does: two codes of 1 bit make 1/2 + 1/2.
      if (c.freq[s]) {
        EXPECT_GT(len[s], 0) << "symbol " << s << " occurs";
      }
      if (len[s])
        kraft += 1.0 / (1u << len[s]), ++used;
    }
    EXPECT_GE(used, 2);
    EXPECT_DOUBLE_EQ(kraft, 1.0) << "a decoder refuses a code that is not complete";
    std::vector<uint16_t> codes(len.size());
    canonical_codes(len.data(), static_cast<int>(len.size()), codes.data());
    // The longer code is cut to the length of the shorter one and must then differ. For example
    // 101 cut to two bits is 10, so a code 10 beside it would be a clash. For equal lengths the
    // shift is 0, and the check is that no two codes are the same.
    for (size_t a = 0; a < len.size(); ++a)
      for (size_t b = 0; b < len.size(); ++b)
        if (a != b && len[a] && len[b] && len[a] <= len[b]) {
          EXPECT_NE(codes[b] >> (len[b] - len[a]), codes[a]) << a << " is a prefix of " << b;
        }
  }
}

TEST(HelpProjectFile, OptionsAndFilesAreRead) {
  auto project = parse_help_project(slurp(fs::path(QS_CHM_GOLDEN_DIR) / "Example.hhp"));
  ASSERT_TRUE(project) << project.error().display();
  EXPECT_EQ(project->compiled_file, "C:\\Docs\\chm\\Example.chm");
  EXPECT_EQ(project->contents_file, "Example.hhc");
  EXPECT_EQ(project->default_topic, "api/Example.Unit.html");
  EXPECT_EQ(project->title, "Example & <Docs> \"Q\"");
  EXPECT_EQ(project->language, 0x409u);
  // The last name contains '=', which must not be taken for the separator of a key and its value,
  // as it is among the options.
  EXPECT_EQ(project->files,
            (std::vector<std::string>{"themes/legacy/css/reset.css", "themes/legacy/js/qs.toc.js",
                                      "images/a=b.png"}));
}

TEST(HelpProjectFile, BadProjectsAreRefusedWithOneLine) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {"[OPTIONS]\r\nTitle=x\r\n", "The project names no compiled file"},
      {"[OPTIONS]\r\nCompiled File=\r\n", "The project names no compiled file"},
      {"[OPTIONS]\r\nCompiled File=a.chm\r\nLanguage=English\r\n",
       "Language=English is no language identifier"},
  };
  // An absent output name and an empty one give the same message. The language case names its
  // output file, so the language is the only thing wrong with it.
  for (const Case &c : cases) {
    auto project = parse_help_project(c.text);
    ASSERT_FALSE(project) << c.text;
    EXPECT_EQ(project.error().display(), c.error);
  }
  // Plain line feeds are accepted as well as CR LF. The backslash becomes a slash, after which
  // "a/b.html" and "a/B.html" differ only in case, so the first spelling is kept and the second
  // dropped.
  auto twice = parse_help_project("[OPTIONS]\nCompiled File=a.chm\n[FILES]\na\\b.html\na/B.html\n");
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->files, std::vector<std::string>{"a/b.html"});
}

TEST(HelpProjectFile, TheContentsNameEachLocalPageOnce) {
  std::string sitemap = R"(<UL><LI> <OBJECT type="text/sitemap">
    <param name="Name" value="A">
    <param name="Local" value="a.html#top">
    </OBJECT>
    <param name="Local" value="R&amp;D.html">
    <param name="Local" value="x&#47;y&#x2F;z.html">
    <param name="Local" value="A.HTML">
    <param name="Local" value="https://example.com/page.html">
    <param name="Local" value="mk:@MSITStore:other.chm::/p.html">
    <param name="Local" value="#only-an-anchor">
    <param name="Local" value="sub\page.html">)";
  // "a.html#top" loses its anchor, and "A.HTML" is then the same page. Character references are
  // decoded before the name is used, so both &#47; and &#x2F; become slashes. Addresses with a
  // scheme are left out, as is the entry that has nothing before its anchor.
  EXPECT_EQ(sitemap_pages(sitemap),
            (std::vector<std::string>{"a.html", "R&D.html", "x/y/z.html", "sub/page.html"}));
}

TEST(HelpProjectFile, ThePageTitleIsTakenAsWritten) {
  // The tag is found in either case and the blanks around the title are cut, but references such
  // as &lt; stay encoded. A title that is absent or never closed gives an empty string.
  EXPECT_EQ(page_title("<html><HEAD><TITLE> TList&lt;T&gt; Class </TITLE></HEAD>"),
            "TList&lt;T&gt; Class");
  EXPECT_EQ(page_title("<html><body>no title</body></html>"), "");
  EXPECT_EQ(page_title("<title>open"), "");
}

TEST(FullTextIndex, TheWordsOfAPageAreItsTextOnly) {
  struct Case {
    std::string html;
    std::vector<std::string> words;
  } cases[] = {
      {"<p>TList&lt;T&gt;.Add(Item)</p>", {"tlist", "t", "add", "item"}},
      {"a<script>var hidden = 1;</script>b<STYLE>p { color: red }</STYLE>c", {"a", "b", "c"}},
      {"x<!-- not <b>this</b> -->y", {"x", "y"}},
      {"snake_case and caf\xc3\xa9 &#65;&#x42;C", {"snake_case", "and", "caf\xc3\xa9", "abc"}},
      {"R&amp;D&nbsp;Team", {"r", "d", "team"}},
      {"<a href=\"Page.html\" title=\"Hidden\">Shown</a>", {"shown"}},
      {"unclosed <b", {"unclosed"}},
  };
  // Tags, comments and &nbsp; separate words, while an underscore and the bytes of a non-ASCII
  // letter belong to them. Numeric references are decoded before the text is split, so
  // &#65;&#x42;C is the single word "abc" after lower-casing. Attribute values and an unclosed tag
  // at the end add nothing.
  for (const Case &c : cases)
    EXPECT_EQ(html_words(c.html), c.words) << c.html;
}

// Reads an index back: word (with its context) -> topic -> positions.
using Occurrences =
    std::map<std::pair<std::string, int>, std::map<uint32_t, std::vector<uint32_t>>>;
// The reader goes down from the top node to the first leaf, then follows the chain of leaves and
// decodes the location data of each word. It shares no code with the builder for this, and it
// hands the number of levels, leaves included, back through depth.
Occurrences read_index(const std::string &f, uint16_t &depth) {
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = v << 8 | static_cast<unsigned char>(f[at + i]);
    return v;
  };
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(f[at]) |
                                 static_cast<unsigned char>(f[at + 1]) << 8);
  };
  // Seven bits are held per byte, the most significant group first, and a set high bit means that
  // another byte follows. The bytes 0x81 0x01 give 1 * 128 + 1 = 129. The position is advanced
  // past the number.
  auto encint = [&](size_t &p) {
    uint64_t v = 0;
    unsigned char c;
    do {
      c = static_cast<unsigned char>(f[p++]);
      v = v << 7 | (c & 0x7F);
    } while (c & 0x80);
    return v;
  };
  depth = static_cast<uint16_t>(u16(0x18));
  // These are the root widths for the three kinds of number in the location data: topic numbers,
  // counts of positions, and positions.
  int roots[3] = {f[0x1F], f[0x21], f[0x23]};
  uint32_t node = u32(0x08);
  // An entry starts 2 bytes into the index node with a length byte that counts all bytes up to the
  // child's offset, so the offset lies at entry + 1 + length. With depth 2 one step reaches the
  // leaf.
  for (int level = 1; level < depth; ++level) // the first entry of each index node
    node = u32(node + 2 + 1 + static_cast<unsigned char>(f[node + 2]));
  Occurrences out;
  std::string previous;
  // A leaf begins with the offset of the next one, and 0 ends the chain. Its entries start at byte
  // 8, and the 16-bit number at byte 6 counts the unused bytes at its end, which must not be
  // parsed.
  for (; node; node = u32(node)) {
    size_t p = node + 8, end = node + 4096 - u16(node + 6);
    while (p < end) {
      // The length byte also counts the prefix byte, hence the 1 taken off. The prefix is how many
      // bytes the word shares with the one before: after "list", a prefix of 4 and the suffix "s"
      // give "lists".
      size_t length = static_cast<unsigned char>(f[p]) - 1,
             prefix = static_cast<unsigned char>(f[p + 1]);
      std::string word = previous.substr(0, prefix) + f.substr(p + 2, length);
      p += 2 + length;
      int context = f[p++];
      uint64_t topics = encint(p);
      uint32_t at = u32(p);
      // The step passes the 4-byte offset just read and 2 more bytes that are not examined here.
      p += 6;
      uint64_t size = encint(p);
      size_t bit = size_t{at} * 8;
      auto read_bit = [&] {
        return (static_cast<unsigned char>(f[bit / 8]) >> (7 - bit % 8)) & 1;
        bit++;
      };
      auto next_bit = [&] {
        int b = read_bit();
        ++bit;
        return b;
      };
      // A run of ones ended by a zero selects the width. No ones means root plain bits; otherwise
      // root + ones - 1 bits follow, below a leading 1 that is not stored. With root 2, the bits 0
      // 11 give 3, and 10 01 give 4 + 1 = 5, so the ranges join without overlap.
      auto scaled = [&](int root) {
        int ones = 0;
        while (next_bit())
          ++ones;
        int n = ones ? root + ones - 1 : root;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
          v = v << 1 | static_cast<uint32_t>(next_bit());
        return ones ? v | (1u << n) : v;
      };
      uint32_t topic = 0;
      for (uint64_t t = 0; t < topics; ++t) {
        // Topic numbers are stored as differences from the topic before, and positions as
        // differences within their topic. The topic therefore runs on across the loop while the
        // position starts again at 0.
        topic += scaled(roots[0]);
        uint32_t count = scaled(roots[1]), position = 0;
        for (uint32_t k = 0; k < count; ++k)
          out[{word, context}][topic].push_back(position += scaled(roots[2]));
        // The data of each topic ends on a whole byte, so the remaining bits are skipped before
        // the next topic is read.
        bit = (bit + 7) / 8 * 8;
      }
      // Decoding must end exactly where the stored size says. A wrong root width or a missed
      // alignment would usually show up here, even when the words themselves look right.
      EXPECT_EQ(bit, (size_t{at} + size) * 8) << word << ": the location data's length";
      previous = word;
    }
  }
  return out;
}

TEST(FullTextIndex, EachWordListsItsTopicsAndPositions) {
  // The 300 blanks show that a position counts words and not bytes: "list" is still at position 0
  // in this topic.
  std::string spaced = "<body>" + std::string(300, ' ') + "list</body>";
  std::vector<IndexedTopic> topics = {
      {"TList&lt;T&gt; Class",
       "<html><head><title>ignored here</title></head><body>"
       "<h1>TList&lt;T&gt; Class</h1><p>A list; the list grows.</p></body></html>"},
      {"", "<body>nothing in the title</body>"},
      {"Grows", spaced},
  };
  uint16_t depth = 0;
  Occurrences got = read_index(build_fulltext_index(topics, 0x409), depth);
  EXPECT_EQ(depth, 2);
  using Topics = std::map<uint32_t, std::vector<uint32_t>>;
  // Context 1 marks words of the title and 0 words of the body, each numbered from 0. The body of
  // topic 0 reads tlist 0, t 1, class 2, a 3, list 4, the 5, list 6, grows 7, which gives {4, 6}
  // for "list".
  EXPECT_EQ((got[{"list", 0}]), (Topics{{0, {4, 6}}, {2, {0}}}));
  EXPECT_EQ((got[{"tlist", 1}]), (Topics{{0, {0}}}));
  EXPECT_EQ((got[{"class", 1}]), (Topics{{0, {2}}}));
  EXPECT_EQ((got[{"grows", 1}]), (Topics{{2, {0}}}));
  EXPECT_EQ((got[{"grows", 0}]), (Topics{{0, {7}}}));
  EXPECT_EQ((got[{"title", 0}]), (Topics{{1, {3}}}));
  EXPECT_FALSE(got.contains({"ignored", 0})) << "the head is no text of the page";
}

TEST(FullTextIndex, ManyWordsFillManyLeavesUnderMoreThanOneIndexLevel) {
  std::string body = "<body>";
  // Long words that share little with their neighbours: few per node, many nodes.
  uint32_t seed = 1;
  std::vector<std::string> words;
  for (int i = 0; i < 60000; ++i) {
    std::string w;
    for (int k = 0; k < 20; ++k) {
      seed = seed * 1103515245u + 12345u;
      w.push_back(static_cast<char>('a' + (seed >> 16) % 26));
    }
    words.push_back(w);
    body += w + " ";
  }
  body += "last</body>";
  std::vector<IndexedTopic> topics = {{"", "<body>first</body>"}, {"", body}};
  uint16_t depth = 0;
  Occurrences got = read_index(build_fulltext_index(topics, 0x409), depth);
  EXPECT_GE(depth, 3);
  // The count is the 60000 generated words with "first" and "last", and it holds only if no
  // generated word occurs twice. It is checked before the lookups below, because operator[] adds
  // an entry for a word that is absent.
  ASSERT_EQ(got.size(), 60002u);
  EXPECT_EQ((got[{words[1], 0}]), (std::map<uint32_t, std::vector<uint32_t>>{{1, {1}}}));
  EXPECT_EQ((got[{"last", 0}]), (std::map<uint32_t, std::vector<uint32_t>>{{1, {60000}}}));
  EXPECT_EQ((got[{"first", 0}]), (std::map<uint32_t, std::vector<uint32_t>>{{0, {0}}}));
}

TEST(FullTextIndex, TheIndexIsTheSameWhateverTheThreads) {
  std::vector<std::string> pages;
  for (int i = 0; i < 700; ++i) // runs of topics on several threads share words
    pages.push_back("<body>page " + std::to_string(i % 37) + " shared words w" + std::to_string(i) +
                    " page</body>");
  std::vector<std::string> titles;
  // Every third title is empty, so topics with and without title words are mixed throughout the
  // runs.
  for (int i = 0; i < 700; ++i)
    titles.push_back(i % 3 ? "Title " + std::to_string(i % 11) : "");
  std::vector<IndexedTopic> topics;
  for (int i = 0; i < 700; ++i)
    topics.push_back({titles[i], pages[i]});
  std::string one = build_fulltext_index(topics, 0x409, 1);
  EXPECT_TRUE(one == build_fulltext_index(topics, 0x409, 8));
  uint16_t depth = 0;
  Occurrences got = read_index(one, depth);
  EXPECT_EQ((got[{"shared", 0}]).size(), 700u);
  // Topic 699 reads "page 33 shared words w699 page", since 699 % 37 is 33, so "page" stands at 0
  // and 5. It is the last topic, so its number is right only if all the differences before it add
  // up.
  EXPECT_EQ((got[{"page", 0}][699]), (std::vector<uint32_t>{0, 5}));
}

TEST(FullTextIndex, AnIndexWithoutWordsHasOneEmptyLeaf) {
  std::string index = build_fulltext_index({{"", "<body></body>"}}, 0x409);
  uint16_t depth = 0;
  EXPECT_TRUE(read_index(index, depth).empty());
  // The size is 0x400 bytes ahead of the nodes and two nodes of 4096 bytes, the empty leaf and one
  // index node above it: 9216 bytes.
  EXPECT_EQ(index.size(), 0x400u + 2 * 4096);
}

// A small site and its project in `root`; returns the project file.
fs::path small_site(const fs::path &root, std::string_view extra_files) {
  // Each page reaches the help file by a different route: index.html as the default topic,
  // Unit.A.html through the contents, and only-listed.html through the file list. The stray page
  // lies in the same directory but is named nowhere.
  spit(root / "Html/index.html",
       "<html><head><title>Start</title></head><body>start</body></html>");
  spit(root / "Html/Unit.A.html", "<html><head><title>Unit A</title></head><body>a</body></html>");
  spit(root / "Html/only-listed.html", "<html><head><title>Listed</title></head></html>");
  spit(root / "Html/style.css", "body{}");
  spit(root / "Html/stray.html", "not of this build");
  spit(root / "Html/Help.hhc", "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Local\" "
                               "value=\"Unit.A.html#m\"></OBJECT></UL>");
  std::string hhp =
      "[OPTIONS]\r\nCompiled File=" + (root / "Chm/Help.chm").string() +
      "\r\nContents File=Help.hhc\r\nDefault Topic=index.html\r\nTitle=Help\r\n"
      "Default Window=Main\r\n\r\n[WINDOWS]\r\nMain=\"Help, the Caption\",\"Help.hhc\",\"\","
      "\"index.html\",,,,,,0x61520,400,0x386e,[100,100,1124,868],,,,,,,0\r\n"
      "\r\n[Files]\r\nstyle.css\r\nonly-listed.html\r\n" +
      std::string(extra_files) + "\r\n[INFOTYPES]\r\n";
  spit(root / "Html/Help.hhp", hhp);
  fs::create_directories(root / "Chm");
  return root / "Html/Help.hhp";
}

TEST_F(ChmWriter, TheHelpFileHoldsTheListedPagesAndTheViewersTables) {
  fs::path hhp = small_site(root_, "missing.png\r\n");
  auto project = parse_help_project(slurp(hhp));
  ASSERT_TRUE(project);
  std::vector<std::string> lines;
  auto chm = compile_help_file(
      *project, hhp.parent_path().string(), [&](std::string_view l) { lines.emplace_back(l); }, 2);
  ASSERT_TRUE(chm) << chm.error().display();
  // A listed file that cannot be read costs a warning, and the compile still succeeds.
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string &l) {
                           return l.starts_with("Warning: cannot read missing.png");
                         }),
            lines.end());
  for (auto &[reader, files] : read_back(*chm)) {
    for (std::string name :
         {"index.html", "Unit.A.html", "only-listed.html", "style.css", "Help.hhc"})
      EXPECT_EQ(files[name], slurp(root_ / "Html" / name)) << reader << ": " << name;
    EXPECT_FALSE(files.contains("stray.html")) << reader << ": a file the project does not name";
    EXPECT_FALSE(files.contains("Help.hhp")) << reader;
    // One topic per page, in the directory's order, each with its title.
    ASSERT_EQ(files["#TOPICS"].size(), 3 * 16u) << reader;
    const std::string &strings = files["#STRINGS"];
    // The zero bytes on both sides make sure that the title is stored as a whole string and is not
    // part of a longer one.
    for (std::string title : {"Start", "Unit A", "Listed"})
      EXPECT_NE(strings.find('\0' + title + '\0'), std::string::npos) << reader << ": " << title;
    // The length is passed explicitly because a string built from a literal alone would stop at
    // the first zero byte. Here it is 11 letters and the terminator.
    EXPECT_NE(files["#URLSTR"].find(std::string("Unit.A.html\0", 12)), std::string::npos);
    const std::string &system = files["#SYSTEM"];
    EXPECT_NE(system.find(std::string("index.html\0", 11)), std::string::npos) << "default topic";
    EXPECT_NE(system.find(std::string("Help.hhc\0", 9)), std::string::npos) << "contents file";
    // The window: its caption (a comma inside quotes), properties, position and buttons.
    const std::string &windows = files["#WINDOWS"];
    // The table is an 8-byte header and one record of 196 bytes, as the project defines one
    // window. The reader below adds the 8, so its offsets count from the start of the record.
    ASSERT_EQ(windows.size(), 8 + 196u) << reader;
    auto u32 = [&](size_t at) {
      uint32_t v = 0;
      for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(windows[8 + at + i]);
      return v;
    };
    // The name and the caption are not stored in the record, which holds their offsets into
    // #STRINGS. Position and buttons are held directly: 0x20 and 0x2C are the first and last of
    // the four numbers in [100,100,1124,868].
    EXPECT_EQ(strings.substr(u32(0x14), 18), std::string("Help, the Caption\0", 18));
    EXPECT_EQ(strings.substr(u32(0x08), 5), std::string("Main\0", 5));
    EXPECT_EQ(u32(0x10), 0x61520u);
    EXPECT_EQ(u32(0x20), 100u);
    EXPECT_EQ(u32(0x2C), 868u);
    EXPECT_EQ(u32(0x4C), 400u);
    EXPECT_EQ(u32(0x70), 0x386eu);
    EXPECT_NE(system.find(std::string("Main\0", 5)), std::string::npos) << "default window";
  }
}

// Errors are merged into the output, which is appended to out, so callers clear it between runs.
// The pipe is read to its end before pclose collects the status. A program ended by a signal gives
// -1, which neither of the expected statuses matches.
int run_program(const fs::path &hhp, std::string &out) {
  std::string cmd = std::string("'") + QS_CHM_WRITER_PROGRAM + "' '" + hhp.string() + "' 2>&1";
  FILE *p = ::popen(cmd.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    out.append(buffer, n);
  int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ChmWriter, TheProgramReplacesTheHelpFileOnlyWhenItWroteAWholeOne) {
  fs::path hhp = small_site(root_, "");
  fs::path chm = root_ / "Chm/Help.chm";
  spit(chm, "ITSF earlier help file");
  std::string out;
  ASSERT_EQ(run_program(hhp, out), 1) << out;
  EXPECT_NE(out.find("Writing CHM " + chm.string()), std::string::npos) << out;
  EXPECT_EQ(slurp(chm).substr(0, 4), "ITSF");
  // The earlier file also starts with "ITSF" but has only 22 bytes, so it is the size that proves
  // the replacement.
  EXPECT_GT(fs::file_size(chm), 1000u);

  std::string good = slurp(chm);
  fs::remove(root_ / "Html/Help.hhc"); // the compile fails: no contents file
  out.clear();
  EXPECT_EQ(run_program(hhp, out), 0);
  EXPECT_NE(out.find("Error: Cannot read the contents file Help.hhc"), std::string::npos) << out;
  EXPECT_TRUE(slurp(chm) == good) << "the earlier help file is kept";

  out.clear();
  EXPECT_EQ(run_program(root_ / "Html/none.hhp", out), 0);
  EXPECT_NE(out.find("Can't open the project file"), std::string::npos) << out;
  // After one success and two failures, no file whose name begins with ".qs-" may remain anywhere
  // below the test's directory.
  for (auto &e : fs::recursive_directory_iterator(root_))
    EXPECT_FALSE(e.path().filename().string().starts_with(".qs-")) << e.path();
}

} // namespace
} // namespace quillstone::render::chm
