// `kestrine-probe env`: the toolchain environment of one installation as JSON.
//
//   kestrine-probe env --registry ide.reg --version Delphi12 --platform Win64 [--product BDS]
//
// prints {"installation": {...}, "library_paths": {...}, "environment": {...}}. A part
// that cannot be read holds {"error": "..."} instead. Exit status: 0 when the
// installation opened, 1 when it did not, 2 for bad arguments.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kestrine/env/ide_environment.h"
#include "kestrine/env/installation.h"
#include "kestrine/platform/reg_file.h"
#include "probe_args.h"

namespace {

using nlohmann::ordered_json;
using namespace kestrine;

// Returns the exit status, so a caller can report a problem and leave in one `return
// env_usage(...)`. The text is printed with an explicit length because a string_view need not end
// in a null byte.
int env_usage(std::string_view problem) {
  std::fprintf(stderr, "kestrine-probe env: %.*s\n", static_cast<int>(problem.size()),
               problem.data());
  return 2;
}

// Puts a failure in the place of the value it belongs to, so one unreadable field does not cost
// the caller the others. T must convert to JSON.
template <class T> ordered_json value_or_error(const Result<T> &r) {
  if (r)
    return *r;
  return ordered_json{{"error", r.error().display()}};
}

} // namespace

// Only opening the installation decides between status 0 and 1. After that, library paths and
// environment are read independently, and a failure in either changes the JSON but not the status.
int run_env_command(int argc, char **argv) {
  std::optional<std::string> registry_file, product;
  std::string version_name, platform_name = "Win32";
  CLI::App app{"Print a Delphi installation and its environment as JSON", "kestrine-probe env"};
  app.add_option("--registry", registry_file, "A .reg export to read instead of the registry");
  app.add_option("--version", version_name, "Compiler version, e.g. Delphi12")->required();
  app.add_option("--platform", platform_name, "Target platform")->capture_default_str();
  app.add_option("--product", product, "Product key instead of the version's default");
  // A negative status means the arguments were accepted and the run goes on; zero or more is the
  // exit status.
  if (int status = kestrine::probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  auto version = env::compiler_version_from_name(version_name);
  if (!version)
    return env_usage(fmt::format("unknown version '{}'", version_name));
  auto platform = env::platform_from_name(platform_name);
  if (!platform)
    return env_usage(fmt::format("unknown platform '{}'", platform_name));

  // Declared out here, not in the `if` below, because `registry` may point to it and is still read
  // after that block ends.
  platform::MemoryRegistry loaded;
  const platform::Registry *registry = &platform::process_registry();
  if (registry_file) {
    auto r = platform::load_reg_file(*registry_file);
    if (!r) {
      std::fprintf(stderr, "kestrine-probe env: %s\n", r.error().display_chain().c_str());
      return 2;
    }
    // The contents are moved out first, since `r` dies with this block and a pointer into it would
    // dangle.
    loaded = std::move(*r);
    registry = &loaded;
  }

  ordered_json out;
  auto ide = env::reg::open_installation_key(*registry, *version, product);
  if (!ide) {
    // Standard output still gets valid JSON here, but without the "library_paths" and
    // "environment" keys.
    out["installation"] = {{"error", ide.error().display()}};
    std::puts(out.dump(2).c_str());
    return 1;
  }
  out["installation"] = {{"key_path", ide->key_path},
                         {"version", env::name(ide->version)},
                         {"display_name", env::display_name(ide->version)},
                         {"root_dir", value_or_error(ide->root_dir())},
                         {"app", value_or_error(ide->app())},
                         {"app_x64", value_or_error(ide->app_x64())}};

  auto paths = ide->library_paths(*platform);
  if (paths) {
    // Starting from an object makes an empty result print as {} and not null.
    ordered_json fields = ordered_json::object();
    for (const auto &field : env::kLibraryPathFields) {
      // Each table entry selects a member of the paths by member pointer. When `single` is null,
      // `list` is used unchecked, so a new entry must set one of the two.
      if (field.single)
        fields[std::string(field.name)] = (*paths).*(field.single);
      else
        fields[std::string(field.name)] = (*paths).*(field.list);
    }
    out["library_paths"] = std::move(fields);
  } else {
    out["library_paths"] = {{"error", paths.error().display()}};
  }

  auto vars = env::fs::read_ide_environment(*ide);
  if (vars) {
    ordered_json env_json = ordered_json::object();
    for (const auto &[name, value] : *vars)
      env_json[name] = value;
    out["environment"] = std::move(env_json);
  } else {
    out["environment"] = {{"error", vars.error().display()}};
  }
  // By default dump throws on text that is not valid UTF-8. With `replace`, the bad bytes become
  // U+FFFD and the rest still prints.
  std::puts(out.dump(2, ' ', false, ordered_json::error_handler_t::replace).c_str());
  return 0;
}
