// The Delphi toolchains installed on this machine, as `corvane/toolchain/scan` answers
// them: one toolchain for each registered installation and IDE architecture.
//
//   scan_toolchains(registry)
//     -> [{id "delphi-12-x86", label "Delphi 12", version "12", arch x86, app, rootDir,
//          rsvars ".../bin/rsvars.bat"},
//         {id "delphi-12-x64", label "Delphi 12 (x64)", arch x64, rsvars ".../bin64/rsvars64.bat"},
//         {id "delphi-11-x86-studio", label "Delphi 11 - Studio", regKey "Studio", ...}]
//
// Delphi 2006 and older yield nothing, 2007 to 11 an x86 toolchain, 12 and newer x86 and
// x64. Nothing is cached and nothing fails: an installation whose key or IDE program
// cannot be read is left out; a missing "RootDir" leaves out `rootDir` and `rsvars`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kestrine/env/installation.h"
#include "kestrine/env/toolchain.h"
#include "kestrine/platform/registry.h"
#include "kestrine/server/protocol/toolchain_records.h"

namespace kestrine::server::workspace {

/// The first version with a toolchain of its own, and the first with a 64-bit IDE.
inline constexpr env::CompilerVersion kFirstScannedVersion = env::CompilerVersion::Delphi2007;
inline constexpr env::CompilerVersion kFirstX64Version = env::CompilerVersion::Delphi12;

struct ToolchainVariant {
  std::optional<std::string> reg_key; ///< the product key name; none for the standard key
  env::CompilerVersion version;
  protocol::ToolchainArch arch;
  friend bool operator==(const ToolchainVariant &, const ToolchainVariant &) = default;
};

/// Zero, one (x86) or two (x86, x64) variants of an installation.
std::vector<ToolchainVariant> installation_variants(const env::ScannedInstallation &installation);

/// The toolchain of one variant, or none when its key or IDE program cannot be read or
/// the architecture has no environment script (arm64).
std::optional<protocol::Toolchain>
toolchain_from_installation(const platform::Registry &registry, env::CompilerVersion version,
                            protocol::ToolchainArch arch,
                            const std::optional<std::string> &reg_key);

/// Every toolchain of the registry's installations, in the scan's order, x86 first.
std::vector<protocol::Toolchain>
scan_toolchains(const platform::Registry &registry = platform::process_registry());

} // namespace kestrine::server::workspace
