// The Delphi versions and target platforms this toolchain knows, as constant tables.
//
// `CompilerVersion` and `Platform` are one-byte indexes into the tables below; every
// layer (project model, semantic analysis, database, server) uses these names:
//
//   bds_version(CompilerVersion::Delphi12)                    -> 23
//   available_in(CompilerVersion::Delphi11, Platform::Win64x) -> false
//   library_key_name(Platform::iOSDevice32, CompilerVersion::DelphiXE7) -> "iOSDevice"
//
// The header depends on nothing but the standard library and costs nothing at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "support/ascii.h"

namespace kestrine::env {

enum class CompilerVersion : uint8_t {
  Delphi7,
  Delphi2005,
  Delphi2006,
  Delphi2007,
  Delphi2009,
  Delphi2010,
  DelphiXE,
  DelphiXE2,
  DelphiXE3,
  DelphiXE4,
  DelphiXE5,
  DelphiXE6,
  DelphiXE7,
  DelphiXE8,
  Delphi10,
  Delphi101,
  Delphi102,
  Delphi103,
  Delphi104,
  Delphi11,
  Delphi12,
  Delphi13,
};

enum class Platform : uint8_t {
  Win32,
  Win64,
  Win64x,
  OSX32,
  OSX64,
  OSXArm64,
  iOSDevice32,
  iOSDevice64,
  iOSSimulator32,
  iOSSimulatorArm64,
  Android32,
  Android64,
  Linux64,
};

struct CompilerVersionInfo {
  std::string_view name;         // identifier form, "Delphi12"
  std::string_view display_name; // "Delphi 12"
  double number;                 // the compiler's CompilerVersion value
  uint8_t bds_version;           // BDS registry version; 0 when none
  std::string_view vendor;       // registry vendor key
  std::string_view key_version;  // registry version key, "23.0"
  std::string_view default_product_key;
};

inline constexpr CompilerVersionInfo kCompilerVersions[] = {
    {"Delphi7", "Delphi 7", 15.0, 0, "Borland", "7.0", "Delphi"},
    {"Delphi2005", "Delphi 2005", 17.0, 3, "Borland", "3.0", "BDS"},
    {"Delphi2006", "Delphi 2006", 18.0, 4, "Borland", "4.0", "BDS"},
    {"Delphi2007", "Delphi 2007", 18.5, 5, "Borland", "5.0", "BDS"},
    {"Delphi2009", "Delphi 2009", 20.0, 6, "CodeGear", "6.0", "BDS"},
    {"Delphi2010", "Delphi 2010", 21.0, 7, "CodeGear", "7.0", "BDS"},
    {"DelphiXE", "Delphi XE", 22.0, 8, "Embarcadero", "8.0", "BDS"},
    {"DelphiXE2", "Delphi XE2", 23.0, 9, "Embarcadero", "9.0", "BDS"},
    {"DelphiXE3", "Delphi XE3", 24.0, 10, "Embarcadero", "10.0", "BDS"},
    {"DelphiXE4", "Delphi XE4", 25.0, 11, "Embarcadero", "11.0", "BDS"},
    {"DelphiXE5", "Delphi XE5", 26.0, 12, "Embarcadero", "12.0", "BDS"},
    {"DelphiXE6", "Delphi XE6", 27.0, 14, "Embarcadero", "14.0", "BDS"},
    {"DelphiXE7", "Delphi XE7", 28.0, 15, "Embarcadero", "15.0", "BDS"},
    {"DelphiXE8", "Delphi XE8", 29.0, 16, "Embarcadero", "16.0", "BDS"},
    {"Delphi10", "Delphi 10", 30.0, 17, "Embarcadero", "17.0", "BDS"},
    {"Delphi101", "Delphi 10.1", 31.0, 18, "Embarcadero", "18.0", "BDS"},
    {"Delphi102", "Delphi 10.2", 32.0, 19, "Embarcadero", "19.0", "BDS"},
    {"Delphi103", "Delphi 10.3", 33.0, 20, "Embarcadero", "20.0", "BDS"},
    {"Delphi104", "Delphi 10.4", 34.0, 21, "Embarcadero", "21.0", "BDS"},
    {"Delphi11", "Delphi 11", 35.0, 22, "Embarcadero", "22.0", "BDS"},
    {"Delphi12", "Delphi 12", 36.0, 23, "Embarcadero", "23.0", "BDS"},
    {"Delphi13", "Delphi 13", 37.0, 37, "Embarcadero", "37.0", "BDS"},
};
inline constexpr size_t kCompilerVersionCount = std::size(kCompilerVersions);

struct PlatformInfo {
  std::string_view name;             // text form, "Win64"
  std::string_view library_key_name; // subkey under "Library"
  uint8_t first_version;             // first CompilerVersion index that has it
  uint8_t last_version;              // last index that has it
};

inline constexpr uint8_t kLatestVersionIndex = kCompilerVersionCount - 1;

inline constexpr PlatformInfo kPlatforms[] = {
    {"Win32", "Win32", 0, kLatestVersionIndex},
    {"Win64", "Win64", 7, kLatestVersionIndex},
    {"Win64x", "Win64x", 20, kLatestVersionIndex},
    {"OSX32", "OSX32", 7, 17},
    {"OSX64", "OSX64", 17, kLatestVersionIndex},
    {"OSXArm64", "OSXArm64", 19, kLatestVersionIndex},
    {"iOSDevice32", "iOSDevice32", 8, 17}, // "iOSDevice" before DelphiXE8
    {"iOSDevice64", "iOSDevice64", 13, kLatestVersionIndex},
    {"iOSSimulator32", "iOSSimulator", 8, 17},
    {"iOSSimulatorArm64", "iOSSimARM64", 19, kLatestVersionIndex},
    {"Android32", "Android32", 10, kLatestVersionIndex},
    {"Android64", "Android64", 17, kLatestVersionIndex},
    {"Linux64", "Linux64", 16, kLatestVersionIndex},
};
inline constexpr size_t kPlatformCount = std::size(kPlatforms);

constexpr const CompilerVersionInfo &info(CompilerVersion v) {
  return kCompilerVersions[static_cast<size_t>(v)];
}
constexpr const PlatformInfo &info(Platform p) { return kPlatforms[static_cast<size_t>(p)]; }

constexpr std::string_view name(CompilerVersion v) { return info(v).name; }
constexpr std::string_view display_name(CompilerVersion v) { return info(v).display_name; }
constexpr std::string_view name(Platform p) { return info(p).name; }

/// The BDS registry version; none for Delphi7.
constexpr std::optional<int> bds_version(CompilerVersion v) {
  if (info(v).bds_version == 0)
    return std::nullopt;
  return info(v).bds_version;
}

/// Whether the platform exists in that compiler version.
constexpr bool available_in(CompilerVersion v, Platform p) {
  auto index = static_cast<uint8_t>(v);
  return index >= info(p).first_version && index <= info(p).last_version;
}

/// The name of the platform's subkey under "Library" in that version.
constexpr std::string_view library_key_name(Platform p, CompilerVersion v) {
  if (p == Platform::iOSDevice32 && v < CompilerVersion::DelphiXE8)
    return "iOSDevice";
  return info(p).library_key_name;
}

/// The version whose identifier form is `text`, ignoring ASCII case.
constexpr std::optional<CompilerVersion> compiler_version_from_name(std::string_view text) {
  for (size_t i = 0; i < kCompilerVersionCount; ++i)
    if (ascii_iequals(kCompilerVersions[i].name, text))
      return static_cast<CompilerVersion>(i);
  return std::nullopt;
}

/// The platform whose text form is `text`, ignoring ASCII case.
constexpr std::optional<Platform> platform_from_name(std::string_view text) {
  for (size_t i = 0; i < kPlatformCount; ++i)
    if (ascii_iequals(kPlatforms[i].name, text))
      return static_cast<Platform>(i);
  return std::nullopt;
}

} // namespace kestrine::env
