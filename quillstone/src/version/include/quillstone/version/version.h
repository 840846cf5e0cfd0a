// The product version: four unsigned 32-bit numbers.
//
//   Version::parse("6.2")        -> 6.2.0.0
//   Version::parse("+6.2")       -> 6.2.0.0
//   Version::parse("6")          -> VersionError::InvalidFormat
//   Version::parse("6..2")       -> VersionError::ParseIntError
//   format(Version{6, 2, 0, 0})  -> "6.2.0.0"
//
// A part that is not a number is reported before a wrong number of parts.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quillstone {

enum class VersionError : uint8_t { InvalidFormat, ParseIntError };

/// "Invalid version format", "Failed to parse integer".
std::string_view message(VersionError error);

struct Version {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t patch = 0;
  uint32_t build = 0;

  /// Two, three or four "."-separated parts, each decimal digits with an optional "+".
  static std::expected<Version, VersionError> parse(std::string_view text);

  friend bool operator==(const Version &, const Version &) = default;
};

/// The four numbers joined by "."; `Version::parse` of it gives the same version.
std::string format(const Version &version);

} // namespace quillstone
