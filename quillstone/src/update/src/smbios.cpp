/*
 * Splits a raw SMBIOS table into structures and finds the text that identifies the system.
 * parse_smbios_table takes each structure's formatted area by its length byte, then its strings,
 * and stops at the end marker or at the first malformed structure, keeping those before it.
 * read_system_uuid searches the result and turns to the serial number when the UUID is blank.
 */
#include "quillstone/update/smbios.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "support/unicode.h"

namespace quillstone::update {
namespace {

constexpr size_t kHeaderBytes = 4;
constexpr size_t kUuidOffset = 0x08;
constexpr size_t kUuidBytes = 16;
constexpr size_t kSerialNumberOffset = 0x07;
constexpr size_t kMinSystemInformationWithUuid = kUuidOffset + kUuidBytes; // 24 bytes

/// Reads the string set that starts at `pos`; returns the offset after its closing NUL,
/// or none when it runs past the end.
std::optional<size_t> read_strings(std::span<const uint8_t> bytes, size_t pos,
                                   std::vector<std::string> &out) {
  // An empty set is two NULs.
  if (pos + 1 < bytes.size() && bytes[pos] == 0 && bytes[pos + 1] == 0)
    return pos + 2;
  // Each string ends in a NUL and one more NUL closes the set: the bytes 'A' 'B' 0 'C' 0 0 give
  // "AB" and "C" and a result 6 past the start.
  while (pos < bytes.size()) {
    const uint8_t *begin = bytes.data() + pos;
    const void *nul = std::memchr(begin, 0, bytes.size() - pos);
    if (nul == nullptr)
      return std::nullopt;
    size_t len = static_cast<const uint8_t *>(nul) - begin;
    out.emplace_back(reinterpret_cast<const char *>(begin), len);
    pos += len + 1;
    if (pos < bytes.size() && bytes[pos] == 0)
      return pos + 1;
  }
  return std::nullopt;
}

} // namespace

SmbiosTable parse_smbios_table(std::span<const uint8_t> bytes) {
  SmbiosTable table;
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < kHeaderBytes) {
      table.truncated = true;
      break;
    }
    size_t length = bytes[pos + 1];
    // The length includes the header, so less than 4 is malformed. The comparison with the bytes
    // left keeps the copy below inside the table.
    if (length < kHeaderBytes || length > bytes.size() - pos) {
      table.truncated = true;
      break;
    }
    SmbiosStructure s;
    s.type = bytes[pos];
    // The handle is little-endian: the bytes 34 12 give 0x1234.
    s.handle = static_cast<uint16_t>(bytes[pos + 2] | bytes[pos + 3] << 8);
    // The copy includes the header, so offsets counted from the start of the structure index it
    // directly.
    s.formatted.assign(bytes.begin() + pos, bytes.begin() + pos + length);
    auto next = read_strings(bytes, pos + length, s.strings);
    if (!next) {
      table.truncated = true;
      break;
    }
    pos = *next;
    bool end = s.type == kSmbiosEndOfTable;
    table.structures.push_back(std::move(s));
    if (end)
      break;
  }
  return table;
}

kestrine::Result<std::string> smbios_string(const SmbiosStructure &s, uint8_t number) {
  // String numbers start at 1; 0 means that the structure has no such string.
  if (number == 0)
    return std::string();
  if (number > s.strings.size())
    return kestrine::fail(
        "The given string number was outside the range of the SMBIOS structure's string-set");
  const std::string &text = s.strings[number - 1];
  if (!kestrine::platform::is_valid_utf8(text))
    return kestrine::fail("The SMBIOS string was not valid UTF-8");
  return text;
}

std::optional<std::string> read_system_uuid(std::span<const SmbiosStructure> structures) {
  for (const SmbiosStructure &s : structures) {
    if (s.type == kSmbiosEndOfTable)
      return std::nullopt;
    if (s.type != kSmbiosSystemInformation)
      continue;
    // A shorter structure has no full UUID. The check also covers the read of the serial number's
    // index below.
    if (s.formatted.size() < kMinSystemInformationWithUuid)
      continue;
    const uint8_t *u = s.formatted.data() + kUuidOffset;
    bool all_00 = std::all_of(u, u + kUuidBytes, [](uint8_t b) { return b == 0x00; });
    bool all_ff = std::all_of(u, u + kUuidBytes, [](uint8_t b) { return b == 0xff; });
    // The first three groups are stored little-endian and are printed reversed: the bytes 33 22 11
    // 00 55 44 77 66 become 00112233-4455-6677. All 00 or all ff means that no UUID is set.
    if (!all_00 && !all_ff)
      return fmt::format("{:02x}{:02x}{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-{:02x}{:02x}-"
                         "{:02x}{:02x}{:02x}{:02x}{:02x}{:02x}",
                         u[3], u[2], u[1], u[0], u[5], u[4], u[7], u[6], u[8], u[9], u[10], u[11],
                         u[12], u[13], u[14], u[15]);
    auto serial = smbios_string(s, s.formatted[kSerialNumberOffset]);
    return serial ? *serial : serial.error().display();
  }
  return std::nullopt;
}

} // namespace quillstone::update
