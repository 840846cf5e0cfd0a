/*
 * Reads the client's initialization options from JSON and renders them as one-line descriptions.
 * The readers nest: the options reader calls the toolchain reader, which calls the readers for
 * kind and architecture. The `describe` overloads nest in the same way and show optional members
 * as `Some(...)` or `None`.
 */
#include "kestrine/server/protocol/initialization_records.h"

#include <array>

#include <fmt/format.h>

namespace kestrine::server::protocol {

using namespace json_read;

namespace {
// `enumerator` gets only the names and the enum type, so the order here has to follow the enum.
// The tables in toolchain_records.cpp, used for writing, hold the same order; change them
// together.
constexpr std::array<std::string_view, 2> kKindNames{"delphi", "fpc"};
constexpr std::array<std::string_view, 3> kArchNames{"x86", "x64", "arm64"};
/// Longest list of variable names that a description shows.
constexpr size_t kDescribedVariables = 64;
} // namespace

ReadResult<ToolchainKind> read_toolchain_kind(const json &v) {
  return enumerator<ToolchainKind>(v, kKindNames, "`delphi` or `fpc`");
}

ReadResult<ToolchainArch> read_toolchain_arch(const json &v) {
  return enumerator<ToolchainArch>(v, kArchNames, "one of `x86`, `x64`, `arm64`");
}

// Only `kind` and `version` are required. An absent `arch` or `regKey` stays unset and is
// described as `None`.
ReadResult<ToolchainOptions> read_toolchain_options(const json &v) {
  return read_record(v, "ToolchainOptions", ToolchainOptions{}, [](ToolchainOptions &r) {
    return std::vector<Field>{field("kind", Presence::Required, r.kind, read_toolchain_kind),
                              field("version", Presence::Required, r.version, text),
                              field("arch", Presence::Optional, r.arch, read_toolchain_arch),
                              field("regKey", Presence::Optional, r.reg_key, text)};
  });
}

ReadResult<InitializationOptions> read_initialization_options(const json &v) {
  return read_record(
      v, "InitializationOptions", InitializationOptions{}, [](InitializationOptions &r) {
        return std::vector<Field>{
            field("toolchain", Presence::Optional, r.toolchain, read_toolchain_options),
            field("envVars", Presence::Optional, r.env_vars, text_map)};
      });
}

std::string_view debug_name(ToolchainKind kind) {
  return kind == ToolchainKind::Delphi ? "Delphi" : "Fpc";
}
std::string_view debug_name(ToolchainArch arch) {
  switch (arch) {
  case ToolchainArch::X86: return "X86";
  case ToolchainArch::X64: return "X64";
  case ToolchainArch::Arm64: return "Arm64";
  }
  // Reached only by a value outside the three enumerators; it gives the function a result on that
  // path too.
  return "X86";
}

// Free text goes through a JSON dump, so it appears quoted and with control characters escaped.
// The doubled braces are fmt's escape for literal ones.
std::string describe(const ToolchainOptions &o) {
  return fmt::format("ToolchainOptions {{ kind: {}, version: {}, arch: {}, reg_key: {} }}",
                     debug_name(o.kind), json(o.version).dump(),
                     o.arch ? fmt::format("Some({})", debug_name(*o.arch)) : "None",
                     o.reg_key ? fmt::format("Some({})", json(*o.reg_key).dump()) : "None");
}

// Shows the names of the environment variables but leaves out their values.
std::string describe(const InitializationOptions &o) {
  std::string env = "None";
  if (o.env_vars) {
    std::string names;
    // With 70 variables the text gives the count 70, the first 64 names and then `, ...`; with
    // exactly 64 it has no ellipsis.
    for (size_t i = 0; i < o.env_vars->size() && i < kDescribedVariables; ++i) {
      if (i)
        names += ", ";
      names += (*o.env_vars)[i].first;
    }
    if (o.env_vars->size() > kDescribedVariables)
      names += ", ...";
    env = fmt::format("Some({} variables: [{}])", o.env_vars->size(), names);
  }
  return fmt::format("InitializationOptions {{ toolchain: {}, env_vars: {} }}",
                     o.toolchain ? "Some(" + describe(*o.toolchain) + ")" : "None", env);
}

} // namespace kestrine::server::protocol
