// Loading the file a navigation probe (`outline`, `metadata`) looks at,
// through the projects of the group that owns it.
//
//   AnalysisHost host;
//   auto target = load_nav_file(host, "examples/sample/Sample.groupproj", "Release", "Win32",
//   path);
//   // target->project: the first project of the group that owns the file
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kestrine/analysis/analysis_host.h"
#include "support/error.h"

namespace CLI {
class App;
}

namespace kestrine::probe {

struct NavFile {
  types::ProjectId project;
  types::SourceFileId file;
};

/// Loads the group and finds the first project that owns `path`. Fails when the group or
/// the file cannot be read, or no project of the group owns the file.
Result<NavFile> load_nav_file(analysis::AnalysisHost &host, const std::string &group,
                              std::string_view config, std::string_view platform,
                              const std::string &path);

/// The options that name the group owning the file: `--group` (required), `--config`
/// (default Release) and `--platform` (default Win32).
struct NavOptions {
  std::string group, config = "Release", platform = "Win32";

  /// Adds the three options to `app`.
  void add_to(CLI::App &app);
};

/// `load_nav_file` with `options`; a failure is printed on stderr as
/// "kestrine-probe COMMAND: problem" and gives none.
std::optional<NavFile> load_nav_file_or_report(analysis::AnalysisHost &host,
                                               const NavOptions &options, const std::string &path,
                                               std::string_view command);

/// "line:column" counted from 1, of a 0-based position.
std::string one_based(uint32_t line, uint32_t column);

} // namespace kestrine::probe
