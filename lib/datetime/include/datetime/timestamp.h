// RFC 3339 time stamps in UTC with the shortest exact fraction of a second.
//
//   2025-03-04T05:06:07Z            at a whole second
//   2025-03-04T05:06:07.250Z        a whole number of milliseconds
//   2025-03-04T05:06:07.000001Z     a whole number of microseconds
//   2025-03-04T05:06:07.000000001Z  otherwise, nanoseconds
//
//   format_utc_timestamp(std::chrono::system_clock::now())
#pragma once

#include <chrono>
#include <string>

namespace datetime {

using UtcNanos = std::chrono::sys_time<std::chrono::nanoseconds>;

/// The time `t` (UTC; a nanosecond clock spans the years 1678 to 2261) as
/// "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z".
std::string format_utc_timestamp(UtcNanos t);

} // namespace datetime
