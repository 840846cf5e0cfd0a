// `kestrine-probe sema --group FILE.groupproj --config NAME --platform NAME` or
// `kestrine-probe sema FILE...`: analyses every unit of every project of a group (or the
// files given, as loose units) through the database's parse queries, interface and
// module, and prints every diagnostic as `parse` does, 1-based:
//
//   Source/Foo.pas:12:5: E2004 Identifier redeclared 'Bar'
//
// Units the projects use from elsewhere are analysed on the way and their diagnostics
// printed too. The run ends with one line of counts: "units N, symbols N, types N,
// syntax errors N, semantic errors N, seconds X, peak MB X". With `--reanalyse UNIT` (for
// the benchmark) a line follows after the unit's first routine body was edited in memory
// and every unit asked for again: how many interface and module parses ran again. Exit
// status 1 when a group or file cannot be loaded or a parse unwinds, 2 on a usage error.
#include "kestrine/db/model.h"
#include "kestrine/db/storage.h"
#include "kestrine/parser/parse_queries.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "commands.h"
#include "doc_probe_load.h"
#include "group_load.h"
#include "kestrine/incr/unwind.h"

namespace {

namespace db = kestrine::db;

int sema_usage(std::string_view problem) {
  fmt::print(stderr,
             "kestrine-probe sema: {}\nusage: kestrine-probe sema --group FILE.groupproj --config "
             "NAME --platform "
             "NAME | FILE...\n",
             problem);
  return 2;
}

struct Totals {
  uint64_t units = 0, modules = 0, syntax = 0, semantic = 0;
};
Totals g_totals;

void print_stage(db::Database &db, db::UnitId unit, const kestrine::SemaResults &results) {
  (db.unit_intf(unit).is_null() ? g_totals.units : g_totals.modules)++;
  for (const kestrine::ReportedDiagnostic &d : results.diagnostics) {
    std::string where = db.source_file_path(db.unit_info_data(db.unit_data(unit).info).source.file);
    if (d.start != 0 && results.source_map) {
      kestrine::FileOffset at = results.source_map->resolve_offset(d.start);
      db::SourceFileId file = db::SourceFileId::from_u32(at.file.id);
      kestrine::LineCol lc = db.source_file_line_map(file).map.line_col(at.offset);
      where = fmt::format("{}:{}:{}", db.source_file_path(file), lc.line + 1, lc.column + 1);
    }
    fmt::print("{}: {}\n", where, d.diagnostic.message());
    if (!d.diagnostic.is_error())
      continue;
    (d.origin == kestrine::DiagnosticOrigin::Syntax ? g_totals.syntax : g_totals.semantic)++;
  }
}

} // namespace

int run_sema_command(int argc, char **argv) {
  kestrine::probe::GroupOptions options;
  auto &[group, config, platform] = options;
  std::string reanalyse;
  std::vector<std::string> files;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (std::string problem; options.take(argc, argv, i, problem)) {
      if (!problem.empty())
        return sema_usage(problem);
    } else if (arg == "--reanalyse") {
      if (i + 1 >= argc)
        return sema_usage("--reanalyse needs a unit name");
      reanalyse = argv[++i];
    } else if (arg.starts_with("-")) {
      return sema_usage(fmt::format("unknown option {}", arg));
    } else {
      files.emplace_back(arg);
    }
  }
  if (group.empty() == files.empty())
    return sema_usage("give either --group or files");
  if (!group.empty() && (config.empty() || platform.empty()))
    return sema_usage("--group needs --config and --platform");

  auto t0 = std::chrono::steady_clock::now();
  db::Database database{kestrine::unit_parsers()};
  std::vector<db::UnitInfoId> units;
  if (!group.empty()) {
    std::vector<std::string> skipped;
    auto projects =
        kestrine::probe::load_group_projects(database, group, config, platform, skipped);
    if (!projects) {
      fmt::print(stderr, "kestrine-probe sema: {}\n", projects.error().display());
      return 1;
    }
    for (const std::string &problem : skipped)
      fmt::print("error: {}\n", problem);
    units = kestrine::probe::probe_units(database, *projects);
  } else {
    auto loose = kestrine::probe::load_loose_files(database, files);
    if (!loose) {
      fmt::print(stderr, "kestrine-probe sema: {}\n", loose.error().display());
      return 1;
    }
    units = std::move(*loose);
  }
  kestrine::set_stage_observer(print_stage);
  int status = 0;
  auto analyse_all = [&] {
    for (db::UnitInfoId info : units) {
      try {
        db::UnitId intf = database.unit(info);
        (void)database.unit_module(intf);
      } catch (const kestrine::incr::Cycle &cycle) {
        fmt::print("{}: engine cycle: {}\n", database.unit_info_data(info).name.view(), cycle);
        status = 1;
      }
    }
  };
  analyse_all();
  kestrine::set_stage_observer(nullptr);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  rusage resources{};
  getrusage(RUSAGE_SELF, &resources);
  db::Storage &storage = database.storage();
  fmt::print("units {}, symbols {}, types {}, syntax errors {}, semantic errors {}, seconds "
             "{:.2f}, peak MB {:.1f}\n",
             g_totals.units, storage.sym_table.size(), storage.ty_table.size(), g_totals.syntax,
             g_totals.semantic, seconds, static_cast<double>(resources.ru_maxrss) / 1024.0);
  if (!reanalyse.empty()) {
    auto edited = std::find_if(units.begin(), units.end(), [&](db::UnitInfoId info) {
      return kestrine::types::ascii_iequals(database.unit_info_data(info).name.view(), reanalyse);
    });
    if (edited == units.end())
      return sema_usage(fmt::format("no unit '{}' in the group", reanalyse));
    db::SourceFileId file = database.unit_info_data(*edited).source.file;
    std::string text = database.source_file_text(file);
    // A new line after the first `begin` of the implementation part: one body changes.
    size_t impl = text.find("implementation");
    size_t begin = impl == std::string::npos ? impl : text.find("begin", impl);
    if (begin == std::string::npos)
      return sema_usage(fmt::format("unit '{}' has no routine body", reanalyse));
    text.insert(begin + 5, "\n");
    database.set_source_file_text(file, std::move(text));
    Totals before = g_totals;
    auto t1 = std::chrono::steady_clock::now();
    kestrine::set_stage_observer(print_stage);
    analyse_all();
    kestrine::set_stage_observer(nullptr);
    fmt::print("reanalysis after editing {}: interfaces {}, modules {}, seconds {:.2f}\n",
               reanalyse, g_totals.units - before.units, g_totals.modules - before.modules,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
  }
  return status;
}
