/*
 * Settles how many threads to use: the given count first, then the environment variable, then the
 * processors available to the process.
 */
#include "quillstone/cli/jobs.h"

#include <sched.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kestrine/platform/environment.h"
#include "support/unicode.h"
#include "support/log.h"
#include "quillstone/cli/parse.h"

namespace quillstone::cli::env {

std::optional<size_t> jobs_from_env() {
  auto value = kestrine::platform::get_env_var(kJobsVariable);
  if (!value)
    return std::nullopt;
  // Surrounding space is dropped before parsing, so " 4 " counts as 4.
  std::string_view trimmed = kestrine::platform::trim_unicode_space(*value);
  auto parsed = parse_job_count(trimmed);
  if (parsed)
    return *parsed;
  // An empty text or 0 mean "no preference".
  if (parsed.error() == CountError::Empty || parsed.error() == CountError::Zero)
    return std::nullopt;
  // Other parse errors are logged as a warning and then treated like an unset variable, so a bad
  // value does not stop the run.
  std::string error(message(parsed.error()));
  kestrine::log::event(kestrine::Level::Warn, kLogTarget,
                       fmt::format("Failed to parse environment variable `{}` with value `{}`. "
                                   "Falling back to default value.",
                                   kJobsVariable, trimmed),
                       {{"error", error}});
  return std::nullopt;
}

size_t default_jobs() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) != 0) {
    kestrine::log::warn(kLogTarget, "Failed to query available parallelism: sched_getaffinity: {}",
                        std::strerror(errno));
    return 1;
  }
  // Counts the processors in the affinity mask, not those of the machine: a process bound to 2 of
  // 8 gets 2. The result is at least 1.
  int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<size_t>(count) : 1;
}

size_t resolve_jobs(std::optional<size_t> given) {
  if (given)
    return *given;
  if (auto n = jobs_from_env())
    return *n;
  return default_jobs();
}

} // namespace quillstone::cli::env
