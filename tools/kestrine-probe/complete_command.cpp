// `kestrine-probe complete [--group FILE.groupproj [--config NAME] [--platform NAME]]
// FILE:LINE:COLUMN`: runs code completion at the start of the name at the position, where a name
// being typed starts (line and column count from 1, the column in bytes), and prints the completion
// kind, the context the parse recorded and the entries in order, one "label<TAB>kind" line each
// (keywords add their sort text). Without a group the file is read as a loose unit. Exit status 1
// when the parse never reached the position, 2 on a usage error.
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "kestrine/db/model.h"
#include "kestrine/db/sym_display.h"
#include "commands.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/completion/completion.h"
#include "kestrine/utils/identifier_bounds.h"
#include "position_load.h"
#include "probe_args.h"

int run_complete_command(int argc, char **argv) {
  using namespace kestrine;
  probe::PositionOptions options;
  CLI::App app{"Print the code completion at a position", "kestrine-probe complete"};
  options.add_to(app);
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  analysis::AnalysisHost host;
  std::expected<probe::PositionTarget, int> target =
      probe::load_position(host, options, "complete");
  if (!target)
    return target.error();
  // Completion asks at the start of the name being typed.
  uint32_t offset =
      utils::identifier_start(host.db().source_file_text(target->file), target->offset);
  std::optional<completion::CursorCompletion> result = completion::complete_at(
      host.db(), target->unit, FileOffset{SourceFile{target->file.as_u32()}, offset});
  if (!result) {
    std::fprintf(stderr, "kestrine-probe complete: the parse did not reach the position\n");
    return 1;
  }
  const KibitzContext &cx = result->context;
  fmt::print("kind: {}\n", completion::completion_kind_text(cx.completion_kind));
  if (!cx.qualified_ident_prefix.empty())
    fmt::print("prefix: {}\n", cx.qualified_ident_prefix);
  if (cx.container)
    fmt::print("container: {}\n", db::ty_display(host.db(), db::TyId::from_u32(cx.container)));
  if (cx.declaring_type)
    fmt::print("declaring: {}\n", db::sym_name(host.db(), db::SymId::from_u32(cx.declaring_type)));
  if (cx.keyword)
    fmt::print("keyword: {}\n", completion::kibitz_keyword_name(*cx.keyword));
  if (cx.in_method_impl)
    fmt::print("in method implementation\n");
  fmt::print("entries: {}\n", result->entries.size());
  for (const completion::CompletionEntry &e : result->entries) {
    if (e.sort_text)
      fmt::print("{}\t{}\t{}\n", e.label.view(), e.kind, e.sort_text->view());
    else
      fmt::print("{}\t{}\n", e.label.view(), e.kind);
  }
  return 0;
}
