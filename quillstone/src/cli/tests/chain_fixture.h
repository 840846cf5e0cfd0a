// The documentation project of the generated chain fixtures (the bundled sample's
// manifest with one source of the test's own), and a lower stack limit for the program.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "run_program.h"

namespace quillstone::testing {

/// Writes `dir/Api.qsproj`: the sample's settings, `source` the only source and the
/// implementation section shown or not.
inline void write_manifest(const fs::path &dir, const std::string &source, bool implementation) {
  std::string text = slurp(QUILLSTONE_SAMPLE);
  size_t from = text.find("<Sources>"), to = text.find("</Sources>");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
  text.replace(from, to - from, "<Sources><Source>" + source + "</Source>");
  if (implementation) {
    const std::string off = "<ShowImplementationSection>false";
    size_t at = text.find(off);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, off.size(), "<ShowImplementationSection>true");
  }
  std::ofstream(dir / "Api.qsproj") << text;
}

/// The stack of the program started while this lives is at most `bytes`, and so is the
/// default stack of its threads: a walk that needs stack in proportion to its input then
/// overflows at a fraction of the size a normal limit needs. The old limit is restored.
class StackLimit {
public:
  explicit StackLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_STACK, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = std::min(bytes, saved_.rlim_max);
    ::setrlimit(RLIMIT_STACK, &lower);
  }
  ~StackLimit() { ::setrlimit(RLIMIT_STACK, &saved_); }
  StackLimit(const StackLimit &) = delete;
  StackLimit &operator=(const StackLimit &) = delete;

private:
  rlimit saved_{};
};

/// The stack limit of the chain tests: an eighth of the usual 8 MB.
inline constexpr rlim_t kSmallStack = rlim_t{1} << 20;

} // namespace quillstone::testing
