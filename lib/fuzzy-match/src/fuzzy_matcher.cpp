#include "fuzzy_match/fuzzy_matcher.h"

#include <algorithm>

namespace fuzzy_match {

namespace {

// Far below any reachable score, and far enough from INT64_MIN that adding to it
// cannot overflow.
constexpr int64_t kNone = INT64_MIN / 4;

enum class CharClass : uint8_t { separator, lower, upper, digit };

CharClass classify(uint8_t b) {
  if (b >= 'a' && b <= 'z') return CharClass::lower;
  if (b >= 'A' && b <= 'Z') return CharClass::upper;
  if (b >= '0' && b <= '9') return CharClass::digit;
  // Bytes of UTF-8 sequences are read as letters, so they never break words.
  if (b >= 0x80) return CharClass::lower;
  return CharClass::separator;
}

uint8_t fold(uint8_t b) { return b >= 'A' && b <= 'Z' ? uint8_t(b + ('a' - 'A')) : b; }

int64_t position_bonus(std::string_view c, size_t i) {
  if (i == 0) return Scoring::kBonusStart;
  const CharClass prev = classify(uint8_t(c[i - 1])), cur = classify(uint8_t(c[i]));
  if (prev == CharClass::separator && cur != CharClass::separator) return Scoring::kBonusWordBreak;
  if (prev == CharClass::lower && cur == CharClass::upper) return Scoring::kBonusCamel;
  if ((prev == CharClass::lower || prev == CharClass::upper) && cur == CharClass::digit)
    return Scoring::kBonusCamel;
  return 0;
}

} // namespace

FuzzyMatcher::FuzzyMatcher(std::string_view query)
    : query_(query), folded_(query), best_(query.size()), run_(query.size()), gap_(query.size()) {
  for (char& c : folded_) c = char(fold(uint8_t(c)));
}

std::optional<int64_t> FuzzyMatcher::score(std::string_view candidate) {
  const size_t n = folded_.size();
  if (n == 0) return 0;
  if (n > candidate.size()) return std::nullopt;
  // A greedy pass settles whether there is any alignment at all.
  size_t k = 0;
  for (size_t i = 0; i < candidate.size() && k < n; ++i)
    if (fold(uint8_t(candidate[i])) == uint8_t(folded_[k])) ++k;
  if (k < n) return std::nullopt;

  std::fill(best_.begin(), best_.end(), kNone);
  std::fill(run_.begin(), run_.end(), 0);
  std::fill(gap_.begin(), gap_.end(), kNone);
  int64_t result = kNone;
  // Column by column over the candidate; query rows from last to first so that row
  // j - 1 still holds the previous column when row j reads it.
  for (size_t i = 0; i < candidate.size(); ++i) {
    const uint8_t ch = uint8_t(candidate[i]);
    const uint8_t folded = fold(ch);
    const int64_t bonus = position_bonus(candidate, i);
    for (size_t j = n; j-- > 0;) {
      int64_t here = kNone, run = 0;
      if (folded == uint8_t(folded_[j])) {
        const int64_t base =
            Scoring::kMatch + (ch != uint8_t(query_[j]) ? Scoring::kCaseMismatch : 0);
        if (j == 0) {
          here = base + bonus * Scoring::kFirstCharMultiplier;
          run = bonus;
        } else {
          if (best_[j - 1] > kNone) {
            const int64_t kept = std::max({bonus, run_[j - 1], Scoring::kBonusConsecutive});
            here = base + best_[j - 1] + kept;
            run = std::max(bonus, run_[j - 1]);
          }
          if (gap_[j - 1] > kNone && base + gap_[j - 1] + bonus > here) {
            here = base + gap_[j - 1] + bonus;
            run = bonus;
          }
        }
      }
      // The gap after row j grows by one column: open it after the previous column's
      // match or extend the gap that was open.
      const int64_t opened = best_[j] > kNone ? best_[j] + Scoring::kGapStart : kNone;
      const int64_t extended = gap_[j] > kNone ? gap_[j] + Scoring::kGapExtension : kNone;
      gap_[j] = std::max(opened, extended);
      best_[j] = here;
      run_[j] = run;
    }
    result = std::max(result, best_[n - 1]);
  }
  return result;
}

} // namespace fuzzy_match
