// `kestrine-probe outline --group FILE.groupproj [--config NAME] [--platform NAME] [--structure]
// FILE`: prints the outline of a file (or with --structure its documentation structure), one item a
// line, children indented by two blanks:
//
//   TShape  = class(TObject)  [symbol 11 public]  12:3-40:7 name 12:3-12:9
//
// Lines and columns count from 1; an outline item whose location is an implementation
// adds "decl" and its declaration. Exit status 1 when the input cannot be loaded, 2 on
// a usage error.
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "commands.h"
#include "kestrine/analysis/outline.h"
#include "nav_probe_load.h"
#include "probe_args.h"

namespace {
using namespace kestrine;
using analysis::DeclLocation;

// Indexed by the numeric value of an item's tag, so the order must match that enumeration and a
// new tag needs an entry here.
constexpr const char *kTagNames[] = {"symbol", "part", "package", "unit"};

// Values 0 to 6 are cast to the enumeration and named; anything above, such as 7 or 255, prints as
// a dash, which keeps the cast within the range handled here.
std::string visibility_text(uint8_t v) {
  return v <= 6 ? std::string(types::visibility_name(static_cast<types::Visibility>(v)))
                : std::string("-");
}

std::string range_text(const DeclLocation &loc) {
  return fmt::format(
      "{}-{} name {}-{}", probe::one_based(loc.range.start.line, loc.range.start.column),
      probe::one_based(loc.range.end.line, loc.range.end.column),
      probe::one_based(loc.selection_range.start.line, loc.selection_range.start.column),
      probe::one_based(loc.selection_range.end.line, loc.selection_range.end.column));
}

// Prints each item before its children, so the nesting can be read from the indentation alone. An
// empty list prints nothing, which ends the recursion.
void print_outline(const std::vector<analysis::OutlineItem> &items, int depth) {
  for (const analysis::OutlineItem &item : items) {
    // Pads an empty string to the width depth * 2: depth 0 adds no blanks, depth 2 adds four.
    std::string line = fmt::format("{:{}}{}", "", depth * 2, item.name.view());
    if (item.detail && !item.detail->empty())
      line += fmt::format("  {}", item.detail->view());
    line += fmt::format("  [{} {} {}]  {}", kTagNames[static_cast<int>(item.tag)], item.kind,
                        visibility_text(item.visibility), range_text(item.location));
    // The declaration is optional, and its file field tells whether it is set.
    if (item.declaration.file)
      line += fmt::format("  decl {}", range_text(item.declaration));
    fmt::print("{}\n", line);
    print_outline(item.children, depth + 1);
  }
}

// Differs from print_outline in its main range, which is the declaration here, with the
// implementation added when it has a file. The documentation ID comes last and only when the item
// has one.
void print_structure(const std::vector<analysis::StructureItem> &items, int depth) {
  for (const analysis::StructureItem &item : items) {
    std::string line = fmt::format("{:{}}{}", "", depth * 2, item.name.view());
    if (item.detail && !item.detail->empty())
      line += fmt::format("  {}", item.detail->view());
    line += fmt::format("  [{} {}{}]  {}", item.kind, visibility_text(item.visibility),
                        item.is_overload ? " overload" : "", range_text(item.declaration));
    if (item.implementation.file)
      line += fmt::format("  impl {}", range_text(item.implementation));
    if (item.documentation_id)
      line += fmt::format("  {}", item.documentation_id->view());
    fmt::print("{}\n", line);
    print_structure(item.children, depth + 1);
  }
}
} // namespace

// Both forms share the loading step, and the flag only picks the query and its printer. A file
// without items prints nothing and still gives 0.
int run_outline_command(int argc, char **argv) {
  probe::NavOptions nav;
  std::string path;
  bool structure = false;
  CLI::App app{"Print the outline or the structure of a file", "kestrine-probe outline"};
  nav.add_to(app);
  app.add_flag("--structure", structure, "Print the documentation structure instead");
  app.add_option("FILE", path, "The source file")->required();
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  analysis::AnalysisHost host;
  auto target = probe::load_nav_file_or_report(host, nav, path, "outline");
  if (!target)
    return 1;
  // Taken after loading, so that it is a snapshot of the host with the group and the file already
  // in it.
  analysis::Analysis snapshot = host.snapshot();
  if (structure)
    print_structure(
        analysis::structure::file_structure(snapshot.db(), target->project, target->file), 0);
  else
    print_outline(analysis::outline::document_outline(snapshot.db(), target->project, target->file),
                  0);
  return 0;
}
