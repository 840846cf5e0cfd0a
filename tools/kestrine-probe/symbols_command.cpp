// `kestrine-probe symbols --group FILE.groupproj [--config NAME] [--platform NAME] [--project NAME]
// [--limit N] QUERY`: runs the workspace symbol search of a project (the group's first by default)
// and prints each result, best first:
//
//   TShape.Draw  procedure  [3]  examples/sample/Source/Acme.Geometry.Shapes.pas:48:15
//
// The name is shown with its container; lines and columns count from 1. Exit status 1
// when the input cannot be loaded or the project is unknown, 2 on a usage error.
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "commands.h"
#include "doc_probe_load.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/symbol_search.h"
#include "kestrine/db/project_model.h"
#include "nav_probe_load.h"
#include "probe_args.h"

int run_symbols_command(int argc, char **argv) {
  using namespace kestrine;
  std::string group, config = "Release", platform = "Win32", project_name, query;
  size_t limit = analysis::symbols::kDefaultSymbolLimit;
  CLI::App app{"Search the workspace symbols of a project", "kestrine-probe symbols"};
  app.add_option("--group", group, "A .groupproj file")->required();
  app.add_option("--config", config, "Build configuration (default Release)");
  app.add_option("--platform", platform, "Target platform (default Win32)");
  app.add_option("--project", project_name, "The project searched (default the group's first)");
  app.add_option("--limit", limit, "Most results (default 256)");
  app.add_option("QUERY", query, "The query text")->required();
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  analysis::AnalysisHost host;
  auto projects = probe::load_group(host.db(), group, config, platform);
  if (!projects) {
    std::fprintf(stderr, "kestrine-probe symbols: %s\n", projects.error().display().c_str());
    return 1;
  }
  analysis::Analysis snapshot = host.snapshot();
  db::Database &db = snapshot.db();
  types::ProjectId project = project_name.empty()
                                 ? (projects->empty() ? types::ProjectId() : projects->front())
                                 : db::project_by_name(db, project_name);
  if (!project) {
    std::fprintf(stderr, "kestrine-probe symbols: no such project '%s'\n", project_name.c_str());
    return 1;
  }
  auto found = analysis::symbols::workspace_symbols(db, {project, query, limit}, nullptr);
  for (const db::SymbolItem &item : found.value_or(std::vector<db::SymbolItem>{})) {
    std::string name = item.container
                           ? fmt::format("{}.{}", item.container->view(), item.name.view())
                           : item.name.str();
    std::string where =
        item.location.file
            ? fmt::format("{}:{}", db.source_file_path(item.location.file),
                          probe::one_based(item.location.selection_range.start.line,
                                           item.location.selection_range.start.column))
            : std::string("-");
    fmt::print("{}  {}  [{}]  {}\n", name, item.detail ? item.detail->view() : std::string_view(),
               item.kind, where);
  }
  return 0;
}
