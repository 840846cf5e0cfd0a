// Compiled regular expressions (PCRE2, UTF-8 and Unicode-aware).
//
// A `Regex` is compiled once and is read-only afterwards, so any number of threads may
// search with it at once; each search takes its own scratch space. Subjects that are not
// valid UTF-8 are searched too (invalid sequences match nothing).
//
//   auto re = Regex::compile(R"(\$\((\w+)\))");
//   auto m = re->find("a $(BDS) b");   // m->start() == 2, m->group("a $(BDS) b", 1) == "BDS"
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/error.h"

struct pcre2_real_code_8;

namespace kestrine {

/// Where one capture group matched; `matched` is false for a group that took no part.
struct RegexSpan {
  size_t start = 0;
  size_t end = 0;
  bool matched = false;
};

struct RegexMatch {
  std::vector<RegexSpan> groups; ///< group 0 is the whole match

  size_t start() const { return groups[0].start; }
  size_t end() const { return groups[0].end; }
  /// The text of group `i` in `subject`; none when the group took no part or is unknown.
  std::optional<std::string_view> group(std::string_view subject, size_t i) const;
};

class Regex {
public:
  /// Compiles `pattern` with UTF-8 and Unicode properties on; the error carries PCRE2's
  /// message and the offset of the fault.
  static Result<Regex> compile(std::string_view pattern);

  Regex(Regex &&other) noexcept;
  Regex &operator=(Regex &&other) noexcept;
  Regex(const Regex &) = delete;
  Regex &operator=(const Regex &) = delete;
  ~Regex();

  /// The leftmost match starting at or after byte `start`, or none.
  std::optional<RegexMatch> find(std::string_view subject, size_t start = 0) const;
  /// Every match from left to right, without overlap.
  std::vector<RegexMatch> find_all(std::string_view subject) const;
  /// Number of capture groups (without group 0).
  uint32_t capture_count() const;

private:
  explicit Regex(pcre2_real_code_8 *code) : code_(code) {}
  pcre2_real_code_8 *code_ = nullptr;
};

} // namespace kestrine
