/*
 * Turns durations, byte counts and plain integers into short text for people. The functions share
 * no state. Durations and sizes each pick one unit and round to it, while integers keep every
 * digit.
 */
#include "quillstone/docgen/human_format.h"

#include <fmt/format.h>

namespace quillstone::docgen {
namespace {

using u128 = unsigned __int128;

struct Unit {
  const char *name;
  uint64_t seconds;
};
// Largest first; each unit's next smaller one follows it.
constexpr Unit kUnits[] = {
    {"year", 365 * 86400}, {"week", 7 * 86400}, {"day", 86400},
    {"hour", 3600},        {"minute", 60},      {"second", 1},
};
constexpr u128 kNanosPerSecond = 1'000'000'000;

std::string with_unit(u128 number, const char *name) {
  return fmt::format("{} {}{}", static_cast<uint64_t>(number), name, number == 1 ? "" : "s");
}

} // namespace

std::string format_duration(std::chrono::nanoseconds duration) {
  u128 d = duration.count() > 0 ? static_cast<u128>(duration.count()) : 0;
  for (size_t i = 0; i + 1 < std::size(kUnits); ++i) {
    u128 unit = kUnits[i].seconds * kNanosPerSecond;
    u128 next = kUnits[i + 1].seconds * kNanosPerSecond;
    // d + next/2 >= 1.5 * unit, doubled to stay in whole numbers.
    if (2 * d + next >= 3 * unit) {
      u128 number = (d + unit / 2) / unit;
      // The threshold lies half a smaller unit below 1.5, so rounding can still give 1, which is
      // raised to 2: 89.5 seconds becomes "2 minutes", 89 seconds stays "89 seconds". Only seconds
      // can therefore appear in the singular.
      return with_unit(number < 2 ? 2 : number, kUnits[i].name);
    }
  }
  return with_unit((d + kNanosPerSecond / 2) / kNanosPerSecond, "second");
}

std::string format_binary_size(uint64_t bytes) {
  if (bytes < 1024)
    return fmt::format("{} B", bytes);
  static constexpr const char *kPrefixes[] = {"Ki", "Mi", "Gi", "Ti", "Pi", "Ei"};
  size_t power = 0;
  uint64_t unit = 1024;
  // Dividing `bytes` rather than multiplying `unit` keeps the comparison from overflowing; `unit`
  // ends at 2^60 at most. 1536 stops at once and gives "1.50 KiB".
  while (power + 1 < std::size(kPrefixes) && bytes / 1024 >= unit) {
    unit *= 1024;
    ++power;
  }
  return fmt::format("{:.2f} {}B", static_cast<double>(bytes) / static_cast<double>(unit),
                     kPrefixes[power]);
}

std::string format_thousands(uint64_t value) {
  std::string digits = fmt::format("{}", value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1234567 becomes "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0)
      out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

} // namespace quillstone::docgen
