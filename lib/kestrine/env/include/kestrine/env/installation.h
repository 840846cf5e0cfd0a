// Delphi installations registered in the registry.
//
// Each IDE version has a key "Software\<vendor>\<product>\<version>" under
// HKEY_CURRENT_USER (or, for machine-wide installs seen by a 64-bit process, under
// HKEY_LOCAL_MACHINE\Software\WOW6432Node\...):
//
//   registry_key_path(CompilerVersion::Delphi12, std::nullopt) -> "Software\Embarcadero\BDS\23.0"
//   auto ide = reg::open_installation_key(registry, CompilerVersion::Delphi12, std::nullopt);
//   ide->library_key_path(Platform::Win64)                    -> "Library\Win64"
//
// Nothing is cached: every call reads the registry again.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kestrine/env/library_paths.h"
#include "kestrine/env/toolchain.h"
#include "kestrine/platform/registry.h"
#include "support/error.h"

namespace kestrine::env {

/// "Software\<vendor>\<product>\<key version>"; `product` defaults to the version's
/// default product key ("Delphi" for Delphi7, "BDS" otherwise).
std::string registry_key_path(CompilerVersion version, std::optional<std::string_view> product);

/// One opened installation key; owns the key handle.
struct Installation {
  std::string key_path;       // as finally opened (after the fallback rewrite)
  platform::RegKeyHandle key; // open for reading
  CompilerVersion version;

  /// Opens `key_path` under HKEY_CURRENT_USER, else with "Software" rewritten to
  /// "Software\WOW6432Node" under HKEY_LOCAL_MACHINE; one leading "\" is dropped. When
  /// both fail the error is the second one.
  static Result<Installation> open(const platform::Registry &registry, std::string_view key_path,
                                   CompilerVersion version);

  /// String values "RootDir", "App" and "App x64"; the registry's error when missing or
  /// not a string.
  Result<std::string> root_dir() const;
  Result<std::string> app() const;
  Result<std::string> app_x64() const;

  /// Path below the installation key of the platform's library settings; fails with
  /// "Platform <platform> not supported by <version>" when the version lacks it.
  Result<std::string> library_key_path(Platform platform) const;
  /// Reads the platform's library settings.
  Result<LibraryPaths> library_paths(Platform platform) const;

  /// String values of the "Environment Variables" subkey in registry order; values of
  /// other types, or unreadable ones, are skipped. Fails when the subkey cannot be opened.
  Result<std::vector<std::pair<std::string, std::string>>> environment_variables() const;
};

/// One installation found by the scan.
struct ScannedInstallation {
  std::optional<std::string> reg_key; // product key name unless it is the default
  CompilerVersion version;
  friend bool operator==(const ScannedInstallation &, const ScannedInstallation &) = default;
};

namespace reg {

/// `Installation::open` of `registry_key_path(version, product)`.
Result<Installation> open_installation_key(const platform::Registry &registry,
                                           CompilerVersion version,
                                           std::optional<std::string_view> product);

/// Every installation under HKEY_CURRENT_USER\Software whose "App" exists on disk, newest
/// version first; within a version the default product first, then by `reg_key` bytes.
/// Never fails: unreadable keys are left out.
std::vector<ScannedInstallation> scan_installations(const platform::Registry &registry);

} // namespace reg
} // namespace kestrine::env
