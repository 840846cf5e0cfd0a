// What the wizard's drop-down lists offer: compiler versions, target platforms, character
// sets and the system's languages.
//
//   OfferedCompilers()        -> {Delphi7, Delphi2005, ..., Delphi13}   (22 entries)
//   CompilerDisplayName(Delphi12) -> "Delphi 12 Athens"
//   Charsets()[1]             -> {"DEFAULT_CHARSET", 1}
//   SystemLanguages()         -> {{"English (United States)", 1033}, ...} sorted by name
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "docgen/models/documentation_project.h"

namespace docgen::forms {

/// The display name of each of the 29 compiler versions ("Delphi 1" ... "Delphi 13 Florence").
std::string_view CompilerDisplayName(models::TCompilerVersion version);
/// The versions the list offers, in its order: Delphi 7, then Delphi 2005 to Delphi 13.
std::span<const models::TCompilerVersion> OfferedCompilers();
/// The 13 platform names by their stored number ("Win32" is 0).
std::span<const std::string_view> PlatformNames();

struct TCharsetEntry {
  std::string_view Name;
  int Number;
};
/// The 19 character sets in list order (DEFAULT_CHARSET second).
std::span<const TCharsetEntry> Charsets();
inline constexpr int kDefaultCharset = 1;

struct TLanguageEntry {
  std::string Name; ///< the locale's display name (UTF-8)
  uint32_t Lcid;
};
/// Every locale the system knows that has a locale id, once per id, by display name.
const std::vector<TLanguageEntry> &SystemLanguages();
/// The locale id of the program's locale (its LC_MESSAGES, LC_ALL or LANG), 0 when it has none.
uint32_t ThreadLanguageId();
inline constexpr uint32_t kEnglishUnitedStates = 1033;

} // namespace docgen::forms
