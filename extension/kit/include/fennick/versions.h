// The IDE versions the kit knows, with identifier, display name and core package.
//
//   IdeVersionId(TIdeVersion::Delphi12)       -> "Delphi12"
//   IdeVersionName(TIdeVersion::Delphi101)    -> "Delphi 10.1"
//   IdeCorePackage(TIdeVersion::Delphi2007)   -> "coreide100.bpl"  (shared with 2006)
#pragma once

#include <cstddef>
#include <string_view>

namespace fennick::versions {

enum class TIdeVersion {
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
inline constexpr size_t kIdeVersionCount = 22;

/// The version this build is made for.
inline constexpr TIdeVersion kBuildIdeVersion = TIdeVersion::Delphi12;

std::string_view IdeVersionId(TIdeVersion version);
std::string_view IdeVersionName(TIdeVersion version);
std::string_view IdeCorePackage(TIdeVersion version);

} // namespace fennick::versions
