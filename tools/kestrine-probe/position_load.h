// Loading what the position probes (`complete`, `hover`, `hierarchy`) look at: the file
// of a FILE:LINE:COLUMN argument, read through the project of a group that owns it or as
// a loose unit, and the byte offset of the position.
//
//   PositionOptions options;            // --group, --config, --platform, POSITION
//   options.add_to(app);
//   auto target = load_position(host, options, "hover");
//   // target->unit: the file's unit; target->offset: the byte offset of LINE:COLUMN
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "kestrine/analysis/analysis_host.h"

namespace CLI {
class App;
}

namespace kestrine::probe {

/// `--group` (without it the file is read as a loose unit), `--config` (default
/// Release), `--platform` (default Win32) and the position, lines and columns from 1.
struct PositionOptions {
  std::string group, config = "Release", platform = "Win32", where;

  /// Adds the options and the required POSITION argument to `app`.
  void add_to(CLI::App &app);
};

struct PositionTarget {
  types::ProjectId
      project; ///< the first project of the group that owns the file; null for a loose unit
  types::SourceFileId file;
  types::UnitInfoId unit;
  uint32_t offset = 0; ///< the byte offset of the position in the file
};

/// Loads the group or the loose file into `host` and finds the position. A failure is
/// printed on stderr as "kestrine-probe COMMAND: problem" and gives the exit status: 2
/// for a position that is not FILE:LINE:COLUMN, 1 for anything that cannot be loaded
/// or found. No snapshot of `host` is left behind.
std::expected<PositionTarget, int> load_position(analysis::AnalysisHost &host,
                                                 const PositionOptions &options,
                                                 std::string_view command);

} // namespace kestrine::probe
