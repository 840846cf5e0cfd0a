/*
 * Splits a time into its UTC day and the time within that day, then appends the shortest fraction
 * that loses nothing.
 */
#include "datetime/timestamp.h"

#include <fmt/format.h>

namespace datetime {

std::string format_utc_timestamp(UtcNanos t) {
  using namespace std::chrono;
  // Rounding down keeps the remainder non-negative before 1970: half a second before the epoch
  // becomes 1969-12-31 and 23:59:59.5.
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<nanoseconds> clock{t - day};
  std::string out =
      fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  clock.hours().count(), clock.minutes().count(), clock.seconds().count());
  const int64_t nanos = clock.subseconds().count();
  // Milliseconds are tried before microseconds because their multiples pass both tests: 250000000
  // gives .250, and 120000 gives .000120.
  if (nanos == 0) {
  } else if (nanos % 1'000'000 == 0) {
    out += fmt::format(".{:03}", nanos / 1'000'000);
  } else if (nanos % 1'000 == 0) {
    out += fmt::format(".{:06}", nanos / 1'000);
  } else {
    out += fmt::format(".{:09}", nanos);
  }
  out += 'Z';
  return out;
}

} // namespace datetime
