#include "quillstone/docgen/topic_file_names.h"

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
      {"Unit1.TPair<K,V>.Add(Integer)", "Unit1.TPair(K,V).Add(Integer)", "Unit1.TPair(K,V).Add(Integer)"},
      {"Plain", "Plain", "Plain"},
  };
  for (const Case& c : cases) {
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
  for (const Case& c : cases)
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

TEST(TopicFileNames, AnchorsAreUniquePerPage) {
  TopicFileNames names;
  EXPECT_EQ(names.claim_anchor("a.html", "Create"), "Create");
  EXPECT_EQ(names.claim_anchor("a.html", "Create"), "Create-2");
  EXPECT_EQ(names.claim_anchor("a.html", "Create"), "Create-3");
  EXPECT_EQ(names.claim_anchor("b.html", "Create"), "Create");
}

} // namespace
} // namespace quillstone::docgen
