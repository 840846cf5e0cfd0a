// The compiler options block under which the units of one package are analysed: target
// version and platform, conditional defines, search paths, unit aliases and scopes,
// runtime packages, the 50 switch states, alignment, minimum enum size, application type.
//
//   CompilerOptions o(CompilerVersion::Delphi12, Platform::Win32);
//   o.align == 8;  o.assertions && !o.hints;  !o.use_packages.has_value()
//   o.debug() == "CompilerOptions { version: Delphi12, platform: Win32, ... }"
//
// The switches are listed once, in "compiler_switches.def". Semantic analysis works on a
// copy per unit, so a directive in one unit never reaches another.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "compact_text/compact_text.h"
#include "kestrine/types/sym_table.h"
#include "kestrine/types/versions.h"

namespace kestrine::types {

enum class AppType : uint8_t { Gui = 0, Console = 1 };

/// Hashes and compares texts without regard to ASCII case (for maps keyed by names).
struct CaseBlindHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return name_key_hash(s, {}, 0); }
};
struct CaseBlindEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return ascii_iequals(a, b); }
};

/// A map from a case-blind name to a text.
using CaseBlindTextMap = absl::flat_hash_map<compact_text::CompactText, compact_text::CompactText,
                                             CaseBlindHash, CaseBlindEq>;

struct CompilerOptions {
  CompilerOptions(CompilerVersion v, Platform p) : version(v), platform(p) {}

  CompilerVersion version;
  Platform platform;
  std::vector<compact_text::CompactText> conditional_defines;
  std::vector<std::string> unit_search_paths;
  std::vector<std::string> library_paths;
  std::vector<std::string> browsing_paths;
  CaseBlindTextMap unit_aliases;
  std::vector<compact_text::CompactText> unit_scopes;
  /// None: not built with runtime packages (distinct from an empty list).
  std::optional<std::vector<compact_text::CompactText>> use_packages;
#define KESTRINE_SWITCH(name, on) bool name = on;
#include "kestrine/types/compiler_switches.def"
#undef KESTRINE_SWITCH
  uint8_t align = 8;
  uint8_t min_enum_size = 1;
  AppType app_type = AppType::Gui;

  /// The debug text: every field by name, in declared order.
  std::string debug() const;
  friend bool operator==(const CompilerOptions &, const CompilerOptions &) = default;
};

inline constexpr size_t kCompilerSwitchCount = 50;

} // namespace kestrine::types
