/*
 * Checks the regex wrapper at its edges: compile errors returned as values, groups without a
 * match, and searches from or past the end.
 */
#include <gtest/gtest.h>

#include "kestrine/env/regex.h"

namespace kestrine {
namespace {

TEST(RegexTest, CompileErrorsAreValues) {
  auto re = Regex::compile("a(b");
  ASSERT_FALSE(re);
  EXPECT_NE(re.error().display().find("offset 3"), std::string::npos) << re.error().display();
}

TEST(RegexTest, GroupsAndEmptyMatches) {
  auto re = Regex::compile("(a)|(b)");
  ASSERT_TRUE(re);
  EXPECT_EQ(re->capture_count(), 2u);
  auto m = re->find("xb");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->start(), 1u);
  // A group that took no part and a group number that does not exist both give nullopt.
  EXPECT_EQ(m->group("xb", 1), std::nullopt);
  EXPECT_EQ(m->group("xb", 2), "b");
  EXPECT_EQ(m->group("xb", 3), std::nullopt);
  EXPECT_FALSE(re->find("xb", 2));
  EXPECT_FALSE(re->find("xb", 9));

  // Empty matches step over whole characters, never into one.
  auto empty = Regex::compile("x*");
  ASSERT_TRUE(empty);
  // The first character takes two bytes, so the empty match at 0 is followed by "x" at 2 to 3 and
  // an empty match at 3.
  auto all = empty->find_all("\xC3\xA9x");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].start(), 0u);
  EXPECT_EQ(all[1].start(), 2u);
  EXPECT_EQ(all[1].end(), 3u);
  EXPECT_EQ(all[2].start(), 3u);
}

} // namespace
} // namespace kestrine
