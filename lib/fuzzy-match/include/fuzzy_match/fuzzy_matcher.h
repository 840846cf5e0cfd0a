// Scoring how well a candidate name matches a typed query.
//
// The query must appear in the candidate as a subsequence, letter case ignored; among
// the ways it can appear the best-scoring alignment counts. Matches at the start of the
// candidate, after a word break and at camel-case humps score more, runs of consecutive
// matches keep the bonus of their first character, and gaps between matches cost:
//
//   FuzzyMatcher m("eb");
//   m.score("emplace_back");   // 46
//   m.score("embed");          // 45: "eb" matches "emplace_back" better than "embed"
//   m.score("bee");            // nullopt: not a subsequence
//
// Greater scores are better; only their order is meaningful.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzy_match {

/// The scoring settings, in score points.
struct Scoring {
  static constexpr int64_t kMatch = 16;              // per matched character
  static constexpr int64_t kGapStart = -3;           // first skipped character of a gap
  static constexpr int64_t kGapExtension = -1;       // each further skipped character
  static constexpr int64_t kFirstCharMultiplier = 2; // on the bonus of the first query character
  static constexpr int64_t kBonusStart = 8;          // match at the start of the candidate
  static constexpr int64_t kBonusWordBreak = 7;      // after a non-alphanumeric character
  static constexpr int64_t kBonusCamel = 6;          // lower to upper case, or letter to digit
  static constexpr int64_t kBonusConsecutive = 4;    // least bonus inside a run of matches
  static constexpr int64_t kCaseMismatch = -2;       // letter matched in the other case
};

class FuzzyMatcher {
public:
  /// Prepares for `query` (copied); allocates buffers proportional to its length once.
  explicit FuzzyMatcher(std::string_view query);

  /// The score of the best alignment of the query in `candidate`, or nullopt when the
  /// query is not a subsequence of it (ASCII letters compare without case; other bytes,
  /// UTF-8 included, exactly). The empty query matches every candidate with score 0.
  /// Linear in query length times candidate length; does not allocate.
  std::optional<int64_t> score(std::string_view candidate);

  std::string_view query() const { return query_; }

private:
  /// The bonuses a run of consecutive matches can carry: 0 and the position bonuses.
  static constexpr int kRunClasses = 4;

  std::string query_;
  std::string folded_; // query with A-Z folded to a-z
  // Per query index j and run bonus class r: the best score of an alignment whose
  // character j matched the previous candidate byte in a run carrying that bonus.
  std::vector<int64_t> best_; // [j * kRunClasses + r]
  std::vector<int64_t> next_; // the same for the current byte, being computed
  std::vector<int64_t> gap_;  // per j: best score of j matched, then a gap up to here
};

} // namespace fuzzy_match
