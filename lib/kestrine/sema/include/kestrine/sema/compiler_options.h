// The compiler options block of a unit: switch states, alignment, target and defines.
//
// Compiler directives write it while the unit is parsed and semantic analysis reads it
// ({$SCOPEDENUMS ON} decides how enumerations are scoped). The on/off switches are one
// byte each, in directive order:
//
//   options.set_switch(CompilerDirectiveId::RangeChecks, true);
//   options.switch_state(CompilerDirectiveId::RangeChecks) == 1
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrine/env/toolchain.h"
#include "kestrine/lexer/compiler_directive.h"

namespace kestrine {

/// Number of recorded on/off switches: directives Assertions .. ZeroBasedStrings without
/// HighEntropyVa, LargeAddressAware, NxCompat and TsAware.
inline constexpr size_t kSwitchCount = 49;

/// The slot of an on/off switch in `CompilerOptions::switches`; none for directives that
/// have no recorded state.
std::optional<size_t> switch_slot(CompilerDirectiveId id);

struct CompilerOptions {
  std::array<uint8_t, kSwitchCount> switches{}; ///< 0 off, 1 on
  uint8_t old_obj_warn = 0;                     ///< read by {$IFOPT E+}
  env::Platform platform = env::Platform::Win32;
  env::CompilerVersion compiler_version = env::CompilerVersion::Delphi12;
  uint8_t align = 8;                            ///< 1, 2, 4, 8 or 16
  uint8_t min_enum_size = 1;                    ///< 1, 2 or 4
  std::vector<std::string> defines;             ///< the project's conditional symbols
  /// Folders searched for include files after the package's own resolution (loose files
  /// parsed outside any project).
  std::vector<std::string> include_dirs;

  /// The default switch states of the command-line compiler.
  static CompilerOptions defaults();

  /// 0 or 1; 0 for a directive without a slot.
  uint8_t switch_state(CompilerDirectiveId id) const;
  /// Ignored for a directive without a slot.
  void set_switch(CompilerDirectiveId id, bool on);
};

/// What {$PUSHOPT} saves: the switch-controlled fields of the options block.
struct OptionSnapshot {
  std::array<uint8_t, kSwitchCount> switches{};
  uint8_t align = 8;
  uint8_t min_enum_size = 1;

  static OptionSnapshot save(const CompilerOptions& options);
  void restore(CompilerOptions& options) const;
};

} // namespace kestrine
