/*
 * Checks time stamps against fixed texts, and calendar dates in both directions: real days must
 * survive parsing and formatting, and other input must give the exact error. The time stamp cases
 * are built from calendar fields by one helper.
 */
#include <gtest/gtest.h>

#include "datetime/calendar_date.h"
#include "datetime/timestamp.h"

namespace {

using namespace std::chrono;

// The parts are added to midnight of the day, so frac can be given in any unit that converts to
// nanoseconds.
datetime::UtcNanos at(int y, unsigned m, unsigned d, int hh, int mm, int ss, nanoseconds frac) {
  return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss} + frac;
}

TEST(Timestamp, FractionIsTheShortestExactForm) {
  struct Case {
    datetime::UtcNanos t;
    const char *text;
  };
  // The 120us row keeps its trailing zero because fractions grow by three digits at a time. The
  // 1969 and 1700 rows are negative counts from the epoch, and 2262-01-01 lies close to the end of
  // a 64-bit nanosecond clock.
  const Case cases[] = {
      {at(2025, 3, 4, 5, 6, 7, 0ns), "2025-03-04T05:06:07Z"},
      {at(2025, 3, 4, 5, 6, 7, 250ms), "2025-03-04T05:06:07.250Z"},
      {at(2025, 3, 4, 5, 6, 7, 1us), "2025-03-04T05:06:07.000001Z"},
      {at(2025, 3, 4, 5, 6, 7, 1ns), "2025-03-04T05:06:07.000000001Z"},
      {at(2025, 3, 4, 5, 6, 7, 123456789ns), "2025-03-04T05:06:07.123456789Z"},
      {at(2025, 3, 4, 5, 6, 7, 120us), "2025-03-04T05:06:07.000120Z"},
      {at(2025, 3, 4, 5, 6, 7, 999ms), "2025-03-04T05:06:07.999Z"},
      {at(2024, 2, 29, 23, 59, 59, 0ns), "2024-02-29T23:59:59Z"},
      {at(1970, 1, 1, 0, 0, 0, 0ns), "1970-01-01T00:00:00Z"},
      {at(1969, 12, 31, 23, 59, 59, 500ms), "1969-12-31T23:59:59.500Z"},
      {at(1700, 6, 5, 4, 3, 2, 0ns), "1700-06-05T04:03:02Z"},
      {at(2262, 1, 1, 0, 0, 0, 0ns), "2262-01-01T00:00:00Z"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(datetime::format_utc_timestamp(c.t), c.text);
}

TEST(CalendarDate, ParsesAndFormatsRealDays) {
  struct Case {
    const char *text;
    datetime::CalendarDate date;
  };
  // The year 2000 is divisible by 400 and so a leap year; 1900, refused below, is not.
  const Case cases[] = {
      {"2025-02-28", {2025, 2, 28}}, {"2024-02-29", {2024, 2, 29}},  {"2000-02-29", {2000, 2, 29}},
      {"0001-01-01", {1, 1, 1}},     {"9999-12-31", {9999, 12, 31}},
  };
  for (const auto &c : cases) {
    auto parsed = datetime::CalendarDate::parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().display();
    EXPECT_EQ(*parsed, c.date);
    EXPECT_EQ(datetime::format(*parsed), c.text);
  }
  EXPECT_EQ(datetime::format({987, 3, 1}), "0987-03-01");
}

TEST(CalendarDate, RefusesEverythingElse) {
  // The first six have the right shape but name no real day. "+025-01-01" and "2025-0a-01" have
  // the right length and dashes, so only the digit check stops them.
  for (const char *text : {"2025-02-29", "1900-02-29", "2025-13-01", "2025-00-10", "2025-04-31",
                           "2025-01-00", "2025-1-01", "25-01-01", "2025/01/01",
                           "2025-01-01T00:00:00Z", " 2025-01-01", "+025-01-01", "2025-0a-01", ""}) {
    auto parsed = datetime::CalendarDate::parse(text);
    ASSERT_FALSE(parsed) << text;
    // The message quotes the input unchanged, even when it is empty.
    EXPECT_EQ(parsed.error().display(),
              fmt::format("invalid date `{}`, expected YYYY-MM-DD", text));
  }
}

} // namespace
