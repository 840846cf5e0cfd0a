/*
 * Carries one documentation check from the parsed command to its result. `run_with_analysis` loads
 * the manifest, installs the interrupt handler and moves a `CheckJob` to a worker thread, where
 * `work` creates the workspace and calls the given analysis, while the calling thread reports
 * events. The problem count travels back through the join, and a count other than zero becomes an
 * error.
 */
#include "quillstone/cli/check_frame.h"

#include <chrono>
#include <optional>

#include "quillstone/cli/jobs.h"
#include "quillstone/cli/process_end.h"
#include "quillstone/cli/runner.h"
#include "quillstone/manifest/load.h"
#include "quillstone/workspace/workspace.h"

namespace quillstone::cli::check {

using docgen::DocgenEvent;

kestrine::Result<uint64_t> work(CheckJob job, const Analysis &analysis) {
  // Taken before the workspace is created, so the reported time includes that step.
  auto start = std::chrono::steady_clock::now();
  job.events.send(DocgenEvent::Start{"Checking", job.manifest_path});
  // Copied now because the project is moved into the workspace below, while the title is needed
  // for the final event.
  std::string title = job.project.title;
  std::optional<workspace::Workspace> workspace;
  {
    auto created = workspace::Workspace::create(std::move(job.project), job.manifest_path,
                                                kestrine::platform::process_registry(), job.jobs);
    if (!created)
      return std::unexpected(created.error());
    workspace.emplace(std::move(*created));
  }

  auto problems =
      analysis(*workspace, job.allow_cref_unresolved, job.jobs, job.events, job.interrupt);
  if (!problems) {
    workspace.reset();
    return problems; // `events` goes with `job`, after the workspace
  }
  // A count above zero sends no `Finished` event, yet it is still a successful result of `work`;
  // the caller turns it into an error.
  if (*problems == 0)
    job.events.send(DocgenEvent::Finished{"Checking", std::move(title),
                                          std::chrono::steady_clock::now() - start});
  job.events.release(); // ends the reporter's loop before the workspace is released
  release_workspace(workspace);
  return problems;
}

kestrine::Result<uint64_t> run_with_reporter(CheckJob job,
                                             channel::Receiver<docgen::DocgenEvent> events,
                                             bool show_bar, const Analysis &analysis,
                                             ReporterConsole console) {
  // The bar covers the analysis ticks alone, as there are no topic or compile steps. `analysis`
  // may be held by reference because the worker is joined before the call returns.
  return cli::run_with_reporter(
      [job = std::move(job), &analysis]() mutable { return work(std::move(job), analysis); },
      std::move(events), ReporterSettings{"Checking", kAnalysisTicks, show_bar, false},
      std::move(console));
}

kestrine::Result<void> run_with_analysis(CheckCmd cmd, const Analysis &analysis,
                                         ReporterConsole console) {
  bool show_bar = !cmd.quiet && cmd.verbose == 0;
  auto loaded = manifest::load_project(cmd.manifest_path);
  if (!loaded)
    return std::unexpected(loaded.error());
  size_t jobs = env::resolve_jobs(cmd.jobs); // logs an unusable QUILLSTONE_JOBS

  InterruptFlag interrupt;
  install_interrupt_handler(interrupt);
  auto [sender, receiver] = channel::unbounded<DocgenEvent>();
  // The values are positional, so their order must follow the members of `CheckJob`.
  CheckJob job{EventSender(std::move(sender), false, cmd.quiet),
               std::move(loaded->path),
               std::move(loaded->project),
               cmd.allow == Lint::CrefUnresolved,
               interrupt,
               jobs};
  auto problems = run_with_reporter(std::move(job), std::move(receiver), show_bar, analysis,
                                    std::move(console));
  if (!problems)
    return std::unexpected(problems.error());
  // For example, a count of 3 fails with "3 errors found."
  if (*problems != 0)
    return kestrine::fail("{} errors found.", *problems);
  return {};
}

} // namespace quillstone::cli::check
