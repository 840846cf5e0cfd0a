// The questions the language model asks of a (compiler version, target platform) pair,
// over the toolchain tables of the environment layer:
//
//   compiler_version_number(CompilerVersion::Delphi2007) == 18.5
//   is_unicode(CompilerVersion::Delphi2009)               // string is UnicodeString
//   has_autorefcount(CompilerVersion::Delphi102, Platform::Linux64)   // true: ARC
//   is_lp64(Platform::Win64x) == false
//
// All are pure constexpr functions of their bytes; a platform byte above 12 is neither
// available nor reference-counted, nor 64-bit.
#pragma once

#include <cstdint>
#include <optional>

#include "kestrine/env/toolchain.h"

namespace kestrine::types {

using env::CompilerVersion;
using env::Platform;

/// The value of the CompilerVersion constant (15.0 .. 37.0); none for an id above 21.
constexpr std::optional<double> compiler_version_number(CompilerVersion v) {
  if (static_cast<size_t>(v) >= env::kCompilerVersionCount)
    return std::nullopt;
  return env::info(v).number;
}

/// Whether string is UnicodeString and Char is WideChar (Delphi 2009, id 4, and later).
constexpr bool is_unicode(CompilerVersion v) { return static_cast<uint8_t>(v) > 3; }

/// Whether the platform exists in that compiler version.
constexpr bool platform_available_in(CompilerVersion v, Platform p) {
  return static_cast<size_t>(p) < env::kPlatformCount && env::available_in(v, p);
}

/// Whether that platform's compiler in that version counts object references (the
/// mobile and Linux compilers of ids 8 to 17).
constexpr bool has_autorefcount(CompilerVersion v, Platform p) {
  auto id = static_cast<uint8_t>(v);
  if (id > 17)
    return false;
  switch (p) {
  case Platform::iOSDevice32:
  case Platform::iOSSimulator32: return id >= 8;
  case Platform::iOSDevice64: return id >= 13;
  case Platform::Android32: return id >= 10;
  case Platform::Android64: return id == 17;
  case Platform::Linux64: return id == 16;
  default: return false;
  }
}

/// Win64, Win64x, OSX64, OSXArm64, iOSDevice64, iOSSimulatorArm64, Android64, Linux64.
constexpr bool is_64bit(Platform p) {
  auto id = static_cast<unsigned>(p);
  return id < 13 && ((0x1AB6u >> id) & 1u);
}
/// The 64-bit targets other than Windows.
constexpr bool is_lp64(Platform p) {
  auto id = static_cast<unsigned>(p);
  return id < 13 && ((0x1AB0u >> id) & 1u);
}

} // namespace kestrine::types
