#include "fuzzy_match/fuzzy_matcher.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fuzzy_match {
namespace {

TEST(FuzzyMatcher, ScoresOfHandWorkedAlignments) {
  struct Case {
    const char *query;
    const char *candidate;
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
  for (const Case &c : cases) {
    FuzzyMatcher m(c.query);
    EXPECT_EQ(m.score(c.candidate), c.score) << c.query << " in " << c.candidate;
  }
}

TEST(FuzzyMatcher, RanksCandidates) {
  struct Case {
    const char *query;
    const char *better;
    const char *worse;
  };
  const Case cases[] = {
      {"eb", "emplace_back", "embed"},
      {"Foo", "Foo", "foo"}, // exact case wins
      {"foo", "foo", "Foo"},
      {"bar", "foo_bar", "foobar"},    // start of a word beats the middle
      {"bar", "fooBar", "foobar"},     // a camel hump too
      {"bar", "bar", "foo_bar"},       // the start of the candidate most
      {"tlb", "TListBox", "TitleBox"}, // humps over a plain letter
      {"list", "TList", "TLinkStyle"}, // consecutive beats scattered
      {"sys", "System", "ASystem"},    // the candidate's start over an inner one
      {"su", "Sys_Utils", "Sysutils"}, // a word break pays for the gap
      {"ab", "ab", "a_b"},             // no gap over a gap to a word start
      {"a1", "a1", "ab1"},
  };
  for (const Case &c : cases) {
    FuzzyMatcher m(c.query);
    const auto better = m.score(c.better), worse = m.score(c.worse);
    ASSERT_TRUE(better && worse) << c.query;
    EXPECT_GT(*better, *worse) << c.query << ": " << c.better << " " << *better << " vs " << c.worse
                               << " " << *worse;
  }
}

TEST(FuzzyMatcher, NoMatchWhenNotASubsequence) {
  struct Case {
    const char *query;
    const char *candidate;
  };
  const Case cases[] = {
      {"bee", "eb"}, {"ba", "ab"}, {"abc", "ab"}, {"x", ""}, {"\xc3\x89", "\xc3\xa9"}, {"a_", "ab"},
  };
  for (const Case &c : cases) {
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
  const char *candidates[] = {"TStringList", "lst", "x", "List_Set_Tree", "", "LST", "l\xc3\xa9st"};
  FuzzyMatcher reused("lst");
  for (int pass = 0; pass < 2; ++pass)
    for (const char *c : candidates)
      EXPECT_EQ(reused.score(c), FuzzyMatcher("lst").score(c)) << c;
}

// The scoring rules written out for one alignment, to check the matcher's optimum
// against every alignment of small cases.
int64_t alignment_score(std::string_view c, std::string_view q, const std::vector<size_t> &p) {
  auto kind = [](char ch) {
    const unsigned char b = ch;
    return b >= 'A' && b <= 'Z'                  ? 'U'
           : b >= '0' && b <= '9'                ? 'D'
           : (b >= 'a' && b <= 'z') || b >= 0x80 ? 'L'
                                                 : 'S';
  };
  auto bonus = [&](size_t i) -> int64_t {
    if (i == 0)
      return 8;
    const char a = kind(c[i - 1]), b = kind(c[i]);
    if (a == 'S' && b != 'S')
      return 7;
    if ((a == 'L' && b == 'U') || ((a == 'L' || a == 'U') && b == 'D'))
      return 6;
    return 0;
  };
  int64_t total = 0, run = 0;
  for (size_t j = 0; j < p.size(); ++j) {
    const int64_t b = bonus(p[j]);
    total += 16 + (c[p[j]] != q[j] ? -2 : 0);
    if (j == 0) {
      total += 2 * b;
      run = b;
    } else if (p[j] == p[j - 1] + 1) {
      total += std::max({b, run, int64_t(4)});
      run = std::max(run, b);
    } else {
      total += b - 3 - int64_t(p[j] - p[j - 1] - 2);
      run = b;
    }
  }
  return total;
}

std::optional<int64_t> best_by_enumeration(std::string_view c, std::string_view q) {
  auto fold = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; };
  std::optional<int64_t> best;
  std::vector<size_t> p;
  auto walk = [&](auto &self, size_t from) -> void {
    if (p.size() == q.size()) {
      const int64_t s = alignment_score(c, q, p);
      if (!best || s > *best)
        best = s;
      return;
    }
    for (size_t i = from; i < c.size(); ++i) {
      if (fold(c[i]) != fold(q[p.size()]))
        continue;
      p.push_back(i);
      self(self, i + 1);
      p.pop_back();
    }
  };
  walk(walk, 0);
  return best;
}

TEST(FuzzyMatcher, AgreesWithEveryAlignmentEnumerated) {
  std::mt19937 rng(16);
  const char alphabet[] = "aAbB_.1";
  for (int round = 0; round < 3000; ++round) {
    std::string c, q;
    const int cl = 1 + int(rng() % 12), ql = 1 + int(rng() % 4);
    for (int i = 0; i < cl; ++i)
      c += alphabet[rng() % 7];
    for (int i = 0; i < ql; ++i)
      q += alphabet[rng() % 7];
    FuzzyMatcher m(q);
    ASSERT_EQ(m.score(c), best_by_enumeration(c, q)) << q << " in " << c;
  }
}

} // namespace
} // namespace fuzzy_match
