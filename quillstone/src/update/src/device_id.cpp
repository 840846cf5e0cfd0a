/*
 * Derives a device identifier from a salted SHA-256 of the machine id and hardware text, or draws
 * a random one. One bit of the first byte tells the two kinds apart: generate clears it and random
 * sets it. The text form shows the kind as a prefix and leaves that bit out of the number.
 */
#include "quillstone/update/device_id.h"

#include <algorithm>

#include "crypto/random.h"
#include "crypto/sha256.h"
#include "support/log.h"
#include "quillstone/update/smbios.h"

namespace quillstone::update {

kestrine::Result<std::string> hardware_text(std::span<const uint8_t> smbios_table) {
  SmbiosTable table = parse_smbios_table(smbios_table);
  auto text = read_system_uuid(table.structures);
  if (!text)
    return kestrine::fail("Failed to get BIOS system information");
  return *text;
}

kestrine::Result<DeviceId> DeviceId::generate(const MachineFacts &facts,
                                              std::span<const uint8_t> salt) {
  auto guid = facts.machine_guid();
  if (!guid)
    kestrine::log::warn(kDeviceIdLogTarget, "Failed to get machine id. {}", guid.error().display());

  auto table = facts.smbios_table();
  kestrine::Result<std::string> hardware =
      table ? hardware_text(*table) : kestrine::Result<std::string>(std::unexpected(table.error()));
  if (!hardware)
    kestrine::log::warn(kDeviceIdLogTarget, "Failed to get hardware id. {}",
                        hardware.error().display());

  // One readable source is enough. A fixed text stands in for the other, so the id changes if that
  // source becomes readable later.
  if (!guid && !hardware)
    return kestrine::fail("Failed to generate device id.");

  // The parts are hashed in this order with no separator; changing the order or a placeholder
  // gives machines new ids.
  crypto::Sha256 h;
  h.update(salt);
  h.update(guid ? std::string_view(*guid) : kMissingMachineId);
  h.update(hardware ? std::string_view(*hardware) : kMissingHardwareId);
  crypto::Sha256Digest digest = h.finish();
  IdentifierBytes bytes;
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  bytes[0] &= static_cast<uint8_t>(~kRandomKindBit);
  return DeviceId(bytes);
}

kestrine::Result<DeviceId> DeviceId::random() {
  IdentifierBytes bytes;
  if (auto ok = crypto::fill_random(bytes); !ok)
    return std::unexpected(ok.error());
  bytes[0] |= kRandomKindBit;
  return DeviceId(bytes);
}

std::string DeviceId::to_text() const {
  return identifier_text(is_random() ? "G_" : "S_", identifier_value(bytes_));
}

} // namespace quillstone::update
