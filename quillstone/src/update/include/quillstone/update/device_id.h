// The device identifier sent with every update check: a salted SHA-256 digest of the
// machine GUID and the SMBIOS hardware text, cut to 47 bits, or a random value when
// neither fact can be read.
//
//   auto salt = decode_salt(secrets.device_salt).value();
//   auto id = DeviceId::generate(HostMachineFacts(), salt);   // "S_xxxxxxxx"
//   if (!id) id = DeviceId::random();                         // "G_xxxxxxxx"
//
// A fact that cannot be read is logged as a warning (target "update::device_id") and
// its placeholder is hashed in its place. Nothing is cached: every call reads anew.
#pragma once

#include <span>
#include <string>

#include "support/error.h"
#include "quillstone/update/identifier_text.h"
#include "quillstone/update/machine_facts.h"

namespace quillstone::update {

inline constexpr std::string_view kDeviceIdLogTarget = "update::device_id";
inline constexpr std::string_view kMissingMachineId = "MISSING_MACHINE_ID";
inline constexpr std::string_view kMissingHardwareId = "MISSING_HARDWARE_ID";

class DeviceId {
public:
  /// The identifier derived from `facts` with `salt` in front, or "Failed to generate
  /// device id." when neither fact could be read.
  static kestrine::Result<DeviceId> generate(const MachineFacts &facts,
                                             std::span<const uint8_t> salt);

  /// Six bytes of the system's cryptographic random source with the kind bit set; fails
  /// only when that source fails.
  static kestrine::Result<DeviceId> random();

  /// An identifier of these bytes, as stored.
  static DeviceId from_bytes(const IdentifierBytes &bytes) { return DeviceId(bytes); }

  bool is_random() const { return (bytes_[0] & kRandomKindBit) != 0; }
  const IdentifierBytes &bytes() const { return bytes_; }
  /// "S_" for a derived identifier, "G_" for a random one, then 8 base62 digits.
  std::string to_text() const;

  friend bool operator==(const DeviceId &, const DeviceId &) = default;

private:
  explicit DeviceId(const IdentifierBytes &bytes) : bytes_(bytes) {}
  IdentifierBytes bytes_;
};

/// The hardware fact of a raw SMBIOS table: `read_system_uuid` of its structures, or
/// "Failed to get BIOS system information" when it finds none.
kestrine::Result<std::string> hardware_text(std::span<const uint8_t> smbios_table);

} // namespace quillstone::update
