// The options block one unit's parse reads and its compiler directives write: switch
// states, alignment, target and defines, taken from the package's compiler options when
// the unit's analysis starts.
//
// Directives change the unit's copy only ({$SCOPEDENUMS ON} decides how the enumerations
// after it are scoped). The on/off switches are one byte each, in directive order:
//
//   UnitOptions options(package_options);          // a types::CompilerOptions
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
#include "kestrine/types/compiler_options.h"

namespace kestrine {

/// Number of recorded on/off switches: directives Assertions .. ZeroBasedStrings without
/// HighEntropyVa, LargeAddressAware, NxCompat and TsAware.
inline constexpr size_t kSwitchCount = 49;

/// The slot of an on/off switch in `UnitOptions::switches`; none for directives that
/// have no recorded state.
std::optional<size_t> switch_slot(CompilerDirectiveId id);

class UnitOptions {
public:
  /// The state a unit starts in under the package's `options`: each recorded switch as
  /// the options' field of the same name, their target, alignment, minimum enum size and
  /// conditional defines. Unit search paths, aliases and scopes are not kept.
  explicit UnitOptions(const types::CompilerOptions &options);

  std::array<uint8_t, kSwitchCount> switches{}; ///< 0 off, 1 on
  uint8_t old_obj_warn = 0;                     ///< read by {$IFOPT E+}
  env::Platform platform = env::Platform::Win32;
  env::CompilerVersion compiler_version = env::CompilerVersion::Delphi12;
  uint8_t align = 8;                ///< 1, 2, 4, 8 or 16
  uint8_t min_enum_size = 1;        ///< 1, 2 or 4
  std::vector<std::string> defines; ///< the project's conditional symbols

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

  static OptionSnapshot save(const UnitOptions &options);
  void restore(UnitOptions &options) const;
};

} // namespace kestrine
