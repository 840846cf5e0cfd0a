/*
 * Reads and writes the full toolchain record and cuts it down to the options used at
 * initialization. The readers for kind and architecture are shared with the initialization
 * options, while the writers here use their own name tables.
 */
#include "kestrine/server/protocol/toolchain_records.h"

#include <array>

namespace kestrine::server::protocol {

using namespace json_read;

namespace {
// The enum value is the index into these tables, so their order has to follow the enum
// declarations and their texts have to match those accepted on reading.
constexpr std::array<std::string_view, 2> kKindTexts{"delphi", "fpc"};
constexpr std::array<std::string_view, 3> kArchTexts{"x86", "x64", "arm64"};
} // namespace

// Only `id`, `kind` and `version` are required. The three locations are read as URLs, not as plain
// paths.
ReadResult<Toolchain> read_toolchain(const json &v) {
  return read_record(v, "Toolchain", Toolchain{}, [](Toolchain &r) {
    return std::vector<Field>{field("id", Presence::Required, r.id, text),
                              field("label", Presence::Optional, r.label, text),
                              field("kind", Presence::Required, r.kind, read_toolchain_kind),
                              field("version", Presence::Required, r.version, text),
                              field("arch", Presence::Optional, r.arch, read_toolchain_arch),
                              field("regKey", Presence::Optional, r.reg_key, text),
                              field("app", Presence::Optional, r.app, url),
                              field("rootDir", Presence::Optional, r.root_dir, url),
                              field("rsvars", Presence::Optional, r.rsvars, url)};
  });
}

ReadResult<DidChangeToolchainParams> read_did_change_toolchain_params(const json &v) {
  return read_record(v, "DidChangeToolchainParams", DidChangeToolchainParams{},
                     [](DidChangeToolchainParams &r) {
                       return std::vector<Field>{
                           field("toolchain", Presence::Required, r.toolchain, read_toolchain)};
                     });
}

json write(ToolchainKind kind) { return std::string(kKindTexts[static_cast<size_t>(kind)]); }
json write(ToolchainArch arch) { return std::string(kArchTexts[static_cast<size_t>(arch)]); }

json write(const Toolchain &t) {
  json out = json::object();
  out["id"] = t.id;
  // Optional members that are unset are left out and not written as null, here and in the checks
  // below.
  if (t.label)
    out["label"] = *t.label;
  out["kind"] = write(t.kind);
  out["version"] = t.version;
  if (t.arch)
    out["arch"] = write(*t.arch);
  if (t.reg_key)
    out["regKey"] = *t.reg_key;
  if (t.app)
    out["app"] = t.app->href();
  if (t.root_dir)
    out["rootDir"] = t.root_dir->href();
  if (t.rsvars)
    out["rsvars"] = t.rsvars->href();
  return out;
}

// Keeps the four members that the options share with the toolchain and drops the id, label and
// locations. The initializers go by position, so they depend on the member order of
// `ToolchainOptions`.
ToolchainOptions toolchain_options(const Toolchain &t) {
  return ToolchainOptions{t.kind, t.version, t.arch, t.reg_key};
}

} // namespace kestrine::server::protocol
