// `kestrine-probe hover [--group FILE.groupproj [--config NAME] [--platform NAME]] FILE:LINE:COLUMN`:
// prints the hover text of the symbol whose declaration name covers the position (line
// and column count from 1, the column in bytes). Without a group the file is read as a
// loose unit. Prints nothing, with exit status 1, when no symbol is there; 2 on a usage
// error.
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "commands.h"
#include "doc_probe_load.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/hover.h"
#include "probe_args.h"

int run_hover_command(int argc, char** argv) {
  using namespace kestrine;
  std::string group, config = "Release", platform = "Win32", where;
  CLI::App app{"Print the hover text at a position", "kestrine-probe hover"};
  app.add_option("--group", group, "A .groupproj file that owns the file");
  app.add_option("--config", config, "Build configuration (default Release)");
  app.add_option("--platform", platform, "Target platform (default Win32)");
  app.add_option("POSITION", where, "FILE:LINE:COLUMN, counted from 1")->required();
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  std::optional<probe::Position> position = probe::parse_position(where);
  if (!position) {
    std::fprintf(stderr, "kestrine-probe hover: expected FILE:LINE:COLUMN, got '%s'\n", where.c_str());
    return 2;
  }

  analysis::AnalysisHost host;
  db::ProjectId project;
  db::UnitInfoId loose_unit;
  if (!group.empty()) {
    if (auto loaded = probe::load_group(host.db(), group, config, platform); !loaded) {
      std::fprintf(stderr, "kestrine-probe hover: %s\n", loaded.error().display().c_str());
      return 1;
    }
  } else if (auto loaded = probe::load_loose_files(host.db(), {position->file}); !loaded) {
    std::fprintf(stderr, "kestrine-probe hover: %s\n", loaded.error().display().c_str());
    return 1;
  } else {
    loose_unit = loaded->front();
  }
  auto file = host.db().source_file_for_path(position->file);
  if (!file) {
    std::fprintf(stderr, "kestrine-probe hover: %s\n", file.error().display().c_str());
    return 1;
  }
  analysis::Analysis snapshot = host.snapshot();
  if (!group.empty()) {
    std::optional<db::ProjectId> owner = snapshot.project_of_file(*file);
    if (!owner) {
      std::fprintf(stderr, "kestrine-probe hover: no project of the group owns %s\n", position->file.c_str());
      return 1;
    }
    project = *owner;
  }
  auto offset = snapshot.file_offset({project, *file, position->line - 1, position->column - 1});
  if (!offset) {
    std::fprintf(stderr, "kestrine-probe hover: %s\n", offset.error().display().c_str());
    return 1;
  }
  std::optional<std::string> text = loose_unit
                                       ? analysis::hover::hover_in_unit(snapshot.db(), loose_unit, *file, offset->offset)
                                       : snapshot.hover({project, *file, offset->offset});
  if (!text)
    return 1;
  fmt::print("{}", *text);
  return 0;
}
