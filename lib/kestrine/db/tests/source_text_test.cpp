/*
 * Checks how the raw bytes of a source file become UTF-8 text. A byte order mark decides the
 * encoding first; without one, valid UTF-8 is kept as it is, and other bytes go through the ANSI
 * encoding if there is one, or get U+FFFD replacements. The first tests call the decoders on byte
 * strings, and the fixture then writes real files to a temporary directory and reads them through
 * a database. A log sink set for the process collects error events, so the tests can also check
 * what was reported.
 */
#include "kestrine/db/source_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "kestrine/db/database.h"
#include "support/unicode.h"
#include "support/log.h"

namespace kestrine::db {
namespace {

using namespace std::string_literals;

// Takes ints so that zero bytes and values above 127 can be listed directly; text built from a
// plain literal would end at the first zero byte.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list)
    out.push_back(static_cast<char>(b));
  return out;
}

// Builds expected text from code points, which keeps the tables readable where the UTF-8 bytes
// would not be.
std::string utf8(std::u32string_view code_points) {
  std::string out;
  for (char32_t c : code_points)
    platform::append_utf8(out, c);
  return out;
}

// The UTF-8 form of U+FFFD, the character that stands in for malformed input.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(DecodeSourceText, MarksAndFallbacks) {
  using E = TextEncoding;
  struct Case {
    const char *what;
    std::string in;
    std::optional<TextEncoding> ansi;
    std::string out;
  };
  // The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE, so the longer one has to be
  // tried first. For the surrogate pair, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
  // Some literals are split because a hex escape takes in following hex digits: \xBF and a letter
  // a in one literal would be read as a single escape.
  const Case cases[] = {
      {"empty", "", E::Windows1252, ""},
      {"UTF-8 mark alone", bytes({0xEF, 0xBB, 0xBF}), std::nullopt, ""},
      {"UTF-16LE mark alone", bytes({0xFF, 0xFE}), std::nullopt, ""},
      {"UTF-16BE mark alone", bytes({0xFE, 0xFF}), std::nullopt, ""},
      {"UTF-8 mark", "\xEF\xBB\xBFunit A;", std::nullopt, "unit A;"},
      {"UTF-8 mark, malformed body",
       "\xEF\xBB\xBF"
       "a\xC3",
       E::Windows1252, "a" + kFffd},
      {"UTF-16LE with an odd byte", bytes({0xFF, 0xFE, 0x41}), std::nullopt, kFffd},
      {"UTF-16LE text", bytes({0xFF, 0xFE, 'h', 0, 0xE9, 0}), std::nullopt, "h\xC3\xA9"},
      {"UTF-16LE surrogate pair", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), std::nullopt,
       "\xF0\x9F\x98\x80"},
      {"UTF-16LE unpaired high surrogate", bytes({0xFF, 0xFE, 0x3D, 0xD8, 'x', 0}), std::nullopt,
       kFffd + "x"},
      {"UTF-16LE lone low surrogate", bytes({0xFF, 0xFE, 0x00, 0xDE}), std::nullopt, kFffd},
      {"UTF-16BE text", bytes({0xFE, 0xFF, 0, 'o', 0, 'k'}), std::nullopt, "ok"},
      {"UTF-32LE", bytes({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0}), std::nullopt, "A"},
      {"UTF-32LE mark alone is not UTF-16", bytes({0xFF, 0xFE, 0, 0}), std::nullopt, ""},
      {"UTF-32BE", bytes({0, 0, 0xFE, 0xFF, 0x00, 0x01, 0xF6, 0x00}), std::nullopt,
       "\xF0\x9F\x98\x80"},
      {"UTF-32 short tail", bytes({0xFF, 0xFE, 0, 0, 0x41, 0, 0, 0, 0x42, 0}), std::nullopt,
       "A" + kFffd},
      {"UTF-32 surrogate", bytes({0, 0, 0xFE, 0xFF, 0, 0, 0xD8, 0}), std::nullopt, kFffd},
      {"UTF-32 above U+10FFFF", bytes({0, 0, 0xFE, 0xFF, 0, 0x11, 0, 0}), std::nullopt, kFffd},
      {"windows-1252 without a mark", "caf\xE9", E::Windows1252, "caf\xC3\xA9"},
      {"no ANSI encoding: UTF-8 with replacement", "caf\xE9", std::nullopt, "caf" + kFffd},
      {"ANSI is UTF-8: replacement again", "caf\xE9!", E::Utf8, "caf" + kFffd + "!"},
      {"valid UTF-8 never goes through the code page", "caf\xC3\xA9", E::Windows1252,
       "caf\xC3\xA9"},
      {"a maximal invalid subpart is one U+FFFD",
       "\xE2\x82"
       "A\xF0\x9F\x98",
       std::nullopt, kFffd + "A" + kFffd},
      {"an overlong form is one U+FFFD per byte", "\xC0\xAF", std::nullopt, kFffd + kFffd},
      {"an encoded surrogate", "\xED\xA0\x80", std::nullopt, kFffd + kFffd + kFffd},
      {"Shift_JIS hiragana and kanji", "\x82\xA0\x88\x9F", E::ShiftJis, utf8(U"\u3042\u4E9C")},
      {"Shift_JIS lead byte before ASCII",
       "\x82"
       "A",
       E::ShiftJis, kFffd + "A"},
      {"Shift_JIS lead byte at the end", "a\x82", E::ShiftJis, "a" + kFffd},
      {"replacement encoding", "\x80\x81", E::Replacement, kFffd},
      {"KOI8-R", "\xC1", E::Koi8R, utf8(U"\u0430")},
      {"ISO-8859-8-I as ISO-8859-8", "\xE0", E::Iso8859_8I, utf8(U"\u05D0")},
      {"UTF-16LE as the ANSI page", "a\0\xFF"s, E::Utf16Le, "a" + kFffd},
  };
  for (const Case &c : cases)
    EXPECT_EQ(decode_source_text(c.in, c.ansi), c.out) << c.what;
}

// An ANSI encoding is passed here too, so the pointer check shows that valid UTF-8 skips it and
// comes back in the buffer that was moved in.
TEST(DecodeSourceText, ValidUtf8IsNotCopied) {
  std::string text(4096, 'x');
  const char *data = text.data();
  std::string out = decode_source_text(std::move(text), TextEncoding::Windows1252);
  EXPECT_EQ(out.data(), data);
}

// The mapping of the upper half of windows-1252 as the Encoding Standard gives it: the
// five bytes Windows leaves undefined stand for their C1 controls.
TEST(DecodeWith, Windows1252UpperRange) {
  const char32_t expected[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  // The table starts at byte 0x80, so byte b is found at b - 0x80: 0x85 reads entry 5, U+2026.
  for (int b = 0x80; b <= 0x9F; ++b)
    EXPECT_EQ(decode_with(bytes({b}), TextEncoding::Windows1252),
              utf8(std::u32string(1, expected[b - 0x80])))
        << std::hex << b;
  // From 0xA0 up, a byte equals its code point; the two ends of that range stand for the rest.
  EXPECT_EQ(decode_with("\xA0\xFF", TextEncoding::Windows1252), utf8(U"\u00A0\u00FF"));
}

// Shift_JIS decodes as Windows code page 932 (the NEC and IBM extensions included).
TEST(DecodeWith, CodePage932) {
  struct Case {
    std::string in;
    std::u32string out;
  };
  // Single bytes A1 to DF are halfwidth katakana at a fixed distance, 0xA1 + 0xFEC0 = U+FF61. The
  // 5C and 7E bytes stay backslash and tilde.
  const Case cases[] = {
      {"\x5C\x7E", U"\\~"},    {"\xA1\xDF", U"\uFF61\uFF9F"},
      {"\x87\x40", U"\u2460"}, {"\xED\x40", U"\u7E8A"},
      {"\xFA\x40", U"\u2170"}, {"\x81\x5F", U"\uFF3C"},
      {"\x81\x60", U"\uFF5E"}, {"\x81\x61", U"\u2225"},
      {"\x81\x7C", U"\uFF0D"}, {"\x81\x91\x81\x92", U"\uFFE0\uFFE1"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(decode_with(c.in, TextEncoding::ShiftJis), utf8(c.out));
  // The byte FD starts no pair, so it is replaced alone and the letter after it survives.
  EXPECT_EQ(decode_with("\xFD"
                        "a",
                        TextEncoding::ShiftJis),
            kFffd + "a");
}

TEST(EncodingForCodePage, Table) {
  using E = TextEncoding;
  // The last page is 66788, whose low 16 bits are 1252; a lookup that cut the number to 16 bits
  // would wrongly find windows-1252. Pages such as 437 and 850 have no encoding in the table and
  // give an empty result.
  const std::pair<uint32_t, std::optional<TextEncoding>> cases[] = {
      {1252, E::Windows1252},  {28591, E::Windows1252},
      {932, E::ShiftJis},      {936, E::Gbk},
      {51949, E::EucKr},       {951, E::Big5},
      {28592, E::Iso8859_2},   {28598, E::Iso8859_8},
      {28600, E::Iso8859_10},  {28606, E::Iso8859_16},
      {38598, E::Iso8859_8I},  {50222, E::Iso2022Jp},
      {52936, E::Replacement}, {54936, E::Gb18030},
      {65001, E::Utf8},        {1201, E::Utf16Be},
      {437, std::nullopt},     {850, std::nullopt},
      {1361, std::nullopt},    {0x10000 + 1252, std::nullopt},
  };
  for (const auto &[page, encoding] : cases)
    EXPECT_EQ(encoding_for_code_page(page), encoding) << page;
  EXPECT_EQ(text_encoding_name(E::XMacCyrillic), "x-mac-cyrillic");
  EXPECT_EQ(text_encoding_name(E::ShiftJis), "Shift_JIS");
}

// Keeps error events for the test to read.
class ErrorSink final : public LogSink {
public:
  Level max_level() const override { return Level::Error; }
  bool enabled(Level level, std::string_view) const override { return level == Level::Error; }
  void write(const LogEvent &event) override {
    // Joins the message and the value of the first field with " | ", the separator the failure
    // test later splits on.
    messages.push_back(event.message + (event.fields.empty() ? "" : " | " + event.fields[0].value));
  }
  std::vector<std::string> messages;
};

// Gives each test its own directory, database and error sink. GoogleTest builds a new fixture
// object per test, so no text read by one test is present in the database of the next.
class ReadSourceFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ =
        std::filesystem::temp_directory_path() / ("kestrine_db_read_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    sink_ = std::make_shared<ErrorSink>();
    set_log_sink(sink_);
  }
  void TearDown() override {
    // The sink is global to the process, so it is taken out here; otherwise it would go on
    // collecting events after this test.
    set_log_sink(nullptr);
    std::filesystem::remove_all(dir_);
  }
  std::string path(const char *name) { return (dir_ / name).string(); }
  SourceFileId file(const std::string &p) { return db_.intern_source_file(SourceFilePath{p}); }

  Database db_;
  std::filesystem::path dir_;
  std::shared_ptr<ErrorSink> sink_;
};

TEST_F(ReadSourceFile, ReadsAndDecodes) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read.
  std::ofstream(path("a.pas"), std::ios::binary) << "\xEF\xBB\xBFunit A;";
  EXPECT_EQ(read_source_file(db_, file(path("a.pas"))), "unit A;");
  EXPECT_EQ(db_.source_file_text(file(path("a.pas"))), "unit A;");
  EXPECT_TRUE(sink_->messages.empty());
}

// A file without a mark that is not UTF-8 is older Delphi code: windows-1252 on this
// machine, whose own code page is UTF-8 or has no encoding.
TEST_F(ReadSourceFile, UnmarkedBytesThatAreNotUtf8AreWindows1252) {
  // The table below depends on this fallback, so the test stops here on a machine with another
  // one.
  ASSERT_EQ(source_ansi_encoding(), TextEncoding::Windows1252);
  struct Case {
    const char *name;
    std::string_view bytes;
    const char *text;
    // Set when the ANSI fallback was really used; text with a mark or in valid UTF-8 expects an
    // empty value.
    std::optional<TextEncoding> ansi;
  } cases[] = {
      {"ansi.pas", "unit Caf\xE9; { cr\xE8me \x80 }", "unit Caf\u00E9; { cr\u00E8me \u20AC }",
       TextEncoding::Windows1252},
      {"utf8.pas", "unit Caf\u00E9;", "unit Caf\u00E9;", std::nullopt},
      {"marked.pas", "\xEF\xBB\xBFunit Caf\xE9;", "unit Caf\uFFFD;", std::nullopt},
      {"wide.pas", std::string_view("\xFF\xFEu\0", 4), "u", std::nullopt},
      {"empty.pas", "", "", std::nullopt},
  };
  for (const Case &c : cases) {
    std::ofstream(path(c.name), std::ios::binary) << c.bytes;
    EXPECT_EQ(read_source_file(db_, file(path(c.name))), c.text) << c.name;
    EXPECT_EQ(source_file_ansi_decoding(db_, file(path(c.name))), c.ansi) << c.name;
  }
  // Asking about a missing file gives an empty result and, as the next check shows, logs no error.
  EXPECT_EQ(source_file_ansi_decoding(db_, file(path("missing.pas"))), std::nullopt);
  EXPECT_TRUE(sink_->messages.empty());
}

TEST_F(ReadSourceFile, FilesThatCannotBeReadGiveEmptyTextAndOneError) {
  std::filesystem::create_directory(path("folder.pas"));
  // A plain open of a pipe for reading waits for a writer, and none exists here, so a reader that
  // did that would hang the test.
  ASSERT_EQ(::mkfifo(path("pipe.pas").c_str(), 0600), 0);
  {
    // Sparse: one byte more than a main file may hold.
    int fd = ::open(path("huge.pas").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extending by ftruncate sets the size without writing the data, so the test needs no 2 GB of
    // disk space where sparse files are supported.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(max_source_file_bytes() + 1)), 0);
    ::close(fd);
  }
  struct Case {
    const char *name;
    const char *reason;
  };
  const Case cases[] = {
      {"missing.pas", "No such file or directory"},
      {"folder.pas", "not a regular file"},
      {"pipe.pas", "not a regular file"},
      {"huge.pas", "more than the limit of 2147483647"},
  };
  for (const Case &c : cases) {
    // Emptied for each file, so the count of one below belongs to this read alone.
    sink_->messages.clear();
    SourceFileId f = file(path(c.name));
    EXPECT_EQ(read_source_file(db_, f), "") << c.name;
    ASSERT_EQ(sink_->messages.size(), 1u) << c.name;
    // The part before " | " must match exactly, while the system's reason is searched for in the
    // whole text.
    EXPECT_EQ(sink_->messages[0].substr(0, sink_->messages[0].find(" | ")),
              fmt::format("Failed to read file `{}` ({})", path(c.name), f));
    EXPECT_NE(sink_->messages[0].find(c.reason), std::string::npos) << sink_->messages[0];
  }
}

} // namespace
} // namespace kestrine::db
