#include "quillstone/docgen/topic_file_names.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quillstone/docgen/toc_builder.h"
#include "quillstone/docgen/toc_builder_new.h"

namespace quillstone::docgen {
namespace {

TEST(SanitizeFileStem, ThemeTables) {
  struct Case {
    std::string_view text, learn, legacy;
  } cases[] = {
      {"TList<T>", "TList(T)", "TList(T)"},
      {"a b", "a-b", "a-b"},
      {"a~b", "a-b", "a~b"},
      {"a@b", "a@b", "a_b"},
      {"Fish & Chips", "Fish--Chips", "Fish--Chips"},
      {"Unit1.TPair<K,V>.Add(Integer)", "Unit1.TPair(K,V).Add(Integer)",
       "Unit1.TPair(K,V).Add(Integer)"},
      {"Plain", "Plain", "Plain"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(toc_builder_new::sanitize_file_name(c.text), c.learn) << c.text;
    EXPECT_EQ(toc_builder::sanitize_file_name(c.text), c.legacy) << c.text;
  }
}

TEST(SanitizeFileStem, NamesStaySingleSafeComponents) {
  struct Case {
    std::string_view text, stem;
  } cases[] = {
      {"../../x", "_._x"},
      {"..\\..\\x", "_._x"},
      {"/etc/passwd", "_etc_passwd"},
      {"C:x", "C_x"},
      {"a#b?c%d", "a_b_c_d"},
      {"a|b*c\"d", "a_b_c_d"},
      {"tab\there", "tab_here"},
      {"a..b", "a.b"},
      {"...", "_"},
      {"", "_"},
      {"Name.", "Name"},
      {"CON", "CON_"},
      {"nul.Types", "nul_.Types"},
      {"com1", "com1_"},
      {"Console", "Console"},
      {"LPT", "LPT"},
      {"Ünïcode", "Ünïcode"},
      {"bad\xff", "bad_"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sanitize_file_stem(c.text, FileNamePattern::None), c.stem) << c.text;
  // Raw names keep spaces and "&"; only the safety rules apply to them.
  EXPECT_EQ(sanitize_file_stem("My Package&Co", FileNamePattern::None), "My Package&Co");
  EXPECT_EQ(sanitize_anchor("Add(Integer) x#y"), "Add(Integer)-x_y");
}

TEST(TopicFileNames, LaterClaimsAreNumberedIgnoringCase) {
  TopicFileNames names;
  names.reserve("index.html");
  EXPECT_EQ(names.claim("Index"), "Index-2.html");
  EXPECT_EQ(names.claim("U.TM.op-Multiply"), "U.TM.op-Multiply.html");
  EXPECT_EQ(names.claim("U.TM.op-Multiply"), "U.TM.op-Multiply-2.html");
  EXPECT_EQ(names.claim("u.tm.OP-MULTIPLY"), "u.tm.OP-MULTIPLY-3.html");
  // A name that happens to look numbered is not handed out twice either.
  EXPECT_EQ(names.claim("A-2"), "A-2.html");
  EXPECT_EQ(names.claim("A"), "A.html");
  EXPECT_EQ(names.claim("A"), "A-3.html");
  EXPECT_EQ(names.claim("ÄRGER"), "ÄRGER.html");
  EXPECT_EQ(names.claim("ärger"), "ärger-2.html");
}

// The names of overloads in the classic theme carry their parameter lists.
std::string overload_stem(size_t params) {
  std::string stem = "U.TRegistry.Register(";
  for (size_t i = 0; i < params; ++i)
    stem += i ? ",THandler" : "THandler";
  return stem + ")";
}

TEST(TopicFileNames, LongStemsAreCutAndEndWithTheirDigest) {
  const std::string at_bound(kMaxTopicStemBytes, 'a');
  // A cut keeps whole characters: the "ü" that would end at byte 84 goes.
  const std::string straddling = std::string(82, 'a') + "\xC3\xBC" + std::string(40, 'b');
  struct Case {
    std::string stem;
    std::string_view kept; // the stem's part before the digest; empty: kept whole
  } cases[] = {
      {"U.TRegistry.Register(THandler)", ""},
      {at_bound, ""},
      {at_bound + "b", std::string_view(at_bound).substr(0, 83)},
      {overload_stem(30),
       std::string_view(
           "U.TRegistry.Register(THandler,THandler,THandler,THandler,THandler,THandler,THandler")},
      {overload_stem(31),
       std::string_view(
           "U.TRegistry.Register(THandler,THandler,THandler,THandler,THandler,THandler,THandler")},
      {straddling, std::string_view(straddling).substr(0, 82)},
  };
  TopicFileNames names;
  std::vector<std::string> claimed;
  for (const Case &c : cases) {
    std::string name = names.claim(c.stem);
    claimed.push_back(name);
    if (c.kept.empty()) {
      EXPECT_EQ(name, c.stem + ".html");
      continue;
    }
    ASSERT_TRUE(name.starts_with(std::string(c.kept) + "-")) << name;
    std::string digest = name.substr(c.kept.size() + 1, name.size() - c.kept.size() - 1 - 5);
    EXPECT_EQ(digest.size(), kStemDigestDigits) << name;
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    EXPECT_TRUE(name.ends_with(".html")) << name;
    EXPECT_LE(name.size(), kMaxTopicStemBytes + 5) << name;
  }
  // Stems that differ only after the cut get names of their own.
  EXPECT_NE(claimed[3], claimed[4]);
  // The digest is the start of the stem's SHA-256: the same name in every build.
  EXPECT_EQ(claimed[3], std::string(cases[3].kept) + "-55c1a6b117af3ac6.html");
  TopicFileNames again;
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(again.claim(cases[i].stem), claimed[i]);
  // A later claim of the same stem is numbered after the digest.
  EXPECT_EQ(again.claim(overload_stem(30)),
            std::string(cases[3].kept) + "-55c1a6b117af3ac6-2.html");
}

TEST(TopicFileNames, AnchorsAreUniquePerPage) {
  TopicFileNames names;
  EXPECT_EQ(names.claim_anchor("a.html", "Create"), "Create");
  EXPECT_EQ(names.claim_anchor("a.html", "Create"), "Create-2");
  EXPECT_EQ(names.claim_anchor("a.html", "Create"), "Create-3");
  EXPECT_EQ(names.claim_anchor("b.html", "Create"), "Create");

  // A numbered anchor that a name took as it is is passed over, and numbers go on after it.
  const std::pair<std::string_view, std::string_view> claims[] = {
      {"Create-2", "Create-2"}, {"Create", "Create"},   {"Create", "Create-3"},
      {"Create-4", "Create-4"}, {"Create", "Create-5"}, {"Create-4", "Create-4-2"},
      {"create", "create"},     {"Create", "Create-6"},
  };
  TopicFileNames more;
  for (auto [anchor, expected] : claims)
    EXPECT_EQ(more.claim_anchor("c.html", anchor), expected) << anchor;
}

} // namespace
} // namespace quillstone::docgen
