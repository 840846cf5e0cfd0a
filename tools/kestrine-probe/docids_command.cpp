// `kestrine-probe docids --group FILE.groupproj [--config NAME] [--platform NAME] | FILE...`:
// prints the documentation ID and the source form of every symbol of every unit of a
// project group's projects (or of the given loose unit files), in the order of the units'
// symbol-key maps, one symbol a line:
//
//   M:Acme.Geometry.Shapes.TShape.Draw	procedure TShape.Draw(Canvas: TCanvas)
//
// Each documentation ID that a second symbol of the same unit gets is named on stderr; a
// last line there counts the units, the symbols visited and those shared IDs. Exit status 1 when
// the input could not be loaded, 2 on a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "commands.h"
#include "doc_probe_load.h"
#include "kestrine/db/doc_id.h"
#include "kestrine/db/model.h"
#include "kestrine/db/unit_walks.h"
#include "kestrine/db/sym_display.h"
#include "kestrine/parser/parse_queries.h"
#include "probe_args.h"

int run_docids_command(int argc, char **argv) {
  using namespace kestrine;
  std::string group, config = "Release", platform = "Win32";
  std::vector<std::string> files;
  CLI::App app{"Print the documentation ID and display form of every symbol",
               "kestrine-probe docids"};
  app.add_option("--group", group, "A .groupproj file");
  app.add_option("--config", config, "Build configuration (default Release)");
  app.add_option("--platform", platform, "Target platform (default Win32)");
  app.add_option("FILE", files, "Unit files, when no group is given");
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  if (group.empty() == files.empty()) {
    std::fprintf(stderr, "kestrine-probe docids: give either --group FILE or unit files\n");
    return 2;
  }

  db::Database db{unit_parsers()};
  Result<std::vector<db::UnitInfoId>> units = std::unexpected(Error(""));
  if (!group.empty()) {
    auto projects = probe::load_group(db, group, config, platform);
    units = projects ? Result<std::vector<db::UnitInfoId>>(probe::probe_units(db, *projects))
                     : std::unexpected(projects.error());
  } else {
    units = probe::load_loose_files(db, files);
  }
  if (!units) {
    std::fprintf(stderr, "kestrine-probe docids: %s\n", units.error().display().c_str());
    return 1;
  }

  constexpr db::SymDisplayParts kSourceForm =
      db::part_bit(db::SymDisplayPart::KindKeyword) | db::part_bit(db::SymDisplayPart::Qualifier) |
      db::part_bit(db::SymDisplayPart::Name) | db::part_bit(db::SymDisplayPart::TypeParams) |
      db::part_bit(db::SymDisplayPart::DeclarationSuffix);
  size_t symbols = 0, shared = 0;
  std::string line;
  for (db::UnitInfoId info : *units) {
    db::UnitId unit = db.unit_module_data(db::unit_module_of(db, info)).unit;
    absl::flat_hash_map<std::string, db::SymId> seen; // the first symbol of each ID
    db::walk_symbols(db, unit, [&](db::SymId sym) {
      line.clear();
      db::DocumentationId::make(db, sym).write(line);
      if (auto [it, added] = seen.try_emplace(line, sym); !added && it->second != sym) {
        ++shared;
        std::fprintf(stderr, "shared documentation ID: %s\n", line.c_str());
      }
      line += '\t';
      db::SymDisplay::for_sym(db, sym, kSourceForm).write(line);
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stdout);
      ++symbols;
    });
  }
  std::fflush(stdout);
  std::fprintf(stderr, "units %zu, symbols %zu, shared documentation IDs %zu\n", units->size(),
               symbols, shared);
  return 0;
}
