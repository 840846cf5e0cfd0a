#include "fuzzy_match/fuzzy_matcher.h"

#include <algorithm>

namespace fuzzy_match {

namespace {

// Far below any reachable score, and far enough from INT64_MIN that adding to it
// cannot overflow.
constexpr int64_t kNone = INT64_MIN / 4;

// The bonus values a run can carry, by class.
constexpr int64_t kRunBonus[] = {0, Scoring::kBonusCamel, Scoring::kBonusWordBreak,
                                 Scoring::kBonusStart};

int run_class(int64_t bonus) {
  for (int r = 0; r < 4; ++r)
    if (kRunBonus[r] == bonus)
      return r;
  return 0;
}

enum class CharClass : uint8_t { separator, lower, upper, digit };

CharClass classify(uint8_t b) {
  if (b >= 'a' && b <= 'z')
    return CharClass::lower;
  if (b >= 'A' && b <= 'Z')
    return CharClass::upper;
  if (b >= '0' && b <= '9')
    return CharClass::digit;
  // Bytes of UTF-8 sequences are read as letters, so they never break words.
  if (b >= 0x80)
    return CharClass::lower;
  return CharClass::separator;
}

uint8_t fold(uint8_t b) { return b >= 'A' && b <= 'Z' ? uint8_t(b + ('a' - 'A')) : b; }

int64_t position_bonus(std::string_view c, size_t i) {
  if (i == 0)
    return Scoring::kBonusStart;
  const CharClass prev = classify(uint8_t(c[i - 1])), cur = classify(uint8_t(c[i]));
  if (prev == CharClass::separator && cur != CharClass::separator)
    return Scoring::kBonusWordBreak;
  if (prev == CharClass::lower && cur == CharClass::upper)
    return Scoring::kBonusCamel;
  if ((prev == CharClass::lower || prev == CharClass::upper) && cur == CharClass::digit)
    return Scoring::kBonusCamel;
  return 0;
}

} // namespace

static_assert(std::size(kRunBonus) == 4);

FuzzyMatcher::FuzzyMatcher(std::string_view query)
    : query_(query), folded_(query), best_(query.size() * kRunClasses),
      next_(query.size() * kRunClasses), gap_(query.size()) {
  for (char &c : folded_)
    c = char(fold(uint8_t(c)));
}

std::optional<int64_t> FuzzyMatcher::score(std::string_view candidate) {
  const size_t n = folded_.size();
  if (n == 0)
    return 0;
  if (n > candidate.size())
    return std::nullopt;
  // A greedy pass settles whether there is any alignment at all.
  size_t k = 0;
  for (size_t i = 0; i < candidate.size() && k < n; ++i)
    if (fold(uint8_t(candidate[i])) == uint8_t(folded_[k]))
      ++k;
  if (k < n)
    return std::nullopt;

  // A run's later matches earn the largest bonus seen in the run (at least the
  // consecutive bonus), so the best alignment is kept per run bonus class; that makes
  // the recurrence exact.
  std::fill(best_.begin(), best_.end(), kNone);
  std::fill(gap_.begin(), gap_.end(), kNone);
  int64_t result = kNone;
  for (size_t i = 0; i < candidate.size(); ++i) {
    const uint8_t ch = uint8_t(candidate[i]);
    const uint8_t folded = fold(ch);
    const int64_t bonus = position_bonus(candidate, i);
    const int own = run_class(bonus);
    std::fill(next_.begin(), next_.end(), kNone);
    for (size_t j = 0; j < n; ++j) {
      int64_t *here = &next_[j * kRunClasses];
      if (folded == uint8_t(folded_[j])) {
        const int64_t base =
            Scoring::kMatch + (ch != uint8_t(query_[j]) ? Scoring::kCaseMismatch : 0);
        if (j == 0) {
          here[own] = base + bonus * Scoring::kFirstCharMultiplier;
        } else {
          const int64_t *prev = &best_[(j - 1) * kRunClasses];
          for (int r = 0; r < kRunClasses; ++r) {
            if (prev[r] == kNone)
              continue;
            const int64_t carried = std::max(kRunBonus[r], bonus);
            const int to =
                std::max(r, own, [](int a, int b) { return kRunBonus[a] < kRunBonus[b]; });
            const int64_t s = base + prev[r] + std::max(carried, Scoring::kBonusConsecutive);
            here[to] = std::max(here[to], s);
          }
          if (gap_[j - 1] != kNone)
            here[own] = std::max(here[own], base + gap_[j - 1] + bonus);
        }
      }
    }
    // Gaps grow by this byte: open after a match at the previous byte, or extend.
    for (size_t j = 0; j < n; ++j) {
      int64_t last = kNone;
      for (int r = 0; r < kRunClasses; ++r)
        last = std::max(last, best_[j * kRunClasses + r]);
      const int64_t opened = last != kNone ? last + Scoring::kGapStart : kNone;
      const int64_t extended = gap_[j] != kNone ? gap_[j] + Scoring::kGapExtension : kNone;
      gap_[j] = std::max(opened, extended);
    }
    best_.swap(next_);
    for (int r = 0; r < kRunClasses; ++r)
      result = std::max(result, best_[(n - 1) * kRunClasses + r]);
  }
  return result;
}

} // namespace fuzzy_match
