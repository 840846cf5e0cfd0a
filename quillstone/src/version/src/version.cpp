/*
 * Turns dotted text into a four-number version and back. `Version::parse` cuts the text at the
 * dots and passes each piece to `parse_u32`; the pieces are counted only after the last one, so a
 * bad piece is reported before a wrong count.
 */
#include "quillstone/version/version.h"

#include <optional>
#include <vector>

#include <fmt/format.h>

namespace quillstone {
namespace {

std::optional<uint32_t> parse_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  if (text.empty())
    return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so `value` is at most 4294967295 before the next multiplication
    // and the 64-bit sum cannot wrap, however long the text.
    if (value > UINT32_MAX)
      return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

} // namespace

std::string_view message(VersionError error) {
  return error == VersionError::InvalidFormat ? "Invalid version format"
                                              : "Failed to parse integer";
}

std::expected<Version, VersionError> Version::parse(std::string_view text) {
  std::vector<uint32_t> parts;
  size_t pos = 0;
  for (;;) {
    size_t dot = text.find('.', pos);
    std::string_view part = text.substr(pos, dot == std::string_view::npos ? text.npos : dot - pos);
    auto n = parse_u32(part);
    if (!n)
      return std::unexpected(VersionError::ParseIntError);
    parts.push_back(*n);
    if (dot == std::string_view::npos)
      break;
    // After a trailing dot `pos` equals the text's size; the next piece is then empty and
    // `parse_u32` refuses it.
    pos = dot + 1;
  }
  if (parts.size() < 2 || parts.size() > 4)
    return std::unexpected(VersionError::InvalidFormat);
  parts.resize(4, 0);
  return Version{parts[0], parts[1], parts[2], parts[3]};
}

std::string format(const Version &v) {
  return fmt::format("{}.{}.{}.{}", v.major, v.minor, v.patch, v.build);
}

} // namespace quillstone
