/*
 * Turns the position options into a file, a unit and a byte offset, in an order that matters: the
 * argument is parsed first, so a malformed one costs no loading, then sources are loaded into the
 * host's database, and only then is a snapshot taken to answer questions about them. Each failing
 * step prints its problem and returns the exit status at once.
 */
#include "position_load.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "doc_probe_load.h"
#include "kestrine/db/project_model.h"
#include "probe_args.h"

namespace kestrine::probe {

void PositionOptions::add_to(CLI::App &app) {
  app.add_option("--group", group, "A .groupproj file that owns the file");
  app.add_option("--config", config, "Build configuration (default Release)");
  app.add_option("--platform", platform, "Target platform (default Win32)");
  app.add_option("POSITION", where, "FILE:LINE:COLUMN, counted from 1")->required();
}

std::expected<PositionTarget, int> load_position(analysis::AnalysisHost &host,
                                                 const PositionOptions &options,
                                                 std::string_view command) {
  auto report = [&](int status, std::string_view problem) {
    fmt::print(stderr, "kestrine-probe {}: {}\n", command, problem);
    return std::unexpected(status);
  };
  std::optional<Position> position = parse_position(options.where);
  if (!position)
    return report(2, fmt::format("expected FILE:LINE:COLUMN, got '{}'", options.where));
  PositionTarget target;
  if (!options.group.empty()) {
    if (auto loaded = load_group(host.db(), options.group, options.config, options.platform);
        !loaded)
      return report(1, loaded.error().display());
  } else if (auto loaded = load_loose_files(host.db(), {position->file}); !loaded) {
    return report(1, loaded.error().display());
  } else {
    // One path went in, so the front entry is its unit; `target.project` stays null on this
    // branch.
    target.unit = loaded->front();
  }
  auto file = host.db().source_file_for_path(position->file);
  if (!file)
    return report(1, file.error().display());
  target.file = *file;
  // The snapshot goes before the caller writes (a cursor, say): a write waits for it.
  analysis::Analysis snapshot = host.snapshot();
  // With a group, the unit depends on which project owns the file, so both are filled in only
  // here.
  if (!options.group.empty()) {
    std::optional<types::ProjectId> owner = snapshot.project_of_file(*file);
    if (!owner)
      return report(1, fmt::format("no project of the group owns {}", position->file));
    target.project = *owner;
    target.unit = db::unit_info_for_file(snapshot.db(), *owner, *file);
  }
  if (!target.unit)
    return report(1, fmt::format("no unit of {}", position->file));
  // The snapshot counts from 0: 12:5 is passed as 11 and 4. `parse_position` rejects zeros, so
  // neither subtraction can wrap.
  auto offset =
      snapshot.file_offset({target.project, *file, position->line - 1, position->column - 1});
  if (!offset)
    return report(1, offset.error().display());
  target.offset = offset->offset;
  return target;
}

} // namespace kestrine::probe
