// `kestrine-probe doccheck --group FILE.groupproj [--config NAME] [--platform NAME] | FILE...`:
// checks the documentation comments of every unit of a project group's projects (or of
// the given loose unit files) and prints each problem as the check command does:
//
//   Bad XML documentation comment
//   --> examples/sample/Source/Acme.Geometry.Shapes.pas:41:22: Cref unresolved
//   'TShapeRenderer.Paint'
//
// Lines and columns count from 1. A last line on stderr counts the units, the
// diagnostics and the diagnostics of each kind. With --allow cref_unresolved unresolved
// crefs are not reported. Exit status 1 when a problem was found or the input could not
// be loaded, 2 on a usage error.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "commands.h"
#include "doc_probe_load.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/analysis/doc_check.h"
#include "probe_args.h"

namespace {

// The kind of a message, for the summary: its text up to the first quote or colon.
std::string message_kind(const std::string &message) {
  size_t cut = message.find_first_of("'\":");
  std::string kind = message.substr(0, cut);
  while (!kind.empty() && kind.back() == ' ')
    kind.pop_back();
  return kind;
}

} // namespace

int run_doccheck_command(int argc, char **argv) {
  using namespace kestrine;
  std::string group, config = "Release", platform = "Win32";
  std::vector<std::string> files, allowed;
  CLI::App app{"Check the documentation comments of a project group or of unit files",
               "kestrine-probe doccheck"};
  app.add_option("--group", group, "A .groupproj file");
  app.add_option("--config", config, "Build configuration (default Release)");
  app.add_option("--platform", platform, "Target platform (default Win32)");
  app.add_option("--allow", allowed, "An allowed lint: cref_unresolved")->allow_extra_args(false);
  app.add_option("FILE", files, "Unit files, when no group is given");
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  if (group.empty() == files.empty()) {
    std::fprintf(stderr, "kestrine-probe doccheck: give either --group FILE or unit files\n");
    return 2;
  }
  for (const std::string &lint : allowed)
    if (lint != "cref_unresolved") {
      std::fprintf(stderr, "kestrine-probe doccheck: unknown lint '%s'\n", lint.c_str());
      return 2;
    }

  analysis::AnalysisHost host;
  Result<std::vector<db::UnitInfoId>> units = std::unexpected(Error(""));
  if (!group.empty()) {
    auto projects = probe::load_group(host.db(), group, config, platform);
    units = projects ? Result<std::vector<db::UnitInfoId>>(probe::probe_units(host.db(), *projects))
                     : std::unexpected(projects.error());
  } else {
    units = probe::load_loose_files(host.db(), files);
  }
  if (!units) {
    std::fprintf(stderr, "kestrine-probe doccheck: %s\n", units.error().display().c_str());
    return 1;
  }

  analysis::Analysis snapshot = host.snapshot();
  db::Database &db = snapshot.db();
  analysis::DocRenderOptions options =
      analysis::DocRenderOptions().with_cref_resolution().with_allow_cref_unresolved(
          !allowed.empty());
  size_t total = 0;
  std::map<std::string, size_t> kinds;
  for (db::UnitInfoId info : *units) {
    db::UnitId unit = db.unit_module_data(db.unit_module(db.unit(info))).unit;
    for (const analysis::DocDiagnostic &d : analysis::doc::check_unit_docs(options, db, unit)) {
      fmt::print("Bad XML documentation comment\n--> {}:{}:{}: {}\n", db.source_file_path(d.file),
                 d.line + 1, d.column + 1, d.message);
      ++total;
      ++kinds[message_kind(d.message)];
    }
  }
  std::string summary = fmt::format("units {}, diagnostics {}", units->size(), total);
  for (const auto &[kind, n] : kinds)
    summary += fmt::format(", {} {}", kind, n);
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", summary.c_str());
  return total > 0 ? 1 : 0;
}
