// `quillstone check`: the documentation problems of every unit of the projects the
// documentation project names, with the progress of `build` and no output written.
#include "kestrine/parser/parse_queries.h"
#include "quillstone/cli/check_frame.h"
#include "quillstone/cli/commands.h"
#include "quillstone/docgen/analyze_projects.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::cli::check {
namespace {

// The analysis of the workspace on a snapshot of its database and `jobs` threads; gives
// the problem count.
kestrine::Result<uint64_t> analyze(const workspace::Workspace &workspace,
                                   bool allow_cref_unresolved, size_t jobs,
                                   const EventSender &events, const InterruptFlag &interrupt) {
  auto snapshot = workspace.analysis();
  auto analysis = docgen::analyze_projects(
      snapshot, workspace, allow_cref_unresolved,
      [&events](docgen::DocgenEvent e) { events.send(std::move(e)); }, &interrupt, jobs,
      docgen::TypeRelations::Skip); // no page shows them
  if (!analysis)
    return std::unexpected(analysis.error());
  return analysis->problems;
}

} // namespace

kestrine::Result<void> run(CheckCmd cmd) { return run_with_analysis(std::move(cmd), analyze); }

} // namespace quillstone::cli::check
