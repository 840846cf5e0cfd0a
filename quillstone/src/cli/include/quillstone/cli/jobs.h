// The default number of parallel jobs of `build` and `check`.
//
//   QUILLSTONE_JOBS=" 6 "  -> jobs_from_env() == 6
//   QUILLSTONE_JOBS="six"  -> none, with a warning (target `quillstone::cli::env`)
//
// The number used is `--jobs` when given, else `jobs_from_env()`, else `default_jobs()`.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quillstone::cli::env {

inline constexpr std::string_view kJobsVariable = "QUILLSTONE_JOBS";
inline constexpr std::string_view kLogTarget = "quillstone::cli::env";

/// The value of QUILLSTONE_JOBS, trimmed, as a positive count. Unset, not UTF-8, empty
/// or 0 give none silently; any other text gives none and logs a warning.
std::optional<size_t> jobs_from_env();

/// The number of processors this process may use; 1, with a warning, when unknown.
size_t default_jobs();

/// `given`, else `jobs_from_env()`, else `default_jobs()`.
size_t resolve_jobs(std::optional<size_t> given);

} // namespace quillstone::cli::env
