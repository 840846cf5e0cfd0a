// The toolchain record of `corvane/toolchain/scan` (written) and of
// `corvane/workspace/didChangeToolchain` (read), with the params of that notification.
//
//   write(Toolchain{"delphi-12-x64", "Delphi 12 (x64)", Delphi, "12", X64, {}, app, root, rsvars})
//     -> {"id":"delphi-12-x64","label":"Delphi 12 (x64)","kind":"delphi","version":"12",
//         "arch":"x64","app":"file:///...","rootDir":"file:///...","rsvars":"file:///..."}
//   read_did_change_toolchain_params(json::parse(R"({"toolchain":null})")).error()
//     -> "invalid type: null, expected struct Toolchain"
//
// Reading follows the rules of json_read.h. The writer leaves every absent optional
// member out (never null), so a toolchain with only its required members is written as
// "id", "kind" and "version".
#pragma once

#include <optional>
#include <string>

#include "kestrine/server/protocol/initialization_records.h"

namespace kestrine::server::protocol {

struct Toolchain {
  std::string id;
  std::optional<std::string> label;
  ToolchainKind kind = ToolchainKind::Delphi;
  std::string version; ///< the short version name ("12", "XE8")
  std::optional<ToolchainArch> arch;
  std::optional<std::string>
      reg_key;                 ///< the installation's own product key; none for the standard key
  std::optional<Url> app;      ///< the IDE program
  std::optional<Url> root_dir; ///< the installation folder
  std::optional<Url> rsvars;   ///< the environment script
};

struct DidChangeToolchainParams {
  Toolchain toolchain;
};

ReadResult<Toolchain> read_toolchain(const json &v);
/// "toolchain" is required and may not be null.
ReadResult<DidChangeToolchainParams> read_did_change_toolchain_params(const json &v);

/// "delphi", "fpc"; "x86", "x64", "arm64".
json write(ToolchainKind kind);
json write(ToolchainArch arch);
json write(const Toolchain &toolchain);

/// The options the environment is built from: kind, version, arch and regKey.
ToolchainOptions toolchain_options(const Toolchain &toolchain);

} // namespace kestrine::server::protocol
