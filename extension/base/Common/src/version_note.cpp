/*
 * Reads a four-part version from a section of note records. Each record is a 12-byte header of
 * little-endian sizes and type, then a name and a descriptor, each padded to 4 bytes. The walk
 * steps over records that do not match and ends without a version at the first one that runs past
 * the section.
 */
#include "corvane/version_note.h"

#include <cstring>

namespace corvane::utils {
namespace {

uint32_t read_u32(std::string_view bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

size_t align4(size_t n) { return (n + 3) & ~size_t{3}; }

} // namespace

std::optional<VersionNote> parse_version_note(std::string_view section) {
  size_t at = 0;
  while (section.size() - at >= 12) {
    uint32_t name_size = read_u32(section, at);
    uint32_t desc_size = read_u32(section, at + 4);
    uint32_t type = read_u32(section, at + 8);
    size_t name_at = at + 12;
    size_t desc_at = name_at + align4(name_size);
    size_t end = desc_at + align4(desc_size);
    // Keeps at within the section, so the subtraction in the loop condition cannot wrap.
    if (end > section.size() || end < desc_at)
      return std::nullopt;
    std::string_view name = section.substr(name_at, name_size);
    if (!name.empty() && name.back() == '\0')
      name.remove_suffix(1);
    if (name == kVersionNoteName && type == kVersionNoteType && desc_size >= 8) {
      auto u16 = [&](size_t i) {
        return static_cast<uint16_t>(static_cast<unsigned char>(section[desc_at + i]) |
                                     static_cast<unsigned char>(section[desc_at + i + 1]) << 8);
      };
      return VersionNote{u16(0), u16(2), u16(4), u16(6)};
    }
    at = end;
  }
  return std::nullopt;
}

} // namespace corvane::utils
