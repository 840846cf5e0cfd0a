// `kestrine-probe complete [--group FILE.groupproj [--config NAME] [--platform NAME]] FILE:LINE:COLUMN`:
// runs code completion at the position (line and column count from 1, the column in
// bytes) and prints the completion kind, the context the parse recorded and the
// entries in order, one "label<TAB>kind" line each (keywords add their sort text).
// Without a group the file is read as a loose unit. Exit status 1 when the parse never
// reached the position, 2 on a usage error.
#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "kestrine/db/model.h"
#include "kestrine/db/project_model.h"
#include "kestrine/db/sym_display.h"
#include "commands.h"
#include "doc_probe_load.h"
#include "kestrine/analysis/analysis_host.h"
#include "kestrine/completion/completion.h"
#include "probe_args.h"

int run_complete_command(int argc, char** argv) {
  using namespace kestrine;
  std::string group, config = "Release", platform = "Win32", where;
  CLI::App app{"Print the code completion at a position", "kestrine-probe complete"};
  app.add_option("--group", group, "A .groupproj file that owns the file");
  app.add_option("--config", config, "Build configuration (default Release)");
  app.add_option("--platform", platform, "Target platform (default Win32)");
  app.add_option("POSITION", where, "FILE:LINE:COLUMN, counted from 1")->required();
  if (int status = probe::parse_probe_args(app, argc, argv); status >= 0)
    return status;
  std::optional<probe::Position> position = probe::parse_position(where);
  if (!position) {
    std::fprintf(stderr, "kestrine-probe complete: expected FILE:LINE:COLUMN, got '%s'\n", where.c_str());
    return 2;
  }

  analysis::AnalysisHost host;
  db::UnitInfoId unit;
  if (!group.empty()) {
    if (auto loaded = probe::load_group(host.db(), group, config, platform); !loaded) {
      std::fprintf(stderr, "kestrine-probe complete: %s\n", loaded.error().display().c_str());
      return 1;
    }
  } else if (auto loaded = probe::load_loose_files(host.db(), {position->file}); !loaded) {
    std::fprintf(stderr, "kestrine-probe complete: %s\n", loaded.error().display().c_str());
    return 1;
  } else {
    unit = loaded->front();
  }
  auto file = host.db().source_file_for_path(position->file);
  if (!file) {
    std::fprintf(stderr, "kestrine-probe complete: %s\n", file.error().display().c_str());
    return 1;
  }
  uint32_t offset = 0;
  {
    // The snapshot goes before the cursor is set: a write waits for every snapshot.
    analysis::Analysis snapshot = host.snapshot();
    if (!group.empty()) {
      std::optional<db::ProjectId> owner = snapshot.project_of_file(*file);
      if (!owner) {
        std::fprintf(stderr, "kestrine-probe complete: no project of the group owns %s\n", position->file.c_str());
        return 1;
      }
      unit = db::unit_info_for_file(snapshot.db(), *owner, *file);
    }
    auto at = snapshot.file_offset({{}, *file, position->line - 1, position->column - 1});
    if (!at) {
      std::fprintf(stderr, "kestrine-probe complete: %s\n", at.error().display().c_str());
      return 1;
    }
    offset = at->offset;
  }
  if (!unit) {
    std::fprintf(stderr, "kestrine-probe complete: no unit of %s\n", position->file.c_str());
    return 1;
  }
  std::optional<completion::CursorCompletion> result =
      completion::complete_at(host.db(), unit, FileOffset{SourceFile{file->as_u32()}, offset});
  if (!result) {
    std::fprintf(stderr, "kestrine-probe complete: the parse did not reach the position\n");
    return 1;
  }
  const KibitzContext& cx = result->context;
  fmt::print("kind: {}\n", completion::completion_kind_text(cx.completion_kind));
  if (!cx.qualified_ident_prefix.empty()) fmt::print("prefix: {}\n", cx.qualified_ident_prefix);
  if (cx.container) fmt::print("container: {}\n", db::ty_display(host.db(), db::TyId::from_u32(cx.container)));
  if (cx.declaring_type) fmt::print("declaring: {}\n", db::sym_name(host.db(), db::SymId::from_u32(cx.declaring_type)));
  if (cx.in_method_impl) fmt::print("in method implementation\n");
  fmt::print("entries: {}\n", result->entries.size());
  for (const completion::CompletionEntry& e : result->entries) {
    if (e.sort_text)
      fmt::print("{}\t{}\t{}\n", e.label.view(), e.kind, e.sort_text->view());
    else
      fmt::print("{}\t{}\n", e.label.view(), e.kind);
  }
  return 0;
}
