// SMBIOS structures (DMTF DSP0134) read from the raw structure table, and the system
// UUID of the System Information structure.
//
// The table is firmware input and is trusted in nothing: every header, formatted area
// and string set is checked against the buffer, and reading stops at the first
// structure that does not fit. A table of one System Information structure:
//
//   01 1b 00 01  <23 more formatted bytes, UUID at offset 08h>  "SN-1" 00 00
//   -> read_system_uuid(...) == "33221100-5544-7766-8899-aabbccddeeff"
//
// On Linux the table is the file /sys/firmware/dmi/tables/DMI; on Windows it is the data
// that follows the 8-byte header of the 'RSMB' firmware table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/error.h"

namespace quillstone::update {

inline constexpr uint8_t kSmbiosSystemInformation = 1;
inline constexpr uint8_t kSmbiosEndOfTable = 127;

struct SmbiosStructure {
  uint8_t type = 0;
  uint16_t handle = 0;
  std::vector<uint8_t> formatted;   // the whole formatted area, its 4-byte header included
  std::vector<std::string> strings; // the string set, raw bytes, string number 1 first
};

struct SmbiosTable {
  std::vector<SmbiosStructure> structures; // in table order, End-of-Table included
  bool truncated = false;                  // a structure ran past the buffer or was malformed
};

/// Splits `bytes` into structures. Stops after an End-of-Table structure, at the end of
/// the buffer, or before the first structure whose header, formatted area or string set
/// does not fit (then `truncated` is set). Never reads outside `bytes`.
SmbiosTable parse_smbios_table(std::span<const uint8_t> bytes);

/// String `number` of `s`: "" for 0; an error for a number beyond the string set ("The
/// given string number was outside the range of the SMBIOS structure's string-set") or a
/// string that is not valid UTF-8 ("The SMBIOS string was not valid UTF-8").
kestrine::Result<std::string> smbios_string(const SmbiosStructure &s, uint8_t number);

/// The hardware text of the first System Information structure with a UUID field, in
/// table order: the UUID as 36 lower-case hexadecimal characters (first three groups
/// little-endian), or, when the UUID is all 00h or all FFh, the Serial Number string (its
/// error text when it cannot be read). None when End-of-Table or the end comes first.
std::optional<std::string> read_system_uuid(std::span<const SmbiosStructure> structures);

} // namespace quillstone::update
