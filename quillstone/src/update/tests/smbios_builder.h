// Builds small SMBIOS structure tables for tests, byte by byte.
//
//   SmbiosBuilder t;
//   t.system_information(kUuid, /*serial=*/1, {"SN-42"}).end_of_table();
//   parse_smbios_table(t.bytes)
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quillstone::update::testing {

using Uuid = std::array<uint8_t, 16>;

struct SmbiosBuilder {
  std::vector<uint8_t> bytes;

  /// A structure of `type` whose formatted area after the header is `body`, then its
  /// strings (an empty list writes the two NULs of an empty set).
  SmbiosBuilder &structure(uint8_t type, const std::vector<uint8_t> &body,
                           const std::vector<std::string> &strings, uint16_t handle = 0x0100) {
    bytes.push_back(type);
    bytes.push_back(static_cast<uint8_t>(4 + body.size()));
    bytes.push_back(static_cast<uint8_t>(handle));
    bytes.push_back(static_cast<uint8_t>(handle >> 8));
    bytes.insert(bytes.end(), body.begin(), body.end());
    if (strings.empty()) {
      bytes.push_back(0);
    } else {
      for (const auto &s : strings) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
      }
    }
    bytes.push_back(0);
    return *this;
  }

  /// A System Information structure of SMBIOS 2.4 and later (27 bytes): manufacturer,
  /// product and version strings 0, the serial number string `serial`, `uuid`.
  SmbiosBuilder &system_information(const Uuid &uuid, uint8_t serial,
                                    const std::vector<std::string> &strings) {
    std::vector<uint8_t> body = {0, 0, 0, serial};
    body.insert(body.end(), uuid.begin(), uuid.end());
    body.insert(body.end(), {0x06, 0, 0}); // wake-up type, SKU, family
    return structure(1, body, strings);
  }

  /// A System Information structure of SMBIOS 2.0 (8 bytes, no UUID field).
  SmbiosBuilder &system_information_v20(uint8_t serial, const std::vector<std::string> &strings) {
    return structure(1, {1, 2, 3, serial}, strings);
  }

  SmbiosBuilder &end_of_table() { return structure(127, {}, {}); }
};

inline Uuid filled_uuid(uint8_t b) {
  Uuid u;
  u.fill(b);
  return u;
}

inline const Uuid kSampleUuid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
inline constexpr const char *kSampleUuidText = "33221100-5544-7766-8899-aabbccddeeff";

} // namespace quillstone::update::testing
