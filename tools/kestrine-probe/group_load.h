// Loading a project group into the database for the probes that analyse it (`units`,
// `sema`): the environment, the open files and every project that can be read.
//
//   std::vector<std::string> skipped;
//   auto projects = load_group_projects(db, "Packages/Delphi11/Spring4D.groupproj", "Release",
//   "Win32", skipped);
//   // a project file that is missing is left out and named in `skipped`
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestrine/db/database.h"
#include "kestrine/env/toolchain.h"
#include "support/error.h"

namespace kestrine::probe {

/// The options that name a group to load: `--group FILE --config NAME --platform NAME`.
struct GroupOptions {
  std::string group, config, platform;

  /// Takes `argv[i]` when it is one of the three options, with its value (`i` moves past
  /// it), and returns true; `problem` is set when the value is missing.
  bool take(int argc, char **argv, int &i, std::string &problem);
};

/// The platform of that name (ASCII case ignored), or none.
std::optional<env::Platform> platform_by_name(std::string_view name);

/// Installs the parser, sets the environment (Delphi 12, `platform`) and the group's
/// projects for `config`. A project that cannot be loaded is left out with a line
/// "PATH: problem" in `skipped`. Fails when the group file cannot be read or parsed, or
/// the platform is unknown.
Result<std::vector<db::ProjectId>>
load_group_projects(db::Database &db, const std::string &group_path, std::string_view config,
                    std::string_view platform, std::vector<std::string> &skipped);

} // namespace kestrine::probe
