/*
 * Builds the client's list of Delphi toolchains from the installations found in the registry.
 * scan_toolchains expands each scanned installation into variants by architecture, and
 * toolchain_from_installation opens the registry key again for each variant to fill in its paths.
 * A variant whose key, app or script name is not available is left out without a message.
 */
#include "kestrine/server/workspace/toolchain_scan.h"

#include <fmt/format.h>

#include "kestrine/env/installation.h"
#include "kestrine/server/server_state.h"
#include "support/path_join.h"

namespace kestrine::server::workspace {

using protocol::ToolchainArch;

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  // Only A to Z change, so the result does not depend on the locale and bytes outside ASCII pass
  // through.
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

/// The environment script below the root folder, by Windows rules.
std::optional<std::string_view> rsvars_path(ToolchainArch arch) {
  switch (arch) {
  case ToolchainArch::X86: return "bin\\rsvars.bat";
  case ToolchainArch::X64: return "bin64\\rsvars64.bat";
  // No script means no toolchain: toolchain_from_installation gives up on an empty result.
  case ToolchainArch::Arm64: return std::nullopt;
  }
  return std::nullopt;
}

} // namespace

std::vector<ToolchainVariant> installation_variants(const env::ScannedInstallation &installation) {
  std::vector<ToolchainVariant> out;
  if (installation.version < kFirstScannedVersion)
    return out;
  out.push_back({installation.reg_key, installation.version, ToolchainArch::X86});
  // A version from kFirstX64Version on yields two variants, X86 first, and the final list keeps
  // that order.
  if (installation.version >= kFirstX64Version)
    out.push_back({installation.reg_key, installation.version, ToolchainArch::X64});
  return out;
}

std::optional<protocol::Toolchain>
toolchain_from_installation(const platform::Registry &registry, env::CompilerVersion version,
                            ToolchainArch arch, const std::optional<std::string> &reg_key) {
  std::optional<std::string_view> product;
  if (reg_key)
    product = *reg_key;
  auto installation = env::reg::open_installation_key(registry, version, product);
  if (!installation)
    return std::nullopt;
  // Arm64 also takes app() here, but still yields nothing because rsvars_path has no script for
  // it.
  auto app = arch == ToolchainArch::X64 ? installation->app_x64() : installation->app();
  if (!app)
    return std::nullopt;
  auto script = rsvars_path(arch);
  if (!script)
    return std::nullopt;
  auto root = installation->root_dir();

  std::string_view version_name = compiler_short_name(version);
  std::string_view arch_name = arch == ToolchainArch::X64 ? "x64" : "x86";
  protocol::Toolchain t;
  t.id = fmt::format("delphi-{}-{}", ascii_lower(version_name), arch_name);
  t.label = fmt::format("Delphi {}{}", version_name, arch == ToolchainArch::X64 ? " (x64)" : "");
  // The key keeps installations of the same version apart. With short name 11, X64 and key "Alt",
  // the id grows from "delphi-11-x64" to "delphi-11-x64-alt", and the label to "Delphi 11 (x64) -
  // Alt".
  if (reg_key) {
    t.id = fmt::format("{}-{}", t.id, ascii_lower(*reg_key));
    t.label = fmt::format("{} - {}", *t.label, *reg_key);
  }
  t.kind = protocol::ToolchainKind::Delphi;
  t.version = std::string(version_name);
  t.arch = arch;
  t.reg_key = reg_key;
  t.app = whatwg_url::Url::from_file_path(*app);
  // An installation without a root folder is still listed, just without root_dir and rsvars.
  if (root) {
    t.root_dir = whatwg_url::Url::from_file_path(*root);
    t.rsvars = whatwg_url::Url::from_file_path(kestrine::join_in_root_style(*root, *script));
  }
  return t; // the installation's key closes here
}

std::vector<protocol::Toolchain> scan_toolchains(const platform::Registry &registry) {
  std::vector<protocol::Toolchain> out;
  for (const auto &installation : env::reg::scan_installations(registry))
    for (const auto &variant : installation_variants(installation))
      if (auto t =
              toolchain_from_installation(registry, variant.version, variant.arch, variant.reg_key))
        out.push_back(std::move(*t));
  return out;
}

} // namespace kestrine::server::workspace
