// Durations, sizes and counts as the user reads them.
//
//   format_duration(90s)            -> "2 minutes"
//   format_duration(89s)            -> "89 seconds"
//   format_binary_size(1572864)     -> "1.50 MiB"
//   format_thousands(1234567)       -> "1,234,567"
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace quillstone::docgen {

/// The duration in words in its largest fitting unit (year of 365 days, week, day,
/// hour, minute, second): a unit fits when the duration plus half of the next smaller
/// unit is at least one and a half of it. The number is rounded to the nearest whole
/// one, at least 2 for units above seconds. Negative durations count as zero.
std::string format_duration(std::chrono::nanoseconds duration);

/// "512 B" below 1024 bytes; above, two decimals of the largest binary unit not above
/// the size ("1.50 MiB", Ki to Ei).
std::string format_binary_size(uint64_t bytes);

/// Decimal digits with "," between groups of three from the right.
std::string format_thousands(uint64_t value);

} // namespace quillstone::docgen
