// `kestrine-probe hover [--group FILE.groupproj [--config NAME] [--platform NAME]]
// FILE:LINE:COLUMN`: sets the cursor on the name at the position (line and column count from 1, the
// column in bytes) and prints the hover text of the symbol the parse finds there. Without a group
// the file is read as a loose unit. Prints nothing, with exit status 1, when no symbol is there; 2
// on a usage error.
#include <string>

#include <fmt/format.h>

#include "commands.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/utils/identifier_bounds.h"
#include "kestrine/analysis/hover.h"
#include "position_load.h"
#include "probe_args.h"

int run_hover_command(int argc, char **argv) {
  using namespace kestrine;
  probe::PositionOptions options;
  CLI::App app{"Print the hover text at a position", "kestrine-probe hover"};
  options.add_to(app);
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  analysis::AnalysisHost host;
  std::expected<probe::PositionTarget, int> target = probe::load_position(host, options, "hover");
  if (!target)
    return target.error();
  uint32_t offset = utils::identifier_end(host.db().source_file_text(target->file), target->offset);
  db::KibitzScope cursor(
      host.db(),
      {db::KibitzMode::Hover, target->unit, {SourceFile{target->file.as_u32()}, offset}});
  analysis::Analysis snapshot = host.snapshot();
  std::optional<std::string> text =
      target->project ? snapshot.hover({target->project, target->file, offset})
                      : analysis::hover::hover_in_unit(snapshot.db(), target->unit, target->file);
  if (!text)
    return 1;
  fmt::print("{}", *text);
  return 0;
}
