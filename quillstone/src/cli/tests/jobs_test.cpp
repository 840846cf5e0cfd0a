/*
 * Checks how a job count is read from QUILLSTONE_JOBS and how resolve_jobs ranks an explicit
 * count, the variable and the default. The variable and the log sink are process-wide, so the test
 * clears both when it is done with them.
 */
#include "quillstone/cli/jobs.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "support/log.h"

namespace quillstone::cli::env {
namespace {

TEST(JobsFromEnv, ValuesAndWarnings) {
  struct Case {
    const char *value; // null: unset
    std::optional<size_t> expected;
    bool warns;
  };
  // Surrounding white space and a leading plus are accepted. Zero and blank values silently give
  // no count; text that is no count, or one too large, also gives none but logs a warning.
  const Case cases[] = {
      {nullptr, std::nullopt, false},
      {" 6 ", 6, false},
      {"\t+3\n", 3, false},
      {"0", std::nullopt, false},
      {"   ", std::nullopt, false},
      {"", std::nullopt, false},
      {"six", std::nullopt, true},
      {"-2", std::nullopt, true},
      {"99999999999999999999999", std::nullopt, true},
  };
  auto sink = std::make_shared<kestrine::TestLogSink>();
  kestrine::set_log_sink(sink);
  for (const auto &c : cases) {
    if (c.value)
      ::setenv("QUILLSTONE_JOBS", c.value, 1);
    else
      ::unsetenv("QUILLSTONE_JOBS");
    // The sink keeps the events of earlier cases, so only the difference belongs to this call.
    size_t before = sink->records().size();
    EXPECT_EQ(jobs_from_env(), c.expected) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(sink->records().size() - before, c.warns ? 1u : 0u)
        << (c.value ? c.value : "(unset)");
  }
  auto records = sink->records();
  ASSERT_FALSE(records.empty());
  const auto &six = records.front();
  EXPECT_EQ(six.level, kestrine::Level::Warn);
  EXPECT_EQ(six.target, "quillstone::cli::env");
  EXPECT_EQ(six.message,
            "Failed to parse environment variable `QUILLSTONE_JOBS` with value `six`. Falling back "
            "to default value.");
  ASSERT_EQ(six.fields.size(), 1u);
  EXPECT_EQ(six.fields[0].key, "error");
  EXPECT_EQ(six.fields[0].value, "invalid digit found in string");
  kestrine::set_log_sink(nullptr);

  ::setenv("QUILLSTONE_JOBS", "5", 1);
  // An explicit 2 wins over the variable's 5.
  EXPECT_EQ(resolve_jobs(2), 2u);
  EXPECT_EQ(resolve_jobs(std::nullopt), 5u);
  ::setenv("QUILLSTONE_JOBS", "0", 1);
  EXPECT_EQ(resolve_jobs(std::nullopt), default_jobs());
  EXPECT_GE(default_jobs(), 1u);
  ::unsetenv("QUILLSTONE_JOBS");
}

} // namespace
} // namespace quillstone::cli::env
