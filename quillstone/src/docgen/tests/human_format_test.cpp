/*
 * Pins the wording and rounding of durations, byte sizes and counts through tables of values
 * placed just around the points where the text changes.
 */
#include "quillstone/docgen/human_format.h"

#include <gtest/gtest.h>

namespace quillstone::docgen {
namespace {

using namespace std::chrono_literals;

// A unit gives way to the next at one and a half of it, after rounding to the nearest: 89499ms
// rounds to 89 seconds, and 89min + 30s rounds to 90 minutes, which is "2 hours". Negative input
// counts as zero, and the largest value must not overflow when the half is added.
TEST(HumanFormat, DurationsTakeTheLargestFittingUnit) {
  struct Case {
    std::chrono::nanoseconds duration;
    std::string_view text;
  } cases[] = {
      {0s, "0 seconds"},
      {-5s, "0 seconds"},
      {400ms, "0 seconds"},
      {1200ms, "1 second"},
      {1500ms, "2 seconds"},
      {89s, "89 seconds"},
      {89499ms, "89 seconds"},
      {89500ms, "2 minutes"}, // plus half a second reaches a minute and a half
      {90s, "2 minutes"},
      {150s, "3 minutes"}, // 2.5 rounds up
      {3600s, "60 minutes"},
      {89min + 29s, "89 minutes"},
      {89min + 30s, "2 hours"},
      {36h, "2 days"},
      {9 * 24h, "9 days"},
      {10 * 24h, "2 weeks"}, // plus half a day is a week and a half
      {11 * 24h, "2 weeks"},
      {548 * 24h, "2 years"},
      {std::chrono::nanoseconds::max(), "292 years"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(format_duration(c.duration), c.text) << c.duration.count();
}

// The unit is chosen before the number is rounded: 1048575 is one byte short of a MiB, so it stays
// in KiB and prints as 1024.00.
TEST(HumanFormat, SizesInBinaryUnitsAndCountsWithSeparators) {
  struct Size {
    uint64_t bytes;
    std::string_view text;
  } sizes[] = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.00 KiB"},
      {1572864, "1.50 MiB"},
      {1048575, "1024.00 KiB"},
      {5ull << 30, "5.00 GiB"},
      {UINT64_MAX, "16.00 EiB"},
  };
  for (const auto &c : sizes)
    EXPECT_EQ(format_binary_size(c.bytes), c.text) << c.bytes;

  struct Count {
    uint64_t value;
    std::string_view text;
  } counts[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {1234, "1,234"},
      {12345, "12,345"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto &c : counts)
    EXPECT_EQ(format_thousands(c.value), c.text);
}

} // namespace
} // namespace quillstone::docgen
