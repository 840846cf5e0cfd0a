// Calendar dates written and read as "YYYY-MM-DD".
//
//   CalendarDate::parse("2025-02-28")  -> {2025, 2, 28}
//   CalendarDate::parse("2025-02-29")  -> error "invalid date `2025-02-29`, expected YYYY-MM-DD"
//   format(CalendarDate{987, 3, 1})    -> "0987-03-01"
//
// Proleptic Gregorian calendar, years 0 to 9999.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/error.h"

namespace datetime {

struct CalendarDate {
  uint16_t year = 0; // 0..9999
  uint8_t month = 1; // 1..12
  uint8_t day = 1;   // 1..days of the month

  /// Exactly ten characters: four, two and two digits joined by "-", naming a day that
  /// exists. Signs, spaces and other lengths are refused.
  static kestrine::Result<CalendarDate> parse(std::string_view text);

  friend bool operator==(const CalendarDate &, const CalendarDate &) = default;
};

/// "YYYY-MM-DD", every field zero-padded.
std::string format(const CalendarDate &date);

} // namespace datetime
