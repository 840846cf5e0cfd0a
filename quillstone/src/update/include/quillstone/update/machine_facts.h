// The two facts of a machine that its device identifier is derived from: the machine
// GUID and the raw SMBIOS structure table.
//
// `HostMachineFacts` reads them on this platform: the machine id file and the SMBIOS
// table file of the kernel. The Windows form of the GUID, the registry value
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Cryptography\MachineGuid, is read by
// `read_machine_guid` from any `Registry`, so `.reg` fixtures can stand in for a machine:
//
//   HostMachineFacts facts;                  // /etc/machine-id, /sys/firmware/dmi/tables/DMI
//   auto guid = facts.machine_guid();        // "3d1219c7c4c5404aaa1f6d2a48adfda4"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrine/platform/registry.h"
#include "support/error.h"

namespace quillstone::update {

/// The largest SMBIOS table read; real tables are a few kilobytes.
inline constexpr size_t kMaxSmbiosTableBytes = 1 << 20;
/// The largest machine id file read.
inline constexpr size_t kMaxMachineIdBytes = 4096;

inline constexpr std::string_view kMachineIdPath = "/etc/machine-id";
inline constexpr std::string_view kSmbiosTablePath = "/sys/firmware/dmi/tables/DMI";

/// Where the machine's facts come from. Each call reads anew; nothing is cached.
class MachineFacts {
public:
  virtual ~MachineFacts() = default;
  /// The machine GUID text, trimmed of Unicode white space.
  virtual kestrine::Result<std::string> machine_guid() const = 0;
  /// The raw SMBIOS structure table; an empty table is an error.
  virtual kestrine::Result<std::vector<uint8_t>> smbios_table() const = 0;
};

/// The facts of this machine, from files (paths replaceable for tests).
class HostMachineFacts final : public MachineFacts {
public:
  explicit HostMachineFacts(std::string machine_id_path = std::string(kMachineIdPath),
                            std::string smbios_path = std::string(kSmbiosTablePath))
      : machine_id_path_(std::move(machine_id_path)), smbios_path_(std::move(smbios_path)) {}
  kestrine::Result<std::string> machine_guid() const override;
  kestrine::Result<std::vector<uint8_t>> smbios_table() const override;

private:
  std::string machine_id_path_;
  std::string smbios_path_;
};

/// The machine id in the file at `path`, trimmed; an empty id is an error (an image
/// whose id was never set must not share one identifier with every copy of itself).
kestrine::Result<std::string> read_machine_id_file(const std::string &path);

/// The SMBIOS table file at `path`; at most `kMaxSmbiosTableBytes`.
kestrine::Result<std::vector<uint8_t>> read_smbios_table_file(const std::string &path);

/// The string value "MachineGuid" of HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Cryptography,
/// trimmed of Unicode white space; the registry's error when the key or the value is
/// missing or the value is not REG_SZ or REG_EXPAND_SZ.
kestrine::Result<std::string> read_machine_guid(const kestrine::platform::Registry &registry);

} // namespace quillstone::update
