#include "fuzzy_match/fuzzy_matcher.h"

#include <gtest/gtest.h>

namespace fuzzy_match {
namespace {

TEST(FuzzyMatcher, ScoresOfHandWorkedAlignments) {
  struct Case {
    const char* query;
    const char* candidate;
    int64_t score;
  };
  const Case cases[] = {
      // e at the start: 16 + 2 * 8; b after one skipped byte: 16 - 3.
      {"eb", "embed", 45},
      // b after '_' with six more skipped: 16 + 7 - 3 - 6.
      {"eb", "emplace_back", 46},
      // A run keeps its first bonus: 32 + (16 + 8) * 2.
      {"emp", "emplace", 80},
      // Case mismatch costs 2 on each letter.
      {"EMP", "emplace", 74},
      // 'l' on 'L': 16 - 2 + 2 * 8; 'b' on 'B' at a camel hump after three skipped:
      // 16 - 2 + 6 - 3 - 2.
      {"lb", "ListBox", 45},
      // The best alignment, not the first: "ba" at the word start of "bar" (16 + 2 * 7,
      // then 16 + 7 kept by the run) beats "ba" at position 1 (16, then 16 + 4).
      {"ba", "abacus_bar", 53},
  };
  for (const Case& c : cases) {
    FuzzyMatcher m(c.query);
    EXPECT_EQ(m.score(c.candidate), c.score) << c.query << " in " << c.candidate;
  }
}

TEST(FuzzyMatcher, RanksCandidates) {
  struct Case {
    const char* query;
    const char* better;
    const char* worse;
  };
  const Case cases[] = {
      {"eb", "emplace_back", "embed"},
      {"Foo", "Foo", "foo"},                       // exact case wins
      {"foo", "foo", "Foo"},
      {"bar", "foo_bar", "foobar"},                // start of a word beats the middle
      {"bar", "fooBar", "foobar"},                 // a camel hump too
      {"bar", "bar", "foo_bar"},                   // the start of the candidate most
      {"tlb", "TListBox", "TitleBox"},             // humps over a plain letter
      {"list", "TList", "TLinkStyle"},             // consecutive beats scattered
      {"sys", "System", "ASystem"},
      {"su", "Sys_Utils", "Sysutils"},
      {"ab", "ab", "a_b"},
      {"a1", "a1", "ab1"},
  };
  for (const Case& c : cases) {
    FuzzyMatcher m(c.query);
    const auto better = m.score(c.better), worse = m.score(c.worse);
    ASSERT_TRUE(better && worse) << c.query;
    EXPECT_GT(*better, *worse) << c.query << ": " << c.better << " " << *better << " vs " << c.worse
                               << " " << *worse;
  }
}

TEST(FuzzyMatcher, NoMatchWhenNotASubsequence) {
  struct Case {
    const char* query;
    const char* candidate;
  };
  const Case cases[] = {
      {"bee", "eb"}, {"ba", "ab"}, {"abc", "ab"}, {"x", ""}, {"\xc3\x89", "\xc3\xa9"}, {"a_", "ab"},
  };
  for (const Case& c : cases) {
    FuzzyMatcher m(c.query);
    EXPECT_EQ(m.score(c.candidate), std::nullopt) << c.query << " in " << c.candidate;
  }
}

TEST(FuzzyMatcher, EmptyQueryMatchesEverythingWithZero) {
  FuzzyMatcher m("");
  EXPECT_EQ(m.score(""), 0);
  EXPECT_EQ(m.score("anything"), 0);
}

TEST(FuzzyMatcher, ReuseGivesTheSameScoresAsAFreshMatcher) {
  const char* candidates[] = {"TStringList", "lst", "x", "List_Set_Tree", "", "LST", "l\xc3\xa9st"};
  FuzzyMatcher reused("lst");
  for (int pass = 0; pass < 2; ++pass)
    for (const char* c : candidates) EXPECT_EQ(reused.score(c), FuzzyMatcher("lst").score(c)) << c;
}

} // namespace
} // namespace fuzzy_match
