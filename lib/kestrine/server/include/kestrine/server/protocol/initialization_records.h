// The toolchain options and environment that the client hands over in the
// "initializationOptions" of `initialize`.
//
//   read_initialization_options(json::parse(R"({"toolchain":{"kind":"delphi","version":"12"}})"))
//   describe(options) -> InitializationOptions { toolchain: Some(ToolchainOptions { kind: Delphi,
//                        version: "12", arch: None, reg_key: None }), env_vars: Some(2 variables:
//                        [PATH, TEMP]) }
//
// The description names the environment variables but never shows their values.
#pragma once

#include <optional>
#include <string>

#include "kestrine/server/protocol/project_records.h"

namespace kestrine::server::protocol {

enum class ToolchainKind : uint8_t { Delphi, Fpc };
enum class ToolchainArch : uint8_t { X86, X64, Arm64 };

struct ToolchainOptions {
  ToolchainKind kind = ToolchainKind::Delphi;
  std::string version;
  std::optional<ToolchainArch> arch;
  std::optional<std::string> reg_key;
};

struct InitializationOptions {
  std::optional<ToolchainOptions> toolchain;
  std::optional<TextMap> env_vars;
};

ReadResult<ToolchainKind> read_toolchain_kind(const json &v);
ReadResult<ToolchainArch> read_toolchain_arch(const json &v);
ReadResult<ToolchainOptions> read_toolchain_options(const json &v);
ReadResult<InitializationOptions> read_initialization_options(const json &v);

/// "Delphi", "Fpc"; "X86", "X64", "Arm64".
std::string_view debug_name(ToolchainKind kind);
std::string_view debug_name(ToolchainArch arch);
/// The debug form for the log: record and member names, variable names without values.
std::string describe(const ToolchainOptions &options);
std::string describe(const InitializationOptions &options);

} // namespace kestrine::server::protocol
