/*
 * Locates Delphi installations in the registry and reads their settings. A version and an optional
 * product name become a key path, which Installation::open looks up under the current user and
 * then under the 32-bit branch of the local machine; the opened key is kept and serves the later
 * reads of directories, library paths and environment overrides. The scan works the other way
 * round, walking vendor, product and version keys and mapping them back to known versions, and it
 * skips what it cannot open.
 */
#include "kestrine/env/installation.h"

#include <algorithm>

#include "kestrine/platform/host_files.h"
#include "support/ascii.h"

namespace kestrine::env {

using platform::RegRoot;

namespace {

// Resumes in the source behind each hit, so a replacement that contains the searched text, as
// Software\WOW6432Node does, is not replaced again. The searched text must not be empty, or the
// loop would not advance.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos)
      break;
    out.append(text, pos, hit - pos);
    out += to;
    pos = hit + from.size();
  }
  out.append(text, pos);
  return out;
}

Result<std::string> read_string(const platform::RegistryKey &key, std::string_view name) {
  auto value = key.query_value(name);
  if (!value)
    return std::unexpected(value.error());
  return platform::read_string_value(*value);
}

// The version whose registry key version under `vendor` is `key_version`.
std::optional<CompilerVersion> version_for_key(std::string_view vendor,
                                               std::string_view key_version) {
  // Both parts are needed: 7.0 is Delphi7 under Borland but Delphi2010 under CodeGear.
  for (size_t i = 0; i < kCompilerVersionCount; ++i) {
    const auto &row = kCompilerVersions[i];
    if (row.vendor == vendor && row.key_version == key_version)
      return static_cast<CompilerVersion>(i);
  }
  return std::nullopt;
}

} // namespace

// Delphi12 without a product gives Software\Embarcadero\BDS\23.0; a given product replaces only
// the BDS part.
std::string registry_key_path(CompilerVersion version, std::optional<std::string_view> product) {
  const auto &row = info(version);
  return fmt::format("Software\\{}\\{}\\{}", row.vendor,
                     product ? *product : row.default_product_key, row.key_version);
}

Result<Installation> Installation::open(const platform::Registry &registry,
                                        std::string_view key_path, CompilerVersion version) {
  // Registry paths are relative to a root key, so a leading backslash is dropped.
  if (key_path.starts_with('\\'))
    key_path.remove_prefix(1);
  if (auto key = registry.open_key(RegRoot::CurrentUser, key_path))
    return Installation{std::string(key_path), std::move(*key), version};
  // The fallback serves machine-wide installs by a 32-bit setup, whose keys Windows keeps under
  // WOW6432Node. If it fails too, the caller sees this second error, not the first.
  std::string wow = replace_all(key_path, "Software", "Software\\WOW6432Node");
  auto key = registry.open_key(RegRoot::LocalMachine, wow);
  if (!key)
    return std::unexpected(key.error());
  return Installation{std::move(wow), std::move(*key), version};
}

Result<std::string> Installation::root_dir() const { return read_string(*key, "RootDir"); }
Result<std::string> Installation::app() const { return read_string(*key, "App"); }
Result<std::string> Installation::app_x64() const { return read_string(*key, "App x64"); }

Result<std::string> Installation::library_key_path(Platform platform) const {
  if (!available_in(version, platform))
    return fail("Platform {} not supported by {}", name(platform), name(version));
  // Versions before Delphi XE2 use Library itself, without a platform level; the check above
  // leaves them just Win32.
  if (version < CompilerVersion::DelphiXE2)
    return std::string("Library");
  return fmt::format("Library\\{}", library_key_name(platform, version));
}

Result<LibraryPaths> Installation::library_paths(Platform platform) const {
  auto path = library_key_path(platform);
  if (!path)
    return std::unexpected(path.error());
  auto sub = key->open_subkey(*path);
  if (!sub)
    return std::unexpected(sub.error());
  return LibraryPaths::read(**sub);
}

// A missing subkey is an error here, left for the caller to interpret; a value that cannot be read
// as a string is dropped without failing the rest.
Result<std::vector<std::pair<std::string, std::string>>>
Installation::environment_variables() const {
  auto sub = key->open_subkey("Environment Variables");
  if (!sub)
    return std::unexpected(sub.error());
  auto values = (*sub)->values();
  if (!values)
    return std::unexpected(values.error());
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto &value : *values) {
    auto text = platform::read_string_value(value);
    if (text)
      out.emplace_back(value.name, std::move(*text));
  }
  return out;
}

namespace reg {

Result<Installation> open_installation_key(const platform::Registry &registry,
                                           CompilerVersion version,
                                           std::optional<std::string_view> product) {
  return Installation::open(registry, registry_key_path(version, product), version);
}

std::vector<ScannedInstallation> scan_installations(const platform::Registry &registry) {
  std::vector<ScannedInstallation> found;
  auto software = registry.open_key(RegRoot::CurrentUser, "Software");
  if (!software)
    return found;
  for (std::string_view vendor : {"Embarcadero", "CodeGear", "Borland"}) {
    auto vendor_key = (*software)->open_subkey(vendor);
    if (!vendor_key)
      continue;
    auto products = (*vendor_key)->subkey_names();
    if (!products)
      continue;
    for (const auto &product : *products) {
      if (ascii_iequals(product, "elaunch"))
        continue;
      auto product_key = (*vendor_key)->open_subkey(product);
      if (!product_key)
        continue;
      auto versions = (*product_key)->subkey_names();
      if (!versions)
        continue;
      for (const auto &key_version : *versions) {
        auto version_key = (*product_key)->open_subkey(key_version);
        if (!version_key)
          continue;
        auto app = read_string(**version_key, "App");
        // Registry keys can outlive the program, so an entry counts only when its App path exists
        // on this host.
        if (!app || !platform::host_path_exists(*app))
          continue;
        auto version = version_for_key(vendor, key_version);
        if (!version)
          continue;
        // The default product is stored as none, and registry_key_path fills it in again when
        // given none.
        bool is_default = ascii_iequals(product, info(*version).default_product_key);
        found.push_back(
            {is_default ? std::nullopt : std::optional<std::string>(product), *version});
      }
    }
  }
  // Newest version first; within a version the default product leads and the others follow by
  // name.
  std::stable_sort(found.begin(), found.end(),
                   [](const ScannedInstallation &a, const ScannedInstallation &b) {
                     if (a.version != b.version)
                       return a.version > b.version;
                     if (a.reg_key.has_value() != b.reg_key.has_value())
                       return !a.reg_key.has_value();
                     return a.reg_key < b.reg_key;
                   });
  return found;
}

} // namespace reg
} // namespace kestrine::env
