/*
 * Reads a date in two stages, first its fixed shape and digits, then whether the day exists, and
 * writes it back zero-padded. Both kinds of failure give the same error.
 */
#include "datetime/calendar_date.h"

#include <chrono>

#include <fmt/format.h>

namespace datetime {
namespace {

constexpr size_t kDateTextLength = 10;

// Callers pass at most four characters, so the sum cannot overflow; "0987" gives 987.
bool read_digits(std::string_view text, unsigned &out) {
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

} // namespace

kestrine::Result<CalendarDate> CalendarDate::parse(std::string_view text) {
  unsigned y = 0, m = 0, d = 0;
  // The length test must come first: it makes the indexing and the substr calls valid.
  bool ok = text.size() == kDateTextLength && text[4] == '-' && text[7] == '-' &&
            read_digits(text.substr(0, 4), y) && read_digits(text.substr(5, 2), m) &&
            read_digits(text.substr(8, 2), d);
  if (ok) {
    std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(y)), std::chrono::month(m),
                                    std::chrono::day(d)};
    // Knows month lengths and leap years, so 2025-02-29 passes the digit stage and fails here.
    ok = ymd.ok();
  }
  if (!ok)
    return kestrine::fail("invalid date `{}`, expected YYYY-MM-DD", text);
  return CalendarDate{static_cast<uint16_t>(y), static_cast<uint8_t>(m), static_cast<uint8_t>(d)};
}

std::string format(const CalendarDate &date) {
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

} // namespace datetime
