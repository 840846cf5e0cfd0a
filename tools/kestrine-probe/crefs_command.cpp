// `kestrine-probe crefs [--allow CREF]... FILE...`: parses every `cref` attribute in
// the "///" comments of the given units and prints each one that fails, with its message:
//
//   Source/Base/Spring.pas:812: cref "TList<T>.Add(T": Expected RParen, got Eof
//
// The XML of a comment is read with the streaming reader, which reads on past
// malformed markup, so crefs of broken comments are checked too. A failing cref whose
// text (as written in the attribute) is given with --allow is a known fault of the
// units: it is printed, marked "(allowed)", and does not fail the run. The run ends with
// one line "files N, lines N, bytes N, crefs N, cref errors N, allowed N, MB/s X". Exit
// status 1 when a cref failed or a file could not be read, 2 for bad arguments.
//
// `kestrine-probe crefs --resolve --group FILE.groupproj [--config NAME] [--platform NAME]`
// analyses every unit of the group's projects and resolves each cref of each symbol's
// documentation comment from that symbol, as the documentation renderer does (in the
// symbol's scope, then as unit names of its package). It prints the crefs that do not
// parse and those that stay unresolved,
//
//   Source/Base/Spring.pas:812: cref "TFoo.Missing" unresolved (on TBar.Baz)
//
// and ends with "crefs N, resolved N, unresolved N" (crefs that parse). Exit status 1 when
// the group cannot be loaded, 2 for bad arguments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "commands.h"
#include "doc_comment_blocks.h"
#include "doc_probe_load.h"
#include "probe_args.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/db/model.h"
#include "kestrine/db/unit_walks.h"
#include "kestrine/db/sym_display.h"
#include "kestrine/platform/host_files.h"
#include "kestrine/sema/cref_resolve.h"
#include "kestrine/sema/doc_comment_text.h"
#include "kestrine/source/line_map.h"
#include "kestrine/xmldoc/cref.h"
#include "xml_tree/attribute_reader.h"
#include "xml_tree/unescape.h"
#include "xml_tree/xml_reader.h"

namespace {

using namespace kestrine;

// Calls `f(raw_value, offset)` for every cref attribute of the comment XML `text`.
template <class F> void for_each_cref(std::string_view text, F &&f) {
  xml_tree::XmlReader reader(text);
  for (;;) {
    auto ev = reader.next();
    if (!ev)
      continue; // malformed markup: read on
    if (ev->kind == xml_tree::EventKind::Eof)
      break;
    if (ev->kind != xml_tree::EventKind::Start && ev->kind != xml_tree::EventKind::Empty)
      continue;
    xml_tree::AttributeReader attrs(ev->attributes_text(), ev->attributes_offset());
    for (auto attr = attrs.next(); attr && *attr; attr = attrs.next())
      if ((*attr)->key == "cref")
        f((*attr)->raw_value, (*attr)->offset);
  }
}

struct ResolveCounts {
  uint64_t crefs = 0, resolved = 0, unresolved = 0, syntax_errors = 0;
};

// Resolves the crefs of the comment of `sym`, whose comment map entry is in `owner`.
void resolve_comment_crefs(db::Database &db, types::UnitId owner, types::SymId sym,
                           ResolveCounts &counts) {
  const db::SourceMapValue &map = db.unit_source_map(owner);
  if (!map)
    return;
  TextSpan span = map->range_to_span(db.unit_data(owner).doc_comments.at(sym));
  if (span.start == 0)
    return;
  auto raw = sema::source_range_text(db, span, *map);
  if (!raw)
    return;
  std::optional<std::string> text = sema::doc_comment_text(*raw);
  if (!text)
    return;
  FileOffset start = map->resolve_offset(span.start);
  types::SourceFileId file = types::SourceFileId::from_u32(start.file.id);
  uint32_t first_line = db.source_file_line_map(file).map.line_col(start.offset).line;
  LineMap lines(*text);
  types::UnitId unit = db::sym_unit(db, sym);
  for_each_cref(*text, [&](std::string_view raw_value, size_t offset) {
    auto where = [&] {
      return fmt::format("{}:{}", db.source_file_path(file),
                         first_line + lines.line_col(static_cast<uint32_t>(offset)).line + 1);
    };
    auto value = xml_tree::unescape(raw_value);
    auto cref = value ? xmldoc::Cref::parse(*value) : std::unexpected(value.error().to_error());
    if (!cref) {
      ++counts.syntax_errors;
      fmt::print("{}: cref \"{}\": {}\n", where(), raw_value, cref.error().display());
      return;
    }
    ++counts.crefs;
    types::SymId found = unit ? sema::resolve_cref(db, unit, sym, *cref) : types::SymId();
    if (!found && unit)
      found = sema::resolve_cref_in_package(db, db.unit_info_data(db.unit_data(unit).info).package,
                                            *cref);
    if (found) {
      ++counts.resolved;
      return;
    }
    ++counts.unresolved;
    fmt::print("{}: cref \"{}\" unresolved (on {})\n", where(), raw_value,
               db::SymDisplay::qualified(db, sym).text());
  });
}

int run_crefs_resolve(const std::string &group, const std::string &config,
                      const std::string &platform) {
  analysis::AnalysisHost host;
  auto projects = probe::load_group(host.db(), group, config, platform);
  if (!projects) {
    std::fprintf(stderr, "kestrine-probe crefs: %s\n", projects.error().display().c_str());
    return 1;
  }
  std::vector<db::UnitInfoId> units = probe::probe_units(host.db(), *projects);
  analysis::Analysis snapshot = host.snapshot();
  db::Database &db = snapshot.db();
  ResolveCounts counts;
  for (db::UnitInfoId info : units) {
    types::UnitId unit = db.unit_module_data(db.unit_module(db.unit(info))).unit;
    types::UnitId intf = db.unit_intf(unit);
    absl::flat_hash_set<types::SymId> seen; // the walk meets enumeration values twice
    db::walk_symbols(db, unit, [&](types::SymId sym) {
      if (!seen.insert(sym).second)
        return;
      if (db.unit_data(unit).doc_comments.contains(sym))
        resolve_comment_crefs(db, unit, sym, counts);
      else if (intf && db.unit_data(intf).doc_comments.contains(sym))
        resolve_comment_crefs(db, intf, sym, counts);
    });
  }
  if (counts.syntax_errors)
    fmt::print("cref syntax errors {}\n", counts.syntax_errors);
  fmt::print("crefs {}, resolved {}, unresolved {}\n", counts.crefs, counts.resolved,
             counts.unresolved);
  return 0;
}

} // namespace

int run_crefs_command(int argc, char **argv) {
  using namespace kestrine;
  std::vector<std::string> files, allowed;
  std::string group, config = "Release", platform = "Win32";
  bool resolve = false;
  CLI::App app{"Parse every cref of the units' comments", "kestrine-probe crefs"};
  app.add_option("--allow", allowed, "A known failing cref, as written in the attribute")
      ->allow_extra_args(false);
  app.add_flag("--resolve", resolve, "Resolve the crefs of a project group's units");
  app.add_option("--group", group, "A .groupproj file (with --resolve)");
  app.add_option("--config", config, "Build configuration (default Release)");
  app.add_option("--platform", platform, "Target platform (default Win32)");
  app.add_option("FILE", files, "Source files");
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  if (resolve != !group.empty() || resolve == !files.empty()) {
    std::fprintf(stderr, "kestrine-probe crefs: give either FILE... or --resolve --group FILE\n");
    return 2;
  }
  if (resolve)
    return run_crefs_resolve(group, config, platform);

  uint64_t n_files = 0, lines = 0, bytes = 0, crefs = 0, failed = 0, known = 0;
  bool unreadable = false;
  auto t0 = std::chrono::steady_clock::now();
  for (const std::string &path : files) {
    auto text = platform::read_host_file(path);
    if (!text) {
      fmt::print("{}\n", text.error().display());
      unreadable = true;
      continue;
    }
    ++n_files;
    bytes += text->size();
    for (char c : *text)
      lines += c == '\n';
    for (const probe::DocBlock &block : probe::doc_comment_blocks(*text)) {
      xml_tree::XmlReader reader(block.text);
      size_t line = block.first_line, counted = 0; // line of byte `counted`
      for (;;) {
        auto ev = reader.next();
        if (!ev)
          continue; // malformed markup: read on
        if (ev->kind == xml_tree::EventKind::Eof)
          break;
        if (ev->kind != xml_tree::EventKind::Start && ev->kind != xml_tree::EventKind::Empty)
          continue;
        xml_tree::AttributeReader attrs(ev->attributes_text(), ev->attributes_offset());
        for (auto attr = attrs.next(); attr && *attr; attr = attrs.next()) {
          if ((*attr)->key != "cref")
            continue;
          ++crefs;
          for (; counted < (*attr)->offset; ++counted)
            line += block.text[counted] == '\n';
          auto value = xml_tree::unescape((*attr)->raw_value);
          auto cref =
              value ? xmldoc::Cref::parse(*value) : std::unexpected(value.error().to_error());
          if (!cref) {
            bool is_known =
                std::find(allowed.begin(), allowed.end(), (*attr)->raw_value) != allowed.end();
            ++(is_known ? known : failed);
            fmt::print("{}:{}: cref \"{}\": {}{}\n", path, line, (*attr)->raw_value,
                       cref.error().display(), is_known ? " (allowed)" : "");
          }
        }
      }
    }
  }
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  fmt::print("files {}, lines {}, bytes {}, crefs {}, cref errors {}, allowed {}, MB/s {:.1f}\n",
             n_files, lines, bytes, crefs, failed, known, secs > 0 ? bytes / secs / 1e6 : 0.0);
  return failed > 0 || unreadable ? 1 : 0;
}
